/*
 * Reads one [WindowNN] section of a panel.cfg text into a PanelWindow. read_panel_window splits
 * the text at each LF and passes every line, with its 1-based number, to a WindowReader. The
 * reader strips comments and spaces and tracks whether the current section header names the wanted
 * window. Inside that window it hands size_mm and gauge* keys to its size and gauge handlers. A
 * malformed size_mm throws PanelWindowError at once, while a gauge line that cannot yield a hole
 * only adds a note. finish runs after the last line and throws if the section never appeared or
 * set no width.
 */
#include "panel_window.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace artgen {
namespace {

std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view without_comment(std::string_view line) {
    // find gives npos for a missing marker, so min picks whichever of "//" and ";" comes first,
    // and substr with npos keeps the whole line; a ';' inside a value cuts it too.
    return line.substr(0, std::min(line.find("//"), line.find(';')));
}

std::vector<std::string_view> split_commas(std::string_view text) {
    std::vector<std::string_view> fields;
    // Empty fields are kept ("a,,b" gives three) and an empty text gives one empty field, so
    // fields[0] always exists for the size and gauge handlers.
    for (std::size_t start = 0;;) {
        const std::size_t comma = text.find(',', start);
        fields.push_back(trim(text.substr(start, comma - start)));
        if (comma == std::string_view::npos) return fields;
        start = comma + 1;
    }
}

std::optional<double> number(std::string_view text) {
    double value = 0;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole field must be consumed, so "12mm" or "1.5 2" give nullopt rather than a partial
    // number.
    if (text.empty() || status != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// "[Window07]" -> 7; anything else -> -1.
int window_number(std::string_view header) {
    const std::string name = lower(trim(header));
    // A bare "window" has no digits; anything with trailing text such as "window 7" or "window7b"
    // fails the end check below.
    if (!name.starts_with("window") || name.size() == 6) return -1;
    int number = -1;
    const char* digits = name.data() + 6;
    const auto [end, status] = std::from_chars(digits, name.data() + name.size(), number);
    return status == std::errc() && end == name.data() + name.size() ? number : -1;
}

// Modules whose gauges are round instruments; every other gauge gets a square hole.
constexpr std::array<std::string_view, 8> kRoundModules = {"tankgauges", "lubepress", "lubetemp",  "headtemp",
                                                           "boostgauge", "burnrate",  "tachometer", "tankvalve"};

class WindowReader {
public:
    WindowReader(int window, const std::string& file) : window_(window), file_(file) {}

    void line(int number, std::string_view text) {
        text = trim(without_comment(text));
        if (text.empty()) return;
        if (text.front() == '[') {
            const std::size_t close = text.find(']');
            // Without a closing bracket the rest of the line is taken as the name. Any other
            // section switches in_window_ off, so keys are read only until the next header.
            in_window_ = window_number(text.substr(1, close == std::string_view::npos ? text.npos : close - 1)) == window_;
            // found_ stays set even if the wanted section holds no keys, which lets finish report
            // the missing size_mm instead.
            found_ |= in_window_;
            return;
        }
        const std::size_t equals = text.find('=');
        // Keys before the first header, keys of other windows and lines without '=' are ignored.
        if (!in_window_ || equals == std::string_view::npos) return;
        const std::string key = lower(trim(text.substr(0, equals)));
        const std::string_view value = trim(text.substr(equals + 1));
        // Keys compare lowercased, so "Gauge07" and "gauge00" both reach gauge; a later size_mm
        // replaces an earlier one.
        if (key == "size_mm") size(number, value);
        else if (key.starts_with("gauge")) gauge(number, value);
    }

    PanelWindow finish() {
        if (!found_) throw PanelWindowError(file_ + ": no [Window" + two_digits() + "] section");
        // Width stays 0 unless size() accepted a positive value.
        if (!(result_.width > 0)) throw PanelWindowError(file_ + ": [Window" + two_digits() + "] has no size_mm");
        return std::move(result_);
    }

private:
    std::string where(int line) const { return file_ + ":" + std::to_string(line) + ": "; }
    // 7 gives "07", 12 gives "12".
    std::string two_digits() const { return (window_ < 10 ? "0" : "") + std::to_string(window_); }

    void size(int line, std::string_view value) {
        const std::vector<std::string_view> fields = split_commas(value);
        const std::optional<double> width = number(fields[0]);
        const std::optional<double> height = fields.size() > 1 ? number(fields[1]) : std::nullopt;
        // "640" and "640,480" pass; "640," (empty height), "0,480" and "640,480,1" throw.
        if (!width || !(*width > 0) || fields.size() > 2 || (fields.size() == 2 && !(height && *height > 0)))
            throw PanelWindowError(where(line) + "size_mm: expected WIDTH or WIDTH,HEIGHT: '" + std::string(value) + "'");
        result_.width = *width;
        // A later size_mm with a width alone clears any earlier height.
        result_.height = height;
    }

    void gauge(int line, std::string_view value) {
        const std::vector<std::string_view> fields = split_commas(value);
        const std::size_t bang = fields[0].find('!');
        std::optional<double> at[4];
        // Fields are MODULE!GAUGE, x, y, width, height; fields past the fifth are ignored and
        // missing or non-numeric ones stay empty.
        for (std::size_t i = 1; i < fields.size() && i <= 4; ++i) at[i - 1] = number(fields[i]);
        if (bang == std::string_view::npos) {
            result_.notes.push_back(where(line) + "expected MODULE!GAUGE, no hole for it: '" + std::string(value) + "'");
            return;
        }
        if (!at[0] || !at[1]) {
            result_.notes.push_back(where(line) + "no position, no hole for it");
            return;
        }
        const HoleShape shape = hole_shape(fields[0].substr(0, bang));
        // "LubePress!oil, 10, 20, 80" thus becomes an 80 by 80 round hole, while a plate with no
        // height gets a note.
        if (!at[3] && shape == HoleShape::Round) at[3] = at[2];  // a round instrument keeps its aspect
        // Position is not range-checked, but a zero or negative size drops the gauge as a note.
        if (!at[2] || !at[3] || !(*at[2] > 0 && *at[3] > 0)) {
            result_.notes.push_back(where(line) + "no width and height, no hole for it");
            return;
        }
        result_.holes.push_back({shape, *at[0], *at[1], *at[2], *at[3]});
    }

    int window_;
    // Held by reference; the reader lives only inside read_panel_window, so the caller's string
    // outlives it.
    const std::string& file_;
    bool in_window_ = false, found_ = false;
    PanelWindow result_;
};

}  // namespace

HoleShape hole_shape(std::string_view module) {
    // Only the last path component counts: "Sub\LubePress" and "sub/lubepress" both become
    // "lubepress" and get a round hole.
    const std::size_t folder = module.find_last_of("\\/");
    if (folder != std::string_view::npos) module.remove_prefix(folder + 1);
    const std::string name = lower(trim(module));
    const bool round = std::find(kRoundModules.begin(), kRoundModules.end(), name) != kRoundModules.end();
    return round ? HoleShape::Round : HoleShape::Plate;
}

PanelWindow read_panel_window(std::string_view text, int window, const std::string& file) {
    WindowReader reader(window, file);
    int number = 1;
    // The test is <= so that text ending in '\n' still yields a final empty line and empty text
    // yields one line; start = end + 1 then steps past the size and ends the loop.
    for (std::size_t start = 0; start <= text.size(); ++number) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        reader.line(number, text.substr(start, end - start));  // a CR before the LF is trimmed as a blank
        start = end + 1;
    }
    // Errors about the section as a whole can only be known after every line.
    return reader.finish();
}

}  // namespace artgen
