// What an author would want fixed in a panel, found without drawing: beyond
// the load warnings (unknown keys, missing modules and gauges, unreadable
// backgrounds), gauges that reach past their window's edge and gauges that
// cover one another.
#pragma once

#include <vector>

#include "panel/panel_config.h"

namespace host {

class Session;

// The layout problems of the session's loaded panel, in line order.
std::vector<PanelWarning> check_panel_layout(Session& session);

}  // namespace host
