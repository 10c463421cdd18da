// A panel running live for the browser: the session ticks on its own thread
// 18 times a second, and every request reads or drives it under one lock,
// because the host and the modules are single-threaded.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "change_waiters.h"
#include "document_editor.h"
#include "file_watch.h"
#include "painter.h"
#include "panel/panel_writer.h"
#include "panel_clock.h"
#include "pointer_input.h"
#include "render/renderer.h"
#include "runtime/session.h"
#include "session_recorder.h"

namespace host::serve {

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
  std::vector<std::string> expect_missing;  // modules whose absence is a note (PanelLoadOptions)
};

// The panel as loaded, for the page: what the reader warned about, and why
// the last reload (if it failed) left the panel as it was.
struct PanelStatus {
  uint64_t version = 0;  // the panel's version when it was last loaded: edits name it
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

// The panel running live: its document, its files, its picture, the page's
// pointer and the answers held for a change, each a part of its own; this
// class holds the session they share and the lock it is used under.
class LivePanel final : private PaintedPanel {
 public:
  static constexpr size_t kLoggedEvents = 40;
  static constexpr std::chrono::milliseconds kPressLease = PointerInput::kPressLease;

  // Loads the panel (warnings go to `warnings`) and starts the aircraft live;
  // the clock starts with start().
  // Watches the files it loaded (the panel file, the window backgrounds, the
  // aircraft.cfg, the module files) and loads the panel again when one changes.
  LivePanel(const std::string& gauges_dir, const std::string& panel_path, bool night, std::ostream& warnings,
            LivePanelOptions options = {});
  ~LivePanel();
  LivePanel(const LivePanel&) = delete;
  LivePanel& operator=(const LivePanel&) = delete;

  // The clock, the file watcher, the painter and the waker of held answers.
  // A server answering for this panel is stopped first: its held answers
  // are let go of by PanelServer::stop.
  void start();
  // Tells every thread to end, and returns at once: a stop waits for the
  // slowest step in flight, not for each in turn.
  void request_stop();
  void stop();
  // Made anew for every panel served: its versions and frame numbers count
  // from the start again, so a page that sees another instance drops the
  // numbers it kept.
  const std::string& instance() const { return instance_; }

  // The picture as it stands, whole. With `shown`, the frame a page shows:
  // no picture at all (png null) while it is still that frame, and with
  // `parts` only the parts changed since then, where they are clearly smaller.
  Frame frame(std::optional<uint64_t> shown = std::nullopt, bool parts = false) { return painter_.frame(shown, parts); }
  // The number and size of the picture as last drawn, drawing nothing (png may be null).
  Frame latest_frame() { return painter_.latest_frame(); }
  // Called before each picture is drawn, after its copy, with no lock of the panel held: for tests.
  void set_before_drawing(std::function<void()> hook) { painter_.set_before_drawing(std::move(hook)); }
  // Called between bands of rows while a picture is encoded: for tests.
  void set_while_encoding(std::function<void()> hook) { painter_.set_while_encoding(std::move(hook)); }
  // The version at which the state answer (events, windows, lighting, the panel) last changed.
  uint64_t state_version() { return waiters_.now(Watch::State); }
  // Calls wake() once, from any thread and with no lock of this panel held,
  // when the picture is no longer frame `seen` (the state no longer version
  // `seen`), or after at most `at_most`. wake() must not call back into the panel.
  void when_changed(Watch what, uint64_t seen, std::chrono::milliseconds at_most, std::function<void()> wake);
  void wake_all() { waiters_.wake_all(); }  // now: the server is stopping
  size_t waiting() { return waiters_.waiting(); }  // answers held until the panel changes
  std::vector<WindowInfo> windows();  // the 2D windows, then the virtual-cockpit textures
  bool set_window_visible(int index, bool visible);  // false: no such window
  bool set_vcockpit_shown(int index, bool shown);    // false: no such virtual cockpit
  // [WindowNN] or [VCockpitNN] shown or hidden; refused when there is no
  // such section, or when it is too large to draw and so never shown.
  enum class ShowOutcome { Done, NoSuchSurface, TooLarge };
  ShowOutcome set_surface_shown(int index, bool vcockpit, bool shown);
  // The same for the section `wanted` names as render's --window and
  // --vcockpit do: its NN, else its ident (a texture's name). Throws
  // PanelError listing the sections there are when none answers.
  ShowOutcome set_surface_shown(const std::string& wanted, bool vcockpit, bool shown);
  // NN of the section `wanted` names, so; throws as above.
  int section_named(const std::string& wanted, bool vcockpit);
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
  uint64_t ticks();  // updates since the start
  // COUNT updates now, as the clock makes them: for a caller that steps the
  // panel with its clock stopped.
  void run_updates(int count);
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

