/*
 * Checks or refreshes a stored PNG against the session as the renderer draws it now.
 * expect_picture encodes the drawing and decodes it again, so both sides of the comparison are
 * pixels read back from PNG bytes. It then either hands off to update or compares. A missing,
 * mis-sized, unreadable or differing stored picture fails and leaves NAME.actual.png beside it,
 * plus NAME.diff.png for a pixel difference; a pass removes both. Stored files are read no further
 * than kMaxStoredPicture.
 */
#include "picture_expectation.h"

#ifndef PANELHOST_NO_DRAWING
#include <filesystem>
#include <memory>
#include <optional>

#include "util/file_reading.h"
#include "util/output_file.h"
#include "render/picture_compare.h"

namespace host::script {

namespace {

// Past any panel picture drawn within kMaxPictureSide; /dev/zero stops here.
constexpr size_t kMaxStoredPicture = 256 << 20;

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// "pictures/panel.png" and "actual": "pictures/panel.actual.png".
std::string beside(const std::string& stored, const char* kind) {
  // Assumes STORED ends in a four-character extension such as ".png", which is cut off before the
  // kind is added.
  return stored.substr(0, stored.size() - 4) + "." + kind + ".png";
}

std::string size_text(int width, int height) { return std::to_string(width) + " x " + std::to_string(height); }

void remove_leftovers(const std::string& stored) {
  // Removal errors are ignored; usually the file is simply not there.
  std::error_code ignored;
  std::filesystem::remove(beside(stored, "actual"), ignored);
  std::filesystem::remove(beside(stored, "diff"), ignored);
}

// Why the stored picture cannot be compared with, or nothing: `reference` is then its pixels.
std::optional<std::string> read_stored(const std::string& old, Surface& reference) {
  // The header is checked first, so a file that is not a PNG at all gets this short reason instead
  // of the decoder's.
  if (!png_size(old)) return "no PNG header";
  std::string why;
  reference.reset(decode_png(old, why));
  if (!reference) return why;
  return std::nullopt;
}

// The stored picture is written only when its pixels are not the drawn ones:
// another zlib, or another tool that saved it, makes other bytes of the same picture.
PictureOutcome update(const std::string& stored, const std::string& png, cairo_surface_t* drawn) {
  std::error_code error;
  // An error from exists() counts as no stored picture, so the message then says "wrote" rather
  // than "rewrote".
  const bool existed = std::filesystem::exists(stored, error);
  std::string corrupt;
  if (existed) {
    Surface reference(nullptr, cairo_surface_destroy);
    // A corrupt stored picture is overwritten, and the reason is added to the message. A readable
    // one is kept only if it has the same size and no pixel differs at tolerance 0, whatever
    // tolerance the expectation names.
    if (const auto problem = read_stored(read_bounded_file(stored, kMaxStoredPicture, "a stored picture"), reference)) {
      corrupt = " (it was corrupt: " + *problem + ")";
    } else if (cairo_image_surface_get_width(reference.get()) == cairo_image_surface_get_width(drawn) &&
               cairo_image_surface_get_height(reference.get()) == cairo_image_surface_get_height(drawn) &&
               compare_pictures(reference.get(), drawn, 0).pixels == 0) {
      remove_leftovers(stored);
      return {true, stored + " already matches what is drawn, pixel for pixel; left as it was"};
    }
  }
  if (const auto folder = std::filesystem::path(stored).parent_path(); !folder.empty()) {
    // The error from making the folder is not checked here.
    std::filesystem::create_directories(folder, error);  // a first picture in a new folder
  }
  write_file(stored, png);
  remove_leftovers(stored);
  return {true, (existed ? "rewrote " : "wrote ") + stored + corrupt};
}

}  // namespace

PictureOutcome expect_picture(Renderer& renderer, Session& session, const PictureExpectation& expectation) {
  RenderOptions options;
  options.night = expectation.night;
  // Compared as stored: drawn, encoded and read back, so that a picture
  // matches the file it would write to the last bit.
  const std::string png = encode_png(Surface(renderer.draw_session(session, options), cairo_surface_destroy).get());
  const std::string& stored = expectation.stored;
  std::string why;
  // The drawn picture is read back from the same bytes an update would store.
  const Surface drawn(decode_png(png, why), cairo_surface_destroy);
  if (!drawn) throw HostError(stored + ": the drawn picture does not read back: " + why);
  if (expectation.update) return update(stored, png, drawn.get());

  const int width = cairo_image_surface_get_width(drawn.get()), height = cairo_image_surface_get_height(drawn.get());
  const std::string expected = "expected picture " + stored;
  const std::string actual = beside(stored, "actual");

  std::error_code error;
  if (!std::filesystem::exists(stored, error)) {
    std::string message = expected + ", got no such file; 'panelhost run --update-pictures " + expectation.script +
                          "' makes it from what is drawn now";
    // With no stored picture, the actual picture is written only when output_path_problem finds
    // nothing against its path, and only then does the message point to it.
    if (!output_path_problem(actual)) {
      write_file(actual, png);
      message += " (as " + actual + " shows)";
    }
    return {false, message};
  }
  const std::string old = read_bounded_file(stored, kMaxStoredPicture, "a stored picture");
  const auto old_size = png_size(old);
  // Sizes come from the PNG header before any decoding, so a mis-sized picture fails with both
  // sizes named. A header that cannot be read skips this check and fails in read_stored below.
  if (old_size && *old_size != std::pair{width, height}) {
    write_file(actual, png);
    return {false, expected + " of " + size_text(old_size->first, old_size->second) + ", got a picture of " +
                       size_text(width, height) + " (" + actual + ")"};
  }
  Surface reference(nullptr, cairo_surface_destroy);
  if (const auto problem = read_stored(old, reference)) {
    write_file(actual, png);
    return {false, expected + ", got " + (old_size ? "a corrupt PNG picture" : "a file that is not a PNG picture") + " (" +
                       *problem + "); 'panelhost run --update-pictures " + expectation.script + "' writes it anew from " + actual};
  }

  // The tolerance is per channel. difference holds the count of pixels past it and their bounding
  // box, which the message reports.
  const PictureDifference difference = compare_pictures(reference.get(), drawn.get(), expectation.tolerance);
  if (difference.pixels == 0) {
    remove_leftovers(stored);
    return {true, {}};
  }
  write_file(actual, png);
  // The diff picture marks the differing pixels at the same tolerance and is written beside the
  // actual one.
  const Surface marked(mark_differences(reference.get(), drawn.get(), expectation.tolerance), cairo_surface_destroy);
  write_file(beside(stored, "diff"), encode_png(marked.get()));
  return {false, expected + " (tolerance " + std::to_string(expectation.tolerance) + "), got " +
                     std::to_string(difference.pixels) + (difference.pixels == 1 ? " pixel" : " pixels") + " differing in x " +
                     std::to_string(difference.left) + " to " + std::to_string(difference.right) + ", y " +
                     std::to_string(difference.top) + " to " + std::to_string(difference.bottom) + " (" + actual + ", " +
                     beside(stored, "diff") + ")"};
}

}  // namespace host::script
#endif
