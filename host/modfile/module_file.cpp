/*
 * Reads a module file without running it. The first bytes pick the ELF or PE reader, which fills
 * in the format, exports, imports and resources and then walks the exported Linkage record.
 * LinkageReader does that walk over a ModuleImage, using the RecordLayout of the 32- or 64-bit
 * build for field offsets. Its errors name the record as a path such as 'gauge 2 "NAME": element
 * at depth 3'. After the format reader, parse_module_file checks the bitmaps' total size and
 * requires both exports. Sizing the gauges comes last, since it looks up root bitmaps among the
 * resources already read.
 */
#include "module_file.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <filesystem>

#include "dib.h"
#include "elf_image.h"
#include "util/file_reading.h"

namespace modfile {

namespace {
// Element kinds as an element's first 32-bit word holds them: only a needle has its calibration
// table read, and only an icon carries a bitmap count.
constexpr uint32_t kNeedleKind = 1;
constexpr uint32_t kIconKind = 4;
using gauge_layout::kMaxCalibrationPoints;
using gauge_layout::kMaxChainDepth;
using gauge_layout::kModuleVarSize;
using gauge_layout::kMaxGaugeNameLength;
using gauge_layout::kMaxGauges;

// Holds references to the image and layout, so both must outlive the reader. Each record is
// checked with need before its fields are read.
class LinkageReader {
 public:
  LinkageReader(const ModuleImage& image, const RecordLayout& layout) : image_(image), layout_(layout) {}

  // A whole record in the image, or an error naming it.
  void need(uint64_t address, uint64_t size, const std::string& what) const {
    if (!image_.holds(address, size)) throw FormatError(what + " points outside the module (address " + hex(address) + ")");
  }

  // Reads up to kMaxGaugeNameLength bytes before the terminating zero. The loop runs one past that
  // so the zero may sit at index kMaxGaugeNameLength. A missing first byte means a bad pointer; a
  // later missing byte means the name runs off the image.
  std::string name_at(uint64_t address, const std::string& what) const {
    std::string name;
    for (uint64_t i = 0; i <= kMaxGaugeNameLength; ++i) {
      if (!image_.holds(address + i, 1)) {
        throw FormatError(what + (i == 0 ? " points outside the module" : " runs past the end of the module") + " (address " +
                          hex(address) + ")");
      }
      const uint8_t c = image_.byte_at(address + i);
      if (c == 0) return name;
      name += char(c);
    }
    throw FormatError(what + " is not closed within " + std::to_string(kMaxGaugeNameLength) + " bytes");
  }

  // Assembles the eight bytes little-endian and reinterprets them as a double; calibration's need
  // over the whole table precedes every call.
  double double_at(uint64_t address) const {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= uint64_t(image_.byte_at(address + i)) << (8 * i);
    return std::bit_cast<double>(bits);
  }

  // The calibration records a needle points at, as the host reads them.
  std::vector<GaugeSummary::CalibrationPoint> calibration(uint64_t needle, const std::string& at) const {
    // The needle record is checked before its count is read. A count of zero returns before the
    // table pointer is read, so that pointer may then be null.
    need(needle, layout_.needle_size, at);
    const uint32_t count = image_.u32_at(needle + layout_.needle_points);
    if (count == 0) return {};
    if (count > kMaxCalibrationPoints) {
      throw FormatError(at + ": calibration table has " + std::to_string(count) + " points, more than " +
                        std::to_string(kMaxCalibrationPoints));
    }
    const uint64_t table = image_.pointer_at(needle + layout_.needle_calibration);
    need(table, uint64_t(count) * layout_.point_size, at + ": calibration table");
    std::vector<GaugeSummary::CalibrationPoint> points;
    for (uint64_t i = 0; i < count; ++i) {
      const uint64_t point = table + i * layout_.point_size;
      // Each point is two 32-bit words read as signed (x at 0, y at 4) and a double at 8,
      // point_size apart.
      points.push_back({int32_t(image_.u32_at(point)), int32_t(image_.u32_at(point + 4)), double_at(point + 8)});
    }
    return points;
  }

