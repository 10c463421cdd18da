// Walks every record of a shipped module file from its exported Linkage, as
// the simulator meets them, and fails on any record that does not lie in a
// writable section: the host keeps its own fields in these records, and a
// write into read-only memory takes the simulator down with the module.
//
// usage: shipped_records MODULE.gau...
// Prints one line per module (records found, and where they lie), and one line
// per record outside a writable section, naming the gauge and the record.
#include <cstdio>
#include <exception>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "modfile/module_file.h"
#include "modfile/pe_image.h"

namespace {

using modfile::FormatError;

constexpr uint32_t kWritable = 0x80000000u;

// The 32-bit records, every field four bytes.
constexpr uint32_t kLinkageSize = 28, kLinkageGauges = 24;
constexpr uint32_t kImportTableSize = 16;
constexpr uint32_t kGaugeSize = 52, kGaugeName = 4, kGaugeElements = 8, kGaugeMouse = 44;
constexpr uint32_t kElementChildren = 28;
constexpr uint32_t kStaticImageSize = 36, kNeedleSize = 80, kIconSize = 84;
constexpr uint32_t kNeedleCalibration = 64, kNeedlePoints = 68, kPointSize = 24;
constexpr uint32_t kMouseSize = 44, kMouseArguments = 40, kArgumentSize = 72;
constexpr int kMaxGauges = 256, kMaxDepth = 64, kMaxMouseRecords = 1024;
constexpr uint32_t kMaxPoints = 1024;

struct Section {
  std::string name;
  uint64_t begin, end;  // virtual addresses
  uint32_t characteristics;
};

// The characteristics word of each section, in section table order.
std::vector<Section> read_sections(const modfile::ByteReader& file, const modfile::PeImage& image) {
  const uint32_t pe = file.u32(0x3C, "PE header offset");
  const uint32_t table = pe + 24 + file.u16(pe + 20, "optional header size");
  std::vector<Section> sections;
  for (size_t i = 0; i < image.sections().size(); ++i) {
    const modfile::PeSection& s = image.sections()[i];
    const uint64_t begin = uint64_t(image.image_base()) + s.virtual_address;
    const uint32_t size = s.virtual_size ? s.virtual_size : s.raw_size;
    sections.push_back({s.name, begin, begin + size, file.u32(table + 40 * i + 36, "section characteristics")});
  }
  return sections;
}

class RecordWalk {
 public:
  RecordWalk(const modfile::PeImage& image, std::vector<Section> sections, std::string module)
      : image_(image), sections_(std::move(sections)), module_(std::move(module)) {}

  void walk(uint64_t import_table, uint64_t linkage) {
    record(import_table, kImportTableSize, "ImportTable", "");
    record(linkage, kLinkageSize, "Linkage", "");
    const uint64_t list = image_.pointer_at(linkage + kLinkageGauges);
    for (int g = 0;; ++g) {
      if (g == kMaxGauges) throw FormatError("Linkage: gauge list has no closing null");
      need(list + 4 * uint64_t(g), 4, "Linkage: gauge list");
      const uint64_t header = image_.pointer_at(list + 4 * uint64_t(g));
      if (!header) break;
      gauge(header, g);
    }
  }

  int read_only = 0;
  std::set<uint64_t> seen;                 // shared records count once
  std::map<std::string, int> per_section;  // distinct records in each section

 private:
  void gauge(uint64_t header, int index) {
    need(header, kGaugeSize, "gauge " + std::to_string(index + 1) + ": header");
    const std::string name = "gauge \"" + text(image_.pointer_at(header + kGaugeName)) + "\"";
    record(header, kGaugeSize, "header", name);
    need(image_.pointer_at(header + kGaugeElements), 4, name + ": element list");
    uint64_t element = image_.pointer_at(image_.pointer_at(header + kGaugeElements));
    for (int depth = 0; element; ++depth) {
      if (depth == kMaxDepth) throw FormatError(name + ": element chain deeper than 64");
      const std::string at = "element at depth " + std::to_string(depth);
      need(element, kStaticImageSize, name + ": " + at);
      const uint32_t kind = image_.u32_at(element);
      const uint32_t size = kind == 1 ? kNeedleSize : kind == 4 ? kIconSize : kStaticImageSize;
      record(element, size, at, name);
      if (kind == 1) {
        const uint32_t points = image_.u32_at(element + kNeedlePoints);
        if (points > kMaxPoints) throw FormatError(name + ": " + at + ": calibration table has too many points");
        if (points) record(image_.pointer_at(element + kNeedleCalibration), points * kPointSize, at + ": calibration table", name);
      }
      const uint64_t children = image_.pointer_at(element + kElementChildren);
      if (!children) break;
      need(children, 4, name + ": " + at + ": child list");
      element = image_.pointer_at(children);
    }
    const uint64_t mouse = image_.pointer_at(header + kGaugeMouse);
    if (!mouse) return;
    for (int r = 0;; ++r) {
      if (r == kMaxMouseRecords) throw FormatError(name + ": mouse list has no end-of-list record");
      const uint64_t rect = mouse + uint64_t(r) * kMouseSize;
      need(rect, kMouseSize, name + ": mouse record " + std::to_string(r));
      const uint32_t kind = image_.u32_at(rect);
      const uint64_t arguments = image_.pointer_at(rect + kMouseArguments);
      if (kind == 4 && arguments) record(arguments, kArgumentSize, "tooltip argument record", name);
      if (kind == 0) {
        record(mouse, uint32_t(r + 1) * kMouseSize, "mouse rectangle list", name);
        return;
      }
    }
  }

