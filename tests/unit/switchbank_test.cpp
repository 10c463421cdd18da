// The toggle switch bank through the host loading the real module, checked
// against the rows it is built from (switchbank/switches.h): every switch's
// click sends its row's event whatever the lever shows, levers take their
// index from a token, a pass-through callback or an expression, the tooltip
// takes the row's form, and the electrical panel button opens its window.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "aircraft/aircraft_variables.h"
#include "runtime/panel_host.h"
#include "switchbank/switches.h"

namespace host {
// gtest finds this printer through argument-dependent lookup, because it sits in KeyEvent's
// namespace. A mismatched event list in the click tests then prints each event as its id and value
// joined by a colon.
[[maybe_unused]] static void PrintTo(const KeyEvent& e, std::ostream* os) { *os << e.id << ":" << e.value; }
}  // namespace host

namespace switchbank {
// Test names and failure messages show the row, not its bytes.
[[maybe_unused]] static void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }
}  // namespace switchbank

namespace {

using switchbank::LeverKind;
using switchbank::Row;
using switchbank::TipKind;

// The on/off tooltip cases use these. NaN makes every comparison with one half false. The
// infinities lie beyond any finite split point.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Builds the ToggleSwitch parameters: every row that has a lever, kept in kRows order. Rows whose
// lever kind is None are left out and go to the button's own test.
std::vector<Row> switches() {
  std::vector<Row> rows;
  for (const Row& row : switchbank::kRows) {
    if (row.lever.kind != LeverKind::None) rows.push_back(row);
  }
  return rows;
}

// Returns the first lever-less row. If the table has none, the logic_error fails the button test
// with a message instead of letting it go on with no row.
const Row& button_row() {
  for (const Row& row : switchbank::kRows) {
    if (row.lever.kind == LeverKind::None) return row;
  }
  throw std::logic_error("the rows hold no button");
}

// An expression lever here reads one aircraft variable, "(A:NAME,UNIT)",
// which the test sets; anything richer needs a case of its own.
struct AircraftRead {
  // Both strings are passed unchanged to AircraftVariables::set and forget.
  std::string name, unit;
};
// Accepts exactly one read. For example, "(A:X,Y)" gives name "X" and unit "Y". No comma, or any
// parenthesis left after the outer pair is stripped, gives nullopt. Callers then fail with the
// expression in the message instead of setting a variable the lever never reads.
std::optional<AircraftRead> aircraft_read(std::string_view code) {
  if (!code.starts_with("(A:") || !code.ends_with(")")) return std::nullopt;
  // The prefix and suffix checks above make the size at least 4, so this keeps everything between
  // "(A:" and the final ")". For "(A:X,Y)", size 7 gives substr(3, 3), which is "X,Y".
  code = code.substr(3, code.size() - 4);
  const size_t comma = code.find(',');
  // A second read or any arithmetic leaves a parenthesis behind and is refused here, because
  // setting one variable could not drive it.
  if (comma == std::string_view::npos || code.find_first_of("()", 0) != std::string_view::npos) return std::nullopt;
  return AircraftRead{std::string(code.substr(0, comma)), std::string(code.substr(comma + 1))};
}

// The pixel size every switch gauge is placed at. The border test walks exactly these edges, and
// the hover test probes one pixel past them.
constexpr int kWidth = 60, kHeight = 90;

// Members initialise in declaration order. sw comes before gauge, because place() takes sw.name.
// host comes before both aircraft and gauge. The gauge is therefore placed before SetUp installs
// the evaluator.
class ToggleSwitch : public ::testing::TestWithParam<Row> {
 protected:
  const Row& sw = GetParam();
  host::PanelHost host{GAUGES_DIR};
  host::AircraftVariables aircraft;
  host::GaugeInstance& gauge = host.place("switchbank", sw.name);
  // The one event a left click must send. Comparing whole vectors makes an extra event fail as
  // surely as a missing one.
  const std::vector<host::KeyEvent> once = {{sw.click.event, sw.click.value}};

  // Expression levers read their aircraft variable through this evaluator, so show() can only
  // drive them once it is installed.
  void SetUp() override { host.set_evaluator(&aircraft); }

