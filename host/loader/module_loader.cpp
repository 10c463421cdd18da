/*
 * Loads a gauge module from one bounded read of its file, either through the dynamic loader from a
 * sealed copy or, for a PE file, through PeModule, then builds a ModuleImage of the loaded address
 * ranges and walks every exported record against it before anything follows a pointer.
 * LoadedModule::load fixes the order: parse the file and collect bitmap sizes, map the code, find
 * ImportTable and Linkage, collect ranges, run check_records, refuse missing bitmaps, run a PE
 * entry point, and only then write the host table into ImportTable. start runs the init routine
 * through into_module, and the destructor runs deinit only if init returned.
 */
#include "loader/module_loader.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "loader/module_code.h"
#include "modfile/dib.h"
#include "modfile/inspect.h"
#include "modfile/module_file.h"
#include "util/file_reading.h"

namespace host {

namespace {
using gauge_layout::kMaxCalibrationPoints;
using gauge_layout::kMaxChainDepth;
using gauge_layout::kMaxGaugeNameLength;
using gauge_layout::kMaxGauges;
using gauge_layout::kMaxMouseRecords;

// Passed through dl_iterate_phdr's data pointer: the load base that picks out the one loaded
// object, and the image to fill with its segments.
struct ImageCollector {
  uintptr_t base;
  ModuleImage* image;
};

// Returns 0 to keep dl_iterate_phdr going past objects at another base, and 1 to stop once the
// module's segments have been added.
int collect_segments(dl_phdr_info* info, size_t, void* data) {
  auto* collector = static_cast<ImageCollector*>(data);
  if (info->dlpi_addr != collector->base) return 0;
  // The dynamic loader makes the part of a writable segment that holds only
  // relocated constants read-only once it has relocated it.
  uintptr_t relro_begin = 0, relro_end = 0;
  // Finds the relro span first, since the load segments below are split against it; with none,
  // both bounds stay 0 and no segment overlaps it.
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_GNU_RELRO) continue;
    relro_begin = info->dlpi_addr + segment.p_vaddr;
    relro_end = relro_begin + segment.p_memsz;
  }
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD) continue;
    const uintptr_t begin = info->dlpi_addr + segment.p_vaddr, end = begin + segment.p_memsz;
    const bool executable = (segment.p_flags & PF_X) != 0, writable = (segment.p_flags & PF_W) != 0;
    // Read-only segments, and writable ones clear of the relro span, are kept whole.
    if (!writable || relro_end <= begin || relro_begin >= end) {
      collector->image->add({begin, end, executable, writable});
      continue;
    }
    // A writable segment overlapping relro becomes three pieces: for a segment 0x1000-0x3000 and
    // relro 0x1000-0x2000 they are an empty 0x1000-0x1000 that add drops, a read-only
    // 0x1000-0x2000 and a writable 0x2000-0x3000.
    const uintptr_t fixed_begin = std::max(begin, relro_begin), fixed_end = std::min(end, relro_end);
    collector->image->add({begin, fixed_begin, executable, true});
    collector->image->add({fixed_begin, fixed_end, executable, false});
    collector->image->add({fixed_end, end, executable, true});
  }
  return 1;
}

// Formats an address for a refusal message; 24 bytes hold "0x", sixteen hex digits and the NUL.
std::string address_text(const void* p) {
  char text[24];
  std::snprintf(text, sizeof text, "%#llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
  return text;
}

}  // namespace

// Keeps ranges_ sorted by begin: the new range goes after every range whose begin is at or below
// its own. Empty or inverted ranges are dropped, which lets collect_segments add split pieces
// without checking them. Overlap is not checked here, and range_at relies on there being none.
void ModuleImage::add(Range range) {
  if (range.end <= range.begin) return;
  const auto after = std::upper_bound(ranges_.begin(), ranges_.end(), range.begin,
                                      [](uintptr_t begin, const Range& r) { return begin < r.begin; });
  ranges_.insert(after, range);
}

void ModuleImage::add(const ModuleImage& other) {
  for (const Range& range : other.ranges_) add(range);
}

