// A panel file's contents in a few words, for check's summary line.
#pragma once

#include <string>

#include "panel/panel_config.h"

namespace host {

// "5 windows, 1 virtual cockpit, 12 gauge lines, 2 html gauge lines"
std::string check_summary(const PanelConfig& config);

}  // namespace host
