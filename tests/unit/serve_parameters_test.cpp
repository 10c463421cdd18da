// What the serve page's requests may carry: each parameter once, whole numbers
// in decimal digits, one of a pair that cannot go together, and a window that
// cannot be shown refused with the reason instead of a 200.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serve/route_parameters.h"
#include "served_panel_file.h"

namespace {

using host::serve::BadRequest;
using host::serve::Parameter;
using host::serve::Request;
using host::serve::RouteArguments;

// The declarations every case runs against: 'index' is a whole number bounded 0 to 63, 'x' a
// number bounded -10 to 10, and 'on' a flag. Only the bounds of 'index' are reached by the cases
// below; 'x' and 'on' show up only in the repeated-parameter cases.
constexpr Parameter kDeclared[] = {{"index", Parameter::Kind::Whole, false, 0, 63},
                                   {"on", Parameter::Kind::Flag},
                                   {"x", Parameter::Kind::Number, false, -10, 10}};

// The message of the refusal, or "" when the query is taken.
std::string refusal(const std::vector<std::pair<std::string, std::string>>& query) {
  // Only the parameters are filled in, because the refusals tested here depend on nothing else in
  // the request.
  Request request;
  request.params = query;
  try {
    // The object is built and thrown away at once: a refusal arrives as a BadRequest from the
    // constructor, so reaching the return means every parameter was taken.
    RouteArguments(request, kDeclared, "/api/test");
    return "";
  } catch (const BadRequest& bad) {
    return bad.message;
  }
}

TEST(RouteParameters, EachParameterOnceAndWholeNumbersInDecimalDigits) {
  // The cases fix the order of the checks. "007" passes because leading zeros are still decimal
  // digits. "-" alone is not a number. "-1" is parsed and then refused by range. A repeat is
  // reported with its first two values even when they are equal, and even with another parameter
  // between them. A 23-digit value is reported as out of range, quoted as given, rather than as
  // malformed.
  struct Case {
    std::vector<std::pair<std::string, std::string>> query;
    std::string refused;  // "": taken
  } const cases[] = {
      {{{"index", "7"}}, ""},
      {{{"index", "0"}}, ""},
      {{{"index", "63"}}, ""},
      {{{"index", "007"}}, ""},
      {{{"on", "1"}, {"on", "banana"}}, "parameter 'on' is given more than once: '1' and 'banana'"},
      {{{"on", "1"}, {"index", "2"}, {"on", "1"}}, "parameter 'on' is given more than once: '1' and '1'"},
      {{{"x", "1"}, {"x", "2"}}, "parameter 'x' is given more than once: '1' and '2'"},
      {{{"index", "0x1"}}, "parameter 'index' must be a whole number in decimal digits: '0x1'"},
      {{{"index", " 1"}}, "parameter 'index' must be a whole number in decimal digits: ' 1'"},
      {{{"index", "1 "}}, "parameter 'index' must be a whole number in decimal digits: '1 '"},
      {{{"index", "+1"}}, "parameter 'index' must be a whole number in decimal digits: '+1'"},
      {{{"index", "1e0"}}, "parameter 'index' must be a whole number in decimal digits: '1e0'"},
      {{{"index", "1.0"}}, "parameter 'index' must be a whole number in decimal digits: '1.0'"},
      {{{"index", ""}}, "parameter 'index' must be a whole number in decimal digits: ''"},
      {{{"index", "-"}}, "parameter 'index' must be a whole number in decimal digits: '-'"},
      {{{"index", "-1"}}, "parameter 'index' is out of range: -1"},
      {{{"index", "64"}}, "parameter 'index' is out of range: 64"},
      {{{"index", "99999999999999999999999"}}, "parameter 'index' is out of range: 99999999999999999999999"},
  };
  // Each case is named by its first pair only. The two cases that start with on=1 share a trace
  // and are told apart by their expected messages.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query.front().first + "=" + c.query.front().second);
    EXPECT_EQ(refusal(c.query), c.refused);
  }
}

