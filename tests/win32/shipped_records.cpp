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
#include <span>
#include <string>
#include <vector>

#include "gauge_records.h"
#include "modfile/module_file.h"
#include "modfile/pe_image.h"
#include "util/file_reading.h"

namespace {

using modfile::FormatError;

// The shipped build's records, as the loaders and the module file reader know them.
constexpr const gauge_layout::RecordLayout& L = gauge_layout::kLayout32;
using gauge_layout::kMaxCalibrationPoints;
using gauge_layout::kMaxChainDepth;
using gauge_layout::kMaxGauges;
using gauge_layout::kMaxMouseRecords;

// A section's span in the loaded image, half-open: end is one past its last byte, begin plus the
// section's memory size.
struct Section {
  std::string name;
  uint64_t begin, end;  // virtual addresses
  bool writable;
};

// Adds the image base to each section's relative address, so sections compare directly with the
// absolute pointers read out of records.
std::vector<Section> sections_of(const modfile::PeImage& image) {
  std::vector<Section> sections;
  for (const modfile::PeSection& s : image.sections()) {
    const uint64_t begin = uint64_t(image.image_base()) + s.virtual_address;
    sections.push_back({s.name, begin, begin + s.memory_size(), s.writable()});
  }
  return sections;
}

// Follows pointers from the ImportTable and Linkage exports down through gauges, element chains,
// calibration tables and mouse lists. Each record met goes through record(), which tallies it and
// prints it when it lies outside a writable section. Every list and chain has a bound, so a
// malformed module throws FormatError instead of looping.
class RecordWalk {
 public:
  RecordWalk(const modfile::PeImage& image, std::vector<Section> sections, std::string module)
      : image_(image), sections_(std::move(sections)), module_(std::move(module)) {}

  // The gauge list is an array of pointer slots ended by a null; each slot is range-checked before
  // it is read, and kMaxGauges slots without a null end the walk with an error.
  void walk(uint64_t import_table, uint64_t linkage) {
    record(import_table, L.import_table_size, "ImportTable", "");
    record(linkage, L.linkage_size, "Linkage", "");
    const uint64_t list = image_.pointer_at(linkage + L.linkage_gauges);
    for (uint32_t g = 0;; ++g) {
      if (g == kMaxGauges) throw FormatError("Linkage: gauge list has no closing null");
      need(list + L.pointer_size * uint64_t(g), L.pointer_size, "Linkage: gauge list");
      const uint64_t header = image_.pointer_at(list + L.pointer_size * uint64_t(g));
      if (!header) break;
      gauge(header, g);
    }
  }

  // Counts distinct addresses, not sightings: a shared record outside a writable section adds one
  // here however often it is met.
  int read_only = 0;
  // Keyed by address only, so two records of different sizes at one address count as one.
  std::set<uint64_t> seen;                 // shared records count once
  std::map<std::string, int> per_section;  // distinct records in each section

 private:
  // The element field holds a pointer to the first element's pointer, hence the double read; from
  // there the walk follows only each element's first child, one level per step, up to
  // kMaxChainDepth.
  void gauge(uint64_t header, uint32_t index) {
    need(header, L.gauge_size, "gauge " + std::to_string(index + 1) + ": header");
    const std::string name = "gauge \"" + text(image_.pointer_at(header + L.gauge_name)) + "\"";
    record(header, L.gauge_size, "header", name);
    need(image_.pointer_at(header + L.gauge_elements), L.pointer_size, name + ": element list");
    uint64_t element = image_.pointer_at(image_.pointer_at(header + L.gauge_elements));
    for (uint32_t depth = 0; element; ++depth) {
      if (depth == kMaxChainDepth) throw FormatError(name + ": element chain deeper than " + std::to_string(kMaxChainDepth));
      const std::string at = "element at depth " + std::to_string(depth);
      need(element, L.element_size, name + ": " + at);
      const uint32_t kind = image_.u32_at(element);
      // The range checked first is the plain element's, since the kind is read from the element's
      // first word; a needle or an icon is then recorded at its own size.
      const uint32_t size = kind == ELEMENT_KIND_NEEDLE ? L.needle_size : kind == ELEMENT_KIND_ICON ? L.icon_size : L.element_size;
      record(element, size, at, name);
      if (kind == ELEMENT_KIND_NEEDLE) {
        const uint32_t points = image_.u32_at(element + L.needle_points);
        if (points > kMaxCalibrationPoints) throw FormatError(name + ": " + at + ": calibration table has too many points");
        // A needle with zero points has no table to record; with 5 points the table is recorded as
        // 5 * L.point_size bytes.
        if (points) record(image_.pointer_at(element + L.needle_calibration), points * L.point_size, at + ": calibration table", name);
      }
      const uint64_t children = image_.pointer_at(element + L.element_children);
      if (!children) break;
      need(children, L.pointer_size, name + ": " + at + ": child list");
      element = image_.pointer_at(children);
    }
    // A null pointer means the gauge has no mouse list; otherwise the list is an array of
    // mouse_size records, read until one of end-of-list kind.
    const uint64_t mouse = image_.pointer_at(header + L.gauge_mouse);
    if (!mouse) return;
    for (uint32_t r = 0;; ++r) {
      if (r == kMaxMouseRecords) throw FormatError(name + ": mouse list has no end-of-list record");
      const uint64_t rect = mouse + uint64_t(r) * L.mouse_size;
      need(rect, L.mouse_size, name + ": mouse record " + std::to_string(r));
      const uint32_t kind = image_.u32_at(rect);
      const uint64_t arguments = image_.pointer_at(rect + L.mouse_arguments);
      // Only a tooltip record's argument pointer is followed, and only when it is not null.
      if (kind == MOUSE_TOOLTIP && arguments) record(arguments, L.argument_size, "tooltip argument record", name);
      if (kind == MOUSE_END_OF_LIST) {
        // The whole list is recorded once, end record included: an end found at r = 2 makes one
        // record of 3 * mouse_size bytes from the list's start.
        record(mouse, (r + 1) * L.mouse_size, "mouse rectangle list", name);
        return;
      }
    }
  }