  // The first pointer of the header's element list is the root element. Each element pushes one
  // entry to element_kinds, element_bitmaps and calibrations, so the three vectors stay
  // index-aligned by depth. A root with one child gives two entries in each.
  GaugeSummary gauge(uint64_t header, const std::string& where) const {
    need(header, layout_.gauge_size, where + ": header");
    GaugeSummary summary;
    summary.name = name_at(image_.pointer_at(header + layout_.gauge_name), where + ": name");
    const std::string named = where + " \"" + summary.name + "\"";
    summary.width_mm = image_.u32_at(header + layout_.gauge_width_mm);
    const uint64_t list = image_.pointer_at(header + layout_.gauge_elements);
    need(list, layout_.pointer_size, named + ": element list");
    const uint64_t root = image_.pointer_at(list);
    need(root, layout_.element_size, named + ": root element");
    summary.root_bitmap = image_.u32_at(root + layout_.element_bitmap);
    // Each element has at most one child: the chain is the gauge's drawing order.
    for (uint64_t element = root; element != 0;) {
      const std::string at = named + ": element at depth " + std::to_string(summary.element_kinds.size());
      // Checked before need, so a chain that loops back on itself stops with an error after
      // kMaxChainDepth elements instead of running forever.
      if (summary.element_kinds.size() == kMaxChainDepth) throw FormatError(named + ": element chain deeper than 64 (a loop?)");
      need(element, layout_.element_size, at);
      const uint32_t kind = image_.u32_at(element);
      summary.element_kinds.push_back(kind);
      // An icon's count follows its source token and its switch type.
      uint32_t count = 1;
      if (kind == kIconKind) {
        // Icons are larger records than element_size covers. The count sits past the source token
        // (kModuleVarSize bytes) and the four-byte switch type.
        need(element, layout_.icon_size, at);
        count = image_.u32_at(element + layout_.icon_source + kModuleVarSize + 4);
      }
      summary.element_bitmaps.push_back({image_.u32_at(element + layout_.element_bitmap), count});
      summary.calibrations.push_back(kind == kNeedleKind ? calibration(element, at) : std::vector<GaugeSummary::CalibrationPoint>{});
      // Only the first pointer of a child list is followed. A null list ends the chain here; a
      // null first entry ends it at the loop test.
      const uint64_t children = image_.pointer_at(element + layout_.element_children);
      if (children == 0) break;
      need(children, layout_.pointer_size, at + ": child list");
      element = image_.pointer_at(children);
    }
    return summary;
  }

