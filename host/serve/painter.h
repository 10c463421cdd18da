// The live panel's picture: kept, and brought up to date by drawing again
// only the gauges that changed, on the painter's thread while a page is
// watching, or for a request. What changed with each frame is kept too, so
// that a page a few frames behind is sent only those parts. Encoded only
// when asked for. A picture that cannot be drawn leaves the last one shown,
// with the reason told.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "render/kept_picture.h"
#include "server_threads.h"

namespace host::serve {

// The largest picture served: each side as for render, and in all an 8K
// screen's pixels. Past it the page is told why.
inline constexpr int64_t kMaxServedPixels = int64_t(1) << 25;

// Why a picture of this size is not drawn, or empty when it may be.
std::string picture_size_refusal(int width, int height);

// The picture as it stands: `number` grows each time its pixels change (it
// is the panel version it was drawn at). `png` is the whole picture or,
// with `parts`, only those rectangles of it (picture pixels), one under
// another in the order given, each as wide as itself.
struct Frame {
  uint64_t number = 0;
  int width = 0, height = 0;
  std::shared_ptr<const std::string> png;
  std::vector<PixelRect> parts;
};

// What the painter draws, and whom it tells.
class PaintedPanel {
 public:
  struct Copied {
    uint64_t version;  // the panel's, as copied
    int width, height;
    bool reloaded;  // the gauges are new since the last copy: nothing of the kept picture stands
  };
  // Copies what the picture shows into `scene`, and into `also` the places
  // the pointer changed since the last copy (layout units), unless the panel
  // is still at version `drawn` (then nullopt). Takes the panel's lock only
  // for the copy, never for the drawing; throws why it cannot be drawn.
  virtual std::optional<Copied> copy_scene(Scene& scene, std::vector<LayoutRect>& also, std::optional<uint64_t> drawn) = 0;
  // Why the last picture could not be drawn; empty: it was.
  virtual void picture_fault(const std::string& why) = 0;
  // A new frame; `resized` when its size differs from the one before.
  virtual void new_frame(uint64_t number, bool resized) = 0;
  virtual bool frame_awaited() = 0;  // a page waits for the next picture

 protected:
  ~PaintedPanel() = default;
};

// Thrown for a picture asked for while the server stops: its encoding, and
// any drawing not yet begun, are left undone.
class PictureAbandoned : public std::runtime_error {
 public:
  PictureAbandoned() : std::runtime_error("the server is stopping: the picture was left unfinished") {}
};

class Painter {
 public:
  explicit Painter(PaintedPanel& panel) : panel_(panel), thread_([this](const std::string& why) { panel_.picture_fault(why); }) {
    drawer_.give_up_when(&stopping_);
  }
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  void start();  // the painter's thread
  // Returns at once; a picture being encoded for a request is given up.
  void request_stop() {
    stopping_ = true;
    thread_.request_stop();
  }
  void stop();
  // The panel is at `version` now: drawn soon if a page is watching.
  void panel_changed(uint64_t version);
  void page_watching();  // a page waits for the next picture

  // The picture as it stands, whole. With `shown`, the frame a page shows:
  // no picture at all (png null) while it is still that frame, and with
  // `parts` only the parts changed since then, where they are clearly smaller.
  Frame frame(std::optional<uint64_t> shown = std::nullopt, bool parts = false);
  // The number and size of the picture as last drawn, drawing nothing (png may be null).
  Frame latest_frame();
  // Called with each scene copied, before it is drawn, with no lock of the
  // panel held: tests hold a drawing there.
  void set_before_drawing(std::function<void()> hook);
  // Called between bands of rows while a picture is encoded, with the
  // picture's lock held: tests slow an encoding, or stop the server in it.
  void set_while_encoding(std::function<void()> hook);

 private:
  WorkerThread::Clock::time_point paint_step(WorkerThread::Lock& lock);
  Frame bring_up_to_date();
  Frame refuse_locked(const std::string& why);
  std::optional<std::vector<PixelRect>> parts_since_locked(uint64_t shown) const;
  std::shared_ptr<const std::string> encode_parts_locked(const std::vector<PixelRect>& parts) const;
  std::shared_ptr<const std::string> encode_locked(cairo_surface_t* image) const;

  PaintedPanel& panel_;

  // The picture; taken before the panel's lock, never while holding it.
  std::mutex picture_mutex_;
  KeptPicture picture_;
  Scene scene_;                    // what is drawn, copied from the panel
  std::vector<LayoutRect> also_;   // where the pointer changed a gauge since the last copy
  SceneDrawer drawer_;
  std::function<void()> before_drawing_;
  std::function<void()> while_encoding_;
  std::atomic<bool> stopping_ = false;  // read without any lock, between bands of an encoding and gauges of a drawing
  std::optional<uint64_t> drawn_version_;  // the panel's version the picture shows
  Frame latest_;                           // its png is made when first asked for
  // What changed with each of the latest frames, oldest first: from the
  // frame before to this one. A page a few frames behind gets the parts that
  // hold all of it.
  struct Change {
    uint64_t from, to;
    std::vector<PixelRect> parts;
  };
  static constexpr size_t kRecentFrames = 32;
  std::deque<Change> recent_changes_;

  // The painter's thread: it draws while the panel is ahead of what it drew
  // and a page is watching. These are under its lock, which may be taken
  // under the panel's.
  uint64_t wanted_ = 0, painted_ = 0;
  std::chrono::steady_clock::time_point last_asked_;  // the last request for a picture
  WorkerThread thread_;  // last: stopped before the rest goes
};

}  // namespace host::serve
