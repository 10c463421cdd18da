/*
 * Turns a module file read by read_module_file into three kinds of text. inspect writes a plain
 * report of exports, imports, gauges, bitmaps, manifest and version, then lists gauges that draw
 * bitmaps the file lacks. write_guide writes a panel author's guide that joins each file's figures
 * with the module's notes from gauge_guide. write_gauge_table writes a markdown table with one row
 * per module. Each builds its text in a string stream and passes it to write_printable. A file
 * that fails to read sends its exception's message to err and makes the returned status 1, while
 * the guide and table go on with the next path.
 */
#include "inspect.h"

#include <algorithm>
#include <optional>
#include <cstdio>
#include <ostream>
#include <sstream>

#include "dib.h"
#include "gauge_guide.h"
#include "util/printable.h"
#include "module_file.h"
#include "version_info.h"

namespace modfile {

namespace {
// Numbered names go through resource_id; text names are quoted so they read apart from numbers.
std::string name_text(const ResourceName& name) { return name.is_number() ? resource_id(name.number()) : "\"" + name.text + "\""; }

// Never truncates: a text as wide as width, or wider, comes back unchanged.
std::string padded(const std::string& text, size_t width) { return text + std::string(width > text.size() ? width - text.size() : 0, ' '); }

// An empty list prints as "none", so every labelled line still ends with a value.
std::string list(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text.empty() ? "none" : text;
}

std::string language_text(uint16_t language) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04x", language);
  return text;
}

// Only kinds 0, 1 and 4 have names here; any other shows its number, such as "kind 2".
std::string kind_name(uint32_t kind) {
  switch (kind) {
    case 0: return "image";
    case 1: return "needle";
    case 4: return "icon";
    default: return "kind " + std::to_string(kind);
  }
}

// "0 image, 1 needle, 2 needle, 3 image": what a script's DEPTH reaches.
std::string depths(const GaugeSummary& g) {
  std::string text;
  for (size_t d = 0; d < g.element_kinds.size(); ++d) text += (d ? ", " : "") + std::to_string(d) + " " + kind_name(g.element_kinds[d]);
  return text;
}

// The default width is in the panel window's units (those of its size_mm).
void print_gauges(const ModuleFile& module, std::ostream& out) {
  // The widest gauge name sets the column, so the figures start at the same offset on every line.
  size_t width = 0;
  for (const GaugeSummary& g : module.gauges) width = std::max(width, g.name.size());
  out << "gauges (" << module.gauges.size() << "), default width, picture size, element depths:\n";
  for (const GaugeSummary& g : module.gauges) {
    char figures[96];
    // A width_px of zero or less is taken to mean the root bitmap was not found, so the line names
    // that bitmap instead of a picture size.
    if (g.width_px > 0) {
      std::snprintf(figures, sizeof figures, "width %3u   %d x %d px", g.width_mm, g.width_px, g.height_px);
    } else {
      std::snprintf(figures, sizeof figures, "width %3u   root bitmap %s missing", g.width_mm, resource_id(g.root_bitmap).c_str());
    }
    out << "  " << padded(g.name, width) << "  " << figures << "   depths: " << depths(g) << "\n";
  }
}

void print_bitmaps(const ModuleFile& module, std::ostream& out) {
  std::vector<const Resource*> bitmaps;
  for (const Resource& r : module.resources) {
    if (r.type.is(kBitmapResource)) bitmaps.push_back(&r);
  }
  // Also true for an empty list, but the header names a language only when there are bitmaps. With
  // one shared language it is named once in the header, otherwise once on each line.
  const bool one_language = std::all_of(bitmaps.begin(), bitmaps.end(), [&](const Resource* r) { return r->language == bitmaps[0]->language; });
  out << "bitmaps (" << bitmaps.size() << ")";
  if (!bitmaps.empty() && one_language) out << ", language " << language_text(bitmaps[0]->language);
  out << ":\n";
  // All texts are built first, so the widest name and size set the columns before any line is
  // written.
  std::vector<std::string> names, sizes, depths;
  size_t name_width = 0, size_width = 0;
  for (const Resource* r : bitmaps) {
    const BitmapSize size = read_bitmap_size(r->data, "bitmap " + name_text(r->name));
    names.push_back(name_text(r->name));
    sizes.push_back(std::to_string(size.width) + " x " + std::to_string(size.height));
    depths.push_back(std::to_string(size.bits_per_pixel) + " bpp");
    name_width = std::max(name_width, names.back().size());
    size_width = std::max(size_width, sizes.back().size());
  }
  for (size_t i = 0; i < bitmaps.size(); ++i) {
    out << "  " << padded(names[i], name_width) << "  " << padded(sizes[i], size_width) << "  " << depths[i];
    if (!one_language) out << "  language " << language_text(bitmaps[i]->language);
    out << "\n";
  }
}

void print_manifest_and_others(const ModuleFile& module, std::ostream& out) {
  bool manifest = false;
  std::vector<std::string> others;
  for (const Resource& r : module.resources) {
    if (r.type.is(kManifestResource)) {
      manifest = true;
      // A numbered manifest id prints as a bare number, unlike the resource_id form used for other
      // names.
      out << "manifest: id " << (r.name.is_number() ? std::to_string(r.name.number()) : name_text(r.name)) << ", " << r.data.size() << " bytes\n";
    } else if (!r.type.is(kBitmapResource) && !r.type.is(kVersionResource)) {
      others.push_back("type " + (r.type.is_number() ? std::to_string(r.type.number()) : name_text(r.type)) + " " + name_text(r.name));
    }
  }
  if (!manifest) out << "manifest: none\n";
  if (!others.empty()) out << "other resources: " << list(others) << "\n";
}

void print_version(const ModuleFile& module, std::ostream& out) {
  bool found = false;
  // Each version resource prints its own block, so a file carrying two prints two blocks.
  for (const Resource& r : module.resources) {
    if (!r.type.is(kVersionResource)) continue;
    found = true;
    const VersionInfo info = parse_version_info(r.data);
    out << "version: " << info.file_version << " (product " << info.product_version << ")\n";
    for (const auto& [key, value] : info.strings) out << "  " << padded(key, 18) << value << "\n";
    for (const Translation& t : info.translations) {
      out << "  " << padded("Translation", 18) << language_text(t.language) << ", code page " << t.code_page << "\n";
    }
  }
  if (!found) out << "version: none\n";
}

// Names and text come from the file: each line goes out with its non-printing
// bytes escaped, so none can garble the terminal or hide the rest of a line.
void write_printable(std::ostream& out, const std::string& text) {
  std::istringstream lines(text);
  // getline splits on '\n', so a text ending in a newline gains no extra empty line.
  for (std::string line; std::getline(lines, line);) out << host::printable(line) << "\n";
}

std::string module_name(const std::string& path) {
  // For "/x/tach.gau" this gives "tach". With no '/', find_last_of gives npos and npos + 1 wraps
  // to 0, so the whole name is kept. A name without a dot is also kept whole, since substr(0,
  // npos) takes everything.
  std::string name = path.substr(path.find_last_of('/') + 1);
  return name.substr(0, name.rfind('.'));
}

struct Range {
  double low, high;
  bool operator==(const Range&) const = default;
};

// The ends of each needle's calibration table, by depth: what the needle
// turns over, as the file itself says.
std::vector<std::pair<size_t, Range>> needle_ranges(const GaugeSummary& g) {
  std::vector<std::pair<size_t, Range>> ranges;
  for (size_t depth = 0; depth < g.calibrations.size(); ++depth) {
    const auto& points = g.calibrations[depth];
    // The first and last points are taken as the ends, in stored order. A depth whose table is
    // empty is left out.
    if (!points.empty()) ranges.push_back({depth, {points.front().reading, points.back().reading}});
  }
  return ranges;
}

// "0 to 160", or "depth 1 0 to 160, depth 2 0 to 120" where the needles differ.
std::string scale_text(const std::vector<std::pair<size_t, Range>>& ranges) {
  // ranges must not be empty, because front() is read on both paths; callers check this. If depths
  // 1 and 2 both run 0 to 160, the result is just "0 to 160".
  bool one = true;
  for (const auto& [depth, range] : ranges) one = one && range == ranges.front().second;
  if (one) return range_words(ranges.front().second.low, ranges.front().second.high, "");
  std::string text;
  for (const auto& [depth, range] : ranges) {
    text += (text.empty() ? "depth " : ", depth ") + std::to_string(depth) + " " + range_words(range.low, range.high, "");
  }
  return text;
}

// The range a module's dials turn over, as its first needle's table says.
std::optional<Range> file_range(const ModuleFile& module) {
  // The first gauge with any needle table decides; no other gauge or needle is compared.
  for (const GaugeSummary& g : module.gauges) {
    const auto ranges = needle_ranges(g);
    if (!ranges.empty()) return ranges.front().second;
  }
  return std::nullopt;
}

// A markdown table cell: a '|' would end it early, a line break the row.
std::string cell(std::string_view text) {
  std::string result;
  // '|' gains a backslash and a line break becomes a space; every other character passes through.
  for (char c : text) {
    if (c == '|') result += "\\|";
    else result += c == '\n' ? ' ' : c;
  }
  return result;
}
}  // namespace

