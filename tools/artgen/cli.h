// The artgen command line, callable from tests.
//
//   artgen MODULE OUTDIR        write every bitmap of MODULE into OUTDIR as XXXX.bmp,
//                               and bitmaps.rc, a resource line for each
//   artgen --list MODULE        print the file names that would be written
//   artgen --png MODULE OUTDIR  also write XXXX.png previews beside the bitmaps
//   artgen --panel-background PANEL.cfg WINDOW OUT.bmp WIDTH HEIGHT
//                               a window background for that panel window's gauges
//   artgen --help
//
// Exit status 0 on success, 2 for a bad call, an unknown module, a panel file or
// window that cannot be used, or a folder or file that cannot be written.
#pragma once

#include <ostream>
#include <span>
#include <string>

namespace artgen {

// What a resource script #includes to carry every bitmap artgen drew for it.
inline constexpr const char* kResourceLines = "bitmaps.rc";

int run_cli(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace artgen
