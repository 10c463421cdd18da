// The 32-bit host's loader of shipped Windows modules refuses what it cannot
// trust: damaged files, imports it has no stand-in for, and records that
// point outside the image. (Runs in the 32-bit host only.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "loader/module_loader.h"
#include "runtime/panel_host.h"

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

std::string refusal(const std::vector<uint8_t>& bytes, const std::string& name = "damaged.gau") {
  const std::string path = testing::TempDir() + name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  host::PanelHost panel_host(testing::TempDir());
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
  const std::vector<uint8_t> good = read_bytes(kModule);
  ASSERT_FALSE(good.empty());
  EXPECT_EQ(refusal({good.begin(), good.begin() + 100}).find("(loaded)"), std::string::npos);
  EXPECT_EQ(refusal({good.begin(), good.begin() + long(good.size() / 3)}).find("(loaded)"), std::string::npos);

  auto wrong_import = good;
  const std::string name = "VirtualQuery";
  int renamed = 0;
  for (auto at = wrong_import.begin();
       (at = std::search(at, wrong_import.end(), name.begin(), name.end())) != wrong_import.end(); ++at, ++renamed) {
    *at = 'W';  // in the import table and wherever else the name is spelled
  }
  ASSERT_GT(renamed, 0);
  EXPECT_NE(refusal(wrong_import).find("WirtualQuery from KERNEL32.dll"), std::string::npos) << refusal(wrong_import);

  // Linkage's gauge list pointed far outside the image.
  auto outside = good;
  const uint32_t pe = u32(good, 0x3C);
  const size_t exports = file_offset(good, u32(good, pe + 24 + 96));
  const uint32_t names = u32(good, exports + 24);
  size_t linkage = 0;
  for (uint32_t i = 0; i < names; ++i) {
    const size_t name_at = file_offset(good, u32(good, file_offset(good, u32(good, exports + 32)) + 4 * i));
    if (std::strcmp(reinterpret_cast<const char*>(good.data() + name_at), "Linkage") == 0) {
      const uint16_t ordinal = uint16_t(good[file_offset(good, u32(good, exports + 36)) + 2 * i]);
      linkage = file_offset(good, u32(good, file_offset(good, u32(good, exports + 28)) + 4 * ordinal));
    }
  }
  ASSERT_NE(linkage, 0u);
  const uint32_t far_away = 0x7FFF0000u;
  std::memcpy(outside.data() + linkage + 24, &far_away, 4);
  EXPECT_NE(refusal(outside).find("Linkage: gauge list points outside the module"), std::string::npos) << refusal(outside);

  // The undamaged file loads and runs.
  host::PanelHost panel_host(GAUGES_DIR);
  host::GaugeInstance& gauge = panel_host.place("lubepress", "oil_pressure");
  panel_host.tokens().set(418, 144 * 80);
  panel_host.tick();
  EXPECT_DOUBLE_EQ(gauge.elements[1].reading, 80);
#endif
}

// Crafted headers that once crashed the host: each is refused, naming the cause.
TEST(PeLoader, RefusesCraftedHeaders) {
#if !defined(__i386__)
  GTEST_SKIP() << "the Windows modules run in the 32-bit host";
#else
  const std::vector<uint8_t> good = read_bytes(kModule);
  const uint32_t optional = optional_header(good);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string cause;
  };
  std::vector<Case> cases;
  for (const char* section : {".rdata", ".rsrc"}) {
    auto bytes = good;
    put_u32(bytes, optional + 16, u32(good, section_header(good, section) + 12) + 16);
    cases.push_back({"entry point in data", bytes, std::string("lies outside the module's code (in section ") + section + ")"});
  }
  {
    auto bytes = good;
    put_u32(bytes, export_entry(good, "ImportTable"), u32(good, optional + 56) - 1);
    cases.push_back({"ImportTable on the image's last byte", bytes, "ImportTable points outside the module"});
  }
  {
    auto bytes = good;
    put_u32(bytes, section_header(good, ".CRT") + 12, u32(good, section_header(good, ".idata") + 12));
    cases.push_back({".CRT moved onto .idata", bytes, "section .CRT overlaps section .idata"});
  }
  {
    auto bytes = good;
    put_u32(bytes, section_header(good, ".text") + 36, u32(good, section_header(good, ".text") + 36) & ~0x20000000u);
    cases.push_back({"no executable section", bytes, "lies outside the module's code (in section .text)"});
  }
  for (const Case& c : cases) {
    const std::string message = refusal(c.bytes);
    EXPECT_NE(message.find(c.cause), std::string::npos) << c.what << ": " << message;
  }
#endif
}

// Without relocations an image works only at its preferred base: it loads
// there and runs, and a second one that wants the same base is refused.
TEST(PeLoader, ImageWithoutRelocationsLoadsOnlyAtItsPreferredBase) {
#if !defined(__i386__)
  GTEST_SKIP() << "the Windows modules run in the 32-bit host";
#else
  auto bytes = read_bytes(kModule);
  const uint32_t optional = optional_header(bytes);
  put_u32(bytes, optional + 96 + 5 * 8, 0);
  put_u32(bytes, optional + 100 + 5 * 8, 0);
  const std::string folder = testing::TempDir() + "unrelocated";
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/lubepress.gau", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

  host::PanelHost panel_host(folder);
  host::GaugeInstance& gauge = panel_host.place("lubepress", "oil_pressure");
  EXPECT_EQ(reinterpret_cast<uintptr_t>(panel_host.module("lubepress").linkage()) & 0xFFFF0000u,
            u32(bytes, optional + 28) + (u32(bytes, export_entry(bytes, "Linkage")) & 0xFFFF0000u))
      << "at its preferred base";
  panel_host.tokens().set(418, 144 * 80);
  panel_host.tick();
  EXPECT_DOUBLE_EQ(gauge.elements[1].reading, 80);

  EXPECT_NE(refusal(bytes, "second.gau").find("has no relocations, and its preferred base"), std::string::npos)
      << refusal(bytes, "second.gau");
#endif
}

// The sections are mapped with the rights their characteristics give, so a
// write into read-only memory faults and the host names the module and address.
TEST(PeLoader, SectionsKeepTheirRightsAndAWriteFaultIsReported) {
#if !defined(__i386__)
  GTEST_SKIP() << "the Windows modules run in the 32-bit host";
#else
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
  EXPECT_NE(refusal(bytes).find("ImportTable lies in read-only memory"), std::string::npos) << refusal(bytes);

  // One whose zero-filled data says read-only: the C runtime's start-up writes there.
  bytes = read_bytes(kModule);
  const size_t bss = section_header(bytes, ".bss");
  put_u32(bytes, bss + 36, u32(bytes, bss + 36) & ~0x80000000u);
  EXPECT_EXIT(refusal(bytes), testing::ExitedWithCode(2),
              "damaged.gau: module code wrote to read-only memory at 0x[0-9a-f]+ \\(section .bss\\)");
#endif
}

}  // namespace
