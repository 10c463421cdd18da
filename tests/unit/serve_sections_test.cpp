// panelhost serve on panels as real aircraft ship them: popups, virtual-cockpit
// textures and gauges whose module is missing, listed, drawn and laid out
// through the page's own HTTP interface, and an alias served with the
// aircraft whose folder was named.
#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "picture.h"
#include "serve/json_text.h"
#include "serve/live_panel.h"
#include "serve/panel_server.h"
#include "served_panel_file.h"

namespace {

namespace fs = std::filesystem;
using host::serve::Json;

// A trainer whose one 2D window is a popup, with a radio of a module this
// host does not have, and a texture of the 3D cockpit placing our tachometer.
constexpr const char* kTrainer =
    "[Window Titles]\n"                          // 1
    "Window00=Engine\n"                          // 2
    "[Window00]\n"                               // 3
    "size_mm=400,200\n"                          // 4
    "visible=0\n"                                // 5
    "background_color=40,60,80\n"                // 6
    "gauge00=Headtemp!dual_cht,  8,20,170\n"     // 7
    "gauge01=Radios!com1, 200, 20, 100, 40\n"    // 8
    "[VCockpit01]\n"                             // 9
    "size_mm=256,128\n"                          // 10
    "pixel_size=512,256\n"                       // 11
    "texture=$Trainer_VC\n"                      // 12
    "background_color=10,20,30\n"                // 13
    "gauge00=tachometer!engine1, 10, 10, 100\n";  // 14

// Fixture that serves kTrainer before each test with a zero watch period, and reaches it only
// through ask, read and serve from ServedPanelFile.
class ServeSections : public ServedPanelFile {
 protected:
  ServeSections() : ServedPanelFile("serve_sections") {}
  void SetUp() override { serve(kTrainer, std::chrono::milliseconds(0)); }