std::vector<std::string> missing_bitmaps(const ModuleFile& module) {
  std::vector<std::string> missing;
  for (const GaugeSummary& g : module.gauges) {
    for (size_t depth = 0; depth < g.element_bitmaps.size(); ++depth) {
      const auto [first, count] = g.element_bitmaps[depth];
      // Past as many as the module carries, some are missing anyway: one is enough to say so.
      const uint64_t looked_at = std::min<uint64_t>(std::max<uint32_t>(count, 1), module.resources.size() + 1);
      // With count 0 the first id is still checked. With count 4000000000 and 10 resources, only
      // first through first + 10 are checked.
      for (uint64_t i = 0; i < looked_at; ++i) {
        const uint64_t id = uint64_t(first) + i;
        // first + i may pass UINT32_MAX in 64 bits. Such an id is never looked up, counts as
        // missing, and is printed as a plain number.
        if (id <= UINT32_MAX && find_resource(module.resources, kBitmapResource, uint32_t(id))) continue;
        missing.push_back("gauge \"" + g.name + "\": element at depth " + std::to_string(depth) + " (" + kind_name(g.element_kinds[depth]) +
                          ") draws bitmap " + (id <= UINT32_MAX ? resource_id(uint32_t(id)) : std::to_string(id)) +
                          (count > 1 ? " (icon " + std::to_string(i) + " of " + std::to_string(count) + ")" : "") +
                          ", which the module does not carry");
        // Only the first missing bitmap of each element is reported.
        break;
      }
    }
  }
  return missing;
}

