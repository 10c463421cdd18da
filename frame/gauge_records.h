// The records a gauge module shares with its panel host: the two exported
// records, the gauge header, the element records, calibration points, mouse
// rectangles and the host function table.
//
// Every field is four bytes wide (pointers are four bytes in the shipped
// 32-bit build) except the doubles of a calibration point, so the layout is
// the same under the Windows cross compiler and a 32-bit Linux compiler.
// A token's current value is kept as eight raw bytes and read with a byte
// copy, because one module reads it as an unsigned integer instead of a double.
#pragma once

#include <cstddef>
#include <cstdint>

#include "record_layout.h"

// The host's calling convention, on every callback the host calls and every
// function of its table. The native build takes the 64-bit Windows one: not
// for the host, which would do as well with the system's, but so that a
// callback declared without GAUGE_CALL has another type there too and fails
// to build natively, as it would in the shipped build (frame/frame.h says
// which callback).
#if defined(_WIN32) && !defined(_WIN64)
#define GAUGE_CALL __stdcall
#elif defined(__i386__)
#define GAUGE_CALL __attribute__((stdcall))
#elif defined(__x86_64__)
#define GAUGE_CALL __attribute__((ms_abi))
#else
#define GAUGE_CALL
#endif

// The two records a module exports; nothing else leaves a module.
#if defined(_WIN32)
#define GAUGE_EXPORT __declspec(dllexport)
#else
#define GAUGE_EXPORT __attribute__((visibility("default")))
#endif

struct GAUGEHDR;
struct ELEMENT_HEADER;
struct MODULE_VAR;

struct PIXPOINT {
  int32_t x;
  int32_t y;
};

// ---- element kinds, image flags, mouse flags ----------------------------------

enum : uint32_t {
  ELEMENT_KIND_STATIC_IMAGE = 0,
  ELEMENT_KIND_NEEDLE = 1,
  ELEMENT_KIND_ICON = 4,
};

enum : uint32_t {
  IMAGE_FLAGS_DECLARED = 0x83,
  IMAGE_FLAGS_ALWAYS_LIT = 0x4083,
  IMAGE_LUMINOUS = 0x4000,
  IMAGE_ROOT_DIRTY = 0x80000000u,  // the modules only ever clear it
};

enum : uint32_t {
  MOUSE_LEFTSINGLE = 0x20000000,
  MOUSE_RIGHTSINGLE = 0x80000000u,
  MOUSE_REPEAT = 0x00200000,
  MOUSE_LEFTSINGLE_REPEAT = MOUSE_LEFTSINGLE | MOUSE_REPEAT,
};

enum : uint32_t {
  MOUSE_END_OF_LIST = 0,
  MOUSE_PARENT = 1,
  MOUSE_CHILD = 2,
  MOUSE_END_OF_PARENT = 3,
  MOUSE_TOOLTIP = 4,
};

enum : int32_t {
  PANEL_SERVICE_PRE_INITIALIZE = 4,
  PANEL_SERVICE_PRE_DRAW = 10,
};

enum : int32_t {
  CURSOR_NONE = -1,
  CURSOR_HAND = 5,
};

// ---- callbacks ----------------------------------------------------------------

using ElementUpdateCallback = double(GAUGE_CALL*)(ELEMENT_HEADER* element);
using MouseClickCallback = int32_t(GAUGE_CALL*)(const PIXPOINT* where, uint32_t mouse_flags);
using TooltipNumberCallback = double(GAUGE_CALL*)(double number, uint32_t id, const char* text,
                                                  MODULE_VAR* source, GAUGEHDR* gauge);
using TooltipStringCallback = const char*(GAUGE_CALL*)(double number, uint32_t id, const char* text,
                                                       MODULE_VAR* source, GAUGEHDR* gauge);
using GaugeCallback = void(GAUGE_CALL*)(GAUGEHDR* gauge, int32_t service_id, uint32_t extra);
using ModuleRoutine = void(GAUGE_CALL*)();
using FrameRoutine = int32_t(GAUGE_CALL*)();
using FrameRoutineWithArgument = int32_t(GAUGE_CALL*)(uint32_t argument);

// ---- token variable -------------------------------------------------------------

// Token identifier, two words for the host, then the current value (offset 12)
// and a spare eight bytes, all declared zero but the identifier.
struct MODULE_VAR {
  uint32_t id;
  uint32_t host_reserved[2];
  unsigned char value[8];
  unsigned char host_spare[8];
};

