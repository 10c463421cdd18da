/*
 * Runs one of three jobs from the command line: listing a module's bitmap file names, drawing
 * every bitmap of a module into a folder, or drawing one panel window's background. run_cli picks
 * the job from the argument count and the first argument. The drawing paths render each spec,
 * encode it as a BMP and write it. Each failure is reported on err and returns kBadCall at once,
 * and a module's folder gets bitmaps.rc only after all its bitmaps are written.
 */
#include "cli.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "bmp_writer.h"
#include "modules.h"
#include "panel_background.h"

namespace artgen {
namespace {

// The exit status for every failure: a bad call, an unknown module, or a file or folder that
// cannot be read, made or written.
constexpr int kBadCall = 2;

void print_usage(std::ostream& out) {
    out << "usage: artgen MODULE OUTDIR        draw every bitmap of MODULE into OUTDIR, with\n"
           "                                   bitmaps.rc, their lines for the resource script\n"
           "       artgen --list MODULE        print the file names it would write\n"
           "       artgen --png MODULE OUTDIR  draw, with PNG previews beside the bitmaps\n"
           "       artgen --panel-background PANEL.cfg WINDOW OUT.bmp WIDTH HEIGHT\n"
           "                                   draw a background for [WindowNN] of PANEL.cfg,\n"
           "                                   WIDTH x HEIGHT pixels, a recess under each gauge\n"
           "modules:";
    for (const ModuleArt& module : all_modules()) out << ' ' << module.name;
    out << '\n';
}

const ModuleArt* module_or_complain(const std::string& name, std::ostream& err) {
    const ModuleArt* module = find_module(name);
    if (!module) err << "artgen: unknown module '" << name << "' (see artgen --help)\n";
    return module;
}

// Closes before testing the stream, so a failure while flushing on close is reported as well as
// one while writing.
bool write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes, std::ostream& err) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) err << "artgen: cannot write " << path.string() << '\n';
    return static_cast<bool>(file);
}

// An empty folder, as parent_path gives for a bare file name, means the current one and needs
// nothing made; the is_directory test also refuses a path that already exists as something other
// than a folder.
bool make_folder(const std::filesystem::path& folder, std::ostream& err) {
    if (folder.empty()) return true;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder)) {
        err << "artgen: cannot make folder " << folder.string() << (error ? ": " + error.message() : "") << '\n';
        return false;
    }
    return true;
}

// The resource lines of the bitmaps drawn, for a resource script to #include:
// a module whose bitmaps follow from a table lists them nowhere by hand.
std::vector<std::uint8_t> resource_lines(const ModuleArt& module) {
    std::string text = "// The bitmaps of " + std::string(module.name) + ", written by artgen with them.\n";
    for (const BitmapSpec& spec : module.bitmaps) {
        char id[8];
        // Formats the id as 0x and four hex digits, so id 0x0100 gives a line starting 0x0100
        // BITMAP, then the quoted file name.
        std::snprintf(id, sizeof id, "0x%04x", static_cast<unsigned>(spec.id));
        text += std::string(id) + " BITMAP \"" + bitmap_file_name(spec.id) + "\"\n";
    }
    return {text.begin(), text.end()};
}

// Stops at the first bitmap that cannot be written, leaving those already written; the resource
// lines are written last, so bitmaps.rc is written only when every bitmap was.
int draw_module(const std::string& name, const std::filesystem::path& folder, bool previews, std::ostream& err) {
    const ModuleArt* module = module_or_complain(name, err);
    if (!module) return kBadCall;
    if (!make_folder(folder, err)) return kBadCall;
    for (const BitmapSpec& spec : module->bitmaps) {
        const IndexedImage image = render(spec);
        const std::filesystem::path path = folder / bitmap_file_name(spec.id);
        if (!write_file(path, encode_bmp(image), err)) return kBadCall;
        // The preview sits beside its bitmap, with the extension swapped to .png.
        if (previews) write_png_preview(image, std::filesystem::path(path).replace_extension(".png").string());
    }
    return write_file(folder / kResourceLines, resource_lines(*module), err) ? 0 : kBadCall;
}

// Accepts only a decimal number that fills the whole text and lies in [low, high]: "12px" stops
// before the p and is refused, as are "" and "+5", and "-5" parses but fails a low of 16.
std::optional<int> whole_number(const std::string& text, int low, int high) {
    int value = 0;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || status != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

// --panel-background PANEL.cfg WINDOW OUT.bmp WIDTH HEIGHT
int draw_panel_background(std::span<const std::string> args, std::ostream& err) {
    const std::string& panel = args[0];
    const std::optional<int> window = whole_number(args[1], 0, 99);
    const std::optional<int> width = whole_number(args[3], 16, 4096), height = whole_number(args[4], 16, 4096);
    // All three values are checked before returning, so one call can print both messages.
    if (!window) err << "artgen: WINDOW must be a window number from 0 to 99: '" << args[1] << "'\n";
    if (!width || !height) err << "artgen: WIDTH and HEIGHT must be 16 to 4096 pixels: '" << args[3] << "' '" << args[4] << "'\n";
    if (!window || !width || !height) return kBadCall;

    // 4 << 20 is the 4 MB named in the message; the size is checked before the whole file is read
    // into memory.
    constexpr std::uintmax_t kLargestPanelFile = 4 << 20;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(panel, error);
    std::ifstream file(panel, std::ios::binary);
    if (error || !file || size > kLargestPanelFile) {
        err << "artgen: cannot read " << panel << (error ? ": " + error.message() : size > kLargestPanelFile ? ": larger than 4 MB" : "") << '\n';
        return kBadCall;
    }
    std::ostringstream text;
    text << file.rdbuf();
    PanelWindow face;
    try {
        face = read_panel_window(text.str(), *window, panel);
    } catch (const PanelWindowError& e) {
        err << "artgen: " << e.what() << '\n';
        return kBadCall;
    }
    // Notes from reading the panel are printed as they come but do not stop the drawing.
    for (const std::string& note : face.notes) err << "artgen: " << note << '\n';
    const std::filesystem::path out = args[2];
    if (!make_folder(out.parent_path(), err)) return kBadCall;
    return write_file(out, encode_bmp(render(panel_background(face, *width, *height))), err) ? 0 : kBadCall;
}

}  // namespace

int run_cli(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        print_usage(out);
        return 0;
    }
    if (args.size() == 2 && args[0] == "--list") {
        const ModuleArt* module = module_or_complain(args[1], err);
        if (!module) return kBadCall;
        for (const BitmapSpec& spec : module->bitmaps) out << bitmap_file_name(spec.id) << '\n';
        return 0;
    }
    // Argument counts are matched exactly, so --panel-background with four or six values, or --png
    // without a folder, falls through to the usage text.
    if (args.size() == 6 && args[0] == "--panel-background") return draw_panel_background(args.subspan(1), err);
    if (args.size() == 3 && args[0] == "--png") return draw_module(args[1], args[2], true, err);
    // A first argument starting with - is never taken as a module name, so an unknown option ends
    // in the usage text on err.
    if (args.size() == 2 && !args[0].starts_with("-")) return draw_module(args[0], args[1], false, err);
    print_usage(err);
    return kBadCall;
}

}  // namespace artgen