  // Only the body is parsed; the status is not checked, so a refused GET surfaces through the
  // parsed body rather than here.
  Json get(const std::string& target) const { return Json::parse(ask("GET", target).body); }
  // Only the status is kept and the answer's body is dropped, so refusals are checked by code
  // alone.
  int post(const std::string& target) const { return ask("POST", target).status; }
  // The picture served now, decoded.
  test_support::Picture picture() const {
    // Fetched anew on each call, so the picture reflects every POST made before it.
    const std::string png = ask("GET", "/panel.png").body;
    size_t at = 0;
    // Captureless, so the lambda converts to cairo's plain read-function pointer; the string and
    // its cursor travel through the closure pointer instead.
    const auto read = [](void* closure, unsigned char* data, unsigned int length) {
      auto* source = static_cast<std::pair<const std::string*, size_t*>*>(closure);
      // A read past the end of the body is refused with READ_ERROR, so a short PNG fails to decode
      // instead of copying beyond the string.
      if (*source->second + length > source->first->size()) return CAIRO_STATUS_READ_ERROR;
      std::copy_n(source->first->data() + *source->second, length, data);
      *source->second += length;
      return CAIRO_STATUS_SUCCESS;
    };
    // The pair lives on this stack frame, which is enough because
    // cairo_image_surface_create_from_png_stream finishes reading before it returns.
    std::pair<const std::string*, size_t*> source{&png, &at};
    return test_support::Picture(cairo_image_surface_create_from_png_stream(read, &source));
  }
  // The layout's entry for a gauge line, by its line in the file.
  Json gauge_at_line(int line) const {
    // The layout is fetched on every lookup, so after an edit the line numbers are the file's new
    // ones.
    const Json layout = get("/api/layout");
    for (const Json& g : layout["gauges"]) {
      if (g["line"] == line) return g;
    }
    // ADD_FAILURE lets the test go on; the empty object makes the caller's field checks fail
    // instead of crashing.
    ADD_FAILURE() << "no gauge of line " << line << " in the layout";
    return Json::object();
  }
};

TEST_F(ServeSections, ListsEveryWindowAndTextureAndDrawsWhatIsTicked) {
  // Indexes count per kind, so the texture of [VCockpit01] has index 1. The popup has visible=0
  // yet is listed as shown.
  const Json listed = get("/api/state")["windows"];
  EXPECT_EQ(listed, Json::parse(R"([{"index":0,"vcockpit":false,"title":"Engine","visible":true},
                                   {"index":1,"vcockpit":true,"title":"$Trainer_VC","visible":false}])"))
      << "the popup shown, as render draws a panel of popups; the texture listed, not shown";
  // The popup alone, its size_mm width of 400 as the picture's width.
  EXPECT_EQ(picture().width(), 400);
  EXPECT_EQ(get("/api/layout")["gauges"].size(), 2u) << "the popup's gauge and the radio's box, not the texture's";

  // The texture is named by its section number, 1.
  ASSERT_EQ(post("/api/window?vcockpit=1&visible=1"), 200);
  const test_support::Picture both = picture();
  // 12 pixels separate the sections, and the texture takes its pixel_size width of 512 rather than
  // its size_mm of 256.
  EXPECT_EQ(both.width(), 400 + 12 + 512) << "the texture at its pixel_size, after the window";
  // The taller section sets the height: the texture's 256 over the popup's 200.
  EXPECT_EQ(both.height(), 256);
  // 0x0A141E packs 10,20,30. The point (912, 250) lies past the tachometer, whose pixels run x
  // 432..632 and y 20..220.
  EXPECT_EQ(both.at(412 + 500, 250), 0x0A141Eu) << "the texture's background_color";
  Json tachometer = gauge_at_line(14);  // not const: a missing field reads as null
  EXPECT_EQ(tachometer["window"], 1);
  EXPECT_EQ(tachometer["vcockpit"], true);
  // pixel_size 512 over size_mm 256 scales by 2, so x 10 becomes 20, added to the texture's offset
  // of 412.
  EXPECT_EQ(tachometer["x"], 412 + 10 * 2) << "placed in the texture's units, scaled to its pixels";
  EXPECT_EQ(tachometer["units"]["width"], 100);
  // (532, 120) is the middle of the tachometer's 200-pixel square: 412 + 20 + 100 across, 20 + 100
  // down.
  EXPECT_NE(both.at(412 + 20 + 100, 20 + 100), 0x0A141Eu) << "the tachometer drawn there";

  // Hiding the popup leaves the texture as the only section, so no 12-pixel gap is added.
  ASSERT_EQ(post("/api/window?index=0&visible=0"), 200);
  EXPECT_EQ(picture().width(), 512) << "the texture alone";
  // Refused: 2 has no [VCockpit02], 1.5 is not a whole number, and 100 names no section.
  for (const char* refused : {"/api/window?vcockpit=2&visible=1", "/api/window?vcockpit=1.5&visible=1",
                              "/api/window?vcockpit=100&visible=1"}) {
    EXPECT_NE(post(refused), 200) << refused;
  }
  // A texture that is absent is refused as a bad request, 400, not merely something other than
  // 200.
  EXPECT_EQ(post("/api/window?vcockpit=2&visible=1"), 400);
}

// The editor reaches textures and the boxes of missing modules, sees check's
// findings after each edit, and saves a line in its own spelling and spacing.
TEST_F(ServeSections, TheEditorMovesTexturesAndMissingBoxesAndSeesTheFindings) {
  // The texture is shown first so the layout carries its gauge beside the popup's.
  ASSERT_EQ(post("/api/window?vcockpit=1&visible=1"), 200);
  Json radio = gauge_at_line(8);
  EXPECT_EQ(radio["name"], "Radios!com1");
  // Radios is a module this host lacks, yet its line keeps a box the editor can move.
  EXPECT_EQ(radio["missing"], true);
  EXPECT_EQ(radio["placed"]["x"], 200);
  // 200 + 100 ends at 300, inside the window's 400.
  EXPECT_EQ(get("/api/layout")["findings"], Json::array()) << "nothing to find as written";

  // set=1 replaces gauge01's whole line with the given value; the %20 escapes carry its spaces.
  ASSERT_EQ(post("/api/edit?window=0&set=1&value=Radios!com1,%20350,%2020,%20100,%2040"), 200);
  EXPECT_EQ(gauge_at_line(8)["units"]["x"], 350) << "the box moved";
  const Json findings = get("/api/layout")["findings"];
  ASSERT_EQ(findings.size(), 1u) << findings;
  EXPECT_EQ(findings[0]["line"], 8);
  // 350 + 100 reaches 450, past the window's width of 400.
  EXPECT_EQ(findings[0]["message"], "gauge01 Radios!com1 (350, 20, 100 x 40) reaches past its window's edge (400 x 200)");
  ASSERT_EQ(post("/api/edit?window=0&remove=1"), 200);
  EXPECT_EQ(get("/api/layout")["findings"], Json::array());

  // The texture is named by vcockpit=1; set=0 is its gauge00.
  ASSERT_EQ(post("/api/edit?vcockpit=1&set=0&value=tachometer!engine1,%2010,%2030,%20100"), 200);
  EXPECT_EQ(gauge_at_line(13)["units"]["y"], 30) << "moved in the texture (a line up, the radio's line gone)";
  EXPECT_EQ(get("/api/state")["windows"][1]["visible"], true) << "the texture stays shown through the edits";
  // An edit naming a texture that is absent is refused the same way a window request is.
  EXPECT_EQ(post("/api/edit?vcockpit=100&set=0&value=tachometer!engine1,%2010,%2030"), 400);

  // The value is sent lowercased and with other spacing. The saved line is expected to keep
  // "Headtemp" and its two leading spaces, changing only the number.
  ASSERT_EQ(post("/api/edit?window=0&set=0&value=headtemp!dual_cht,%208,%2035,%20170"), 200);
  ASSERT_EQ(post("/api/save"), 200);
  std::string expected = kTrainer;
  // 10 is the length of "  8,20,170".
  expected.replace(expected.find("  8,20,170"), 10, "  8,35,170");
  // The radio's whole line is removed, its newline included.
  expected.erase(expected.find("gauge01=Radios"), std::string("gauge01=Radios!com1, 200, 20, 100, 40\n").size());
  // 11 is the length of "10, 10, 100", which in kTrainer occurs only on the tachometer's line.
  expected.replace(expected.find("10, 10, 100"), 11, "10, 30, 100");
  EXPECT_EQ(read(), expected);
}

// Windows known by their idents, a number among them, and a texture by its
// name: the page's requests name them as render's --window and --vcockpit do.
constexpr const char* kIdents =
    "[Window Titles]\n"                               // 1
    "Window00=Main Panel\n"                           // 2
    "[Window00]\n"                                    // 3
    "size_mm=300,100\n"                               // 4
    "ident=MAIN_PANEL\n"                              // 5
    "gauge00=tachometer!engine1, 0, 0, 100\n"         // 6
    "[Window01]\n"                                    // 7
    "size_mm=200,100\n"                               // 8
    "visible=0\n"                                     // 9
    "ident=40\n"                                      // 10
    "[Window02]\n"                                    // 11
    "size_mm=200,100\n"                               // 12
    "visible=0\n"                                     // 13
    "ident=ELECTRICAL_PANEL\n"                        // 14
    "gauge00=lubepress!oil_pressure, 0, 0, 100\n"     // 15
    "[VCockpit01]\n"                                  // 16
    "size_mm=256,128\n"                               // 17
    "pixel_size=256,128\n"                            // 18
    "texture=$Trainer_VC\n"                           // 19
    "gauge00=tachometer!engine1, 10, 10, 100\n";      // 20

// Fixture serving kIdents: three windows known by number, by ident or by an ident that is itself a
// number, plus one named texture.
class ServeSectionNames : public ServedPanelFile {
 protected:
  ServeSectionNames() : ServedPanelFile("serve_section_names") {}
  void SetUp() override { serve(kIdents, std::chrono::milliseconds(0)); }
  // Which sections the state lists as shown, "W0 W2 V1".
  std::string shown() const {
    std::string listed;
    const Json state = Json::parse(ask("GET", "/api/state").body);
    for (const Json& w : state["windows"]) {
      // Each shown section is written as W or V plus its per-kind index, joined with single
      // spaces.
      if (w["visible"] == true) listed += (listed.empty() ? "" : " ") + std::string(w["vcockpit"] == true ? "V" : "W") + std::to_string(int(w["index"]));
    }
    return listed;
  }
};

// The cases run in order against one server, so each expected state builds on the one before it.
TEST_F(ServeSectionNames, WindowsAndTexturesAreShownByNumberIdentOrName) {
  struct Case {
    const char* target;
    const char* shown;  // afterwards
  } const cases[] = {
      {"/api/window?index=ELECTRICAL_PANEL&visible=1", "W0 W2"},
      {"/api/window?index=main_panel&visible=0", "W2"},  // an ident in any case
      {"/api/window?index=40&visible=1", "W1 W2"},       // no [Window40]: the ident 40
      {"/api/window?index=2&visible=0", "W1"},           // [Window02] by its number
      {"/api/window?vcockpit=$Trainer_VC&visible=1", "W1 V1"},
      {"/api/window?vcockpit=trainer_vc&visible=0", "W1"},  // the '$' optional, any case
      {"/api/window?vcockpit=1&visible=1", "W1 V1"},
  };
  // At the start only Window00 is shown; the other windows have visible=0 and the texture is not
  // shown.
  ASSERT_EQ(shown(), "W0");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    // ask is used directly so the answer's body can explain a failed status.
    const serve_client::Answer answer = ask("POST", c.target);
    EXPECT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(shown(), c.shown);
  }
}

