// A module's callbacks, one of them without GAUGE_CALL unless CALLBACKS_RIGHT
// is defined: the build must stop with a message that names the callback (or
// its line) and says what to write. PROBE picks the way the callback is handed
// over: 1 to a frame table template, 2 to a builder.
#include "dual_gauge.h"

#ifdef CALLBACKS_RIGHT
#define PROBE_CALL GAUGE_CALL
#else
#define PROBE_CALL
#endif

namespace probe {

#if PROBE == 1
struct Dial {
  static inline constinit NONLINEARITY scale[] = {{{101, 285}, 0, 0}, {{198, 285}, 160, 0}};
  static constexpr frame::DualDial dial = {.gauge_name = "probe", .left_token = 1, .right_token = 2,
                                           .left_help = 0, .right_help = 0, .right_half_x = 151, .scale = scale};
  static double GAUGE_CALL needle_l(ELEMENT_HEADER*) { return 0.0; }
  static double PROBE_CALL needle_r(ELEMENT_HEADER*) { return 0.0; }
};
GAUGEHDR* gauge = &frame::DualGauge<Dial>::header;
#else
double PROBE_CALL reading(ELEMENT_HEADER*) { return 0.0; }
constinit NONLINEARITY scale[] = {{{101, 285}, 0, 0}, {{198, 285}, 160, 0}};
constinit ELEMENT_NEEDLE needle = frame::needle({.gauge = nullptr, .bitmap = 0x0200, .position = {0, 0},
                                                 .pivot = {0, 0}, .scale = scale, .update = reading});
#endif

}  // namespace probe