  void record(uint64_t address, uint32_t size, const std::string& what, const std::string& gauge) {
    const std::string full = gauge.empty() ? what : gauge + ": " + what;
    need(address, size, full);
    const Section* section = section_of(address, size);
    const std::string where = section ? section->name : "no single section";
    const bool first = seen.insert(address).second;
    if (first) ++per_section[where];
    if (section && (section->characteristics & kWritable)) return;
    if (first) ++read_only;
    std::printf("%s: %s (%s, %u bytes at %s) lies in read-only %s\n", module_.c_str(), full.c_str(),
                first ? "first seen" : "shared", size, modfile::hex(address).c_str(), where.c_str());
  }

  const Section* section_of(uint64_t address, uint64_t size) const {
    for (const Section& s : sections_) {
      if (address >= s.begin && address < s.end && size <= s.end - address) return &s;
    }
    return nullptr;
  }

  void need(uint64_t address, uint64_t size, const std::string& what) const {
    if (!image_.holds(address, size)) throw FormatError(what + " points outside the module (" + modfile::hex(address) + ")");
  }

  std::string text(uint64_t address) const {
    std::string s;
    for (uint64_t i = 0; i < 256 && image_.holds(address + i, 1); ++i) {
      const char c = char(image_.byte_at(address + i));
      if (c == 0) return s;
      s += c;
    }
    throw FormatError("gauge name at " + modfile::hex(address) + " is not a string inside the module");
  }

  const modfile::PeImage& image_;
  std::vector<Section> sections_;
  std::string module_;
};

// The number of records outside writable sections; throws FormatError.
int check(const std::string& path) {
  const modfile::ModuleFile info = modfile::read_module_file(path);  // every header checked
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) throw FormatError(path + ": cannot open the file");
  std::vector<uint8_t> bytes;
  for (int c; (c = std::fgetc(in)) != EOF;) bytes.push_back(uint8_t(c));
  std::fclose(in);
  const modfile::ByteReader file(bytes, path);
  const modfile::PeImage image(file);
  uint64_t import_table = 0, linkage = 0;
  for (const modfile::PeExport& e : image.exports()) {
    if (e.name == "ImportTable") import_table = uint64_t(image.image_base()) + e.rva;
    if (e.name == "Linkage") linkage = uint64_t(image.image_base()) + e.rva;
  }
  const std::string module = path.substr(path.find_last_of('/') + 1);
  RecordWalk walk(image, read_sections(file, image), module);
  modfile::in_context(path, [&] { walk.walk(import_table, linkage); });
  std::string where;
  for (const auto& [section, count] : walk.per_section) where += " " + section + ":" + std::to_string(count);
  std::printf("%s: %zu gauges, %zu records (%s), %d in read-only memory\n", module.c_str(), info.gauges.size(),
              walk.seen.size(), where.substr(1).c_str(), walk.read_only);
  return walk.read_only;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::string(argv[1]) == "--help") {
    std::printf("usage: shipped_records MODULE.gau...\n"
                "Walks each win32 module's records from its Linkage and fails on any\n"
                "record outside a writable section.\n");
    return argc < 2 ? 2 : 0;
  }
  int read_only = 0;
  for (int i = 1; i < argc; ++i) {
    try {
      read_only += check(argv[i]);
    } catch (const std::exception& e) {
      std::printf("%s\n", e.what());
      return 2;
    }
  }
  std::printf("%d records in read-only memory\n", read_only);
  return read_only ? 1 : 0;
}