  // The page's pointer, in picture pixels at scale 1.
  PointerResult click(double x, double y, bool right_button);
  PointerResult press(double x, double y);
  bool renew_press();  // false: no press is held (it was released or lapsed)
  void release();
  void set_press_lease(std::chrono::milliseconds lease);
  PointerResult hover(double x, double y);

  // Recording: every pointer action, window toggle and update from here on
  // becomes a panel script; stop_recording() ends it with what the panel
  // shows then and saves it beside the panel file as served. A press held at
  // either end is let go. One recording at a time, whichever page started
  // it: start_recording() is false while one runs, stop_recording() empty
  // when none does.
  bool start_recording();
  bool recording();
  std::optional<RecordedScript> stop_recording();

 private:
  // What the painter draws and tells.
  std::optional<Copied> copy_scene(Scene& scene, std::vector<LayoutRect>& also, std::optional<uint64_t> drawn) override;
  void picture_fault(const std::string& why) override { show_fault(Part::Picture, why); }
  void new_frame(uint64_t number, bool resized) override;
  bool frame_awaited() override { return waiters_.frame_awaited(); }

  void show_what_render_draws_when_nothing_shows(std::ostream& warnings);
  std::string aircraft_locked() const;  // the aircraft.cfg behind the panel; empty: none
  PanelLoadOptions load_options_locked() const;
  void checked_locked();  // the panel as loaded now checked
  void fault_locked(Part part, std::string what);  // empty: that part works again
  // Loads the panel from `config` again, keeping the aircraft and the variables.
  void load_locked(PanelConfig config, bool modules_too, bool aircraft_too);
  void watch_loaded_locked(std::vector<WatchedFile> named, bool modules_read, bool aircraft_read,
                           const std::vector<std::string>& modules_before);
  void check_version_locked(std::optional<uint64_t> version);
  // An edit, undo or redo of the panel version the page looked at, shown at once.
  uint64_t change_document(std::optional<uint64_t> version, const std::function<void(DocumentEditor&)>& change);
  void show_document_locked();
  void tick_locked();
  void harvest_events_locked();
  void pointer_acted_locked(const PointerResult& result);
  void changed_locked();        // what the picture shows may have changed
  void state_changed_locked();  // what the state answer shows changed
  // The 2D windows, then the virtual-cockpit textures, and whether each is shown.
  std::vector<const PanelWindow*> surfaces_locked() const;
  bool shown_locked(const PanelWindow& surface) const;
  void show_locked(const PanelWindow& surface, bool shown);
  std::vector<bool> visibility_locked() const;
  const PanelWindow& section_named_locked(const std::string& wanted, bool vcockpit) const;
  ShowOutcome show_surface_locked(int index, bool vcockpit, bool shown);
  std::shared_ptr<const LayoutSnapshot> lay_out_locked();

  const std::string instance_;
  std::mutex disk_mutex_;  // the panel file read or written for the editor; taken before mutex_
  // The session's: the host and the modules are single-threaded. Taken
  // after the painter's picture lock, before the waiters'.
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
  LoadedFiles files_;
  std::array<std::string, 4> faults_;  // by Part
  bool night_;
  bool outline_mouse_ = false;
  // The panel's version: one more with every change a page may see (an
  // update, a pointer action, a load or edit, the lighting, the outlines, a
  // window shown or hidden, an event, a fault). The picture's frame number,
  // the state answer and the loaded panel each carry the version of their
  // own last change.
  uint64_t version_ = 1;
  uint64_t loaded_at_ = 0;  // the version the panel was last loaded at
  uint64_t ticks_ = 0;
  // Updates run at once for a click, ahead of the clock: its next beats are
  // skipped for them, so the panel keeps 18 updates a second. A few at most,
  // so that clicking fast cannot run the aircraft ahead of time.
  static constexpr int kMostUpdatesAhead = 3;
  int updates_ahead_ = 0;
  uint64_t event_serial_ = 0;
  std::deque<LoggedEvent> events_;
  std::shared_ptr<const LayoutSnapshot> layout_;  // as of layout_key_: the load and the windows shown
  std::pair<uint64_t, std::vector<bool>> layout_key_;
  SessionRecorder recorder_;  // fed from the first update on
  PointerInput pointer_{session_, recorder_};
  uint64_t picture_loaded_at_ = 0;  // the load the last scene copied shows

  ChangeWaiters waiters_{[this](const std::string& what) { show_fault(Part::Server, what); }};
  Painter painter_{*this};
  PanelClock clock_{[this](const std::string& what) { show_fault(Part::Clock, what); }};
  PanelClock watch_clock_{[this](const std::string& what) { show_fault(Part::Watcher, what); }};
};

}  // namespace host::serve