int inspect(const std::string& path, std::ostream& out, std::ostream& err) {
  try {
    const ModuleFile module = read_module_file(path);
    std::ostringstream report;
    // The whole report is built before anything is written, so a failure partway through prints
    // only the error, not half a report.
    in_context(path, [&] {
      report << path << ": " << module.format << "\n";
      report << "exports: " << list(module.exports) << "\n";
      // Imports are listed only for a format whose name starts with "PE".
      if (module.format.starts_with("PE")) {
        std::vector<std::string> imports;
        for (const Import& i : module.imports) imports.push_back(i.dll + " (" + std::to_string(i.functions.size()) + " functions)");
        report << "imports: " << list(imports) << "\n";
      }
      print_gauges(module, report);
      print_bitmaps(module, report);
      print_manifest_and_others(module, report);
      print_version(module, report);
    });
    write_printable(out, report.str());
    const std::vector<std::string> missing = missing_bitmaps(module);
    for (const std::string& problem : missing) write_printable(err, path + ": " + problem);
    // The report has already been written by now, yet any missing bitmap still makes the status 1.
    return missing.empty() ? 0 : 1;
  } catch (const std::exception& e) {
    write_printable(err, e.what());
    return 1;
  }
}

// Every line of `text` indented by `indent`.
std::string indented(std::string_view text, const std::string& indent) {
  std::string result;
  size_t start = 0;
  while (start < text.size()) {
    // find gives npos past the last line, which is clamped to text.size(). A last line without
    // '\n' still gets one, and an empty text gives an empty result.
    const size_t end = std::min(text.find('\n', start), text.size());
    result += indent + std::string(text.substr(start, end - start)) + "\n";
    start = end + 1;
  }
  return result;
}

