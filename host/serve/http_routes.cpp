#include "http_routes.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "api_json.h"
#include "json_text.h"
#include "live_panel.h"
#include "panel/gauge_line.h"
#include "page_files.h"

namespace host::serve {

namespace {

void answer_error(Response& response, int status, const std::string& message) {
  response.status = status;
  response.content_type = "text/plain; charset=utf-8";
  response.body = message + "\n";
}

// Thrown by the parameter readers; becomes a 400 naming the parameter.
struct BadRequest {
  std::string message;
};

double number_parameter(const Request& request, const char* name, double low, double high) {
  const std::string* given = request.param(name);
  if (!given) throw BadRequest{std::string("missing parameter '") + name + "'"};
  const std::string& text = *given;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value)) {
    throw BadRequest{std::string("parameter '") + name + "' is not a number: '" + text + "'"};
  }
  if (value < low || value > high) {
    throw BadRequest{std::string("parameter '") + name + "' is out of range: " + text};
  }
  return value;
}

bool flag_parameter(const Request& request, const char* name) {
  const std::string* given = request.param(name);
  if (!given) throw BadRequest{std::string("missing parameter '") + name + "'"};
  if (*given == "1" || *given == "true") return true;
  if (*given == "0" || *given == "false") return false;
  throw BadRequest{std::string("parameter '") + name + "' must be 0 or 1: '" + *given + "'"};
}

// Pointer positions: picture pixels, with room for a pointer a little outside.
constexpr double kFarthest = 1e6;

void send_json(Response& response, const Json& json) {
  response.headers.emplace_back("Cache-Control", "no-store");
  response.content_type = "application/json";
  response.body = json_text(json);
}

void page_file(LivePanel&, const Request& request, Response& response) {
  const PageFile* file = find_page_file(request.path);
  response.content_type = std::string(file->content_type);
  response.body = std::string(file->body);
}

// ?after=N: 204 while the picture is still frame N, so a poll costs no
// image; with wait=1 the answer waits for the next picture instead (a few
// seconds at most), and with part=1 it may be only the part that changed
// since frame N, placed by X-Part: X,Y,WIDTH,HEIGHT.
constexpr std::chrono::milliseconds kPictureWait{5000};
constexpr std::chrono::milliseconds kStateWait{1000};

void picture(LivePanel& panel, const Request& request, Response& response) {
  const std::optional<double> after =
      request.param("after") ? std::optional(number_parameter(request, "after", 0, 1e15)) : std::nullopt;
  const bool wait = request.param("wait") && flag_parameter(request, "wait");
  const bool part = request.param("part") && flag_parameter(request, "part");
  const Frame frame = panel.frame(after && part ? std::optional(uint64_t(*after)) : std::nullopt);
  response.headers.emplace_back("Cache-Control", "no-store");
  if (after && *after == double(frame.frame)) {
    if (wait && request.may_wait) {
      response.hold = Hold{int(Watch::Frame), frame.frame, kPictureWait};
      return;
    }
    response.headers.emplace_back("X-Frame", std::to_string(frame.frame));
    response.status = 204;
    return;
  }
  response.headers.emplace_back("X-Frame", std::to_string(frame.frame));
  response.headers.emplace_back("X-Size", std::to_string(frame.width) + "," + std::to_string(frame.height));
  if (frame.part) {
    const FramePart& p = *frame.part;
    response.headers.emplace_back("X-Part", std::to_string(p.x) + "," + std::to_string(p.y) + "," +
                                                std::to_string(p.width) + "," + std::to_string(p.height));
  }
  response.content_type = "image/png";
  response.body = *frame.png;
}

// ?after=V: waits (a second at most) while the state is still version V.
void state(LivePanel& panel, const Request& request, Response& response) {
  if (request.param("after") && request.may_wait) {
    const double after = number_parameter(request, "after", 0, 1e15);
    if (after == double(panel.state_version())) {
      response.hold = Hold{int(Watch::State), uint64_t(after), kStateWait};
      return;
    }
  }
  send_json(response, state_json(panel));
}

void layout(LivePanel& panel, const Request&, Response& response) { send_json(response, layout_json(panel)); }

