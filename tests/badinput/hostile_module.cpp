// A module whose exported records point where they must not, or whose code
// faults. HOSTILE_CASE picks the fault; everything else about the module is
// well formed, so the host's message has to be about that one fault. Every
// record is static data, so a reader of the file sees the fault as the loader
// does. From case 9 on the module carries a bitmap (hostile_bitmap.rc) and
// its gauge has a needle.
#include "gauge_records.h"

// Far from any module, whether read as an address or as an offset into the file.
#define OUTSIDE(type) reinterpret_cast<type>(uintptr_t(0x400000000010))

namespace {
void GAUGE_CALL nothing() {}
int32_t GAUGE_CALL frame_routine() { return 0; }
int32_t GAUGE_CALL frame_routine_with_argument(uint32_t) { return 0; }
[[maybe_unused]] char gauge_name[] = "hostile";
}  // namespace

#if HOSTILE_CASE >= 9
constexpr uint32_t kCarried = 0x0100, kNotCarried = 0x0560;  // hostile_bitmap.rc holds the first only

namespace {
volatile int zero = 0;  // read at run time, so the division is done, not folded away
volatile int* volatile nowhere = nullptr;

double GAUGE_CALL needle_reading(ELEMENT_HEADER*) {
#if HOSTILE_CASE == 9  // the needle's callback divides by zero
  return 100 / zero;
#else
  return 1.0;
#endif
}

void GAUGE_CALL on_message(GAUGEHDR*, int32_t message, uint32_t) {
#if HOSTILE_CASE == 10  // the gauge callback reads through a null pointer once the gauge updates
  if (message == PANEL_SERVICE_PRE_DRAW) (void)*nowhere;
#else
  (void)message;
#endif
}
}  // namespace

ELEMENT_NEEDLE needle{{ELEMENT_KIND_NEEDLE,
#if HOSTILE_CASE == 11  // the needle names a bitmap the module does not carry
                       kNotCarried,
#else
                       kCarried,
#endif
                       {4, 4}, {0, 0}, nullptr, nullptr, 0},
                      {}, nullptr, 0, 10, needle_reading};
ELEMENT_HEADER* const needle_list[2] = {&needle.header, nullptr};
ELEMENT_HEADER root{ELEMENT_KIND_STATIC_IMAGE, kCarried, {0, 0}, {0, 0}, nullptr, needle_list, 0};
ELEMENT_HEADER* const root_list[2] = {&root, nullptr};
#define GAUGE_CALLBACK on_message
#else
#define GAUGE_CALLBACK nullptr
extern ELEMENT_HEADER* const root_list[2];
#if HOSTILE_CASE == 4  // the element chain never ends: the root is its own child
ELEMENT_HEADER root{ELEMENT_KIND_STATIC_IMAGE, 0, {0, 0}, {0, 0}, nullptr, root_list, 0};
#else
ELEMENT_HEADER root{};
#endif
ELEMENT_HEADER* const root_list[2] = {&root, nullptr};
#endif

#if HOSTILE_CASE == 7  // the mouse list is a constant, where the host cannot write
const
#endif
MOUSERECT mouse[] = {
#if HOSTILE_CASE == 5  // a tooltip's text lies outside the module
    {MOUSE_TOOLTIP, 0, 0, 10, 10, CURSOR_NONE, 0, 0, 0, {OUTSIDE(const void*)}, nullptr},
#else
    {MOUSE_TOOLTIP, 0, 0, 10, 10, CURSOR_NONE, 0, 0, 0, {nullptr}, nullptr},
#endif
    {MOUSE_END_OF_LIST, 0, 0, 0, 0, 0, 0, 0, 0, {nullptr}, nullptr}};

GAUGEHDR gauge{GAUGE_HEADER_VERSION,
#if HOSTILE_CASE == 2  // a gauge's name lies outside the module
               OUTSIDE(const char*),
#else
               gauge_name,
#endif
               root_list, frame_routine, frame_routine_with_argument, frame_routine, frame_routine,
               frame_routine_with_argument,
#if HOSTILE_CASE == 6  // a frame routine lies outside the module
               OUTSIDE(FrameRoutine),
#else
               frame_routine,
#endif
               frame_routine, 50, const_cast<MOUSERECT*>(mouse), GAUGE_CALLBACK};
GAUGEHDR* const gauges[] = {&gauge, nullptr};

#if HOSTILE_CASE == 8  // the function table word already set, and a deinit routine outside
GAUGE_EXPORT IMPORT_TABLE ImportTable = {IMPORT_PANELS_ID, reinterpret_cast<PANELS*>(&gauge), 0, nullptr};
#else
GAUGE_EXPORT IMPORT_TABLE ImportTable = {IMPORT_PANELS_ID, nullptr, 0, nullptr};
#endif
GAUGE_EXPORT GAUGESLINKAGE Linkage = {LINKAGE_MODULE_ID,
#if HOSTILE_CASE == 3  // the init routine is data, not code
                                      reinterpret_cast<ModuleRoutine>(gauge_name),
#else
                                      nothing,
#endif
#if HOSTILE_CASE == 8
                                      OUTSIDE(ModuleRoutine),
#else
                                      nothing,
#endif
                                      0, 0, LINKAGE_VERSION,
#if HOSTILE_CASE == 1  // the gauge list lies outside the module
                                      OUTSIDE(GAUGEHDR* const*)};
#else
                                      gauges};
#endif
