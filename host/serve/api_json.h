// What the page's API answers with, as JSON: where the pointer landed, the
// panel's state, and where every gauge and window is drawn.
#pragma once

#include "json_text.h"

namespace host::serve {

class LivePanel;
struct PointerResult;

Json pointer_json(const PointerResult& result);
// The number and size of the picture as last drawn, the windows, the
// panel's problems and the latest key events.
Json state_json(LivePanel& panel);
// From the panel's kept layout, without holding the panel up.
Json layout_json(LivePanel& panel);

}  // namespace host::serve
