// A window background in the style of an instrument panel: a matt dark-grey
// face with a fine grain, a bevelled edge and screws along it, a dark recess
// under every gauge, and placards where the face has room for them. Its
// rounded outer corners are see-through. The same window gives the same bytes.
#pragma once

#include "art.h"
#include "panel_window.h"

namespace artgen {

inline constexpr Rgb kPanelFace{62, 64, 67};
inline constexpr Rgb kRecess{13, 13, 14};

// The window drawn over WIDTH x HEIGHT pixels (its size_mm space stretched
// over them, as the host draws it); throws std::invalid_argument for a size
// outside 16 to 4096 pixels a side.
BitmapSpec panel_background(const PanelWindow& window, int width, int height);

// Where the placards go: the largest stretch of face clear of every hole and
// of the edge, in the window's units; empty (width 0) when there is none.
struct FaceArea {
    double x = 0, y = 0, width = 0, height = 0;
};
FaceArea largest_clear_area(const PanelWindow& window, double units_width, double units_height);

}  // namespace artgen