  // Sets whatever the lever reads, then lets the gauge update.
  void show(double value) {
    // An expression lever is driven through the aircraft variable its expression reads. Token and
    // callback levers are driven through their token.
    if (sw.lever.kind == LeverKind::Expression) {
      const std::optional<AircraftRead> read = aircraft_read(sw.lever.expression);
      ASSERT_TRUE(read) << "cannot drive the lever's expression " << sw.lever.expression;
      // set gives an empty optional when it takes the value; anything else is reported with the
      // expression.
      ASSERT_EQ(aircraft.set(read->name, read->unit, value), std::nullopt) << sw.lever.expression;
    } else {
      host.tokens().set(sw.lever.token, value);
    }
    // The tick runs the gauge's update, so the icon index and reading follow the new value.
    // Clearing the events afterwards keeps whatever the update sent out of the next click's
    // comparison.
    host.tick();
    host.clear_events();
  }
  // Clears the events first, so the result holds only what this one click sent.
  std::vector<host::KeyEvent> click_events(int x, int y) {
    host.clear_events();
    host.click(gauge, x, y);
    return host.events();
  }
  // Depth 1 is the lever icon and depth 0 is the plate. at() throws if the gauge has fewer
  // elements.
  const host::ElementState& lever() const { return gauge.elements.at(1); }
};

TEST_P(ToggleSwitch, PlateAndLeverDeclared) {
  ASSERT_EQ(gauge.elements.size(), 2u);
  EXPECT_EQ(gauge.gauge->header->default_width_mm, 20u);
  EXPECT_EQ(gauge.gauge->header->gauge_callback, nullptr);
  EXPECT_EQ(gauge.width, kWidth);
  EXPECT_EQ(gauge.height, kHeight);

  const ELEMENT_HEADER* plate = gauge.elements[0].view.header;
  EXPECT_EQ(plate->kind, ELEMENT_KIND_STATIC_IMAGE);
  EXPECT_EQ(plate->bitmap, sw.plate);
  EXPECT_EQ(plate->position.x, 0);
  EXPECT_EQ(plate->position.y, 0);
  EXPECT_EQ(plate->image_flags, 0x83u);
  EXPECT_EQ(plate->gauge, gauge.gauge->header);

  const ELEMENT_ICON* icon = lever().view.icon();
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->header.bitmap, 0x0100u);
  EXPECT_EQ(icon->header.position.x, 20);
  EXPECT_EQ(icon->header.position.y, 33);
  EXPECT_EQ(icon->header.image_flags, 0x83u);
  EXPECT_EQ(icon->header.gauge, gauge.gauge->header);
  EXPECT_EQ(icon->header.children, nullptr);
  EXPECT_EQ(icon->switch_type, 3u);
  EXPECT_EQ(icon->icon_count, 2u);
  EXPECT_EQ(icon->scroll.x, 0);
  EXPECT_EQ(icon->scroll.y, 0);
  EXPECT_EQ(icon->source.id, sw.lever.token);
  EXPECT_EQ(icon->update != nullptr, sw.lever.kind != LeverKind::Token) << "only plain token levers leave it to the host";
}

TEST_P(ToggleSwitch, MouseListCarriesItsTooltipForm) {
  const bool parent_help = sw.tip.kind == TipKind::ParentHelp;
  const std::vector<const MOUSERECT*>& mouse = gauge.gauge->mouse;
  // A parent-help row keeps its help id on the parent entry and has no tooltip entry: parent,
  // child, end-of-parent, end. The other forms add a tooltip at index 1, which makes five entries
  // and moves the child to index 2.
  ASSERT_EQ(mouse.size(), parent_help ? 4u : 5u);

  const MOUSERECT& parent = *mouse[0];
  EXPECT_EQ(parent.kind, MOUSE_PARENT);
  // OR-ing the four fields checks that all of them are zero in one comparison.
  EXPECT_EQ(parent.x | parent.y | parent.width | parent.height, 0);
  EXPECT_EQ(parent.cursor, -1);
  EXPECT_EQ(parent.help_id, parent_help ? sw.tip.help_id : 0u);

  const MOUSERECT& child = *mouse[parent_help ? 1 : 2];
  EXPECT_EQ(child.kind, MOUSE_CHILD);
  EXPECT_EQ(child.x, 1);
  EXPECT_EQ(child.y, 1);
  EXPECT_EQ(child.width, 58);
  EXPECT_EQ(child.height, 88);
  EXPECT_EQ(child.cursor, 5);
  EXPECT_EQ(child.help_id, 0u);
  EXPECT_EQ(child.mouse_flags, 0x20000000u);
  EXPECT_EQ(child.event_or_argument_count, 0u);
  EXPECT_NE(child.function.click, nullptr);

  EXPECT_EQ(mouse[mouse.size() - 2]->kind, MOUSE_END_OF_PARENT);
  EXPECT_EQ(mouse[mouse.size() - 1]->kind, MOUSE_END_OF_LIST);
  if (parent_help) return;

  const MOUSERECT& tip = *mouse[1];
  EXPECT_EQ(tip.kind, MOUSE_TOOLTIP);
  EXPECT_EQ(tip.cursor, -1);
  const bool on_off = sw.tip.kind == TipKind::OnOff;
  EXPECT_EQ(tip.help_id, sw.tip.kind == TipKind::Help ? sw.tip.help_id : 0u);
  // Only the Help form carries no format text. Text and OnOff rows both point at a string.
  EXPECT_EQ(tip.function.text != nullptr, sw.tip.kind != TipKind::Help);
  EXPECT_EQ(tip.event_or_argument_count, on_off ? 1u : 0u);
  EXPECT_EQ(tip.arguments != nullptr, on_off);
  if (sw.tip.kind == TipKind::Text) {
    EXPECT_STREQ(tip.function.text, sw.tip.text);
  }
  if (on_off) {
    // An on/off tip formats a single string argument. That argument is read from the lever's token
    // through a string callback, with no number callback.
    EXPECT_STREQ(tip.function.text, "%1!s!");
    EXPECT_EQ(tip.arguments->source.id, sw.lever.token);
    EXPECT_EQ(tip.arguments->number_callback, nullptr);
    EXPECT_NE(tip.arguments->string_callback, nullptr);
  }
}

