// The 32-bit host's loader of shipped Windows modules refuses what it cannot
// trust: damaged files, imports it has no stand-in for, and records that
// point outside the image. (Runs in the 32-bit host only.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "loader/module_loader.h"
#include "runtime/panel_host.h"
#include "scratch_folder.h"

namespace {

#if defined(__i386__)
const std::string kModule = std::string(GAUGES_DIR) + "/lubepress.gau";

std::vector<uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// The file offset of a relative virtual address, through the section table.
size_t file_offset(const std::vector<uint8_t>& b, uint32_t rva) {
  const uint32_t pe = u32(b, 0x3C);
  const uint16_t sections = uint16_t(b[pe + 6] | b[pe + 7] << 8);
  const uint32_t table = pe + 24 + uint16_t(b[pe + 20] | b[pe + 21] << 8);
  for (uint32_t s = 0; s < sections; ++s) {
    const uint32_t at = table + 40 * s, va = u32(b, at + 12), size = u32(b, at + 16), raw = u32(b, at + 20);
    if (rva >= va && rva < va + size) return raw + (rva - va);
  }
  return 0;
}

void put_u32(std::vector<uint8_t>& b, size_t at, uint32_t value) { std::memcpy(b.data() + at, &value, 4); }

uint32_t optional_header(const std::vector<uint8_t>& b) { return u32(b, 0x3C) + 24; }

// The file offset of a section's header.
size_t section_header(const std::vector<uint8_t>& b, const std::string& name) {
  const uint32_t pe = u32(b, 0x3C);
  const uint16_t sections = uint16_t(b[pe + 6] | b[pe + 7] << 8);
  const uint32_t table = pe + 24 + uint16_t(b[pe + 20] | b[pe + 21] << 8);
  for (uint32_t s = 0; s < sections; ++s) {
    if (std::strncmp(reinterpret_cast<const char*>(b.data() + table + 40 * s), name.c_str(), 8) == 0) return table + 40 * s;
  }
  ADD_FAILURE() << "no section " << name;
  return 0;
}

// The file offset of the export address table entry of an export.
size_t export_entry(const std::vector<uint8_t>& b, const std::string& name) {
  const size_t exports = file_offset(b, u32(b, optional_header(b) + 96));
  for (uint32_t i = 0; i < u32(b, exports + 24); ++i) {
    const size_t name_at = file_offset(b, u32(b, file_offset(b, u32(b, exports + 32)) + 4 * i));
    if (std::strcmp(reinterpret_cast<const char*>(b.data() + name_at), name.c_str()) == 0) {
      const uint16_t ordinal = uint16_t(b[file_offset(b, u32(b, exports + 36)) + 2 * i]);
      return file_offset(b, u32(b, exports + 28)) + 4 * ordinal;
    }
  }
  ADD_FAILURE() << "no export " << name;
  return 0;
}

void write_bytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// What loading `bytes` as a module file in `folder` says.
std::string refusal(const test_support::ScratchFolder& folder, const std::vector<uint8_t>& bytes, const std::string& name = "damaged.gau") {
  const std::string path = (folder / name).string();
  write_bytes(path, bytes);
  host::PanelHost panel_host(folder.path().string());
  try {
    host::LoadedModule::load(path, panel_host.panels());
  } catch (const host::LoadError& e) {
    const std::string message = e.what();
    EXPECT_EQ(message.rfind(path + ": ", 0), 0u) << message;
    return message;
  }
  return "(loaded)";
}
#endif

TEST(PeLoader, RefusesDamagedFilesUnknownImportsAndRecordsOutsideTheImage) {
#if !defined(__i386__)
  GTEST_SKIP() << "the Windows modules run in the 32-bit host";
#else
  const test_support::ScratchFolder folder;
  const std::vector<uint8_t> good = read_bytes(kModule);
  ASSERT_FALSE(good.empty());
  EXPECT_EQ(refusal(folder, {good.begin(), good.begin() + 100}).find("(loaded)"), std::string::npos);
  EXPECT_EQ(refusal(folder, {good.begin(), good.begin() + long(good.size() / 3)}).find("(loaded)"), std::string::npos);

  auto wrong_import = good;
  const std::string name = "VirtualQuery";
  int renamed = 0;
  for (auto at = wrong_import.begin();
       (at = std::search(at, wrong_import.end(), name.begin(), name.end())) != wrong_import.end(); ++at, ++renamed) {
    *at = 'W';  // in the import table and wherever else the name is spelled
  }
  ASSERT_GT(renamed, 0);
  EXPECT_NE(refusal(folder, wrong_import).find("WirtualQuery from KERNEL32.dll"), std::string::npos) << refusal(folder, wrong_import);

  // Linkage's gauge list pointed far outside the image.
  auto outside = good;
  const uint32_t far_away = 0x7FFF0000u;
  std::memcpy(outside.data() + file_offset(good, u32(good, export_entry(good, "Linkage"))) + 24, &far_away, 4);
  EXPECT_NE(refusal(folder, outside).find("Linkage: gauge list points outside the module"), std::string::npos) << refusal(folder, outside);

  // The undamaged file loads and runs.
  host::PanelHost panel_host(GAUGES_DIR);
  host::GaugeInstance& gauge = panel_host.place("lubepress", "oil_pressure");
  panel_host.tokens().set(418, 144 * 80);
  panel_host.tick();
  EXPECT_DOUBLE_EQ(gauge.elements[1].reading, 80);
#endif
}

// Crafted headers that once crashed the host, or were read past their
// tables: each is refused, naming the cause.
TEST(PeLoader, RefusesCraftedHeaders) {
#if !defined(__i386__)
  GTEST_SKIP() << "the Windows modules run in the 32-bit host";
#else
  const test_support::ScratchFolder folder;
  const std::vector<uint8_t> good = read_bytes(kModule);
  const uint32_t optional = optional_header(good);
  const size_t exports = file_offset(good, u32(good, optional + 96));
  const size_t first_import = file_offset(good, u32(good, optional + 96 + 8));
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    std::string cause;
  };
  std::vector<Case> cases;
  for (const char* section : {".rdata", ".rsrc"}) {
    cases.push_back({"entry point in data",
                     [=](auto& b) { put_u32(b, optional + 16, u32(b, section_header(b, section) + 12) + 16); },
                     std::string("lies outside the module's code (in section ") + section + ")"});
  }
  cases.push_back({"ImportTable on the image's last byte",
                   [=](auto& b) { put_u32(b, export_entry(b, "ImportTable"), u32(b, optional + 56) - 1); },
                   "ImportTable points outside the module"});
  cases.push_back({".CRT moved onto .idata",
                   [=](auto& b) { put_u32(b, section_header(b, ".CRT") + 12, u32(b, section_header(b, ".idata") + 12)); },
                   "(.CRT) overlaps section .idata"});
  cases.push_back({"no executable section",
                   [=](auto& b) { put_u32(b, section_header(b, ".text") + 36, u32(b, section_header(b, ".text") + 36) & ~0x20000000u); },
                   "lies outside the module's code (in section .text)"});
  // Table addresses near the top of the 32-bit range, where a sum in 32 bits
  // would wrap round to the headers.
  cases.push_back({"import address table at the top", [=](auto& b) { put_u32(b, first_import + 16, 0xFFFFFFF0u); },
                   "import address table of KERNEL32.dll lies outside the module's sections (RVA 0xfffffff0)"});
  cases.push_back({"export address table at the top",
                   [=](auto& b) {
                     put_u32(b, exports + 28, 0xFFFFFFFCu);
                     b[file_offset(b, u32(b, exports + 36))] = 1;  // the first name's entry 4 bytes on: RVA 0 in 32 bits
                   },
                   "export address table points outside the module (RVA 0x100000000)"});
  cases.push_back({"export ordinal past the address table",
                   [=](auto& b) {
                     const size_t first_ordinal = file_offset(b, u32(b, exports + 36));
                     b[first_ordinal] = b[first_ordinal + 1] = 0xFF;
                   },
                   "ordinal 65535 lies beyond the address table"});
  cases.push_back({"a file past the module size bound", [](auto& b) { b.resize((64 << 20) + 1); },
                   "larger than a module file may be (at most 64 MB)"});
  for (const Case& c : cases) {
    auto bytes = good;
    c.damage(bytes);
    const std::string message = refusal(folder, bytes);
    EXPECT_NE(message.find(c.cause), std::string::npos) << c.what << ": " << message;
  }
#endif
}