void tooltip(LivePanel& panel, const Request& request, Response& response) {
  const double x = number_parameter(request, "x", -kFarthest, kFarthest);
  const double y = number_parameter(request, "y", -kFarthest, kFarthest);
  send_json(response, pointer_json(panel.hover(x, y)));
}

void click(LivePanel& panel, const Request& request, Response& response) {
  const double x = number_parameter(request, "x", -kFarthest, kFarthest);
  const double y = number_parameter(request, "y", -kFarthest, kFarthest);
  bool right = false;
  if (const std::string* button = request.param("button")) {
    if (*button != "left" && *button != "right") throw BadRequest{"parameter 'button' must be left or right: '" + *button + "'"};
    right = *button == "right";
  }
  send_json(response, pointer_json(panel.click(x, y, right)));
}

void press(LivePanel& panel, const Request& request, Response& response) {
  const double x = number_parameter(request, "x", -kFarthest, kFarthest);
  const double y = number_parameter(request, "y", -kFarthest, kFarthest);
  send_json(response, pointer_json(panel.press(x, y)));
}

// The page renews a press while the button is down; one it stops renewing is let go.
void hold(LivePanel& panel, const Request&, Response& response) {
  send_json(response, {{"held", panel.renew_press()}});
}

void release(LivePanel& panel, const Request&, Response& response) {
  panel.release();
  send_json(response, Json::object());
}

// index=NN shows or hides [WindowNN], vcockpit=NN the texture of [VCockpitNN].
void window(LivePanel& panel, const Request& request, Response& response) {
  const bool vcockpit = request.param("vcockpit") != nullptr;
  const char* name = vcockpit ? "vcockpit" : "index";
  const double index = number_parameter(request, name, 0, 99);
  const bool visible = flag_parameter(request, "visible");
  if (index != std::floor(index)) throw BadRequest{std::string("parameter '") + name + "' must be a whole number"};
  if (!(vcockpit ? panel.set_vcockpit_shown(int(index), visible) : panel.set_window_visible(int(index), visible))) {
    answer_error(response, 404, (vcockpit ? "no virtual cockpit " : "no window ") + *request.param(name));
    return;
  }
  send_json(response, Json::object());
}

void night(LivePanel& panel, const Request& request, Response& response) {
  panel.set_night(flag_parameter(request, "on"));
  send_json(response, Json::object());
}

void outline(LivePanel& panel, const Request& request, Response& response) {
  panel.set_outline_mouse(flag_parameter(request, "on"));
  send_json(response, Json::object());
}

std::optional<uint64_t> version_parameter(const Request& request) {
  if (!request.param("version")) return std::nullopt;
  const double version = number_parameter(request, "version", 0, 1e15);
  if (version != std::floor(version)) throw BadRequest{"parameter 'version' must be a whole number"};
  return uint64_t(version);
}