// Tries the range of the previous hit first; the index is checked against the size and the range
// against the address, so an index left stale by a later add still answers correctly or falls
// through to the search.
const ModuleImage::Range* ModuleImage::range_at(uintptr_t address) const {
  if (last_found_ < ranges_.size()) {
    const Range& last = ranges_[last_found_];
    if (address >= last.begin && address < last.end) return &last;
  }
  // The last range starting at or before the address; ranges do not overlap.
  auto after = std::upper_bound(ranges_.begin(), ranges_.end(), address,
                                [](uintptr_t a, const Range& r) { return a < r.begin; });
  // Every range begins above the address, so none holds it.
  if (after == ranges_.begin()) return nullptr;
  const Range& range = *(after - 1);
  // The address lies in a gap past the nearest range below it.
  if (address >= range.end) return nullptr;
  last_found_ = size_t(after - 1 - ranges_.begin());
  return &range;
}

// Compares size with the room left in the range instead of adding it to the address, so a huge
// size cannot wrap: at 0x2ff0 in a range ending at 0x3000, sizes up to 16 pass. The span must fit
// in one range, so a record straddling two adjacent ranges is refused, and a size of 0 passes for
// any address the image holds.
bool ModuleImage::holds(const void* p, size_t size) const {
  const auto address = reinterpret_cast<uintptr_t>(p);
  const Range* range = range_at(address);
  return range && size <= range->end - address;
}

bool ModuleImage::holds_writable(const void* p, size_t size) const {
  const auto address = reinterpret_cast<uintptr_t>(p);
  const Range* range = range_at(address);
  return range && range->writable && size <= range->end - address;
}

// Only the first byte is checked, which is enough to tell that a function pointer starts in an
// executable range.
bool ModuleImage::holds_code(const void* p) const {
  const Range* range = range_at(reinterpret_cast<uintptr_t>(p));
  return range && range->executable;
}

// Returns the string without its NUL. max_length counts the NUL, so a limit of N allows N-1
// characters; no NUL within max_length bytes, or a walk into an address outside every range, gives
// nullopt, and a max_length of 0 always does. writable is sticky, so lifetime says MayChange once
// any range walked so far can be written.
std::optional<std::string_view> ModuleImage::string_inside(const char* s, size_t max_length, TextAt* lifetime) const {
  // The string may run on from one range into an adjacent one.
  auto address = reinterpret_cast<uintptr_t>(s);
  size_t length = 0;
  bool writable = false;
  while (length < max_length) {
    const Range* range = range_at(address);
    if (!range) return std::nullopt;
    writable |= range->writable;
    if (lifetime) *lifetime = writable ? TextAt::MayChange : TextAt::Constant;
    // Scans no further than this range's end or the remaining budget: with max_length 4096, 100
    // bytes already read and 50 bytes left in the range, span is 50.
    const size_t span = std::min<uintptr_t>(max_length - length, range->end - address);
    if (const void* end = std::memchr(reinterpret_cast<const void*>(address), '\0', span)) {
      return std::string_view(s, length + size_t(static_cast<const char*>(end) - reinterpret_cast<const char*>(address)));
    }
    address += span;
    length += span;
  }
  return std::nullopt;
}

// Only needles and icons carry a source and an update callback; a static image gives null from
// both.
MODULE_VAR* ElementView::source() const {
  if (auto* n = needle()) return &n->source;
  if (auto* i = icon()) return &i->source;
  return nullptr;
}

ElementUpdateCallback ElementView::update() const {
  if (auto* n = needle()) return n->update;
  if (auto* i = icon()) return i->update;
  return nullptr;
}

// Strips the directory and the last extension: "/gauges/ENGINE.gau" gives "ENGINE" and "a.b.gau"
// gives "a.b". With no slash, npos plus 1 wraps to 0 and the whole path is kept.
std::string module_name_from_path(const std::string& path) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  if (auto dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
  return name;
}