TEST_P(ToggleSwitch, EveryClickSendsTheEventOnceWhateverTheLeverShows) {
  for (double shown : {0.0, 1.0}) {
    SCOPED_TRACE(shown);
    show(shown);
    const int before = lever().icon_index;
    // Two clicks at the centre with no tick between them must each send exactly one event. The
    // lever index and the plate flags stay as they were until a later update.
    EXPECT_EQ(click_events(30, 45), once);
    EXPECT_EQ(click_events(30, 45), once) << "a second click is not swallowed";
    EXPECT_EQ(lever().icon_index, before) << "the lever waits for the simulator";
    EXPECT_EQ(gauge.elements[0].view.header->image_flags, 0x83u);
  }
}

// Every pixel of the plate's edge is dead; the row and column inside it are live.
TEST_P(ToggleSwitch, ClickBoxLeavesAOnePixelBorder) {
  // The child rectangle starts at (1,1) and is 58 by 88, so it covers x 1..58 and y 1..88. Rows 0
  // and 89 send nothing. Rows 1 and 88 send the event at every column except 0 and 59, which the
  // second loop checks.
  for (int x = 0; x < kWidth; ++x) {
    EXPECT_TRUE(click_events(x, 0).empty()) << x;
    EXPECT_TRUE(click_events(x, kHeight - 1).empty()) << x;
    if (x == 0 || x == kWidth - 1) continue;
    EXPECT_EQ(click_events(x, 1), once) << x;
    EXPECT_EQ(click_events(x, kHeight - 2), once) << x;
  }
  for (int y = 0; y < kHeight; ++y) {
    EXPECT_TRUE(click_events(0, y).empty()) << y;
    EXPECT_TRUE(click_events(kWidth - 1, y).empty()) << y;
    if (y == 0 || y == kHeight - 1) continue;
    EXPECT_EQ(click_events(1, y), once) << y;
    EXPECT_EQ(click_events(kWidth - 2, y), once) << y;
  }
  host.clear_events();
  // The click uses the same centre point that sends the event with a left click.
  host.click(gauge, 30, 45, MOUSE_RIGHTSINGLE);
  EXPECT_TRUE(host.events().empty()) << "right clicks do nothing";
}

// The lever stands up from 1; a pass-through hands the value back untouched.
TEST_P(ToggleSwitch, LeverFollowsItsSource) {
  struct Case {
    double value;
    int icon;
  };
  // The 0.75 case shows 0, so a value below 1 is not rounded up. The final 0 checks that the lever
  // comes back down after showing 1.
  const Case cases[] = {{0, 0}, {1, 1}, {0.75, 0}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    show(c.value);
    EXPECT_EQ(lever().icon_index, c.icon);
    // Callback and expression levers run an update whose reading the host records. Token levers
    // have none, so only their index is checked.
    if (sw.lever.kind != LeverKind::Token) {
      EXPECT_EQ(lever().reading, c.value);
    }
  }
}

