// A panel running live for the browser: the session ticks on its own thread
// 18 times a second, and every request reads or drives it under one lock,
// because the host and the modules are single-threaded.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <atomic>
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "document_editor.h"
#include "file_watch.h"
#include "panel/panel_writer.h"
#include "render/kept_picture.h"
#include "render/renderer.h"
#include "runtime/session.h"
#include "session_recorder.h"

namespace host::serve {

// The largest picture served: each side as for render, and in all an 8K
// screen's pixels. Past it the page is told why.
inline constexpr int64_t kMaxServedPixels = int64_t(1) << 25;

// A 2D window, or a virtual-cockpit texture (titled by its texture's name),
// and whether the picture shows it.
struct WindowInfo {
  int index;  // NN of [WindowNN] or [VCockpitNN]
  std::string title;
  bool visible;
  bool vcockpit = false;
};

// The same event sent again and again (a held starter, say) is one entry
// counting its repeats, so it does not push every other event out of the list.
struct LoggedEvent {
  uint64_t serial;  // grows with every event since start, repeats included, so the page can tell new ones
  KeyEvent event;
  uint64_t count = 1;
};

// A shown window or texture: where it is in the picture, and its own units.
struct WindowPlace {
  int index;  // PanelWindow::surface()
  LayoutRect rect;
  double scale_x, scale_y;  // picture pixels per window unit
  int units_width, units_height;
};

// A gauge line drawn in the picture: a placed gauge, or one whose module or
// gauge is missing, drawn as a box.
struct GaugeInfo {
  std::string name;  // MODULE!GAUGE, #N for a later instance
  int window = 0;    // PanelWindow::surface()
  bool missing = false;
  LayoutRect rect;
  int native_width = 0, native_height = 0;
  int number = 0, line = 0;  // its gaugeNN= line: NN and the line in the panel file (0: none)
  std::string line_text;     // that line as the page shows it
  std::string module, gauge;  // as the line spells them
  std::optional<GaugePlacement> placed;  // the line's fields
  LayoutRect units;  // where it is drawn, in the window's units
};

// Where the visible windows and their gauges are drawn, for the layout
// editor, and what check finds in the panel as it stands.
struct LayoutSnapshot {
  std::vector<GaugeInfo> gauges;
  std::vector<WindowPlace> windows;
  std::shared_ptr<const std::vector<PanelWarning>> findings;
};

// A recording stopped: the script and where it was saved.
struct RecordedScript {
  std::string path, text;  // path empty: it could not be saved, for save_error
  std::string save_error;
  std::string caveat;  // why it may not replay exactly, or empty
};

struct LivePanelOptions {
  std::string aircraft;                // aircraft.cfg; empty: the one beside the panel folder
  // The panel file as named, before its aliases were followed: the aircraft
  // is the one beside it. Empty: the panel file read.
  std::string panel_named;
  std::optional<ScreenSize> screen;    // windows where the simulator puts them on this screen
  std::chrono::milliseconds watch_period{250};  // how often the files are looked at; 0: never
};

// The panel as loaded, for the page: what the reader warned about, and why
// the last reload (if it failed) left the panel as it was.
struct PanelStatus {
  uint64_t version = 0;  // grows with every load
  std::vector<PanelWarning> warnings;
  std::string error;
  bool changed_on_disk = false;  // while the page holds unsaved edits
  bool modified = false;         // edits not saved yet
  bool can_undo = false, can_redo = false;
  bool history_trimmed = false;  // the oldest edits can no longer be undone
};

// A gauge the page may add: every gauge of every module in the gauges folder.
struct PaletteGauge {
  std::string module, gauge;
  uint32_t default_width;
};

// The picture as it stands: `number` grows by one each time its pixels
// change. `png` is the whole picture or, with `parts`, only those rectangles
// of it (picture pixels), one under another in the order given, each as wide
// as itself.
struct Frame {
  uint64_t number = 0;
  int width = 0, height = 0;
  std::shared_ptr<const std::string> png;
  std::vector<PixelRect> parts;
};

// What a held request waits to change.
enum class Watch { Frame, State };

// What a pointer action hit: the gauge and the point in its own pixels.
struct PointerResult {
  std::optional<std::string> gauge;
  int gauge_x = 0, gauge_y = 0;
  bool answered = false;  // a click box took it
  std::string tooltip;    // hover only
};

class LivePanel {
 public:
  static constexpr size_t kLoggedEvents = 40;

  // Loads the panel (warnings go to `warnings`) and starts the aircraft live;
  // the clock starts with start().
  // Watches the files it loaded (the panel file, the window backgrounds, the
  // aircraft.cfg, the module files) and loads the panel again when one changes.
  LivePanel(const std::string& gauges_dir, const std::string& panel_path, bool night, std::ostream& warnings,
            LivePanelOptions options = {});
  ~LivePanel();
  LivePanel(const LivePanel&) = delete;
  LivePanel& operator=(const LivePanel&) = delete;