TEST_F(ServeSectionNames, ANameNothingAnswersToIsRefusedListingWhatThereIs) {
  // The same listing of the windows ends every refusal that names a window.
  const std::string windows =
      "its windows are [Window00] (Main Panel, ident MAIN_PANEL), [Window01] (ident 40), [Window02] (ident ELECTRICAL_PANEL)\n";
  struct Case {
    const char* target;
    std::string says;
  } const cases[] = {
      {"/api/window?index=RADIO_PANEL&visible=1", "parameter 'index': no window 'RADIO_PANEL' (by number or ident); " + windows},
      {"/api/window?index=7&visible=1", "parameter 'index': no window '7' (by number or ident); " + windows},
      {"/api/window?index=&visible=1", "parameter 'index': no window '' (by number or ident); " + windows},
      {"/api/window?vcockpit=$Radio_VC&visible=1",
       "parameter 'vcockpit': no texture '$Radio_VC'; its virtual cockpits are [VCockpit01] ($Trainer_VC)\n"},
      {"/api/window?vcockpit=2&visible=1", "parameter 'vcockpit': no [VCockpit02]; its virtual cockpits are [VCockpit01] ($Trainer_VC)\n"},
      {"/api/edit?window=RADIO_PANEL&remove=0", "parameter 'window': no window 'RADIO_PANEL' (by number or ident); " + windows},
      {"/api/edit?vcockpit=$Radio_VC&remove=0",
       "parameter 'vcockpit': no texture '$Radio_VC'; its virtual cockpits are [VCockpit01] ($Trainer_VC)\n"},
  };
  // Each refusal must be a 400 whose body is exactly the expected message.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const serve_client::Answer answer = ask("POST", c.target);
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(answer.body, c.says);
  }
  // Checked after every refusal has run, so any one that changed the state or the file fails here.
  EXPECT_EQ(shown(), "W0") << "nothing refused was shown or hidden";
  EXPECT_EQ(read(), kIdents) << "nothing refused was edited";
}