// A trainer with a window too large to draw beside one that is drawn.
constexpr const char* kPanel =
    "[Window00]\n"
    "size_mm=400,200\n"
    "gauge00=tachometer!engine1, 10, 10, 100\n"
    "[Window01]\n"
    "size_mm=20000,100\n"
    "visible=0\n";

// Each test serves kPanel afresh through ServedPanelFile under its own name. That lets the last
// checks compare the file on disk with the text it started from.
class ServeParameters : public ServedPanelFile {
 protected:
  ServeParameters() : ServedPanelFile("serve_parameters") {}
  void SetUp() override { serve(kPanel, std::chrono::milliseconds(0)); }
};

TEST_F(ServeParameters, RefusedRequestsNameWhatIsWrong) {
  struct Case {
    const char* target;
    int status;
    const char* says;
  } const cases[] = {
      {"/api/night?on=1&on=banana", 400, "parameter 'on' is given more than once"},
      {"/api/night?on=1&on=1", 400, "parameter 'on' is given more than once"},
      {"/api/edit?window=0&set=0&value=tachometer!engine1,1,2&remove=0", 400,
       "parameters 'set' and 'remove' conflict: an edit sets, removes or adds one gauge line"},
      {"/api/edit?window=0&remove=0&add=tachometer!engine1,1,2", 400, "parameters 'remove' and 'add' conflict"},
      {"/api/edit?window=0&vcockpit=0&remove=0", 400, "parameters 'window' and 'vcockpit' conflict"},
      {"/api/edit?window=0&remove=0&value=tachometer!engine1,1,2", 400, "parameter 'value' goes with 'set', not with 'remove'"},
      {"/api/edit?window=0", 400, "one of the parameters 'set', 'remove', 'add' is needed"},
      {"/api/edit?window=0x0&remove=0", 400, "parameter 'window': no window '0x0' (by number or ident); its windows are [Window00], [Window01]"},
      {"/api/window?index=0&vcockpit=0&visible=1", 400, "parameters 'index' and 'vcockpit' conflict"},
      {"/api/window?index=1&visible=1", 409,
       "[Window01] is not shown: it is larger than 16384 a side, too large to draw"},
  };
  // Each refused POST must come back with its own status and a body containing the reason. The
  // reason is matched as a substring, so only the wording shown is fixed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const serve_client::Answer answer = ask("POST", c.target);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_NE(answer.body.find(c.says), std::string::npos) << answer.body;
  }
  // Checked after every case has run: no refusal, including the 409 for the oversized window, may
  // have written the panel file.
  EXPECT_EQ(read(), kPanel) << "no refused edit reached the file";
  // The 409 applies only to showing: asking to hide [Window01], which can never be drawn, is still
  // a 200.
  EXPECT_EQ(ask("POST", "/api/window?index=1&visible=0").status, 200) << "hiding what is never shown is no fault";
  // Showing the drawable window is the control case, proving the route itself answers 200.
  EXPECT_EQ(ask("POST", "/api/window?index=0&visible=1").status, 200);
}

// The icon the page names, and the one a browser asks for by the old name,
// are there: no 404 in the browser's console for every page opened.
TEST_F(ServeParameters, ServesTheIcon) {
  // Both names return the same SVG with the SVG content type, including the .ico path that
  // browsers request on their own.
  for (const char* path : {"/favicon.svg", "/favicon.ico"}) {
    SCOPED_TRACE(path);
    const serve_client::Answer answer = ask("GET", path);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.header("Content-Type"), "image/svg+xml");
    EXPECT_TRUE(answer.body.starts_with("<svg ")) << answer.body.substr(0, 40);
  }
  // The page must name the SVG icon, so a browser that follows the link finds it.
  EXPECT_NE(ask("GET", "/").body.find("<link rel=\"icon\" href=\"/favicon.svg\""), std::string::npos);
}

}  // namespace