  void start();
  void stop();

  // The picture as it stands, whole. With `shown`, the frame a page shows:
  // no picture at all (png null) while it is still that frame, and with
  // `parts` only the parts changed since then, where they are clearly smaller.
  Frame frame(std::optional<uint64_t> shown = std::nullopt, bool parts = false);
  // The number and size of the picture as last drawn, drawing nothing (png may be null).
  Frame latest_frame();
  // What changes the state answer: events, windows, lighting, the panel.
  uint64_t state_version();
  // Calls wake() once, from any thread and with no lock of this panel held,
  // when the picture is no longer frame `seen` (the state no longer version
  // `seen`), or after at most `at_most`. wake() must not call back into the panel.
  // Waiters are woken by a thread of start()'s.
  void when_changed(Watch what, uint64_t seen, std::chrono::milliseconds at_most, std::function<void()> wake);
  // Wakes every waiter now: the server is stopping.
  void wake_all();
  size_t waiting();  // answers held until the panel changes
  std::vector<WindowInfo> windows();  // the 2D windows, then the virtual-cockpit textures
  bool set_window_visible(int index, bool visible);  // false: no such window
  bool set_vcockpit_shown(int index, bool shown);    // false: no such virtual cockpit
  bool night();
  void set_night(bool night);
  bool outline_mouse();  // every click box and tooltip region outlined
  void set_outline_mouse(bool on);
  std::vector<LoggedEvent> recent_events();  // newest first
  // Made anew (in one pass over the gauges) only when the panel or the
  // windows shown change, and shared: a panel of tens of thousands of gauges
  // holds the clock up only then.
  std::shared_ptr<const LayoutSnapshot> layout();
  std::vector<GaugeInfo> gauges() { return layout()->gauges; }               // the shown ones, where they are drawn
  std::vector<WindowPlace> window_places() { return layout()->windows; }  // the visible windows, where they are drawn
  uint64_t ticks();
  PanelStatus status();

  // The page's edits of the panel file: each is shown at once and kept until
  // save(). With `version` (the panel version the page looked at), an edit
  // of another version is refused: the gauge numbers it names may have moved.
  // Each returns the new version, or throws EditRefused.
  uint64_t edit(const GaugeEdit& edit, std::optional<uint64_t> version);
  uint64_t undo(std::optional<uint64_t> version);
  uint64_t redo(std::optional<uint64_t> version);
  // Writes the panel file serve was started with, and no other; the first
  // save keeps the file as it was as PANEL.cfg.bak. Returns what it did.
  std::string save();
  void revert();  // drops the edits: the file as it is on disk
  std::vector<PaletteGauge> palette();
  // Looks at the watched files now and loads the panel again if one changed.
  void check_files();
  // What failed in a thread of the server (an exception it caught): shown
  // with the panel's problems until that part next succeeds.
  enum class Part { Clock, Picture, Watcher, Server };
  void show_fault(Part part, const std::string& what);
  // Runs `look` on the session under the panel's lock: for checks from outside.
  template <typename Look>
  auto with_session(Look look) {
    std::lock_guard lock(mutex_);
    return look(session_);
  }

  // Points are in picture pixels at scale 1.
  PointerResult click(double x, double y, bool right_button);
  // A press lasts while it is renewed: one not renewed for the press lease is
  // released, so a page that went away with the button down holds nothing.
  PointerResult press(double x, double y);
  bool renew_press();  // false: no press is held (it was released or lapsed)
  void release();
  void set_press_lease(std::chrono::milliseconds lease);
  static constexpr std::chrono::milliseconds kPressLease{2000};
  PointerResult hover(double x, double y);

  // Recording: every pointer action and update from here on becomes a panel
  // script; stop_recording() ends it with what the panel shows then and saves
  // it beside the panel file. A press held at either end is let go.
  void start_recording();
  bool recording();
  RecordedScript stop_recording();