std::unique_ptr<LoadedModule> LoadedModule::load(const std::string& path, PANELS* panels) {
  // One read: the bytes checked here are the bytes mapped. (A file mapped
  // from the gauges folder itself could change under the running module, and
  // a truncated one faults on the first page past its end.)
  std::string file;
  // Read errors are thrown again as LoadError, so callers of load handle one exception type.
  try {
    file = read_bounded_file(path, modfile::kMaxModuleSize, "a module file");
  } catch (const FileReadError& e) {
    throw LoadError(e.what());
  }
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(file.data()), file.size());

  std::unique_ptr<LoadedModule> module(new LoadedModule);
  module->path_ = path;
  module->name_ = module_name_from_path(path);
  module->file_name_ = path.substr(path.find_last_of('/') + 1);
  bool windows = false;
  std::vector<std::string> missing_bitmaps;  // refused once the records are known to be sound
  try {
    const modfile::ModuleFile info = modfile::parse_module_file(bytes, path);
    // A PE file goes to PeModule; any other format goes through the dynamic loader.
    windows = info.format.starts_with("PE");
    missing_bitmaps = modfile::missing_bitmaps(info);
    for (const modfile::Resource& resource : info.resources) {
      // Resources of type 2 with a numeric name are kept as the module's bitmaps, each decoded now
      // so that its width and height can be recorded under its number for bitmap_size.
      if (resource.type.is_number() && resource.type.number() == 2 && resource.name.is_number()) {
        const modfile::Image image = modfile::decode_dib(resource.data);
        module->bitmap_sizes_[resource.name.number()] = {image.width, image.height};
        module->bitmaps_.push_back(resource);
      }
    }
  } catch (const modfile::FormatError& e) {
    // Prefixes the path unless the reader's message already starts with it, so the path is not
    // named twice.
    throw LoadError(std::string(e.what()).rfind(path, 0) == 0 ? e.what() : path + ": " + e.what());
  }
  if (windows) {
    module->pe_ = PeModule::load(path, bytes);
    // A PE module's ranges come from its sections as PeModule mapped them, with no relro split.
    for (const PeModule::Section& section : module->pe_->sections()) {
      module->image_.add({section.begin, section.end, section.executable, section.writable});
    }
    module->import_table_ = static_cast<IMPORT_TABLE*>(module->pe_->find_export("ImportTable"));
    module->linkage_ = static_cast<GAUGESLINKAGE*>(module->pe_->find_export("Linkage"));
  } else {
    // RTLD_NOW resolves every symbol during dlopen, so an unresolved one refuses the module here
    // instead of failing later inside module code; RTLD_LOCAL keeps its symbols out of lookups by
    // objects loaded later.
    module->copy_ = std::make_unique<SealedCopy>(bytes, path);
    module->handle_ = dlopen(module->copy_->loader_path().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module->handle_) throw LoadError(path + ": cannot load: " + dlerror());
    module->import_table_ = static_cast<IMPORT_TABLE*>(dlsym(module->handle_, "ImportTable"));
    module->linkage_ = static_cast<GAUGESLINKAGE*>(dlsym(module->handle_, "Linkage"));
  }
  // When both exports are missing, the message names ImportTable.
  if (!module->import_table_ || !module->linkage_) {
    throw LoadError(path + ": not a gauge module: it does not export " +
                    (module->import_table_ ? "Linkage" : "ImportTable"));
  }
  // A native module's ranges come from the program headers of the loaded object whose load base
  // the link map gives.
  if (module->handle_) {
    link_map* map = nullptr;
    if (dlinfo(module->handle_, RTLD_DI_LINKMAP, &map) != 0 || !map) throw LoadError(path + ": cannot map the module");
    ImageCollector collector{map->l_addr, &module->image_};
    dl_iterate_phdr(collect_segments, &collector);
    module->image_begin_ = map->l_addr;
  } else {
    module->image_begin_ = module->pe_->base();
  }
  // image_end_ is the highest end of any range, which need not be the end of the range added last.
  module->image_end_ = module->image_.end();

  // Order matters: records are checked before a PE entry point or anything else runs module code
  // or reads them, missing bitmaps are refused only once the records are known sound, and panels
  // is written last, into an ImportTable check_records found writable. Any throw here destroys
  // module with started_ false, so no deinit runs.
  module->check_records();
  if (!missing_bitmaps.empty()) throw LoadError(path + ": " + missing_bitmaps.front());
  if (module->pe_) module->pe_->attach();
  module->import_table_->panels = panels;
  return module;
}