  // Checks the range, finds the one section holding the whole record, and tallies it. The first
  // sighting of an address adds to per_section and, outside a writable section, to read_only; each
  // sighting outside one prints a line marked first seen or shared.
  void record(uint64_t address, uint32_t size, const std::string& what, const std::string& gauge) {
    const std::string full = gauge.empty() ? what : gauge + ": " + what;
    need(address, size, full);
    const Section* section = section_of(address, size);
    // A record that straddles two sections or lies in none leaves section null, so it is named no
    // single section and counted as read-only.
    const std::string where = section ? section->name : "no single section";
    const bool first = seen.insert(address).second;
    if (first) ++per_section[where];
    if (section && section->writable) return;
    if (first) ++read_only;
    std::printf("%s: %s (%s, %u bytes at %s) lies in read-only %s\n", module_.c_str(), full.c_str(),
                first ? "first seen" : "shared", size, modfile::hex(address).c_str(), where.c_str());
  }

  // The whole span must fit in one section: for a section from 0x1000 to 0x2000, a 0x20-byte
  // record at 0x1FF0 passes the start test but fails the size test, since only 0x10 bytes remain.
  const Section* section_of(uint64_t address, uint64_t size) const {
    for (const Section& s : sections_) {
      if (address >= s.begin && address < s.end && size <= s.end - address) return &s;
    }
    return nullptr;
  }

  // The walk calls this before reading fields at an address; the FormatError names the record and
  // its address.
  void need(uint64_t address, uint64_t size, const std::string& what) const {
    if (!image_.holds(address, size)) throw FormatError(what + " points outside the module (" + modfile::hex(address) + ")");
  }

  // Reads a NUL-terminated name of at most 255 characters; a name that runs off the module or has
  // no NUL in its first 256 bytes throws, so a bad name pointer stops the walk.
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
  // Read errors are rethrown as FormatError, keeping the errors check throws to one type.
  std::string file;
  try {
    file = host::read_bounded_file(path, modfile::kMaxModuleSize, "a module file");
  } catch (const host::FileReadError& e) {
    throw FormatError(e.what());
  }
  const std::span bytes(reinterpret_cast<const uint8_t*>(file.data()), file.size());
  const modfile::ModuleFile info = modfile::parse_module_file(bytes, path);  // every header checked
  const modfile::PeImage image{modfile::ByteReader(bytes, path)};
  // An export the module lacks leaves its address at 0, and the walk then starts from 0.
  uint64_t import_table = 0, linkage = 0;
  for (const modfile::PeExport& e : image.exports()) {
    if (e.name == "ImportTable") import_table = uint64_t(image.image_base()) + e.rva;
    if (e.name == "Linkage") linkage = uint64_t(image.image_base()) + e.rva;
  }
  // Keeps the part after the last slash; with no slash, npos + 1 wraps to 0 and the whole path is
  // kept.
  const std::string module = path.substr(path.find_last_of('/') + 1);
  RecordWalk walk(image, sections_of(image), module);
  modfile::in_context(path, [&] { walk.walk(import_table, linkage); });
  std::string where;
  // Builds " name:count" pairs; a walk that returns has always recorded the ImportTable, so where
  // is never empty and substr(1) only drops the leading space.
  for (const auto& [section, count] : walk.per_section) where += " " + section + ":" + std::to_string(count);
  std::printf("%s: %zu gauges, %zu records (%s), %d in read-only memory\n", module.c_str(), info.gauges.size(),
              walk.seen.size(), where.substr(1).c_str(), walk.read_only);
  return walk.read_only;
}

}  // namespace

// Exit status: 2 for no arguments or at the first module that cannot be read or walked, with later
// modules left unchecked; 0 for --help; 1 when any record in any module lies outside a writable
// section; else 0.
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