 private:
  void show_what_render_draws_when_nothing_shows(std::ostream& warnings);
  std::string aircraft_locked() const;  // the aircraft.cfg behind the panel; empty: none
  PanelLoadOptions load_options_locked() const;
  void checked_locked();                 // the panel as loaded now checked
  void run_clock();
  void run_watcher();
  void run_waker();
  // The files `named` (stamped before the load read them) and the ones the
  // load found besides; a file this load did not read keeps its old stamp.
  void watch_loaded_locked(std::vector<WatchedFile> named, bool modules_read, bool aircraft_read,
                           const std::vector<std::string>& modules_before);
  void fault_locked(Part part, std::string what);  // empty: that part works again
  // Loads the panel from `config` again, keeping the aircraft and the variables.
  void load_locked(PanelConfig config, bool modules_too, bool aircraft_too);
  void check_version_locked(std::optional<uint64_t> version);
  void show_document_locked();
  void run_painter();
  // Brings the picture up to date: only what changed is drawn again.
  Frame draw_frame();
  std::shared_ptr<const std::string> encode_parts(const std::vector<PixelRect>& parts);
  std::optional<std::vector<PixelRect>> parts_since(uint64_t shown);
  void tick_locked();
  void harvest_events_locked();
  // A click box took the pointer: the gauge shows it now, not at the next update.
  void update_clicked_locked(const LaidOutGauge& hit);
  void redraw_with_next_picture_locked(const LayoutRect& rect);
  void changed_locked();  // the picture may have changed outside a tick
  void state_changed_locked();
  void notify_waker();
  Frame refuse_picture_locked(const std::string& why);
  std::vector<bool> visibility_locked();  // the windows', then the textures
  std::shared_ptr<const LayoutSnapshot> lay_out_locked();
  const LaidOutGauge* gauge_at_locked(double x, double y, PointerResult& result);

  std::mutex disk_mutex_;  // the panel file read or written for the editor; taken before mutex_
  std::mutex mutex_;
  std::string panel_path_;
  std::string session_gauges_dir_;
  LivePanelOptions options_;
  Session session_;
  std::unique_ptr<Renderer> renderer_;
  std::optional<PanelConfig> last_good_;
  std::optional<DocumentEditor> editor_;  // the panel file's bytes, with the page's edits
  PanelStatus status_;
  std::shared_ptr<const std::vector<PanelWarning>> findings_;  // check's, of the panel as loaded
  std::vector<WatchedFile> watched_;
  uint64_t watch_generation_ = 0;              // grows with every new list of watched files
  std::optional<FileStamp> panel_read_stamp_;  // the panel file's, before the read the next load is made from
  std::array<std::string, 4> faults_;          // by Part
  bool night_;
  bool outline_mouse_ = false;
  uint64_t ticks_ = 0;
  uint64_t changes_ = 0;  // pointer actions and other changes between ticks
  std::atomic<uint64_t> state_version_ = 1;
  uint64_t event_serial_ = 0;
  bool press_held_ = false;
  std::chrono::steady_clock::time_point press_renewed_;
  std::chrono::milliseconds press_lease_ = kPressLease;
  std::deque<LoggedEvent> events_;
  std::shared_ptr<const LayoutSnapshot> layout_;  // as of layout_key_: the panel version and the windows shown
  std::pair<uint64_t, std::vector<bool>> layout_key_;
  SessionRecorder recorder_;  // fed from the first update on

  // The picture, kept and brought up to date by the painter or a request;
  // picture_mutex_ guards it, and is never taken while holding mutex_.
  std::mutex picture_mutex_;
  struct DrawnKey {
    uint64_t ticks, changes, panel_version;
    bool night, outline_mouse;
    std::vector<bool> visible;
    bool operator==(const DrawnKey&) const = default;
  };
  std::optional<DrawnKey> drawn_key_;  // what the picture shows
  uint64_t drawn_panel_version_ = 0;
  KeptPicture picture_;
  Frame latest_;  // its png is made when first asked for
  // What changed with each of the latest frames, newest last: a page a few
  // frames behind gets the parts that hold all of it.
  static constexpr size_t kRecentFrames = 32;
  std::deque<std::pair<uint64_t, std::vector<PixelRect>>> recent_parts_;
  std::atomic<uint64_t> frame_number_ = 0;  // latest_.number, for the waiters
  // Gauges a click updated since the last picture (guarded by mutex_).
  std::vector<LayoutRect> clicked_since_drawn_;

  struct Waiter {
    Watch what;
    uint64_t seen;
    std::chrono::steady_clock::time_point until;
    std::function<void()> wake;
  };
  std::mutex waiters_mutex_;  // taken last, after any other lock
  std::vector<Waiter> waiters_;
  std::atomic<int> frame_waiters_ = 0;
  std::condition_variable waker_wakeup_;  // with waiters_mutex_
  bool waker_stopping_ = false;

  std::condition_variable clock_wakeup_, painter_wakeup_;
  std::chrono::steady_clock::time_point last_asked_;  // the last request for a picture
  bool stopping_ = false;
  std::condition_variable watcher_wakeup_;
  std::thread clock_, painter_, watcher_, waker_;
};

std::string gauge_name(const GaugeInstance& gauge);

}  // namespace host::serve
