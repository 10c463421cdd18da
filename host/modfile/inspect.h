// panelhost inspect: what a module file holds, read without running it.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace modfile {

struct ModuleFile;

// Every bitmap an element of a gauge draws that the module does not carry,
// as 'gauge "NAME": element at depth N (KIND) draws bitmap 0xID, ...'. The
// host refuses such a module: it would draw the gauge bare, or without a needle.
std::vector<std::string> missing_bitmaps(const ModuleFile& module);

// Prints the report to `out` and returns 0, or prints "PATH: what is wrong"
// to `err` and returns 1 (after the report, when the file reads but a gauge
// draws a bitmap the module does not carry).
int inspect(const std::string& path, std::ostream& out, std::ostream& err);

// The panel author's guide: per module, every gauge with a ready panel.cfg
// line and its default size. Returns 1 when a file could not be read.
// Each module's notes say where they come from, and each dial gauge its
// scale as the file's needles read it, so an older file shows its own range.
int write_guide(const std::vector<std::string>& paths, std::ostream& out, std::ostream& err);

// The manual's table of gauges, one markdown row per module: the notes'
// words, with each dial's range and the default widths read from the files.
int write_gauge_table(const std::vector<std::string>& paths, std::ostream& out, std::ostream& err);

}  // namespace modfile