int whole_parameter(const Request& request, const char* name, int low, int high) {
  const double value = number_parameter(request, name, low, high);
  if (value != std::floor(value)) throw BadRequest{std::string("parameter '") + name + "' must be a whole number"};
  return int(value);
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

// One edit of a gauge line of [WindowNN] (window=NN) or [VCockpitNN]
// (vcockpit=NN): set=N&value=LINE sets gaugeN's line, remove=N takes it out,
// add=LINE adds one with the next number.
void edit(LivePanel& panel, const Request& request, Response& response) {
  GaugeEdit edit;
  edit.window = request.param("vcockpit") ? kVCockpitSurface + whole_parameter(request, "vcockpit", 0, kLastVCockpit)
                                          : whole_parameter(request, "window", 0, kLastWindowNumber);
  if (request.param("set")) {
    edit.kind = GaugeEdit::Kind::Set;
    edit.number = whole_parameter(request, "set", 0, kLastGaugeNumber);
    const std::string* value = request.param("value");
    if (!value) throw BadRequest{"missing parameter 'value'"};
    edit.gauge = gauge_value(*value);
  } else if (request.param("remove")) {
    edit.kind = GaugeEdit::Kind::Remove;
    edit.number = whole_parameter(request, "remove", 0, kLastGaugeNumber);
  } else if (const std::string* value = request.param("add")) {
    edit.kind = GaugeEdit::Kind::Add;
    edit.gauge = gauge_value(*value);
  } else {
    throw BadRequest{"one of the parameters 'set', 'remove' or 'add' is needed"};
  }
  send_json(response, edit_answer(panel, panel.edit(edit, version_parameter(request))));
}

void undo(LivePanel& panel, const Request& request, Response& response) {
  send_json(response, edit_answer(panel, panel.undo(version_parameter(request))));
}

void redo(LivePanel& panel, const Request& request, Response& response) {
  send_json(response, edit_answer(panel, panel.redo(version_parameter(request))));
}

void save(LivePanel& panel, const Request&, Response& response) {
  send_json(response, {{"saved", panel.save()}});
}

void revert(LivePanel& panel, const Request&, Response& response) {
  panel.revert();
  send_json(response, Json::object());
}

void record_start(LivePanel& panel, const Request&, Response& response) {
  panel.start_recording();
  send_json(response, {{"recording", true}});
}

// The script saved beside the panel file, and its text for the page to offer as a download.
void record_stop(LivePanel& panel, const Request&, Response& response) {
  if (!panel.recording()) throw BadRequest{"nothing is being recorded: press Record first"};
  const RecordedScript recorded = panel.stop_recording();
  send_json(response, {{"recording", false},
                       {"path", recorded.path},
                       {"name", std::filesystem::path(recorded.path).filename().string()},
                       {"script", recorded.text},
                       {"save_error", recorded.save_error},
                       {"caveat", recorded.caveat}});
}

void palette(LivePanel& panel, const Request&, Response& response) {
  Json gauges = Json::array();
  for (const PaletteGauge& g : panel.palette()) {
    gauges.push_back({{"module", g.module}, {"gauge", g.gauge}, {"default_width", g.default_width}});
  }
  send_json(response, {{"gauges", std::move(gauges)}});
}

struct Route {
  const char* path;
  const char* method;  // GET routes answer HEAD too
  void (*handler)(LivePanel&, const Request&, Response&);
  bool acts = false;  // runs module code (a tooltip's callbacks) or changes the panel
};

constexpr Route kRoutes[] = {
    {"/", "GET", page_file},
    {"/index.html", "GET", page_file},
    {"/panel.js", "GET", page_file},
    {"/editor.js", "GET", page_file},
    {"/panel.css", "GET", page_file},
    {"/panel.png", "GET", picture},
    {"/api/state", "GET", state},
    {"/api/layout", "GET", layout},
    {"/api/palette", "GET", palette},
    {"/api/tooltip", "GET", tooltip, true},
    {"/api/click", "POST", click, true},
    {"/api/press", "POST", press, true},
    {"/api/hold", "POST", hold, true},
    {"/api/release", "POST", release, true},
    {"/api/window", "POST", window, true},
    {"/api/night", "POST", night, true},
    {"/api/outline", "POST", outline, true},
    {"/api/edit", "POST", edit, true},
    {"/api/undo", "POST", undo, true},
    {"/api/redo", "POST", redo, true},
    {"/api/save", "POST", save, true},
    {"/api/revert", "POST", revert, true},
    {"/api/record/start", "POST", record_start, true},
    {"/api/record/stop", "POST", record_stop, true},
};

std::string lowercase(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::string Routes::refusal(const Request& request, bool acts) const {
  const std::string port = std::to_string(port_);
  const std::string own = "127.0.0.1:" + port;
  if (!request.host) return "this server answers only requests for " + own + ", and this one names no Host";
  const std::string host = lowercase(*request.host);
  if (host != own && host != "localhost:" + port) {
    return "this server answers only requests for " + own + ", not for '" + *request.host + "'";
  }
  if (!acts) return {};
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
  const std::string method = route->method;
  if (request.method != method && !(method == "GET" && request.method == "HEAD")) {
    response.headers.emplace_back("Allow", method == "GET" ? "GET, HEAD" : method);
    answer_error(response, 405, request.method + " is not allowed on " + request.path);
    return response;
  }
  if (const std::string refused = refusal(request, route->acts); !refused.empty()) {
    answer_error(response, 403, "refused: " + refused);
    return response;
  }
  try {
    route->handler(panel_, request, response);
  } catch (const BadRequest& bad) {
    response = {};
    answer_error(response, 400, bad.message);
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