// Where it shows: over the whole plate, in the row's form, with the row's
// help text or words.
TEST_P(ToggleSwitch, TooltipShowsOverTheWholePlate) {
  // Help and ParentHelp rows both reach the host as a help tooltip. Text and OnOff rows both reach
  // it as text, but only the Text rows' words are compared here.
  const host::Tooltip::Kind form = sw.tip.kind == TipKind::Help || sw.tip.kind == TipKind::ParentHelp
                                       ? host::Tooltip::Kind::Help
                                       : host::Tooltip::Kind::Text;
  // The centre and both extreme corners are probed. The corners lie on the border that clicks
  // ignore, yet the tooltip still shows there.
  for (auto [x, y] : {std::pair{30, 45}, {0, 0}, {kWidth - 1, kHeight - 1}}) {
    const host::Tooltip tip = host.hover(gauge, x, y);
    EXPECT_EQ(tip.kind, form) << x << "," << y;
    if (form == host::Tooltip::Kind::Help) {
      EXPECT_EQ(tip.help_id, sw.tip.help_id) << x << "," << y;
    }
    if (sw.tip.kind == TipKind::Text) {
      EXPECT_EQ(tip.text, sw.tip.text) << x << "," << y;
    }
  }
  // One pixel past the right edge, and one past the bottom edge, show no tooltip.
  EXPECT_EQ(host.hover(gauge, kWidth, 45).kind, host::Tooltip::Kind::None);
  EXPECT_EQ(host.hover(gauge, 30, kHeight).kind, host::Tooltip::Kind::None);
}

