// What a panel background is drawn around: one window of a panel.cfg, its
// size_mm space and where its gauges sit, read the way authors write the file
// (sections and keys in any case, `//` and `;` comments, CRLF, subfolders
// with `\`).
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace artgen {

// A round instrument sits in a round hole; switches and plates in a square one.
enum class HoleShape { Round, Plate };

struct GaugeHole {
    HoleShape shape = HoleShape::Plate;
    double x = 0, y = 0, width = 0, height = 0;  // in the window's units
};

struct PanelWindow {
    double width = 0;                // size_mm
    std::optional<double> height;    // absent when size_mm gives the width alone
    std::vector<GaugeHole> holes;
    std::vector<std::string> notes;  // "FILE:LINE: ..." for gauge lines that get no hole
};

// Thrown with "FILE: ..." or "FILE:LINE: ..." when the window cannot be used.
struct PanelWindowError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// [WindowNN] of the panel file's text; `file` names it in messages.
PanelWindow read_panel_window(std::string_view text, int window, const std::string& file);

// The hole a gauge of MODULE (as the gauge line writes it, folders and case
// included) sits in.
HoleShape hole_shape(std::string_view module);

}  // namespace artgen