// ---- elements -------------------------------------------------------------------

struct ELEMENT_HEADER {
  uint32_t kind;
  uint32_t bitmap;
  PIXPOINT position;
  PIXPOINT pivot;
  GAUGEHDR* gauge;
  ELEMENT_HEADER* const* children;  // null, or {child, null}
  uint32_t image_flags;
};

struct ELEMENT_STATIC_IMAGE {
  ELEMENT_HEADER header;
};

struct NONLINEARITY {
  PIXPOINT point;
  double value;
  double host_reserved;
};

struct ELEMENT_NEEDLE {
  ELEMENT_HEADER header;
  MODULE_VAR source;
  NONLINEARITY* calibration;  // the host keeps its own field of each point
  uint32_t calibration_points;
  int32_t max_degrees_per_tick;
  ElementUpdateCallback update;
};

struct ELEMENT_ICON {
  ELEMENT_HEADER header;
  MODULE_VAR source;
  uint32_t switch_type;
  uint32_t icon_count;
  PIXPOINT scroll;
  ElementUpdateCallback update;
};

// ---- mouse rectangles and tooltips --------------------------------------------------

// The 72-byte argument record of a format tooltip.
struct TOOLTIP_ARGUMENT {
  MODULE_VAR source;
  uint32_t zero[8];
  TooltipNumberCallback number_callback;
  uint32_t zero2;
  TooltipStringCallback string_callback;
};

// Child records point to a click callback, tooltip records to their text.
union MOUSE_FUNCTION {
  const void* none;
  MouseClickCallback click;
  const char* text;
};

struct MOUSERECT {
  uint32_t kind;
  int32_t x, y, width, height;
  int32_t cursor;
  uint32_t help_id;
  uint32_t mouse_flags;
  uint32_t event_or_argument_count;
  MOUSE_FUNCTION function;
  TOOLTIP_ARGUMENT* arguments;  // the host keeps the source token's value in it
};

// ---- gauges and the module ------------------------------------------------------------

struct GAUGEHDR {
  uint32_t header_version;
  const char* name;
  ELEMENT_HEADER* const* elements;  // exactly one entry: the root
  FrameRoutine query;
  FrameRoutineWithArgument install;
  FrameRoutine initialize;
  FrameRoutine update;
  FrameRoutineWithArgument generate;
  FrameRoutine draw;
  FrameRoutine kill;
  uint32_t default_width_mm;
  MOUSERECT* mouse_rects;
  GaugeCallback gauge_callback;
};

struct GAUGESLINKAGE {
  uint32_t module_id;
  ModuleRoutine init;
  ModuleRoutine deinit;
  uint32_t flags;
  uint32_t priority;
  uint32_t version;
  GAUGEHDR* const* gauges;  // in declaration order, closed by a null pointer
};

// The host function table. Its layout is this host's own; a module reaches it
// only through word 1 of ImportTable.
struct PANELS {
  int32_t(GAUGE_CALL* element_list_query)(ELEMENT_HEADER* root);
  int32_t(GAUGE_CALL* element_list_install)(ELEMENT_HEADER* root, uint32_t argument);
  int32_t(GAUGE_CALL* element_list_initialize)(ELEMENT_HEADER* root);
  int32_t(GAUGE_CALL* element_list_update)(ELEMENT_HEADER* root);
  int32_t(GAUGE_CALL* element_list_generate)(ELEMENT_HEADER* root, uint32_t argument);
  int32_t(GAUGE_CALL* element_list_plot)(ELEMENT_HEADER* root);
  int32_t(GAUGE_CALL* element_list_kill)(ELEMENT_HEADER* root);
  uint32_t(GAUGE_CALL* register_named_variable)(const char* name);
  uint32_t(GAUGE_CALL* check_named_variable)(const char* name);
  double(GAUGE_CALL* get_named_variable_value)(uint32_t id);
  void(GAUGE_CALL* set_named_variable_value)(uint32_t id, double value);
  int32_t(GAUGE_CALL* execute_calculator_code)(const char* code, double* number, int32_t* integer,
                                               const char** text);
  int32_t(GAUGE_CALL* trigger_key_event)(uint32_t event, uint32_t value);
};

struct IMPORT_TABLE {
  uint32_t panels_id;  // 0x0000000F
  PANELS* panels;      // written by the host before the init routine
  uint32_t end_id;
  void* end_pointer;
};

