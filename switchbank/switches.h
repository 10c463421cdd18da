// The switch bank, one row per gauge in the order panel authors see them: the
// electrical panel button, then the toggle switches. Everything about a switch
// is here: the module's records, the plate it draws (tools/artgen), the
// resource lines, the tests and the author's guide all read these rows.
// Plain data, no simulator types: the 32-bit module, the native module, the
// artwork generator and the host all include it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace switchbank {

// ---- how a row's lever finds its index -------------------------------------------
enum class LeverKind { None, Token, PassThrough, Expression };

struct Lever {
  LeverKind kind;
  uint32_t token;
  const char* expression;
};

constexpr Lever no_lever{LeverKind::None, 0, nullptr};
// The host shows the token's value as it stands.
constexpr Lever token(uint32_t id) { return {LeverKind::Token, id, nullptr}; }
// Same picture, but through a callback that hands the token back unchanged.
constexpr Lever passed_through(uint32_t id) { return {LeverKind::PassThrough, id, nullptr}; }
constexpr Lever expression(const char* code) { return {LeverKind::Expression, 0, code}; }

// ---- how a row's tooltip reads --------------------------------------------------------
enum class TipKind { Help, Text, OnOff, ParentHelp };

struct Tip {
  TipKind kind;
  uint32_t help_id;
  const char* text;      // the text, or the on-state text of an on/off tooltip
  const char* off_text;
};

constexpr Tip help(uint32_t id) { return {TipKind::Help, id, nullptr, nullptr}; }
constexpr Tip text(const char* words) { return {TipKind::Text, 0, words, nullptr}; }
// Picks one of two texts by the row's token: above 0.5 the first.
constexpr Tip on_off(const char* on, const char* off) { return {TipKind::OnOff, 0, on, off}; }
// The help text hangs on the whole-gauge parent; the list has no tooltip record.
constexpr Tip parent_help(uint32_t id) { return {TipKind::ParentHelp, id, nullptr, nullptr}; }

struct Click {
  uint32_t event;
  uint32_t value = 0;
};

struct Row {
  const char* name;       // the gauge name panel.cfg uses
  uint16_t plate;         // bitmap id of the gauge's picture
  const char* lettering;  // on the plate, "TOP / BOTTOM" for two lines; the button has none
  Lever lever;
  Click click;
  Tip tip;
  const char* guide;  // the author's guide line for the gauge
};

// The lever pair every switch shares, and the button's picture, which artgen
// draws by hand; a lettered plate is drawn from its row.
constexpr uint16_t kLeverDownBitmap = 0x0100;  // and 0x0101 up
constexpr uint16_t kLeverUpBitmap = 0x0101;
constexpr uint16_t kButtonBitmap = 0x0120;
constexpr int kPlateWidth = 60, kPlateHeight = 90;

