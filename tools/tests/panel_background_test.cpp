// Window backgrounds: which window of a panel file they are drawn for, where
// the recesses go, and what the drawn bitmap holds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "bmp_writer.h"
#include "cli.h"
#include "panel_background.h"
#include "rendered.h"

namespace artgen::test {
namespace {

namespace fs = std::filesystem;

// Written the way authors write them: CRLF, comments after values, key and
// section case, a subfolder with a backslash, empty fields, a gauge with no size.
constexpr std::string_view kPanel =
    "[Window Titles]\r\n"
    "Window00=Main Panel\r\n"
    "Window01=Radio stack   ; not drawn here\r\n"
    "\r\n"
    "[Window00]\r\n"
    "file=main.bmp\r\n"
    "size_mm=640,480     // the bitmap's pixels\r\n"
    "gauge00=Tachometer!engine1, 20, 20, 150, 150\r\n"
    "gauge01=sub\\lubepress!oil_pressure,  180,20,100\r\n"
    "gauge02=switchbank!battery, 300, 20, 40, 60, CP\r\n"
    "gauge03=switchbank!avionics, 350, 20\r\n"
    "gauge04=clock!clock,,,\r\n"
    "\r\n"
    "[window01]\r\n"
    "SIZE_MM=200\r\n"
    "gauge00=thirdparty/radio!com1, 0, 0, 200, 50\r\n";

TEST(PanelWindow, ReadsTheWindowsSizeAndWhereItsGaugesSit) {
    // The window number picks the [WindowNN] section, and the file name only labels the notes.
    const PanelWindow main = read_panel_window(kPanel, 0, "panel.cfg");
    EXPECT_EQ(main.width, 640);
    EXPECT_EQ(main.height, 480);
    // Of the five gauge lines, gauge03 has no size and gauge04 has empty fields, so only three
    // holes are made.
    ASSERT_EQ(main.holes.size(), 3u);
    // The capitalised module name and the backslashed subfolder still give round holes.
    EXPECT_EQ(main.holes[0].shape, HoleShape::Round);
    EXPECT_EQ(main.holes[1].shape, HoleShape::Round);
    // gauge01 gives three numbers, 180, 20 and 100, so its height is taken from its width.
    EXPECT_EQ(main.holes[1].height, 100) << "a round instrument with no height keeps its aspect";
    EXPECT_EQ(main.holes[2].shape, HoleShape::Plate);
    EXPECT_EQ((std::vector<double>{main.holes[2].x, main.holes[2].y, main.holes[2].width, main.holes[2].height}),
              (std::vector<double>{300, 20, 40, 60}));
    ASSERT_EQ(main.notes.size(), 2u);
    EXPECT_EQ(main.notes, (std::vector<std::string>{"panel.cfg:11: no width and height, no hole for it",
                                                    "panel.cfg:12: no position, no hole for it"}));

    // The section header and the key are found despite their case; SIZE_MM=200 gives a width and
    // leaves the height empty.
    const PanelWindow radios = read_panel_window(kPanel, 1, "panel.cfg");
    EXPECT_EQ(radios.width, 200);
    EXPECT_FALSE(radios.height.has_value());
    ASSERT_EQ(radios.holes.size(), 1u);
    EXPECT_EQ(radios.holes[0].shape, HoleShape::Plate);
}

// Each case must throw PanelWindowError with exactly this text: missing sections and keys cite
// only the file, while bad values cite their line.
TEST(PanelWindow, RefusesWhatItCannotDrawForNamingFileAndLine) {
    const struct {
        std::string_view text;
        int window;
        std::string message;
    } cases[] = {
        {kPanel, 2, "p.cfg: no [Window02] section"},
        {"[Window00]\ngauge00=tachometer!engine1, 0, 0, 10\n", 0, "p.cfg: [Window00] has no size_mm"},
        {"[Window00]\n\nsize_mm=wide\n", 0, "p.cfg:3: size_mm: expected WIDTH or WIDTH,HEIGHT: 'wide'"},
        {"[Window00]\nsize_mm=100,0\n", 0, "p.cfg:2: size_mm: expected WIDTH or WIDTH,HEIGHT: '100,0'"},
        {"[Window00]\nsize_mm=-5\n", 0, "p.cfg:2: size_mm: expected WIDTH or WIDTH,HEIGHT: '-5'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            // ADD_FAILURE is reached only when nothing is thrown; an exception of another type
            // escapes and fails the test through gtest.
            read_panel_window(c.text, c.window, "p.cfg");
            ADD_FAILURE() << "accepted";
        } catch (const PanelWindowError& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

// Builds a window directly, without parsing, so the drawing tests set the holes themselves.
PanelWindow window_of(double width, double height, std::vector<GaugeHole> holes) {
    PanelWindow window;
    window.width = width;
    window.height = height;
    window.holes = std::move(holes);
    return window;
}

// The render is encoded and read back, so the checks see the bytes as a file would hold them.
BmpFile drawn(const PanelWindow& window, int width, int height) {
    return read_bmp(encode_bmp(render(panel_background(window, width, height))));
}

// Each channel is allowed to differ on its own; with tolerance 14, {200,190,180} matches
// {190,190,190}.
bool near(Rgb colour, Rgb expected, int tolerance) {
    return std::abs(colour.r - expected.r) <= tolerance && std::abs(colour.g - expected.g) <= tolerance &&
           std::abs(colour.b - expected.b) <= tolerance;
}

// Drawn at twice the window's units: a dial in a round hole, a switch in a square one.
TEST(PanelBackground, RecessesUnderTheGaugesInAMattFaceWithSeeThroughCorners) {
    // Drawn at twice the window's units, the round hole spans pixels 40 to 160 around (100,100)
    // with radius 60, and the plate spans x 220 to 280 and y 40 to 140.
    const PanelWindow window = window_of(200, 120, {{HoleShape::Round, 20, 20, 60, 60}, {HoleShape::Plate, 110, 20, 30, 50}});
    const BmpFile bmp = drawn(window, 400, 240);
    ASSERT_EQ(std::pair(bmp.width, bmp.height), std::pair(400, 240));
    EXPECT_EQ(bmp.bits_per_pixel, 8);
    for (const auto& [x, y] : {std::pair(0, 0), {399, 0}, {0, 239}, {399, 239}}) EXPECT_TRUE(bmp.see_through(x, y));

    // The dial's hole reaches a little past the dial all round; the face begins after it.
    EXPECT_EQ(bmp.colour_at(100, 100), kRecess);
    // Sixty-two pixels out is past the dial's radius of 60 yet still recess, and 76 pixels out is
    // face.
    EXPECT_EQ(bmp.colour_at(100 + 62, 100), kRecess);
    EXPECT_EQ(bmp.colour_at(100, 100 - 62), kRecess);
    EXPECT_TRUE(near(bmp.colour_at(100 + 76, 100), kPanelFace, 14)) << "face right of the dial";
    // The switch's hole is square: its corners are recess too.
    EXPECT_EQ(bmp.colour_at(221, 41), kRecess);
    EXPECT_EQ(bmp.colour_at(278, 138), kRecess);
    EXPECT_TRUE(near(bmp.colour_at(300, 100), kPanelFace, 14));

    // Matt: the face varies a little, never to black, and the same window gives the same bytes.
    int see_through_inside = 0;
    // Only the outer corners may be see-through; this block covers everything 40 pixels in from
    // each edge.
    for (int y = 40; y < 200; ++y)
        for (int x = 40; x < 360; ++x) see_through_inside += bmp.see_through(x, y);
    EXPECT_EQ(see_through_inside, 0);
    std::set<std::uint8_t> face_colours;
    for (int y = 80; y < 120; ++y)
        for (int x = 296; x < 330; ++x) face_colours.insert(bmp.index_at(x, y));
    EXPECT_GE(face_colours.size(), 4u);
    // Two renders of the same window must give identical bytes, so the texture depends only on the
    // window and the size.
    EXPECT_EQ(encode_bmp(render(panel_background(window, 400, 240))), encode_bmp(render(panel_background(window, 400, 240))));
}

// Placards go where the face is clear: none lands on a hole or at the edge.
TEST(PanelBackground, PlacardsOnlyWhereTheFaceIsClear) {
    PanelWindow window = window_of(600, 300, {});
    // Three round holes at x 20, 130 and 240, each 100 wide, end at 340; the plate below spans the
    // same width.
    for (int column = 0; column < 3; ++column) window.holes.push_back({HoleShape::Round, 20.0 + 110 * column, 20, 100, 100});
    window.holes.push_back({HoleShape::Plate, 20, 140, 320, 140});

    // The clear region to the right runs from 350 to 584 across and from 16 to 284 down, which is
    // 234 by 268 pixels and well above the 200 by 250 asked for.
    const FaceArea area = largest_clear_area(window, 600, 300);
    EXPECT_GE(area.x, 350);  // the holes end at 340, ten more clear
    EXPECT_GE(area.y, 16);
    EXPECT_LE(area.x + area.width, 600 - 16);
    EXPECT_LE(area.y + area.height, 300 - 16);
    EXPECT_GE(area.width * area.height, 200.0 * 250);

    const BmpFile bmp = drawn(window, 600, 300);
    int bright_inside = 0, bright_outside = 0;
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 600; ++x) {
            const Rgb c = bmp.colour_at(x, y);
            // Red at 170 or above is treated as placard, so any such pixel outside the area counts
            // as misplaced.
            if (c.r < 170) continue;  // placards are the face's only bright parts
            const bool inside = x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
            (inside ? bright_inside : bright_outside) += 1;
        }
    }
    EXPECT_GT(bright_inside, 2000);
    EXPECT_EQ(bright_outside, 0);

    // A hole covering the whole window leaves no clear area, reported as width 0.
    EXPECT_EQ(largest_clear_area(window_of(100, 100, {{HoleShape::Plate, 0, 0, 100, 100}}), 100, 100).width, 0);
}

class PanelBackgroundCli : public ::testing::Test {
protected:
    // mkdtemp fills in the XXXXXX to make a new folder for each test; the panel is written in
    // binary so its CRLF endings reach the parser unchanged.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "artgen_panel_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        std::ofstream(folder_ / "panel.cfg", std::ios::binary) << kPanel;
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Runs the command line in-process; standard output is discarded, and the error text is handed
    // back only when asked for.
    int artgen(std::vector<std::string> args, std::string* err = nullptr) {
        std::ostringstream out, errors;
        const int status = run_cli(args, out, errors);
        if (err) *err = errors.str();
        return status;
    }
    fs::path folder_;
};

TEST_F(PanelBackgroundCli, WritesTheBitmapIntoANewFolderSayingWhichGaugesGetNoHole) {
    // Neither build nor panel exists yet, so the run must create both folders before writing.
    const fs::path out = folder_ / "build" / "panel" / "main.bmp";
    std::string err;
    // The arguments are the flag, the panel file, the window number, the output path, and the
    // width and height in pixels.
    ASSERT_EQ(artgen({"--panel-background", (folder_ / "panel.cfg").string(), "0", out.string(), "320", "240"}, &err), 0);
    // The note for the unsized gauge goes to the error stream even though the run succeeds with
    // status 0.
    EXPECT_NE(err.find("panel.cfg:11: no width and height"), std::string::npos) << err;
    std::ifstream file(out, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
    const BmpFile bmp = read_bmp(bytes);
    EXPECT_EQ(std::pair(bmp.width, bmp.height), std::pair(320, 240));
    // A 640 by 480 window drawn at 320 by 240 halves everything: the tachometer at 20,20, 150
    // across, becomes pixels 10 to 85, centred on 47.5.
    EXPECT_EQ(bmp.colour_at(47, 47), kRecess) << "the tachometer's hole, at half scale";
}

// Every case must exit with status 2 and name its cause, whether a missing file, a folder given as
// the panel, an absent window, a non-numeric window, a size outside 16 to 4096, an output under a
// file, or a missing argument.
TEST_F(PanelBackgroundCli, BadCallsExitWithTwoAndSayWhy) {
    const std::string panel = (folder_ / "panel.cfg").string(), out = (folder_ / "out.bmp").string();
    const struct {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{"--panel-background", (folder_ / "missing.cfg").string(), "0", out, "320", "240"}, "missing.cfg"},
        {{"--panel-background", folder_.string(), "0", out, "320", "240"}, folder_.string()},
        {{"--panel-background", panel, "7", out, "320", "240"}, "no [Window07] section"},
        {{"--panel-background", panel, "x", out, "320", "240"}, "WINDOW"},
        {{"--panel-background", panel, "0", out, "0", "240"}, "16 to 4096"},
        {{"--panel-background", panel, "0", out, "320", "5000"}, "16 to 4096"},
        {{"--panel-background", panel, "0", (folder_ / "panel.cfg" / "out.bmp").string(), "320", "240"}, "cannot make folder"},
        {{"--panel-background", panel, "0", out, "320"}, "usage"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        std::string err;
        EXPECT_EQ(artgen(c.args, &err), 2);
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
    }
    // No failing call leaves an output file behind.
    EXPECT_FALSE(fs::exists(out));
}

}  // namespace
}  // namespace artgen::test
