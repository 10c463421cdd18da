// Where the fields of a module's records lie, byte by byte, in the two builds
// of a module: the shipped 32-bit one (every pointer four bytes) and the
// native 64-bit one (eight-byte pointers on eight-byte boundaries). Readers
// of module files follow the records by these offsets, without the structs;
// gauge_records.h checks at compile time that the structs of every build lie
// exactly so. Also here: how far any walk of the records goes.
#pragma once

#include <cstdint>

namespace gauge_layout {

struct RecordLayout {
  uint32_t pointer_size;
  uint32_t import_table_size, import_table_panels;
  uint32_t linkage_size, linkage_init, linkage_deinit, linkage_gauges;
  uint32_t gauge_size, gauge_name, gauge_elements, gauge_query, gauge_width_mm, gauge_mouse, gauge_callback;
  // The header every element starts with; its kind is the first word.
  uint32_t element_size, element_bitmap, element_children, element_flags;
  uint32_t needle_size, needle_source, needle_calibration, needle_points, needle_update;
  uint32_t icon_size, icon_source, icon_update;
  uint32_t point_size;
  // A mouse rectangle; its kind is the first word.
  uint32_t mouse_size, mouse_function, mouse_arguments;
  uint32_t argument_size, argument_number_callback, argument_string_callback;
};

// The token variable record is the same in both builds: 28 bytes, the value
// the host keeps at offset 12.
inline constexpr uint32_t kModuleVarSize = 28, kModuleVarValue = 12;

inline constexpr RecordLayout kLayout32 = {
    .pointer_size = 4,
    .import_table_size = 16, .import_table_panels = 4,
    .linkage_size = 28, .linkage_init = 4, .linkage_deinit = 8, .linkage_gauges = 24,
    .gauge_size = 52, .gauge_name = 4, .gauge_elements = 8, .gauge_query = 12, .gauge_width_mm = 40, .gauge_mouse = 44,
    .gauge_callback = 48,
    .element_size = 36, .element_bitmap = 4, .element_children = 28, .element_flags = 32,
    .needle_size = 80, .needle_source = 36, .needle_calibration = 64, .needle_points = 68, .needle_update = 76,
    .icon_size = 84, .icon_source = 36, .icon_update = 80,
    .point_size = 24,
    .mouse_size = 44, .mouse_function = 36, .mouse_arguments = 40,
    .argument_size = 72, .argument_number_callback = 60, .argument_string_callback = 68,
};

inline constexpr RecordLayout kLayout64 = {
    .pointer_size = 8,
    .import_table_size = 32, .import_table_panels = 8,
    .linkage_size = 48, .linkage_init = 8, .linkage_deinit = 16, .linkage_gauges = 40,
    .gauge_size = 104, .gauge_name = 8, .gauge_elements = 16, .gauge_query = 24, .gauge_width_mm = 80, .gauge_mouse = 88,
    .gauge_callback = 96,
    .element_size = 48, .element_bitmap = 4, .element_children = 32, .element_flags = 40,
    .needle_size = 104, .needle_source = 48, .needle_calibration = 80, .needle_points = 88, .needle_update = 96,
    .icon_size = 104, .icon_source = 48, .icon_update = 96,
    .point_size = 24,
    .mouse_size = 56, .mouse_function = 40, .mouse_arguments = 48,
    .argument_size = 88, .argument_number_callback = 64, .argument_string_callback = 80,
};

// How far a walk of the records goes before it calls the module broken.
inline constexpr uint32_t kMaxGauges = 256;              // gauge list entries before its closing null
inline constexpr uint32_t kMaxGaugeNameLength = 256;     // bytes before the NUL
inline constexpr uint32_t kMaxChainDepth = 64;           // elements in one chain (a loop never ends)
inline constexpr uint32_t kMaxMouseRecords = 1024;       // up to the end-of-list record
inline constexpr uint32_t kMaxCalibrationPoints = 1024;  // points of one needle's table

}  // namespace gauge_layout