// Without relocations an image works only at its preferred base: it loads
// there and runs, and a second one that wants the same base is refused. A
// relocation table past the data directories the header counts is none.
TEST(PeLoader, ImageWithoutRelocationsLoadsOnlyAtItsPreferredBase) {
#if !defined(__i386__)
  GTEST_SKIP() << "the Windows modules run in the 32-bit host";
#else
  const std::vector<uint8_t> good = read_bytes(kModule);
  const uint32_t optional = optional_header(good);
  const struct {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> strip;
  } ways[] = {
      {"relocation directory zero", [=](auto& b) { put_u32(b, optional + 96 + 5 * 8, 0), put_u32(b, optional + 100 + 5 * 8, 0); }},
      {"five data directories counted", [=](auto& b) { put_u32(b, optional + 92, 5); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.what);
    auto bytes = good;
    way.strip(bytes);
    const test_support::ScratchFolder folder;
    write_bytes(folder / "lubepress.gau", bytes);
    host::PanelHost panel_host(folder.path().string());
    host::GaugeInstance& gauge = panel_host.place("lubepress", "oil_pressure");
    EXPECT_EQ(reinterpret_cast<uintptr_t>(panel_host.module("lubepress").linkage()) & 0xFFFF0000u,
              u32(bytes, optional + 28) + (u32(bytes, export_entry(bytes, "Linkage")) & 0xFFFF0000u))
        << "at its preferred base";
    panel_host.tokens().set(418, 144 * 80);
    panel_host.tick();
    EXPECT_DOUBLE_EQ(gauge.elements[1].reading, 80);

    EXPECT_NE(refusal(folder, bytes, "second.gau").find("has no relocations, and its preferred base"), std::string::npos)
        << refusal(folder, bytes, "second.gau");
  }
#endif
}

// The sections are mapped with the rights their characteristics give, so a
// write into read-only memory faults and the host names the module and address.
TEST(PeLoader, SectionsKeepTheirRightsAndAWriteFaultIsReported) {
#if !defined(__i386__)
  GTEST_SKIP() << "the Windows modules run in the 32-bit host";
#else
  const test_support::ScratchFolder folder;
  host::PanelHost panel_host(GAUGES_DIR);
  const host::LoadedModule& module = panel_host.module("lubepress");
  EXPECT_TRUE(module.image().holds_writable(module.import_table(), sizeof(IMPORT_TABLE)));
  const char* name = module.gauges()[0].header->name;
  EXPECT_FALSE(module.image().holds_writable(name, 1)) << "gauge names are read-only data";
  EXPECT_EXIT(const_cast<char*>(name)[0] = 'X', testing::ExitedWithCode(2),
              "lubepress.gau: the host wrote to read-only memory at 0x[0-9a-f]+ \\(section .rdata\\)");

  // A shipped file whose data section says read-only is refused: the host
  // cannot write its function table into it.
  auto bytes = read_bytes(kModule);
  const size_t data = section_header(bytes, ".data");
  put_u32(bytes, data + 36, u32(bytes, data + 36) & ~0x80000000u);
  EXPECT_NE(refusal(folder, bytes).find("ImportTable lies in read-only memory"), std::string::npos) << refusal(folder, bytes);

  // One whose zero-filled data says read-only: the C runtime's start-up writes there.
  bytes = read_bytes(kModule);
  const size_t bss = section_header(bytes, ".bss");
  put_u32(bytes, bss + 36, u32(bytes, bss + 36) & ~0x80000000u);
  EXPECT_EXIT(refusal(folder, bytes), testing::ExitedWithCode(2),
              "damaged.gau: module code wrote to read-only memory at 0x[0-9a-f]+ \\(section .bss\\)");
#endif
}

}  // namespace