// The alternators and generators are one system each under two names: same
// token, same event. The fuel valve plates run against the gauge order.
inline constexpr Row kRows[] = {
    {"electrical panel", kButtonBitmap, nullptr, no_lever, {66506, 40},  // 40: the window
     text("Toggle Electrical Panel"),
     "a button, no lever: shows or hides the panel window whose ident is 40;\n"
     "tooltip \"Toggle Electrical Panel\""},
    {"tail wheel lock", 0x0280, "TAIL / WHEEL", expression("(A:Tailwheel lock on,bool)"), {66541}, help(0x3255),
     "tail wheel lock; the lever is up while the tail wheel is locked"},
    {"carb heat", 0x0260, "CARB / HEAT", token(365), {65571}, help(0x3343), "carburettor heat"},
    {"alternator1", 0x0200, "ALT. 1", passed_through(566), {66363}, text("Left Alternator"),
     "alternator 1 (left); the same switch as generator1"},
    {"alternator2", 0x0220, "ALT. 2", passed_through(576), {66364}, text("Right Alternator"),
     "alternator 2 (right); the same switch as generator2"},
    {"generator1", 0x0500, "GEN 1", passed_through(566), {66363}, help(0x32f1),
     "generator 1; the same switch as alternator1, another plate"},
    {"generator2", 0x0520, "GEN 2", passed_through(576), {66364}, help(0x32f1),
     "generator 2; the same switch as alternator2, another plate"},
    {"avionics", 0x0240, "AVIONICS", token(740), {66293}, help(0x3311), "avionics master"},
    {"battery", 0x02a0, "MASTER / BATTERY", token(364), {66241}, help(0x32e0), "master battery"},
    {"landing lights", 0x02c0, "LANDING / LIGHTS", token(14), {65751}, help(0x3302), "landing lights on and off"},
    {"nav lights", 0x02e0, "NAV / LIGHTS", token(619), {66379}, help(0x3301), "navigation lights"},
    {"panel lights", 0x0300, "PANEL / LIGHTS", token(10), {65750}, help(0x3304),
     "the simulator's panel lights (its own event); the glow of our dials is\n"
     "switched by a click on any of them instead"},
    {"pitot heat", 0x0320, "PITOT / HEAT", token(13), {65858}, help(0x31bd), "pitot heat"},
    {"prop de-ice", 0x0360, "PROP / DE-ICE", token(904), {66338}, help(0x3310), "propeller de-ice"},
    {"structural de-ice", 0x0340, "STRUC / DE-ICE", token(905), {66337}, help(0x303e), "structural de-ice"},
    {"fuel valve left", 0x03a0, "L FUEL / CUTOFF", token(895), {66494}, help(0x31f9),
     "left fuel valve (plate L FUEL CUTOFF)"},
    {"fuel valve right", 0x0380, "R FUEL / CUTOFF", token(896), {66495}, help(0x31fa),
     "right fuel valve (plate R FUEL CUTOFF)"},
    {"fuel pump left", 0x03c0, "L FUEL / PUMP", token(891), {66340}, help(0x32e9), "left fuel pump"},
    {"fuel pump right", 0x03e0, "R FUEL / PUMP", token(892), {66341}, help(0x32ea), "right fuel pump"},
    {"landing lights extend", 0x04e0, "L LIGHT / EXTEND", token(903), {66482},
     on_off("Landing Lights Extended", "Landing Lights Retracted"),
     "landing lights extended or retracted; the tooltip says which"},
    {"beacon lights", 0x0420, "BCN / LIGHTS", token(368), {66239}, help(0x3307), "beacon lights"},
    {"recognition lights", 0x0440, "RECOG / LIGHTS", token(622), {66377}, help(0x33e2), "recognition lights"},
    {"strobe lights", 0x0460, "STROBE / LIGHTS", token(11), {65560}, help(0x3305), "strobe lights"},
    {"standby vacuum", 0x0480, "STANDBY / VACUUM", token(778), {66290}, parent_help(0xac80), "standby vacuum"},
    {"taxi lights", 0x04a0, "TAXI / LIGHTS", token(369), {66240}, help(0x3306), "taxi lights"},
    {"wing lights", 0x04c0, "WING / LIGHTS", token(621), {66378}, help(0x3300), "wing lights"},
};

// ---- what a row must be, checked where the rows are compiled -------------------------

constexpr bool is_set(const char* s) { return s && *s; }

// A switch has a lever, a lettered plate and a click box over the plate; the
// button alone has neither lever nor lettering.
constexpr bool row_is_whole(const Row& row) {
  if (!is_set(row.name) || !is_set(row.guide)) return false;
  if ((row.lever.kind == LeverKind::None) != (row.lettering == nullptr)) return false;
  if (row.lettering && !is_set(row.lettering)) return false;
  if ((row.lever.kind == LeverKind::Expression) != (row.lever.expression != nullptr)) return false;
  if (row.lever.kind == LeverKind::Expression && !is_set(row.lever.expression)) return false;
  const bool reads_token = row.lever.kind == LeverKind::Token || row.lever.kind == LeverKind::PassThrough;
  if (reads_token && row.lever.token == 0) return false;
  // The on/off texts are picked by the lever's token.
  if (row.tip.kind == TipKind::OnOff &&
      (row.lever.kind != LeverKind::Token || !is_set(row.tip.text) || !is_set(row.tip.off_text)))
    return false;
  if (row.tip.kind == TipKind::Text && !is_set(row.tip.text)) return false;
  if ((row.tip.kind == TipKind::Help || row.tip.kind == TipKind::ParentHelp) && row.tip.help_id == 0) return false;
  return row.click.event != 0;
}

constexpr bool rows_are_whole() {
  for (const Row& row : kRows)
    if (!row_is_whole(row)) return false;
  return true;
}

// Two gauges of one name: the second could never be placed. Two pictures of
// one id: the resource compiler refuses them, or one plate shows on two switches.
constexpr bool rows_are_distinct() {
  for (size_t i = 0; i < std::size(kRows); ++i) {
    if (kRows[i].plate == kLeverDownBitmap || kRows[i].plate == kLeverUpBitmap) return false;
    for (size_t j = i + 1; j < std::size(kRows); ++j) {
      if (std::string_view(kRows[i].name) == kRows[j].name || kRows[i].plate == kRows[j].plate) return false;
    }
  }
  return true;
}

static_assert(rows_are_whole(), "a switch row lacks a name, guide line, lettering, lever source, event or tooltip");
static_assert(rows_are_distinct(), "two switch rows share a gauge name or a plate bitmap id");

}  // namespace switchbank
