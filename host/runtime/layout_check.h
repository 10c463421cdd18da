// What an author would want fixed in a panel, found without drawing: beyond
// the load warnings (unknown keys, missing modules and gauges, unreadable
// backgrounds), gauges that reach past their window's or texture's edge and
// gauges that cover one another, and a panel with nothing to draw.
#pragma once

#include <vector>

#include "panel/panel_config.h"

namespace host {

class Session;

// The layout problems of the session's loaded panel, in line order. A gauge
// line that was not placed (its module or gauge is missing, or it is an html
// gauge) is checked too when it gives both a width and a height. Past a
// thousand overlaps in one section the rest are counted in one finding.
std::vector<PanelWarning> check_panel_layout(Session& session);

}  // namespace host