// started_ is set only after init returns, so the destructor calls deinit only for a module whose
// init completed.
void LoadedModule::start() {
  const ModuleCallSite site = call_site("init routine");
  into_module(site, [&] { linkage_->init(); });
  started_ = true;
}

LoadedModule::~LoadedModule() {
  // A module refused at load, or never started, has nothing to tear down, and
  // its records may not be what they claim.
  const ModuleCallSite site = call_site("deinit routine");
  if (started_) into_module(site, [&] { linkage_->deinit(); });
  // The PE module is detached and unmapped, and the native one closed, before the sealed copy it
  // was loaded from is released.
  pe_.reset();
  if (handle_) dlclose(handle_);
  copy_.reset();
  note_module_unloaded();
}

// An unknown id gives {0, 0} instead of an error.
std::pair<int, int> LoadedModule::bitmap_size(uint32_t id) const {
  auto found = bitmap_sizes_.find(id);
  return found == bitmap_sizes_.end() ? std::pair{0, 0} : found->second;
}

// Linear search; with duplicate gauge names the first one listed wins.
const GaugeView* LoadedModule::find_gauge(std::string_view name) const {
  for (const GaugeView& g : gauges_) {
    if (g.name == name) return &g;
  }
  return nullptr;
}

// Walks the records outward from ImportTable and Linkage, checking each pointer against image_
// before dereferencing it, and builds gauges_ as it goes; every failure throws LoadError prefixed
// with the path.
void LoadedModule::check_records() {
  auto fail = [&](const std::string& what) { throw LoadError(path_ + ": " + what); };
  // code needs the pointer to start in an executable range, so a null pointer always fails it;
  // optional_code lets null through.
  auto code = [&](const void* p, const std::string& what) {
    if (!image_.holds_code(p)) fail(what + " points outside the module's code");
  };
  auto optional_code = [&](const void* p, const std::string& what) {
    if (p) code(p, what);
  };
  auto data = [&](const void* p, size_t size, const std::string& what) {
    if (!image_.holds(p, size)) fail(what + " points outside the module");
  };
  // A record the host keeps fields in, or may: in memory it can write.
  auto record = [&](const void* p, size_t size, const std::string& what) {
    data(p, size, what);
    if (!image_.holds_writable(p, size)) fail(what + " lies in read-only memory (at " + address_text(p) + "), where the host cannot keep its fields");
  };

  // ImportTable must be writable because load writes the host table into it; Linkage is only read,
  // so read-only memory is enough for it.
  record(import_table_, sizeof *import_table_, "ImportTable");
  data(linkage_, sizeof *linkage_, "Linkage");
  if (import_table_->panels_id != IMPORT_PANELS_ID) fail("ImportTable does not ask for the host function table");
  code(reinterpret_cast<const void*>(linkage_->init), "Linkage: init routine");
  code(reinterpret_cast<const void*>(linkage_->deinit), "Linkage: deinit routine");

  // The gauge list ends at a null entry, which must come before index kMaxGauges; each slot is
  // checked before it is read.
  for (size_t g = 0;; ++g) {
    if (g == kMaxGauges) fail("Linkage: more than " + std::to_string(kMaxGauges) + " gauges, or no closing null");
    data(&linkage_->gauges[g], sizeof(GAUGEHDR*), "Linkage: gauge list");
    GAUGEHDR* header = linkage_->gauges[g];
    if (!header) break;
    const std::string where = "gauge " + std::to_string(g + 1);
    record(header, sizeof *header, where + ": header");
    // The limit counts the NUL, so names of up to kMaxGaugeNameLength characters pass.
    if (!image_.holds_string(header->name, kMaxGaugeNameLength + 1)) fail(where + ": name points outside the module");
    GaugeView view{header, header->name, {}, {}};
    const std::string named = "gauge \"" + view.name + "\"";
    // All seven frame routines are required, so a null one refuses the module.
    for (auto routine : {reinterpret_cast<const void*>(header->query), reinterpret_cast<const void*>(header->install),
                         reinterpret_cast<const void*>(header->initialize), reinterpret_cast<const void*>(header->update),
                         reinterpret_cast<const void*>(header->generate), reinterpret_cast<const void*>(header->draw),
                         reinterpret_cast<const void*>(header->kill)}) {
      code(routine, named + ": frame routine");
    }
    optional_code(reinterpret_cast<const void*>(header->gauge_callback), named + ": gauge callback");

    // Exactly one root entry: the word after it belongs to another record.
    data(header->elements, sizeof(ELEMENT_HEADER*), named + ": element list");
    ELEMENT_HEADER* element = header->elements[0];
    // Follows only entry 0 of each child list; the depth limit stops a chain that loops back on
    // itself, which would otherwise never end.
    for (uint32_t depth = 0; element; ++depth) {
      const std::string at = named + ": element at depth " + std::to_string(depth);
      if (depth == kMaxChainDepth) fail(named + ": element chain deeper than " + std::to_string(kMaxChainDepth) + " (a loop?)");
      // Checks the common header first, since kind cannot be read before that; the full record for
      // the kind is checked again below once kind is known.
      record(element, sizeof *element, at);
      ElementView item{element, int(depth)};
      switch (element->kind) {
        case ELEMENT_KIND_STATIC_IMAGE: break;
        case ELEMENT_KIND_NEEDLE: {
          record(element, sizeof(ELEMENT_NEEDLE), at);
          const ELEMENT_NEEDLE* n = item.needle();
          // The count is bounded before it is multiplied, so the table size stays small; a count
          // of 0 needs no table, and its pointer is then not checked.
          if (n->calibration_points > kMaxCalibrationPoints) fail(at + ": calibration table has too many points");
          if (n->calibration_points) record(n->calibration, n->calibration_points * sizeof(NONLINEARITY), at + ": calibration table");
          optional_code(reinterpret_cast<const void*>(n->update), at + ": update callback");
          break;
        }
        case ELEMENT_KIND_ICON:
          record(element, sizeof(ELEMENT_ICON), at);
          optional_code(reinterpret_cast<const void*>(item.icon()->update), at + ": update callback");
          break;
        default: fail(at + ": unknown element kind " + std::to_string(element->kind));
      }
      view.chain.push_back(item);
      if (!element->children) break;
      data(element->children, sizeof(ELEMENT_HEADER*), at + ": child list");
      element = element->children[0];
    }
    // Reached when the gauge's root entry is null.
    if (view.chain.empty()) fail(named + ": no root element");

    // The mouse records form one contiguous array walked by pointer, and a null list gives none.
    // At most kMaxMouseRecords records, the end-of-list one included, are read, and that end
    // record is kept in view.mouse.
    const MOUSERECT* rect = header->mouse_rects;
    for (size_t r = 0; rect; ++r, ++rect) {
      const std::string at = named + ": mouse record " + std::to_string(r);
      if (r == kMaxMouseRecords) fail(named + ": mouse list has no end-of-list record");
      record(rect, sizeof *rect, at);
      view.mouse.push_back(rect);
      if (rect->kind == MOUSE_END_OF_LIST) break;
      // Kinds above MOUSE_TOOLTIP are refused; a child record must carry a click callback, while a
      // tooltip's text and arguments are optional but checked when present.
      if (rect->kind > MOUSE_TOOLTIP) fail(at + ": unknown kind " + std::to_string(rect->kind));
      if (rect->kind == MOUSE_CHILD) code(reinterpret_cast<const void*>(rect->function.click), at + ": click callback");
      // Tooltip text is checked with holds_string's default limit of 4096 bytes, NUL included.
      if (rect->kind == MOUSE_TOOLTIP && rect->function.text && !image_.holds_string(rect->function.text)) {
        fail(at + ": tooltip text points outside the module");
      }
      if (rect->kind == MOUSE_TOOLTIP && rect->arguments) {
        record(rect->arguments, sizeof(TOOLTIP_ARGUMENT), at + ": tooltip argument");
        optional_code(reinterpret_cast<const void*>(rect->arguments->number_callback), at + ": tooltip value callback");
        optional_code(reinterpret_cast<const void*>(rect->arguments->string_callback), at + ": tooltip string callback");
      }
    }
    gauges_.push_back(std::move(view));
  }
}

}  // namespace host
