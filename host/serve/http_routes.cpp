#include "http_routes.h"

#include <cctype>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include "api_json.h"
#include "json_text.h"
#include "live_panel.h"
#include "panel/gauge_line.h"
#include "route_parameters.h"

namespace host::serve {

// The page's files, generated at configure time from host/serve/page/ (EmbedPage.cmake).
extern const std::string_view kIndexHtml, kPanelJs, kEditorJs, kPanelCss, kFaviconSvg;

namespace {

void answer_error(Response& response, int status, const std::string& message) {
  response.status = status;
  response.content_type = "text/plain; charset=utf-8";
  response.body = message + "\n";
}

void send_json(Response& response, const Json& json) {
  response.headers.emplace_back("Cache-Control", "no-store");
  response.content_type = "application/json";
  response.body = json_text(json);
}

// What a handler is given: the panel, the request's parameters as its row
// declares them, and whether it may hold the answer.
struct Call {
  LivePanel& panel;
  const RouteArguments& args;
  bool may_hold;  // a route that may hold, and a request not already held once
};

using Kind = Parameter::Kind;
// Pointer positions: picture pixels, with room for a pointer a little outside.
constexpr double kFarthest = 1e6;
// Frame numbers, state and panel versions.
constexpr double kLastCount = 1e15;

constexpr Parameter kPoint[] = {{"x", Kind::Number, true, -kFarthest, kFarthest},
                                {"y", Kind::Number, true, -kFarthest, kFarthest}};
constexpr Parameter kClick[] = {kPoint[0], kPoint[1], {"button", Kind::Choice, false, 0, 0, "left|right"}};
constexpr Parameter kOn[] = {{"on", Kind::Flag, true}};
// A window by its NN or its ident, a texture by its NN or its name, as
// render's --window and --vcockpit take them.
constexpr Parameter kWindow[] = {{"index", Kind::Text}, {"vcockpit", Kind::Text}, {"visible", Kind::Flag, true}};
constexpr Parameter kStateAfter[] = {{"after", Kind::Whole, false, 0, kLastCount}};
constexpr Parameter kPicture[] = {kStateAfter[0], {"wait", Kind::Flag}, {"part", Kind::Flag}};
// The panel version the page looked at: an edit of another is refused. A
// save or revert takes the panel as it stands, whatever the page saw.
constexpr Parameter kVersion[] = {{"version", Kind::Whole, false, 0, kLastCount}};
constexpr Parameter kEdit[] = {kVersion[0],
                               {"window", Kind::Text},
                               {"vcockpit", Kind::Text},
                               {"set", Kind::Whole, false, 0, kLastGaugeNumber},
                               {"value", Kind::Text},
                               {"remove", Kind::Whole, false, 0, kLastGaugeNumber},
                               {"add", Kind::Text}};

// ?after=N: 204 while the picture is still frame N, so a poll costs no
// image; with wait=1 the answer waits for the next picture instead (a few
// seconds at most), and with part=1 it may be only the parts that changed
// since frame N: X-Parts lists them as X,Y,WIDTH,HEIGHT;... and the PNG
// holds them one under another, each at its left edge.
constexpr std::chrono::milliseconds kPictureWait{5000};
constexpr std::chrono::milliseconds kStateWait{1000};

void picture(const Call& call, Response& response) {
  const std::optional<int64_t> after = call.args.whole_if_given("after");
  const bool wait = call.args.has("wait") && call.args.flag("wait");
  const bool part = call.args.has("part") && call.args.flag("part");
  const Frame frame = call.panel.frame(after ? std::optional(uint64_t(*after)) : std::nullopt, part);
  if (after && uint64_t(*after) == frame.number && wait && call.may_hold) {
    response.hold = Hold{int(Watch::Frame), frame.number, kPictureWait};
    return;
  }
  response.headers.emplace_back("Cache-Control", "no-store");
  response.headers.emplace_back("X-Frame", std::to_string(frame.number));
  if (after && uint64_t(*after) == frame.number) {
    response.status = 204;
    return;
  }
  response.headers.emplace_back("X-Size", std::to_string(frame.width) + "," + std::to_string(frame.height));
  if (!frame.parts.empty()) {
    std::string parts;
    for (const PixelRect& p : frame.parts) {
      parts += (parts.empty() ? "" : ";") + std::to_string(p.x) + "," + std::to_string(p.y) + "," +
               std::to_string(p.width) + "," + std::to_string(p.height);
    }
    response.headers.emplace_back("X-Parts", std::move(parts));
  }
  response.content_type = "image/png";
  response.body = *frame.png;
}

// ?after=V: waits (a second at most) while the state is still version V.
void state(const Call& call, Response& response) {
  if (const std::optional<int64_t> after = call.args.whole_if_given("after"); after && call.may_hold) {
    if (uint64_t(*after) == call.panel.state_version()) {
      response.hold = Hold{int(Watch::State), uint64_t(*after), kStateWait};
      return;
    }
  }
  send_json(response, state_json(call.panel));
}

void layout(const Call& call, Response& response) { send_json(response, layout_json(call.panel)); }

void tooltip(const Call& call, Response& response) {
  send_json(response, pointer_json(call.panel.hover(call.args.number("x"), call.args.number("y"))));
}

void click(const Call& call, Response& response) {
  const bool right = call.args.has("button") && call.args.text("button") == "right";
  send_json(response, pointer_json(call.panel.click(call.args.number("x"), call.args.number("y"), right)));
}

void press(const Call& call, Response& response) {
  send_json(response, pointer_json(call.panel.press(call.args.number("x"), call.args.number("y"))));
}

// The page renews a press while the button is down; one it stops renewing is let go.
void hold(const Call& call, Response& response) { send_json(response, {{"held", call.panel.renew_press()}}); }

void release(const Call& call, Response& response) {
  call.panel.release();
  send_json(response, Json::object());
}

// The one of `names` a request gives; none or two of them cannot be done as asked.
std::string_view one_of(const RouteArguments& args, std::initializer_list<std::string_view> names, const std::string& what) {
  std::string_view given;
  std::string listed;
  for (std::string_view name : names) {
    listed += (listed.empty() ? "'" : "', '") + std::string(name);
    if (!args.has(name)) continue;
    if (!given.empty()) {
      throw BadRequest{"parameters '" + std::string(given) + "' and '" + std::string(name) + "' conflict: " + what};
    }
    given = name;
  }
  if (given.empty()) throw BadRequest{"one of the parameters " + listed + "' is needed: " + what};
  return given;
}

// What the panel says when no section answers to a parameter, as a 400 naming it.
template <typename Find>
auto section_of(std::string_view parameter, Find find) {
  try {
    return find();
  } catch (const PanelError& e) {
    throw BadRequest{"parameter '" + std::string(parameter) + "': " + e.what()};
  }
}

// index=N shows or hides the window N names, vcockpit=N the texture.
void window(const Call& call, Response& response) {
  const std::string_view parameter = one_of(call.args, {"index", "vcockpit"}, "a window or a virtual cockpit's texture");
  const bool vcockpit = parameter == "vcockpit";
  const std::string& wanted = call.args.text(parameter);
  const bool visible = call.args.flag("visible");
  switch (section_of(parameter, [&] { return call.panel.set_surface_shown(wanted, vcockpit, visible); })) {
    case LivePanel::ShowOutcome::Done: break;
    case LivePanel::ShowOutcome::NoSuchSurface:  // not reached: the name was looked up under the same lock
      answer_error(response, 404, (vcockpit ? "no virtual cockpit " : "no window ") + wanted);
      return;
    case LivePanel::ShowOutcome::TooLarge: {
      const int index = section_of(parameter, [&] { return call.panel.section_named(wanted, vcockpit); });
      answer_error(response, 409, section_name(vcockpit ? PanelWindow::Kind::VCockpit : PanelWindow::Kind::Window, index) +
                                      " is not shown: it is larger than " + std::to_string(kMaxWindowSide) +
                                      " a side, too large to draw (the panel's warnings name its line)");
      return;
    }
  }
  send_json(response, Json::object());
}

void night(const Call& call, Response& response) {
  call.panel.set_night(call.args.flag("on"));
  send_json(response, Json::object());
}

void outline(const Call& call, Response& response) {
  call.panel.set_outline_mouse(call.args.flag("on"));
  send_json(response, Json::object());
}

std::optional<uint64_t> version_of(const Call& call) {
  const std::optional<int64_t> version = call.args.whole_if_given("version");
  return version ? std::optional(uint64_t(*version)) : std::nullopt;
}

// MODULE!GAUGE, X, Y[, W[, H[, PARAMETER]]] as the panel file has it, checked
// here: the page's own checks are never relied on.
GaugeLine gauge_value(const std::string& value) {
  try {
    return parse_gauge_value(value);
  } catch (const PanelEditError& e) {
    throw BadRequest{std::string("bad gauge line: ") + e.what()};
  }
}

Json edit_answer(LivePanel& panel, uint64_t version) {
  return {{"version", version}, {"modified", panel.status().modified}};
}

// As `panelhost edit` takes --window and --vcockpit: a number in the
// section range is that NN, whether the file has the section or not (the
// writer names one it lacks); anything else an ident or a texture's name.
int edited_section(LivePanel& panel, std::string_view parameter, const std::string& wanted, bool vcockpit) {
  const size_t last = vcockpit ? kLastVCockpit : kLastWindowNumber;
  if (!wanted.empty() && wanted.size() <= 4 && wanted.find_first_not_of("0123456789") == std::string::npos &&
      std::stoul(wanted) <= last) {
    return std::stoi(wanted);
  }
  return section_of(parameter, [&] { return panel.section_named(wanted, vcockpit); });
}

// One edit of a gauge line of a window (window=N) or a texture
// (vcockpit=N), named as above: set=N&value=LINE sets gaugeN's line, remove=N takes it out,
// add=LINE adds one with the next number.
void edit(const Call& call, Response& response) {
  const RouteArguments& args = call.args;
  GaugeEdit edit;
  const std::string_view section = one_of(args, {"window", "vcockpit"}, "an edit is of one window or virtual cockpit");
  const bool vcockpit = section == "vcockpit";
  edit.window = (vcockpit ? kVCockpitSurface : 0) + edited_section(call.panel, section, args.text(section), vcockpit);
  const std::string_view kind = one_of(args, {"set", "remove", "add"}, "an edit sets, removes or adds one gauge line");
  if (args.has("value") && kind != "set") throw BadRequest{"parameter 'value' goes with 'set', not with '" + std::string(kind) + "'"};
  if (kind == "set") {
    edit.kind = GaugeEdit::Kind::Set;
    edit.number = int(args.whole("set"));
    edit.gauge = gauge_value(args.text("value"));
  } else if (kind == "remove") {
    edit.kind = GaugeEdit::Kind::Remove;
    edit.number = int(args.whole("remove"));
  } else {
    edit.kind = GaugeEdit::Kind::Add;
    edit.gauge = gauge_value(args.text("add"));
  }
  send_json(response, edit_answer(call.panel, call.panel.edit(edit, version_of(call))));
}

void undo(const Call& call, Response& response) {
  send_json(response, edit_answer(call.panel, call.panel.undo(version_of(call))));
}

void redo(const Call& call, Response& response) {
  send_json(response, edit_answer(call.panel, call.panel.redo(version_of(call))));
}

void save(const Call& call, Response& response) { send_json(response, {{"saved", call.panel.save()}}); }

void revert(const Call& call, Response& response) {
  call.panel.revert();
  send_json(response, Json::object());
}

// A request the panel as it stands refuses (a recording already running): a 409 saying why.
struct Conflict {
  std::string message;
};

// Every page drives the one panel: a second Record is refused, not a restart of the first.
void record_start(const Call& call, Response& response) {
  if (!call.panel.start_recording()) {
    throw Conflict{"a recording is already running (started on this page or another): Stop it first"};
  }
  send_json(response, {{"recording", true}});
}

// The script saved beside the panel file, and its text for the page to offer as a download.
void record_stop(const Call& call, Response& response) {
  const std::optional<RecordedScript> stopped = call.panel.stop_recording();
  if (!stopped) throw Conflict{"nothing is being recorded: the recording was stopped already (here or on another page)"};
  const RecordedScript& recorded = *stopped;
  send_json(response, {{"recording", false},
                       {"path", recorded.path},
                       {"name", std::filesystem::path(recorded.path).filename().string()},
                       {"script", recorded.text},
                       {"save_error", recorded.save_error},
                       {"caveat", recorded.caveat}});
}

void palette(const Call& call, Response& response) {
  Json gauges = Json::array();
  for (const PaletteGauge& g : call.panel.palette()) {
    gauges.push_back({{"module", g.module}, {"gauge", g.gauge}, {"default_width", g.default_width}});
  }
  send_json(response, {{"gauges", std::move(gauges)}});
}

// What a route does, which the dispatcher holds it to.
enum RouteFlag : unsigned {
  kChangesState = 1u << 0,    // a POST, and only from the page itself (or from no page)
  kRunsModuleCode = 1u << 1,  // a gauge's own code runs: only from the page itself, whatever the method
  kMayHold = 1u << 2,         // the answer may wait until the panel changes
};

struct Route {
  std::string_view path;
  unsigned flags;
  std::span<const Parameter> parameters;
  void (*handler)(const Call&, Response&);
  // A page file, answered as it is, instead of a handler.
  std::string_view content_type = {};
  const std::string_view* file = nullptr;
};

constexpr std::string_view kHtml = "text/html; charset=utf-8", kJavaScript = "text/javascript; charset=utf-8",
                           kCss = "text/css; charset=utf-8", kSvg = "image/svg+xml";
constexpr unsigned kDrives = kChangesState | kRunsModuleCode;  // reaches a gauge's code, or loads the panel again

constexpr Route kRoutes[] = {
    {"/", 0, {}, nullptr, kHtml, &kIndexHtml},
    {"/index.html", 0, {}, nullptr, kHtml, &kIndexHtml},
    {"/panel.js", 0, {}, nullptr, kJavaScript, &kPanelJs},
    {"/editor.js", 0, {}, nullptr, kJavaScript, &kEditorJs},
    {"/panel.css", 0, {}, nullptr, kCss, &kPanelCss},
    // The page names its icon; a browser that asks by the old name gets the same picture.
    {"/favicon.svg", 0, {}, nullptr, kSvg, &kFaviconSvg},
    {"/favicon.ico", 0, {}, nullptr, kSvg, &kFaviconSvg},
    {"/panel.png", kMayHold, kPicture, picture},
    {"/api/state", kMayHold, kStateAfter, state},
    {"/api/layout", 0, {}, layout},
    {"/api/palette", 0, {}, palette},  // read from the module files: none is loaded
    {"/api/tooltip", kRunsModuleCode, kPoint, tooltip},
    {"/api/click", kDrives, kClick, click},
    {"/api/press", kDrives, kPoint, press},
    {"/api/hold", kChangesState, {}, hold},
    {"/api/release", kChangesState, {}, release},
    {"/api/window", kChangesState, kWindow, window},
    {"/api/night", kChangesState, kOn, night},
    {"/api/outline", kChangesState, kOn, outline},
    {"/api/edit", kDrives, kEdit, edit},
    {"/api/undo", kDrives, kVersion, undo},
    {"/api/redo", kDrives, kVersion, redo},
    {"/api/save", kChangesState, kVersion, save},
    {"/api/revert", kDrives, kVersion, revert},
    {"/api/record/start", kChangesState, {}, record_start},
    {"/api/record/stop", kChangesState, {}, record_stop},
};

std::string lowercase(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::string Routes::refusal(const Request& request, bool guarded) const {
  const std::string port = std::to_string(port_);
  const std::string own = "127.0.0.1:" + port;
  if (!request.host) return "this server answers only requests for " + own + ", and this one names no Host";
  const std::string host = lowercase(*request.host);
  if (host != own && host != "localhost:" + port) {
    return "this server answers only requests for " + own + ", not for '" + *request.host + "'";
  }
  if (!guarded) return {};
  // Browsers name the page a request comes from; a request from no page (a
  // command-line client) names none. Sec-Fetch-Site also tells a request a
  // page made without naming itself (an image, a form).
  if (request.origin && lowercase(*request.origin) != "http://" + host) {
    return "a request from another site's page is refused (Origin '" + *request.origin + "')";
  }
  if (request.fetch_site && *request.fetch_site != "same-origin" && *request.fetch_site != "none") {
    return "a request from another site's page is refused (Sec-Fetch-Site '" + *request.fetch_site + "')";
  }
  return {};
}

void Routes::wait(const Hold& hold, std::function<void()> wake) const {
  panel_.when_changed(Watch(hold.what), hold.seen, hold.at_most, std::move(wake));
}

Response Routes::answer(const Request& request) const {
  Response response;
  if (const std::string refused = refusal(request, false); !refused.empty()) {
    answer_error(response, 403, "refused: " + refused);
    return response;
  }
  const Route* route = nullptr;
  for (const Route& r : kRoutes) {
    if (request.path == r.path) route = &r;
  }
  if (!route) {
    answer_error(response, 404, "no such page: " + request.path);
    return response;
  }
  const std::string method = route->flags & kChangesState ? "POST" : "GET";
  if (request.method != method && !(method == "GET" && request.method == "HEAD")) {
    response.headers.emplace_back("Allow", method == "GET" ? "GET, HEAD" : method);
    answer_error(response, 405, request.method + " is not allowed on " + request.path);
    return response;
  }
  if (const std::string refused = refusal(request, route->flags & kDrives); !refused.empty()) {
    answer_error(response, 403, "refused: " + refused);
    return response;
  }
  if (route->file) {  // whatever the query: a page's address may carry one
    response.content_type = std::string(route->content_type);
    response.body = std::string(*route->file);
    return response;
  }
  try {
    const RouteArguments args(request, route->parameters, route->path);
    route->handler({panel_, args, (route->flags & kMayHold) && request.may_wait}, response);
    if (response.hold && !(route->flags & kMayHold)) throw std::logic_error(request.path + " held an answer it may not hold");
  } catch (const BadRequest& bad) {
    response = {};
    answer_error(response, 400, bad.message);
  } catch (const Conflict& conflict) {
    response = {};
    answer_error(response, 409, conflict.message);
  } catch (const EditRefused& refused) {
    response = {};
    answer_error(response, refused.status, refused.message);
  } catch (const std::exception& e) {
    response = {};
    answer_error(response, 500, e.what());
  } catch (...) {
    response = {};
    answer_error(response, 500, "an unknown error");
  }
  return response;
}

}  // namespace host::serve