 private:
  const ModuleImage& image_;
  const RecordLayout& layout_;
};

// The Linkage export's RVA is added to the image base because PeImage::holds takes absolute
// addresses. If several exports are named Linkage, the last one's gauges are kept.
void read_pe(const ByteReader& file, ModuleFile& module) {
  const PeImage image(file);
  module.format = "PE32 i386 DLL";
  const std::vector<PeExport> exports = image.exports();
  for (const PeExport& e : exports) module.exports.push_back(e.name);
  module.imports = image.imports();
  (void)image.relocations();  // those a loader would refuse make the file refused here too
  module.resources = image.resources();
  for (const PeExport& e : exports) {
    if (e.name == "Linkage") module.gauges = read_gauges(image, uint64_t(image.image_base()) + e.rva, kLayout32);
  }
}

// Imports stay empty for ELF. Exports are sorted so their order does not depend on the symbol
// table.
void read_elf(const ByteReader& file, ModuleFile& module) {
  const ElfImage image(file);
  module.format = "ELF x86-64 shared object";
  for (const ElfSymbol& symbol : image.exported_symbols()) module.exports.push_back(symbol.name);
  std::sort(module.exports.begin(), module.exports.end());
  if (const ElfSection* section = image.section(".gauge_resources")) {
    module.resources = in_context("section .gauge_resources", [&] { return parse_res_file(ByteReader(image.contents(*section))); });
  }
  if (const ElfSymbol* linkage = image.exported("Linkage")) module.gauges = read_gauges(image, linkage->value, kLayout64);
}

void require_export(const ModuleFile& module, const std::string& name) {
  if (std::find(module.exports.begin(), module.exports.end(), name) == module.exports.end()) {
    throw FormatError("does not export " + name + ", so it is not a gauge module");
  }
}

// Drawing keeps every bitmap in three looks of four bytes a pixel, and a file
// of a few megabytes of one-bit bitmaps would ask for gigabytes: together a
// module's bitmaps may hold as many pixels as one bitmap of the largest size.
void check_bitmap_total(const ModuleFile& module) {
  // Checked after each bitmap, so the error comes at the first one to cross the bound. Bitmaps
  // 100×50 and 200×200 add up to 5000 + 40000 = 45000 pixels. Every bitmap resource is measured,
  // including any that no gauge draws, so a malformed header fails the whole file.
  constexpr uint64_t kMaxPixels = uint64_t(kMaxBitmapSide) * kMaxBitmapSide;
  uint64_t pixels = 0;
  for (const Resource& r : module.resources) {
    if (!r.type.is(kBitmapResource)) continue;
    const BitmapSize size = read_bitmap_size(r.data, "bitmap " + (r.name.is_number() ? resource_id(r.name.number()) : r.name.text));
    pixels += uint64_t(size.width) * uint64_t(size.height);
    if (pixels > kMaxPixels) throw FormatError("bitmaps add up to more than " + std::to_string(kMaxPixels) + " pixels");
  }
}

// A gauge's size in pixels is its root bitmap's.
void size_gauges(ModuleFile& module) {
  for (GaugeSummary& gauge : module.gauges) {
    // A gauge whose root bitmap is not among the resources keeps 0×0.
    if (const Resource* bitmap = find_resource(module.resources, kBitmapResource, gauge.root_bitmap)) {
      const BitmapSize size = read_bitmap_size(bitmap->data, "bitmap " + resource_id(gauge.root_bitmap));
      gauge.width_px = size.width;
      gauge.height_px = size.height;
    }
  }
}
}  // namespace

// The gauge list is an array of pointers ending in a null slot. Each slot is bounds-checked before
// it is read. Messages number gauges from 1.
std::vector<GaugeSummary> read_gauges(const ModuleImage& image, uint64_t linkage_address, const RecordLayout& layout) {
  const LinkageReader reader(image, layout);
  reader.need(linkage_address, layout.linkage_size, "Linkage");
  const uint64_t list = image.pointer_at(linkage_address + layout.linkage_gauges);
  std::vector<GaugeSummary> gauges;
  for (uint32_t g = 0;; ++g) {
    if (g == kMaxGauges) throw FormatError("Linkage: gauge list has no closing null within " + std::to_string(kMaxGauges) + " gauges");
    const uint64_t slot = list + uint64_t(g) * layout.pointer_size;
    reader.need(slot, layout.pointer_size, "Linkage: gauge list");
    const uint64_t header = image.pointer_at(slot);
    if (header == 0) break;
    gauges.push_back(reader.gauge(header, "gauge " + std::to_string(g + 1)));
  }
  return gauges;
}

std::string resource_id(uint32_t id) {
  char text[16];
  // At least four hex digits, more when needed: 0x100 gives "0x0100", 0x12345 gives "0x12345".
  // Sixteen chars fit "0x" plus eight digits.
  std::snprintf(text, sizeof text, "0x%04x", id);
  return text;
}

ModuleFile parse_module_file(std::span<const uint8_t> bytes, const std::string& path) {
  return in_context(path, [&] {
    ModuleFile module;
    module.path = path;
    const ByteReader file(bytes);
    // A file too short for either signature falls through to the error.
    if (file.has(0, 4) && file.u32(0) == 0x464C457F) {
      read_elf(file, module);
    } else if (file.has(0, 2) && file.u16(0) == 0x5A4D) {
      read_pe(file, module);
    } else {
      throw FormatError("not a module file (neither ELF nor PE)");
    }
    // The bitmap total is checked before the exports are required, and gauges are sized last, once
    // all resources are known.
    check_bitmap_total(module);
    require_export(module, "ImportTable");
    require_export(module, "Linkage");
    size_gauges(module);
    return module;
  });
}

ModuleFile read_module_file(const std::string& path) {
  std::error_code error;
  // The error_code overload does not throw: a path that does not exist reads as no folder and is
  // reported by the read below.
  if (std::filesystem::is_directory(path, error)) throw FormatError(path + ": a folder, not a module file");
  std::string bytes;
  try {
    bytes = host::read_bounded_file(path, kMaxModuleSize, "a module file");
  } catch (const host::FileReadError& e) {
    // Callers then need to catch only FormatError.
    throw FormatError(e.what());
  }
  return parse_module_file(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), path);
}

}  // namespace modfile