// The editor's lines reach a window by its ident and a texture by its name,
// as `panelhost edit --window` and `--vcockpit` do.
TEST_F(ServeSectionNames, TheEditorTakesIdentsAndTextureNames) {
  // "Electrical_Panel" differs in case from the ident ELECTRICAL_PANEL and still reaches
  // [Window02].
  ASSERT_EQ(ask("POST", "/api/edit?window=Electrical_Panel&set=0&value=lubepress!oil_pressure,%2010,%2010,%2090").status, 200);
  ASSERT_EQ(ask("POST", "/api/edit?vcockpit=Trainer_VC&set=0&value=tachometer!engine1,%2020,%2010,%20100").status, 200);
  ASSERT_EQ(ask("POST", "/api/save").status, 200);
  std::string expected = kIdents;
  // 33 is the length of "lubepress!oil_pressure, 0, 0, 100".
  expected.replace(expected.find("lubepress!oil_pressure, 0, 0, 100"), 33, "lubepress!oil_pressure, 10, 10, 90");
  // 20 is the length of the text found. Window00's tachometer reads "0, 0, 100", so only the
  // texture's line matches.
  expected.replace(expected.find("engine1, 10, 10, 100"), 20, "engine1, 20, 10, 100");
  EXPECT_EQ(read(), expected);
}

// A panel of textures only opens on them, as render draws it; an alias is
// served with the aircraft beside the panel named, not the one beside its target.
TEST(ServeAircraftFolders, ATexturePanelOpensOnItsTexturesWithTheAircraftNamed) {
  const std::string airplanes = TEST_DATA_DIR "/aircraft/airplanes/";
  std::ostringstream warnings;
  host::serve::LivePanelOptions options;
  options.watch_period = std::chrono::milliseconds(0);
  // panel_named is the Heron 2 path, while the file opened below is Heron Base's.
  options.panel_named = airplanes + "Heron 2/panel/panel.cfg";
  host::serve::LivePanel panel(GAUGES_DIR, airplanes + "Heron Base/panel/panel.cfg", false, warnings, options);
  std::vector<std::pair<std::string, bool>> listed;
  for (const host::serve::WindowInfo& window : panel.windows()) listed.emplace_back(window.title, window.visible);
  // Both textures are listed, and both are shown because the panel has no 2D window.
  EXPECT_EQ(listed, (std::vector<std::pair<std::string, bool>>{{"$Heron_VC_1", true}, {"$Heron_VC_2", true}}));
  EXPECT_NE(warnings.str().find("no 2D window: showing its 2 virtual-cockpit textures"), std::string::npos) << warnings.str();
  // The two textures side by side, 1024 and 512 wide, with the 12-pixel gap between them.
  EXPECT_EQ(panel.frame().width, 1024 + 12 + 512);
  // with_session hands back the lambda's result, here the aircraft's engine count.
  EXPECT_EQ(panel.with_session([](host::Session& s) { return s.aircraft().spec().engines; }), 1)
      << "Heron 2's one engine, not the two of Heron Base";
}

}  // namespace
