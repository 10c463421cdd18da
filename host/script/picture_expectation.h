// A script's "expect picture": the panel drawn now against the picture an
// author stored beside the script, or the stored picture written anew.
#pragma once

#include <string>

namespace host::script {

// The largest difference in any channel (of 255) a pixel may show and still
// match, when a script names none. Two cairo and pixman versions shade the
// edges of a scaled bitmap or a turned needle a few levels apart; a needle
// half a degree off, or a gauge moved by a unit, differs by far more.
inline constexpr int kDefaultPictureTolerance = 8;

}  // namespace host::script

#ifndef PANELHOST_NO_DRAWING
#include "render/renderer.h"
#include "runtime/session.h"

namespace host::script {

struct PictureExpectation {
  std::string stored;  // the stored picture's path, a .png
  int tolerance = 0;   // per channel, of 255
  bool night = false;
  bool update = false;  // write the stored picture instead of comparing
  std::string script;   // named in the hint for a missing picture
};

struct PictureOutcome {
  bool passed = false;
  std::string message;  // a failure's "expected ..., got ..."; with update, what was written
};

// Draws the session as 'render' does and compares it with, or (update)
// writes it as, the stored picture. A failure writes NAME.actual.png and
// NAME.diff.png beside the stored NAME.png; a pass or an update removes
// them. Throws HostError or std::runtime_error when a picture cannot be
// drawn or written.
PictureOutcome expect_picture(Renderer& renderer, Session& session, const PictureExpectation& expectation);

}  // namespace host::script
#endif