int write_guide(const std::vector<std::string>& paths, std::ostream& out, std::ostream& err) {
  out << "Gauges of the ovk piston modules (written by panelhost " << PANELHOST_VERSION << ")\n"
         "====================================================================\n\n"
         "Copy the .gau files into the simulator's gauge folder, then place gauges in a\n"
         "window of the aircraft's panel.cfg with the lines below. A line reads\n\n"
         "    gaugeNN=MODULE!GAUGE, X, Y, WIDTH, HEIGHT\n\n"
         "X, Y, WIDTH and HEIGHT are in the window's own units, those of its size_mm line:\n"
         "in a window with size_mm=1000,750, X runs from 0 to 1000 to the right and Y from\n"
         "0 to 750 down. Leave out WIDTH and the gauge takes its default width; leave out\n"
         "HEIGHT and it keeps its proportions. Each gauge line of a window takes its own\n"
         "number NN: gauge00, gauge01, and so on.\n";
  // One failing file makes the status 1, and the files after it are still written.
  int status = 0;
  for (const std::string& path : paths) {
    try {
      const ModuleFile module = read_module_file(path);
      const std::string name = module_name(path);
      std::string description;
      for (const Resource& r : module.resources) {
        // The last version resource's FileDescription wins; with none, the entry's heading ends
        // with an empty description.
        if (r.type.is(kVersionResource)) description = in_context(path, [&] { return parse_version_info(r.data).value("FileDescription"); });
      }
      const gauge_notes::ModuleNotes* notes = module_notes(name);
      std::ostringstream entry;
      entry << "\n" << name << ".gau: " << description << "\n";
      if (notes) {
        entry << "  description: panelhost " << PANELHOST_VERSION << "'s notes for " << name << "\n" << indented(module_guide(name), "  ");
      } else {
        entry << "  description: none (panelhost " << PANELHOST_VERSION << " has no notes for " << name << ")\n";
      }
      for (size_t i = 0; i < module.gauges.size(); ++i) {
        const GaugeSummary& g = module.gauges[i];
        char number[8];
        // i % 100 keeps the number to two digits, so the 101st gauge is numbered 00 again.
        std::snprintf(number, sizeof number, "%02zu", i % 100);
        // X and Y are written as 0 and WIDTH as the default width. HEIGHT is left out, so the
        // gauge keeps its proportions.
        entry << "\n  gauge" << number << "=" << name << "!" << g.name << ", 0, 0, " << g.width_mm << "\n";
        entry << "      default width " << g.width_mm << " units";
        if (g.width_px > 0) entry << "; " << g.width_px << " x " << g.height_px << " pixels at its own size";
        entry << "\n";
        // The scale as this file's needles read it: an older or another build shows its own.
        const auto ranges = needle_ranges(g);
        // The file's scale line is skipped only when notes exist but carry no scale.
        if (!ranges.empty() && (!notes || notes->scale)) {
          entry << "      scale read from the file: " << scale_text(ranges) << "\n";
          // noted is read only when notes is set, and the check above then guarantees notes->scale
          // is not null.
          const Range noted = notes ? Range{notes->scale->low(), notes->scale->high()} : Range{};
          // The comparison is exact, so any needle whose ends differ at all from the notes' scale
          // brings the remark.
          if (notes && std::any_of(ranges.begin(), ranges.end(), [&](const auto& r) { return !(r.second == noted); })) {
            entry << "      (the notes above say " << range_words(noted.low, noted.high, notes->scale->unit)
                  << ": this file was built with another scale)\n";
          }
        }
        std::string_view text = gauge_guide(name, g.name);
        std::string engine;
        // With no line in the notes, a gauge named "engine" plus one character gets a line from
        // that character, so "engine2" gives "engine 2". engine owns that string so text does not
        // point at a temporary.
        if (text.empty() && g.name.starts_with("engine") && g.name.size() == 7) text = engine = "engine " + g.name.substr(6);
        entry << indented(text, "      ");
      }
      write_printable(out, entry.str());
    } catch (const std::exception& e) {
      write_printable(err, e.what());
      status = 1;
    }
  }
  return status;
}

int write_gauge_table(const std::vector<std::string>& paths, std::ostream& out, std::ostream& err) {
  out << "| module | gauges | shows | default width | a left click | tooltip |\n"
         "|---|---|---|---|---|---|\n";
  int status = 0;
  for (const std::string& path : paths) {
    try {
      const ModuleFile module = read_module_file(path);
      const std::string name = module_name(path);
      const gauge_notes::ModuleNotes* notes = module_notes(name);
      std::vector<std::string> widths, gauges;
      for (const GaugeSummary& g : module.gauges) {
        const std::string width = std::to_string(g.width_mm);
        // Each distinct default width is listed once, in the order it first appears.
        if (std::find(widths.begin(), widths.end(), width) == widths.end()) widths.push_back(width);
        gauges.push_back("`" + g.name + "`");
      }
      // A module without notes gets an empty row. Its shows, click and tooltip cells stay empty,
      // and its gauges cell lists the file's own gauge names.
      gauge_notes::TableRow row = notes ? notes->table : gauge_notes::TableRow{};
      std::string shows(row.shows);
      // The range comes from the file's first needle table, not from the notes, and it is written
      // with the scale's unit_symbol rather than its unit.
      if (const std::optional<Range> range = file_range(module); range && notes && notes->scale) {
        shows = with_range(shows, range_words(range->low, range->high, notes->scale->unit_symbol));
      }
      std::ostringstream line;
      // The widths are plain decimal numbers, so they go in without cell escaping.
      line << "| `" << cell(name) << "` | " << cell(notes ? row.gauges : list(gauges)) << " | " << cell(shows) << " | "
           << list(widths) << " | " << cell(row.click) << " | " << cell(row.tooltip) << " |\n";
      write_printable(out, line.str());
    } catch (const std::exception& e) {
      write_printable(err, e.what());
      status = 1;
    }
  }
  return status;
}

}  // namespace modfile