INSTANTIATE_TEST_SUITE_P(EverySwitch, ToggleSwitch, ::testing::ValuesIn(switches()),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           std::string name = info.param.name;
                           for (char& c : name) {
                             // gtest test names allow only letters, digits and underscores, so
                             // anything else becomes '_'. The cast keeps isalnum defined for
                             // negative char values.
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// ---- the module as a whole ---------------------------------------------------------

TEST(SwitchBank, DeclaresTheButtonThenTheSwitchesInOrder) {
  host::PanelHost host{GAUGES_DIR};
  const host::LoadedModule& module = host.module("switchbank");
  const std::vector<host::GaugeView>& gauges = module.gauges();
  // One gauge is declared per row, the button included, in kRows order.
  ASSERT_EQ(gauges.size(), std::size(switchbank::kRows));
  for (size_t i = 0; i < gauges.size(); ++i) EXPECT_EQ(gauges[i].name, switchbank::kRows[i].name) << i;
  // The linkage's gauge array ends with a null entry right after the last gauge.
  EXPECT_EQ(module.linkage()->gauges[gauges.size()], nullptr);
  for (const host::GaugeView& g : gauges) {
    EXPECT_EQ(g.header->header_version, 800u) << g.name;
    EXPECT_EQ(g.header->default_width_mm, 20u) << g.name;
  }
}

// The frame routines cannot tell the gauges apart: they always name the button.
TEST(SwitchBank, FrameRoutinesNameTheButtonsRoot) {
  host::PanelHost host{GAUGES_DIR};
  host::GaugeInstance& battery = host.place("switchbank", "battery");
  host.tick(2);
  // The first chain element of the module's first gauge. Every frame call made while placing
  // battery and during two ticks must name it, although battery has its own plate record.
  const ELEMENT_HEADER* button_root = host.module("switchbank").gauges().at(0).chain.at(0).header;
  ASSERT_FALSE(host.frame_calls().empty());
  for (const host::FrameCall& call : host.frame_calls()) EXPECT_EQ(call.root, button_root) << call.operation;
  EXPECT_NE(battery.elements[0].view.header, button_root);
}

// An unknown variable writes no result: the lever keeps its last answer.
TEST(SwitchBank, ExpressionLeversKeepTheirLastAnswerWhenTheVariableIsUnknown) {
  for (const Row& row : switchbank::kRows) {
    if (row.lever.kind != LeverKind::Expression) continue;
    SCOPED_TRACE(row.name);
    const std::optional<AircraftRead> read = aircraft_read(row.lever.expression);
    ASSERT_TRUE(read) << "cannot drive the lever's expression " << row.lever.expression;
    host::PanelHost host{GAUGES_DIR};
    host::AircraftVariables aircraft;
    host.set_evaluator(&aircraft);
    host::GaugeInstance& gauge = host.place("switchbank", row.name);
    // With the variable at 1 the lever shows index 1. After forget, the reading must still be 1.
    // Setting 0 afterwards shows that the lever evaluates again and drops back to 0.
    aircraft.set(read->name, read->unit, 1);
    host.tick();
    EXPECT_EQ(gauge.elements[1].icon_index, 1);
    aircraft.forget(read->name);
    host.tick();
    EXPECT_EQ(gauge.elements[1].reading, 1.0);
    aircraft.set(read->name, read->unit, 0);
    host.tick();
    EXPECT_EQ(gauge.elements[1].icon_index, 0);
  }
}

// The script shows the two texts at 0 and 1; here the values between and beyond.
TEST(SwitchBank, OnOffTooltipsSplitAboveOneHalf) {
  struct Case {
    double token;
    bool on;
  };
  // 0.5 itself is off and the next value above it is on. NaN is off because its comparison with
  // 0.5 is false. -inf and -1 are off, and +inf is on.
  const Case cases[] = {{0.5, false}, {0.5000001, true}, {kNaN, false}, {-kInf, false}, {kInf, true}, {-1, false}};
  for (const Row& row : switchbank::kRows) {
    if (row.tip.kind != TipKind::OnOff) continue;
    SCOPED_TRACE(row.name);
    host::PanelHost host{GAUGES_DIR};
    host::GaugeInstance& gauge = host.place("switchbank", row.name);
    for (const Case& c : cases) {
      host.tokens().set(row.lever.token, c.token);  // the tooltip reads its own copy, fresh at the hover
      EXPECT_EQ(host.hover(gauge, 30, 45).text, c.on ? row.tip.text : row.tip.off_text) << c.token;
    }
  }
}

// ---- the electrical panel button ---------------------------------------------------

TEST(ElectricalPanelButton, OneImageWhoseClickSendsThePanelWindow) {
  const Row& row = button_row();
  host::PanelHost host{GAUGES_DIR};
  host::GaugeInstance& button = host.place("switchbank", row.name);
  ASSERT_EQ(button.elements.size(), 1u);
  const ELEMENT_HEADER* image = button.elements[0].view.header;
  EXPECT_EQ(image->kind, ELEMENT_KIND_STATIC_IMAGE);
  EXPECT_EQ(image->bitmap, row.plate);
  EXPECT_EQ(image->children, nullptr);
  EXPECT_EQ(button.width, 19);
  EXPECT_EQ(button.height, 19);

  const std::vector<const MOUSERECT*>& mouse = button.gauge->mouse;
  // Parent, tooltip, child, end-of-parent, end: the same shape as a switch with a text tooltip.
  ASSERT_EQ(mouse.size(), 5u);
  EXPECT_EQ(mouse[0]->kind, MOUSE_PARENT);
  EXPECT_EQ(mouse[0]->help_id, 0u);
  EXPECT_EQ(mouse[1]->kind, MOUSE_TOOLTIP);
  EXPECT_EQ(mouse[2]->kind, MOUSE_CHILD);
  EXPECT_EQ(mouse[2]->x, 1);
  EXPECT_EQ(mouse[2]->y, 1);
  EXPECT_EQ(mouse[2]->width, 19);
  EXPECT_EQ(mouse[2]->height, 19);
  EXPECT_EQ(mouse[2]->mouse_flags, 0x20000000u);
  EXPECT_EQ(mouse[3]->kind, MOUSE_END_OF_PARENT);
  EXPECT_EQ(mouse[4]->kind, MOUSE_END_OF_LIST);

  const std::vector<host::KeyEvent> once = {{row.click.event, row.click.value}};
  struct Click {
    int x, y;
    bool sends;
  };
  // Coordinates 1 to 18 send the event on both axes. Any click on row 0 or column 0 sends nothing.
  const Click clicks[] = {{1, 1, true}, {18, 18, true}, {9, 1, true}, {1, 9, true},
                          {0, 9, false}, {9, 0, false}, {0, 0, false}};
  for (const Click& c : clicks) {
    host.clear_events();
    host.click(button, c.x, c.y);
    EXPECT_EQ(host.events(), c.sends ? once : std::vector<host::KeyEvent>{}) << c.x << "," << c.y;
  }
  // The tooltip shows even at (0,0), where a click sends nothing.
  for (auto [x, y] : {std::pair{9, 9}, {0, 0}}) {
    EXPECT_EQ(host.hover(button, x, y).text, row.tip.text) << x << "," << y;
  }
}

}  // namespace