inline constexpr uint32_t IMPORT_PANELS_ID = 0x0000000F;
inline constexpr uint32_t LINKAGE_MODULE_ID = 0x13;
inline constexpr uint32_t LINKAGE_VERSION = 0x900;
inline constexpr uint32_t GAUGE_HEADER_VERSION = 800;

// The structs of this build lie byte for byte as the layout description
// says, which the readers of module files follow (the shipped 32-bit build is
// what the simulator reads).
namespace gauge_layout {
inline constexpr RecordLayout kThisBuild = sizeof(void*) == 4 ? kLayout32 : kLayout64;
static_assert(sizeof(void*) == kThisBuild.pointer_size);
static_assert(sizeof(IMPORT_TABLE) == kThisBuild.import_table_size);
static_assert(offsetof(IMPORT_TABLE, panels) == kThisBuild.import_table_panels);
static_assert(sizeof(GAUGESLINKAGE) == kThisBuild.linkage_size);
static_assert(offsetof(GAUGESLINKAGE, init) == kThisBuild.linkage_init);
static_assert(offsetof(GAUGESLINKAGE, deinit) == kThisBuild.linkage_deinit);
static_assert(offsetof(GAUGESLINKAGE, gauges) == kThisBuild.linkage_gauges);
static_assert(sizeof(GAUGEHDR) == kThisBuild.gauge_size);
static_assert(offsetof(GAUGEHDR, name) == kThisBuild.gauge_name);
static_assert(offsetof(GAUGEHDR, elements) == kThisBuild.gauge_elements);
static_assert(offsetof(GAUGEHDR, query) == kThisBuild.gauge_query);
static_assert(offsetof(GAUGEHDR, default_width_mm) == kThisBuild.gauge_width_mm);
static_assert(offsetof(GAUGEHDR, mouse_rects) == kThisBuild.gauge_mouse);
static_assert(offsetof(GAUGEHDR, gauge_callback) == kThisBuild.gauge_callback);
static_assert(sizeof(ELEMENT_HEADER) == kThisBuild.element_size);
static_assert(offsetof(ELEMENT_HEADER, kind) == 0);
static_assert(offsetof(ELEMENT_HEADER, bitmap) == kThisBuild.element_bitmap);
static_assert(offsetof(ELEMENT_HEADER, children) == kThisBuild.element_children);
static_assert(offsetof(ELEMENT_HEADER, image_flags) == kThisBuild.element_flags);
static_assert(sizeof(ELEMENT_NEEDLE) == kThisBuild.needle_size);
static_assert(offsetof(ELEMENT_NEEDLE, source) == kThisBuild.needle_source);
static_assert(offsetof(ELEMENT_NEEDLE, calibration) == kThisBuild.needle_calibration);
static_assert(offsetof(ELEMENT_NEEDLE, calibration_points) == kThisBuild.needle_points);
static_assert(offsetof(ELEMENT_NEEDLE, update) == kThisBuild.needle_update);
static_assert(sizeof(ELEMENT_ICON) == kThisBuild.icon_size);
static_assert(offsetof(ELEMENT_ICON, source) == kThisBuild.icon_source);
static_assert(offsetof(ELEMENT_ICON, update) == kThisBuild.icon_update);
static_assert(sizeof(NONLINEARITY) == kThisBuild.point_size);
static_assert(offsetof(NONLINEARITY, value) == 8);
static_assert(sizeof(MOUSERECT) == kThisBuild.mouse_size);
static_assert(offsetof(MOUSERECT, kind) == 0);
static_assert(offsetof(MOUSERECT, function) == kThisBuild.mouse_function);
static_assert(offsetof(MOUSERECT, arguments) == kThisBuild.mouse_arguments);
static_assert(sizeof(TOOLTIP_ARGUMENT) == kThisBuild.argument_size);
static_assert(offsetof(TOOLTIP_ARGUMENT, source) == 0);
static_assert(offsetof(TOOLTIP_ARGUMENT, number_callback) == kThisBuild.argument_number_callback);
static_assert(offsetof(TOOLTIP_ARGUMENT, string_callback) == kThisBuild.argument_string_callback);
static_assert(sizeof(MODULE_VAR) == kModuleVarSize);
static_assert(offsetof(MODULE_VAR, value) == kModuleVarValue);
}  // namespace gauge_layout
