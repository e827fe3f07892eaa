// The style button's painters on a real memory surface: exact colours at named points for each
// style, scheme and state, the point where the caption is drawn, the colour a painter hands the
// caption, focus rectangles and stored values out of range.

#include "controls/Qel_memDC.h"
#include "controls/StyleButtonDraw.h"
#include "controls/StyleButtonPainters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace StyleButtonDraw;

// Every painter case uses this surface size. Probes at x 30 and y 12 land mid-face, while W - 1, H
// - 1 and W - 2, H - 2 reach the outer ring and the second ring.
constexpr int W = 60;
constexpr int H = 24;   // round(H / 2) = 12, round(H / 1.7) = 14, round(H / 2.7) = 9
constexpr COLORREF kPaper = RGB(1, 2, 3);     // the cleared surface
// This colour is distinct from every expected painter colour, so a probe reading it saw the
// flooding caption.
constexpr COLORREF kMarker = RGB(7, 77, 177); // what the flooding caption paints
// Every face is given this BackColor, so most expected colours are tones of it.
constexpr COLORREF bc = RGB(200, 180, 160);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// Short aliases keep the probe tables close to the painters' formulas. Because they call the same
// ShadeColor and AverageColor, these tests check where each tone lands, not the arithmetic that
// StyleButtonDraw_test covers.
COLORREF sh(COLORREF c, float a) { return ShadeColor(c, a); }
COLORREF avg(COLORREF a, COLORREF b) { return AverageColor(a, b); }
// Reads the live system colour, so expectations built from it follow the machine's current
// settings.
COLORREF sys(int index) { return GetSysColor(index); }

// Entry i of an n-step gradient, channel by channel with truncating division: the probe oracle
// for rows inside a gradient.
COLORREF Step(COLORREF c1, COLORREF c2, int i, int n)
{
    // Per channel the result is a + (b - a) * i / n, with C++ division truncating toward zero. For
    // example, Step(0, 255, 1, 4) gives 63 in that channel. A falling channel with a = 255, b = 0,
    // i = 1, n = 2 gives 255 - 127 = 128.
    const auto ch = [&](int shift) {
        const int a = (c1 >> shift) & 255, b = (c2 >> shift) & 255;
        return (a + (b - a) * i / n) << shift;
    };
    // Only the three low channel bytes are rebuilt, so the top byte of the result is zero.
    return static_cast<COLORREF>(ch(0) | ch(8) | ch(16));
}

// The defaults describe an enabled, unchecked, unfocused button on an active parent at run time,
// with the mouse elsewhere. Cases override only the fields that differ, using designated
// initialisers.
struct Flags {
    bool enabled = true;
    bool checked = false;
    bool focus = false;
    bool isDefault = false;
    bool active = true;
    bool over = false;
    bool down = false;
    bool focusRect = false;
    bool userMode = true;
};

// Silent only records the caption call. Flood paints kMarker over the face, so any probe showing
// another colour afterwards was drawn after the caption.
enum class Caption { Silent, Flood };

// Holds the surface and what the callbacks saw. drew is PaintStyleFace's return value, captions
// and regions count the callback calls, and foreColor keeps the colour handed to the caption,
// empty when the painter passes none.
struct Painted {
    Qel_memDC m;
    bool drew = false;
    int captions = 0;
    int regions = 0;
    std::optional<COLORREF> foreColor;
    COLORREF at(int x, int y) const { return GetPixel(m.hDC(), x, y); }
};

// Builds a face from the flags, paints it once and returns everything the checks read.
std::unique_ptr<Painted> Paint(std::int32_t style, std::int32_t scheme, ButtonState state, const Flags& f,
                               Caption mode = Caption::Silent, int height = H)
{
    // Painted lives on the heap so its address stays fixed. The callbacks below capture the raw
    // pointer, which must still point at the object the caller receives.
    auto p = std::make_unique<Painted>();
    EXPECT_TRUE(p->m.Create(W, height));
    // Clearing first lets the probes tell which pixels the painter left alone.
    FillSolidRect(p->m.hDC(), RECT{0, 0, W, height}, kPaper);
    StyleButtonFace face;
    face.hDC = p->m.hDC();
    face.width = W;
    face.height = height;
    face.buttonStyle = style;
    face.colorScheme = scheme;
    face.enabled = f.enabled;
    // A checked button is given as mode 1 with value true, so both fields follow the single flag.
    face.mode = f.checked ? 1 : 0;
    face.value = f.checked;
    face.backColor = bc;
    face.showFocusRect = f.focusRect;
    face.hasFocus = f.focus;
    face.isDefault = f.isDefault;
    face.parentActive = f.active;
    face.mouseOver = f.over;
    face.mouseDown = f.down;
    face.userMode = f.userMode;
    Painted* raw = p.get();
    // The painter decides whether to hand a caption colour. Storing the optional unchanged lets
    // the tests see both a colour and its absence.
    face.drawCaptionAndPicture = [raw, mode](std::optional<COLORREF> foreColor) {
        ++raw->captions;
        raw->foreColor = foreColor;
        if (mode == Caption::Flood)
            FillSolidRect(raw->m.hDC(), RECT{0, 0, W, H}, kMarker);
    };
    face.setButtonRegion = [raw] { ++raw->regions; };
    // Painting happens here, once, before any probe reads the surface.
    p->drew = PaintStyleFace(face, state);
    return p;
}

struct Probe {
    int x, y;
    COLORREF expected;
};

// captions defaults to 1 because most painters draw the caption exactly once. regions -1 leaves
// the region count unchecked.
struct Case {
    std::string name;
    std::int32_t style;
    std::int32_t scheme;
    ButtonState state;
    Flags flags;
    std::vector<Probe> probes;
    int regions = -1;   // -1: not checked
    int captions = 1;
};

// Paints each case separately. SCOPED_TRACE tags every failure with the case name, and mode lets
// the same tables run with a flooding caption.
void Check(const std::vector<Case>& cases, Caption mode = Caption::Silent)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = Paint(c.style, c.scheme, c.state, c.flags, mode);
        for (const Probe& probe : c.probes)
            EXPECT_EQ(p->at(probe.x, probe.y), probe.expected) << "at (" << probe.x << ", " << probe.y << ")";
        EXPECT_EQ(p->captions, c.captions);
        if (c.regions >= 0) {
            EXPECT_EQ(p->regions, c.regions);
        }
    }
}

TEST(StyleButtonPainters, EdgeStylesColoursByStyleAndState)
{
    // The workspace colour is read once and expected at the second ring of the default frame.
    const COLORREF appWorkspace = sys(COLOR_APPWORKSPACE);
    // The number after the probes is the expected region count. A standard button sets its region
    // once when idle and not at all when pressed; disabled also sets none.
    Check({
        {"standard idle: face and raised edge", StyleStandard, 0, StateIdle, {},
         {{30, 12, bc}, {W - 1, H - 1, sys(COLOR_3DDKSHADOW)}, {0, 0, sys(COLOR_3DLIGHT)}}, 1},
        {"standard pressed: black outline over a 0x99A8AC frame", StyleStandard, 0, StatePressed, {},
         {{0, 0, kBlack}, {W - 1, 12, kBlack}, {1, 1, 0x99A8AC}, {W - 2, H - 2, 0x99A8AC}, {30, 12, bc}}, 0},
        {"standard focused idle: default frame, outermost ring black", StyleStandard, 0, StateIdle,
         {.focus = true},
         {{0, 0, kBlack}, {30, 0, kBlack}, {W - 1, H - 1, kBlack}, {W - 2, H - 2, appWorkspace},
          {W - 2, 5, appWorkspace}, {30, 12, bc}}},
        {"standard default only gets the default frame too", StyleStandard, 0, StateIdle, {.isDefault = true},
         {{W - 1, H - 1, kBlack}, {W - 2, H - 2, appWorkspace}}},
        {"standard default frame does not need focus rectangles or run time", StyleStandard, 0, StateHot,
         {.focus = true, .userMode = false}, {{W - 1, 12, kBlack}, {W - 2, 12, appWorkspace}}},
        {"standard pressed and focused: no default frame", StyleStandard, 0, StatePressed, {.focus = true},
         {{W - 2, H - 2, 0x99A8AC}}},
        {"standard checked: lighter face, sunken edge", StyleStandard, 0, StateIdle, {.checked = true},
         {{30, 12, sh(bc, 0.02f)}, {0, 0, sys(COLOR_3DSHADOW)}, {W - 1, H - 1, sys(COLOR_3DHILIGHT)},
          {4, 4, sh(bc, 0.02f)}}},
        {"standard checked with focus: workspace frame 4 in, no default frame", StyleStandard, 0, StateIdle,
         {.checked = true, .focus = true, .focusRect = true},
         {{4, 4, appWorkspace}, {W - 4, H - 4, appWorkspace}, {5, 5, sh(bc, 0.02f)}, {W - 1, H - 1, sys(COLOR_3DHILIGHT)}}},
        {"standard disabled: raised edge on the cleared surface", StyleStandard, 0, StateIdle, {.enabled = false},
         {{30, 12, kPaper}, {W - 1, H - 1, sys(COLOR_3DDKSHADOW)}}, 0},
        {"flat idle: thin raised edge", StyleFlat, 0, StateIdle, {},
         {{0, 0, sys(COLOR_3DHILIGHT)}, {W - 1, H - 1, sys(COLOR_3DSHADOW)}, {1, 1, bc}}},
        {"flat pressed: grey top and left over a white frame", StyleFlat, 0, StatePressed, {},
         {{0, 0, sys(COLOR_GRAYTEXT)}, {W - 1, 0, sys(COLOR_GRAYTEXT)}, {0, H - 1, sys(COLOR_GRAYTEXT)},
          {W - 1, 5, kWhite}, {5, H - 1, kWhite}, {30, 12, bc}}},
        {"flat disabled: thin raised edge", StyleFlat, 0, StateHot, {.enabled = false},
         {{W - 1, H - 1, sys(COLOR_3DSHADOW)}, {30, 12, kPaper}}},
        {"raised on hover idle: flat face", StyleRaisedOnHover, 0, StateIdle, {}, {{0, 0, bc}, {W - 1, H - 1, bc}}, 1},
        {"raised on hover hot: raised edge", StyleRaisedOnHover, 0, StateHot, {},
         {{W - 1, H - 1, sys(COLOR_3DDKSHADOW)}}, 0},
        {"raised on hover pressed: sunken edge", StyleRaisedOnHover, 0, StatePressed, {},
         {{0, 0, sys(COLOR_3DSHADOW)}, {W - 1, H - 1, sys(COLOR_3DHILIGHT)}}},
        {"raised on hover disabled: no edge at all", StyleRaisedOnHover, 0, StateHot, {.enabled = false},
         {{0, 0, kPaper}, {W - 1, H - 1, kPaper}, {30, 12, kPaper}}},
        {"flat on hover hot: thin raised edge", StyleFlatOnHover, 0, StateHot, {},
         {{W - 1, H - 1, sys(COLOR_3DSHADOW)}}},
        {"flat on hover pressed: thin sunken edge", StyleFlatOnHover, 0, StatePressed, {},
         {{0, 0, sys(COLOR_GRAYTEXT)}, {W - 1, 5, kWhite}}},
        {"flat on hover checked: lighter face only", StyleFlatOnHover, 0, StatePressed, {.checked = true},
         {{0, 0, sh(bc, 0.02f)}, {W - 1, H - 1, sh(bc, 0.02f)}}},
        {"flat on hover disabled: nothing but the surface", StyleFlatOnHover, 0, StateIdle, {.enabled = false},
         {{0, 0, kPaper}, {W - 1, H - 1, kPaper}}},
    });
}

TEST(StyleButtonPainters, RoundedSchemeColoursBySchemeAndState)
{
    // Custom and silver schemes share the blue border, and only olive has its own.
    const COLORREF blueBorder = 0x743C00, oliveBorder = RGB(55, 98, 6);
    // Idle shading lines sit on rows H - 2, H - 3 and H - 4, at shades -0.09, -0.05 and -0.01. The
    // hot and focus rims take over those rows and the side columns 1, 2, W - 3 and W - 2 instead.
    Check({
        {"blue idle: pattern A with shading lines and border", StyleRoundedScheme, SchemeBlue, StateIdle, {},
         {{0, 0, blueBorder}, {30, H - 1, blueBorder}, {1, 1, sh(blueBorder, 0.3f)}, {30, 3, sh(bc, 0.08f)},
          {30, H - 2, sh(bc, -0.09f)}, {30, H - 3, sh(bc, -0.05f)}, {30, H - 4, sh(bc, -0.01f)},
          {W - 2, 10, sh(bc, -0.08f)}, {1, 10, avg(kWhite, bc)}},
         1},
        {"olive idle: its own border", StyleRoundedScheme, SchemeOlive, StateIdle, {},
         {{30, 0, oliveBorder}, {W - 2, H - 2, sh(oliveBorder, 0.3f)}, {30, H - 2, sh(bc, -0.09f)}}},
        {"custom idle: pattern A, blue border", StyleRoundedScheme, SchemeCustom, StateIdle, {},
         {{30, 0, blueBorder}, {1, 10, avg(kWhite, bc)}}},
        {"silver idle: pattern B with white sides", StyleRoundedScheme, SchemeSilver, StateIdle, {},
         {{1, 10, kWhite}, {W - 2, 10, kWhite}, {30, 11, bc}, {30, 12, sh(bc, -0.01f)}, {30, 0, blueBorder}}},
        {"hot: the orange rim, no shading lines", StyleRoundedScheme, SchemeBlue, StateHot, {},
         {{30, 2, 0x89D8FD}, {30, 1, 0xCFF0FF}, {1, 10, 0x49BDF9}, {W - 2, 10, 0x49BDF9}, {2, 10, 0x7AD2FC},
          {W - 3, 10, 0x7AD2FC}, {30, H - 3, 0x30B3F8}, {30, H - 2, 0x0097E5}, {30, 3, sh(bc, 0.08f)},
          {0, 0, blueBorder}},
         0},
        {"hot and focused: hot rim, not the focus rim", StyleRoundedScheme, SchemeBlue, StateHot, {.focus = true},
         {{30, 2, 0x89D8FD}, {30, H - 2, 0x0097E5}}},
        {"blue pressed: pattern A", StyleRoundedScheme, SchemeBlue, StatePressed, {},
         {{30, 12, sh(bc, -0.05f)}, {30, 1, sh(bc, -0.16f)}, {30, 2, sh(bc, -0.1f)}, {2, 10, sh(bc, -0.1f)},
          {1, 10, sh(bc, -0.16f)}, {W - 2, 10, sh(bc, 0.04f)}, {30, H - 2, sh(bc, 0.01f)}}},
        {"silver pressed: pattern B, second gradient only 6 rows in", StyleRoundedScheme, SchemeSilver, StatePressed,
         {},
         {{30, H - 6, sh(bc, 0.08f)}, {30, H - 5, Step(sh(bc, 0.08f), kWhite, 1, H - 2)}, {30, 1, kWhite},
          {30, 3, Step(sh(bc, -0.2f), sh(bc, 0.05f), 3, H - 7)}}},
        {"blue focus rim when idle", StyleRoundedScheme, SchemeBlue, StateIdle, {.focus = true},
         {{30, 2, 0xF6D4BC}, {30, 1, 0xFFE7CE}, {1, 10, 0xE6AF8E}, {W - 2, 10, 0xE6AF8E}, {2, 10, 0xF4D1B8},
          {W - 3, 10, 0xF4D1B8}, {30, H - 3, 0xE4AD89}, {30, H - 2, 0xEE8269}}},
        {"green focus rim for the default button", StyleRoundedScheme, SchemeOlive, StateIdle, {.isDefault = true},
         {{30, 2, 0x8FD1C2}, {30, 1, 0x80CBB1}, {1, 10, 0x68C8A0}, {2, 10, 0x68C8A0}, {30, H - 2, 0x66A7A8}}},
        {"silver focus rim has white inner sides", StyleRoundedScheme, SchemeSilver, StateIdle, {.focus = true},
         {{2, 10, kWhite}, {W - 3, 10, kWhite}, {30, 1, 0xFFE7CE}, {30, H - 2, 0xEE8269}}},
        {"no focus rim while the parent is inactive", StyleRoundedScheme, SchemeBlue, StateIdle,
         {.focus = true, .active = false}, {{W - 2, 10, sh(bc, -0.08f)}, {30, H - 2, sh(bc, -0.09f)}}},
        {"disabled: button-face blend, no scheme border", StyleRoundedScheme, SchemeOlive, StateHot,
         {.enabled = false, .focus = true},
         {{30, 12, avg(sys(COLOR_BTNFACE), sh(bc, 0.1f))}, {30, 0, sh(bc, -0.1f)}, {1, 1, sh(bc, -0.1f)},
          {30, 2, avg(sys(COLOR_BTNFACE), sh(bc, 0.1f))}},
         1},
        {"style 13 paints as the rounded scheme", StyleThemed, SchemeBlue, StateIdle, {},
         {{0, 0, blueBorder}, {30, H - 2, sh(bc, -0.09f)}}},
    });
}

TEST(StyleButtonPainters, ToolbarSchemeColoursBySchemeAndState)
{
    // Idle draws BackColor alone, with no border and no region. Hot, pressed and checked fill with
    // a per-scheme colour, shaded, and custom derives both fill and border from bc.
    Check({
        {"idle: BackColor, no border", StyleToolbarScheme, SchemeBlue, StateIdle, {}, {{30, 12, bc}, {0, 0, bc}}, 0},
        {"blue hot", StyleToolbarScheme, SchemeBlue, StateHot, {}, {{30, 12, sh(0xEED2C1, 0.03f)}, {0, 0, 0xC56A31}}},
        {"olive pressed", StyleToolbarScheme, SchemeOlive, StatePressed, {},
         {{30, 12, sh(0xBAD6D4, -0.08f)}, {W - 1, H - 1, 0x70A093}}},
        {"silver checked", StyleToolbarScheme, SchemeSilver, StatePressed, {.checked = true},
         {{30, 12, sh(0xE3DFE0, -0.05f)}, {0, 0, 0xBFB4B2}}},
        {"silver checked and hovered is lighter", StyleToolbarScheme, SchemeSilver, StatePressed,
         {.checked = true, .over = true}, {{30, 12, sh(0xE3DFE0, -0.01f)}, {0, 0, 0xBFB4B2}}},
        {"custom hot: tones of BackColor", StyleToolbarScheme, SchemeCustom, StateHot, {},
         {{30, 12, sh(bc, 0.03f)}, {0, 0, sh(bc, -0.12f)}}},
        {"disabled idle is drawn like idle", StyleToolbarScheme, SchemeBlue, StateIdle, {.enabled = false},
         {{30, 12, bc}, {0, 0, bc}}},
        {"disabled hot is not tested: hot look", StyleToolbarScheme, SchemeBlue, StateHot, {.enabled = false},
         {{0, 0, 0xC56A31}}},
    });
}

TEST(StyleButtonPainters, GlassColoursByState)
{
    // Rings are probed on row 0 and row 1, the face on row 12, and the corners at (1, 1) and (W -
    // 2, H - 2). The corners keep one colour in every enabled case.
    Check({
        {"idle: grey border, white inner frame, lower band", StyleGlass, 0, StateIdle, {},
         {{30, 0, 0x707070}, {30, 1, kWhite}, {1, 10, kWhite}, {30, H - 2, kWhite}, {30, 12, sh(bc, -0.02f)},
          {1, 1, 0xBE965F}, {W - 2, H - 2, 0xBE965F}},
         1},
        {"hot: blue frame, pale bands, side gradients", StyleGlass, 0, StateHot, {},
         {{30, 0, 0xA77532}, {30, 1, kWhite}, {30, 12, 0xFFE9C1}, {5, 3, 0xFFF7E4}, {2, 3, Step(0xFFEECD, 0xFFF7E4, 1, 4)},
          {5, 12, sh(0xFDE1AC, 0.01f)}, {W - 6, 3, 0xFFF7E4}, {W - 6, 12, sh(0xFDE1AC, 0.01f)},
          {W - 2, 12, kWhite}, {1, 1, 0xBE965F}},
         0},
        {"pressed: dark frame, shadow lines, sides", StyleGlass, 0, StatePressed, {},
         {{30, 0, 0x5C411D}, {30, 1, 0xB39C71}, {30, 2, 0xD6C6A9}, {30, 3, 0xECD9B9}, {1, 2, 0xCFB073},
          {30, 12, 0xF0D29A}, {1, 5, sh(0xE6C891, 0.02f)}, {5, 3, sh(0xF6E4C2, -0.01f)},
          {W - 2, 12, sh(0xDCAB4E, 0.02f)}, {W - 6, 12, sh(0xF0D29A, -0.01f)}, {1, 1, 0xBE965F}}},
        {"idle focused: the blue rim", StyleGlass, 0, StateIdle, {.focus = true},
         {{30, 0, 0xA77532}, {30, 1, 0xFBD848}, {1, 1, 0xBE965F}}},
        {"idle default: the blue rim", StyleGlass, 0, StateIdle, {.isDefault = true}, {{30, 1, 0xFBD848}}},
        {"idle focused, parent inactive: no rim", StyleGlass, 0, StateIdle, {.focus = true, .active = false},
         {{30, 0, 0x707070}, {30, 1, kWhite}}},
        {"hot focused: no rim", StyleGlass, 0, StateHot, {.focus = true}, {{30, 1, kWhite}}},
        {"disabled: shaded frames", StyleGlass, 0, StateHot, {.enabled = false, .focus = true},
         {{30, 12, sh(bc, 0.03f)}, {30, 0, sh(bc, -0.25f)}, {30, 1, sh(bc, 0.25f)}, {1, 1, sh(bc, -0.03f)}},
         1},
    });
}

TEST(StyleButtonPainters, OrangeStylesColoursByState)
{
    // The orange hot style splits its bands at row 12 and the gloss style at row 9. In the idle
    // lower band, rows 12 to 23 are steps 0 to 11 of a 12-step gradient.
    Check({
        {"orange hot idle: two bands from BackColor, no frame", StyleOrangeHot, 0, StateIdle, {},
         {{30, 0, avg(kWhite, sh(bc, 0.08f))}, {30, 11, bc}, {30, 12, bc},
          {30, 23, Step(bc, sh(bc, -0.15f), 11, 12)}, {0, 12, bc}},
         1},
        {"orange hot hot: yellow gradient, navy frame", StyleOrangeHot, 0, StateHot, {},
         {{30, 1, Step(0xCCF4FF, 0x91D0FF, 1, H - 1)}, {0, 12, 0x800000}, {30, 0, 0x800000}}, 0},
        {"orange hot pressed", StyleOrangeHot, 0, StatePressed, {},
         {{30, 1, Step(0x4E91FE, 0x8ED3FF, 1, H - 1)}, {W - 1, 12, 0x800000}}},
        {"orange hot checked", StyleOrangeHot, 0, StatePressed, {.checked = true},
         {{30, 1, Step(0x8CD5FF, 0x55ADFF, 1, H - 1)}, {0, 0, 0x800000}}},
        {"orange hot checked and hovered", StyleOrangeHot, 0, StatePressed, {.checked = true, .over = true},
         {{30, 1, Step(0x4E91FE, 0x8ED3FF, 1, H - 1)}, {0, 0, 0x800000}}},
        {"orange hot disabled: drawn as enabled", StyleOrangeHot, 0, StateIdle, {.enabled = false},
         {{30, 11, bc}, {30, 0, avg(kWhite, sh(bc, 0.08f))}}},
        {"gloss idle: bands split at 9, no frame", StyleOrangeGloss, 0, StateIdle, {},
         {{30, 0, avg(sh(bc, 0.09f), kWhite)}, {30, 8, avg(sh(bc, 0.07f), bc)}, {30, 9, bc},
          {30, 23, sh(bc, 0.03f)}, {0, 9, bc}},
         0},
        {"gloss hot: frame of shade(bc, -0.34)", StyleOrangeGloss, 0, StateHot, {},
         {{30, 0, sh(bc, -0.34f)}, {0, 12, sh(bc, -0.34f)}, {30, 8, 0xACEAFF}, {30, 9, 0x67D7FF}}, 0},
        {"gloss pressed", StyleOrangeGloss, 0, StatePressed, {}, {{30, 8, 0x51AFFF}, {30, 9, 0x468FFF}, {0, 0, sh(bc, -0.34f)}}},
        {"gloss checked", StyleOrangeGloss, 0, StatePressed, {.checked = true},
         {{30, 8, 0x6FC0FF}, {30, 9, 0x3FABFF}, {0, 12, sh(bc, -0.34f)}}},
        {"gloss checked and hovered", StyleOrangeGloss, 0, StatePressed, {.checked = true, .over = true},
         {{30, 8, 0x51AFFF}, {30, 9, 0x468FFF}, {0, 12, sh(bc, -0.34f)}}},
        {"gloss disabled hot: drawn as enabled", StyleOrangeGloss, 0, StateHot, {.enabled = false},
         {{30, 8, 0xACEAFF}}},
    });
}

TEST(StyleButtonPainters, ToolbarStylesColoursByState)
{
    // Row 2 of the blue hot gradient is step 1 of H - 3, and row 13 is step 12. From row 14 on,
    // the face is plain.
    Check({
        {"silver idle", StyleToolbarSilver, 0, StateIdle, {}, {{30, 12, bc}, {0, 0, bc}}, 1},
        {"silver hot: gradients, bottom lines, frame", StyleToolbarSilver, 0, StateHot, {},
         {{30, 12, 0xEEF4F4}, {30, H - 2, 0xC6D2D7}, {30, H - 3, 0xD6E1E4}, {30, H - 4, 0xE5EDEE},
          {W - 2, 10, 0xE0E7EA}, {W - 3, 10, 0xEAF0F0}, {30, 0, 0xC3CECE}, {1, 1, sh(0xC9D4D4, -0.05f)}},
         0},
        {"silver pressed", StyleToolbarSilver, 0, StatePressed, {},
         {{30, 12, 0xDDE4E5}, {30, 1, sh(0xD1DADC, -0.02f)}, {30, 2, sh(0xDAE1E3, -0.02f)},
          {30, H - 3, sh(0xDEE5E6, 0.02f)}, {30, H - 2, sh(0xE5EAEB, 0.02f)}, {0, 0, 0x929D9D},
          {1, 1, sh(0xABB4B5, -0.2f)}}},
        {"silver checked", StyleToolbarSilver, 0, StateIdle, {.checked = true},
         {{30, 12, 0xFEFEFE}, {W - 2, 10, 0xFEFEFE}, {0, 0, 0xAF987A}, {1, 1, sh(0xC1B3A0, -0.2f)}}},
        {"silver checked and hot: four light lines", StyleToolbarSilver, 0, StateHot, {.checked = true},
         {{W - 2, 10, 0xEDF0F2}, {30, H - 2, 0xD8DEE4}, {30, H - 3, 0xE8ECEF}, {30, H - 4, 0xF8F9FA}, {30, 12, 0xFEFEFE}}},
        {"silver checked, pressed with the mouse: pressed look", StyleToolbarSilver, 0, StateHot,
         {.checked = true, .down = true}, {{30, 12, 0xDDE4E5}, {0, 0, 0x929D9D}}},
        {"blue idle: flat, no frame", StyleToolbarBlue, 0, StateIdle, {}, {{30, 12, bc}, {0, 0, bc}, {1, 1, bc}}, 1},
        {"blue hot: pale gradient, plain below row 14", StyleToolbarBlue, 0, StateHot, {},
         {{0, 0, 0xCA9E61}, {1, 5, kWhite}, {1, 1, sh(0xCA9E61, 0.3f)}, {30, 2, Step(0xFDF9F1, 0xF8ECD0, 1, H - 3)},
          {30, 13, Step(0xFDF9F1, 0xF8ECD0, 12, H - 3)}, {30, 14, 0xF8ECD0}},
         0},
        {"blue pressed", StyleToolbarBlue, 0, StatePressed, {},
         {{30, 2, Step(0xF1DEB0, 0xF9F1DB, 1, H - 3)}, {W - 1, 12, 0xCA9E61}, {W - 2, 12, kWhite}}},
        {"blue disabled: BackColor and BackColor corners", StyleToolbarBlue, 0, StateHot, {.enabled = false},
         {{30, 12, bc}, {0, 0, bc}, {1, 1, bc}}, 0},
    });
}

TEST(StyleButtonPainters, GradientStylesColoursByState)
{
    // Shared by three cases: hot, and disabled pressed, paint exactly the idle pixels, and only
    // their region counts differ.
    const std::vector<Probe> whiteIdle = {
        {30, 0, sh(bc, -0.2f)}, {30, 1, kWhite}, {1, 10, kWhite}, {30, 11, bc}, {30, 12, bc},
        {30, H - 1, sh(bc, -0.25f)}, {1, H - 1, sh(bc, -0.2f)}, {1, 1, sh(bc, 0.05f)}, {W - 2, H - 2, sh(bc, 0.05f)},
    };
    // Pressed darkens the face to shade -0.1 and deepens both border shades.
    Check({
        {"white gradient idle", StyleWhiteGradient, 0, StateIdle, {}, whiteIdle, 1},
        {"white gradient hot looks like idle, without region", StyleWhiteGradient, 0, StateHot, {}, whiteIdle, 0},
        {"white gradient disabled is drawn idle", StyleWhiteGradient, 0, StatePressed, {.enabled = false}, whiteIdle, 1},
        {"white gradient pressed", StyleWhiteGradient, 0, StatePressed, {},
         {{30, 11, sh(bc, -0.1f)}, {30, 12, sh(bc, -0.1f)}, {30, 0, sh(bc, -0.23f)}, {30, H - 1, sh(bc, -0.4f)},
          {1, 1, sh(bc, 0.05f)}},
         0},
        {"tinted idle: strip, fill row 5, body from row 6", StyleTintedGradient, 0, StateIdle, {},
         {{30, 1, Step(sh(avg(bc, kWhite), 0.1f), bc, 1, 4)}, {30, 4, bc}, {30, 5, sh(bc, -0.03f)},
          {30, 6, sh(bc, -0.05f)}, {0, 10, sh(bc, -0.33f)}, {1, 1, sh(bc, -0.36f)}},
         1},
        {"tinted hot", StyleTintedGradient, 0, StateHot, {},
         {{30, 1, Step(sh(avg(bc, kWhite), 0.15f), bc, 1, 4)}, {30, 5, sh(bc, -0.03f)}, {30, 6, sh(bc, -0.05f)},
          {30, 7, Step(sh(bc, -0.05f), avg(kWhite, sh(bc, 0.2f)), 1, H - 2)}, {0, 10, sh(bc, -0.33f)}},
         0},
        {"tinted pressed", StyleTintedGradient, 0, StatePressed, {},
         {{30, 1, Step(sh(avg(bc, kWhite), 0.1f), bc, 1, 4)}, {30, 6, sh(bc, -0.08f)}, {0, 10, sh(bc, -0.36f)},
          {W - 2, 1, sh(bc, -0.36f)}},
         0},
        {"tinted disabled", StyleTintedGradient, 0, StateHot, {.enabled = false},
         {{30, 1, Step(sh(avg(bc, kWhite), 0.05f), bc, 1, 4)}, {30, 5, bc}, {30, 6, sh(bc, -0.02f)},
          {0, 10, sh(bc, -0.2f)}, {1, 1, sh(bc, -0.23f)}},
         0},
    });
}

// The half height rounds halves to even: 11.5 and 12.5 both give 12, seen where the silver
// scheme's two bands meet.
TEST(StyleButtonPainters, HalfHeightRoundsHalvesToEven)
{
    // 23, 24 and 25 halve to 11.5, 12 and 12.5, and all three must put the band boundary between
    // rows 11 and 12.
    for (int height : {23, 24, 25}) {
        SCOPED_TRACE(height);
        const auto p = Paint(StyleRoundedScheme, SchemeSilver, StateIdle, {}, Caption::Silent, height);
        EXPECT_EQ(p->at(30, 11), bc);
        EXPECT_EQ(p->at(30, 12), sh(bc, -0.01f));
    }
}

// A caption that floods the face shows which operations come after it: those survive.
TEST(StyleButtonPainters, OperationsAfterTheCaptionLieOverIt)
{
    // Under the flooding caption, a probe expecting kMarker was drawn before the caption. Any
    // other expected colour was drawn after the caption and lies over it.
    Check(
        {
            {"standard pressed: frames after the caption", StyleStandard, 0, StatePressed, {},
             {{0, 0, kBlack}, {1, 1, 0x99A8AC}, {30, 12, kMarker}}},
            {"rounded idle: shading lines and border after", StyleRoundedScheme, SchemeBlue, StateIdle, {},
             {{30, H - 2, sh(bc, -0.09f)}, {0, 0, 0x743C00}, {30, 3, kMarker}}},
            {"glass pressed: the caption comes last but for the corners", StyleGlass, 0, StatePressed, {},
             {{30, 0, kMarker}, {30, 1, kMarker}, {1, 1, 0xBE965F}}},
            {"toolbar scheme checked: caption last", StyleToolbarScheme, SchemeBlue, StatePressed, {.checked = true},
             {{0, 0, kMarker}}},
            {"orange hot idle: caption after both bands", StyleOrangeHot, 0, StateIdle, {}, {{30, 20, kMarker}}},
            {"toolbar blue hot: frames after", StyleToolbarBlue, 0, StateHot, {}, {{0, 0, 0xCA9E61}, {30, 12, kMarker}}},
            {"white gradient idle: frames and line after", StyleWhiteGradient, 0, StateIdle, {},
             {{30, 1, kWhite}, {30, H - 1, sh(bc, -0.25f)}, {30, 12, kMarker}}},
            {"tinted idle: frame and corners after", StyleTintedGradient, 0, StateIdle, {},
             {{0, 10, sh(bc, -0.33f)}, {30, 5, kMarker}}},
        },
        Caption::Flood);
}

// The diff between a paint with and without ShowFocusRect: the dotted rectangle's extent.
TEST(StyleButtonPainters, FocusRectangleWhereAndWhenEachStyleDrawsIt)
{
    const struct {
        const char* name;
        std::int32_t style;
        ButtonState state;
        Flags flags;
        // Inset 4 on the 60 x 24 surface expects the differing pixels to span (4, 4) through (55,
        // 19).
        int inset;   // 0: no focus rectangle
    } cases[] = {
        {"standard", StyleStandard, StateIdle, {.focus = true}, 4},
        {"standard, default only", StyleStandard, StateIdle, {.isDefault = true}, 4},
        {"standard at design time", StyleStandard, StateIdle, {.focus = true, .userMode = false}, 0},
        {"standard, parent inactive", StyleStandard, StateIdle, {.focus = true, .active = false}, 0},
        {"standard pressed", StyleStandard, StatePressed, {.focus = true}, 4},
        {"flat", StyleFlat, StateHot, {.focus = true}, 3},
        {"raised on hover", StyleRaisedOnHover, StateIdle, {.focus = true}, 4},
        {"flat on hover", StyleFlatOnHover, StatePressed, {.focus = true}, 3},
        {"rounded, any state", StyleRoundedScheme, StatePressed, {.focus = true}, 2},
        {"rounded, default only", StyleRoundedScheme, StateHot, {.isDefault = true}, 2},
        {"glass", StyleGlass, StateHot, {.focus = true}, 2},
        {"glass, default only: none", StyleGlass, StateIdle, {.isDefault = true}, 0},
        {"white gradient, default only", StyleWhiteGradient, StatePressed, {.isDefault = true}, 3},
        {"white gradient, parent inactive", StyleWhiteGradient, StateIdle, {.focus = true, .active = false}, 0},
        {"tinted: never", StyleTintedGradient, StateIdle, {.focus = true}, 0},
        {"toolbar blue: never", StyleToolbarBlue, StateHot, {.focus = true}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The two paints differ only in ShowFocusRect, so every differing pixel belongs to the
        // dotted rectangle.
        Flags with = c.flags, without = c.flags;
        with.focusRect = true;
        without.focusRect = false;
        const auto a = Paint(c.style, SchemeBlue, c.state, with);
        const auto b = Paint(c.style, SchemeBlue, c.state, without);
        // The box starts inverted, with left and top at their maximum and right and bottom at -1.
        // The first differing pixel sets all four, and right stays -1 when no pixel differs.
        RECT box{W, H, -1, -1};
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (a->at(x, y) != b->at(x, y)) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x);
                    box.bottom = std::max<LONG>(box.bottom, y);
                }
        if (c.inset == 0) {
            EXPECT_EQ(box.right, -1) << "nothing differs";
        } else {
            EXPECT_EQ(box.left, c.inset);
            EXPECT_EQ(box.top, c.inset);
            EXPECT_EQ(box.right, W - 1 - c.inset);
            EXPECT_EQ(box.bottom, H - 1 - c.inset);
        }
    }
}

// The silver toolbar style wants its own caption colour; it hands it to the caption drawing
// instead of writing the button's ForeColor, so the user's ForeColor is what stays and is saved.
TEST(StyleButtonPainters, SilverToolbarHandsItsCaptionColourAndOthersDoNot)
{
    // Passing the colour, rather than storing it, leaves the button's ForeColor untouched. Only
    // pressed-looking states that are not hot ask for white.
    const COLORREF buttonText = GetSysColor(COLOR_BTNTEXT);
    const struct {
        const char* name;
        ButtonState state;
        Flags flags;
        COLORREF expected;
    } cases[] = {
        {"idle", StateIdle, {}, buttonText},
        {"hot", StateHot, {}, buttonText},
        {"pressed", StatePressed, {}, kWhite},
        {"checked", StateIdle, {.checked = true}, buttonText},
        {"checked, pressed state", StatePressed, {.checked = true}, kWhite},
        {"checked hot, mouse down: pressed look, colour of the hot state", StateHot, {.checked = true, .down = true},
         buttonText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Exactly one caption call must carry a colour in each state.
        const auto p = Paint(StyleToolbarSilver, 0, c.state, c.flags);
        ASSERT_EQ(p->captions, 1);
        ASSERT_TRUE(p->foreColor.has_value());
        EXPECT_EQ(*p->foreColor, c.expected);
    }
    // Every style value from StyleStandard through StyleFlatOnHover except the silver toolbar must
    // hand no colour, even when pressed.
    for (std::int32_t style = StyleStandard; style <= StyleFlatOnHover; ++style) {
        if (style == StyleToolbarSilver)
            continue;
        const auto p = Paint(style, 0, StatePressed, {});
        EXPECT_FALSE(p->foreColor.has_value()) << "style " << style << " keeps ForeColor";
    }
}

TEST(StyleButtonPainters, StoredValuesOutOfRangeNeverReachATable)
{
    // Style values past the last one and at the int32 extremes must be refused before any drawing:
    // the return value is false, no callback runs and the surface stays kPaper.
    for (std::int32_t style : {14, -1, 0x7FFFFFFF, static_cast<std::int32_t>(0x80000000)}) {
        SCOPED_TRACE(style);
        const auto p = Paint(style, SchemeBlue, StateHot, {.focus = true, .focusRect = true});
        EXPECT_FALSE(p->drew);
        EXPECT_EQ(p->captions, 0);
        EXPECT_EQ(p->regions, 0);
        EXPECT_EQ(p->at(0, 0), kPaper);
        EXPECT_EQ(p->at(30, 12), kPaper);
    }

    // A scheme outside 0..3: the rounded style keeps only what every scheme shares (the hot rim);
    // the toolbar style draws in black.
    for (std::int32_t scheme : {4, -1, 0x7FFFFFFF}) {
        SCOPED_TRACE(scheme);
        // With an unknown scheme, the idle rounded face sets its region but draws neither caption,
        // face, border nor focus rim.
        const auto idle = Paint(StyleRoundedScheme, scheme, StateIdle, {.focus = true});
        EXPECT_EQ(idle->captions, 0);
        EXPECT_EQ(idle->regions, 1);
        EXPECT_EQ(idle->at(30, 12), kPaper);
        EXPECT_EQ(idle->at(0, 0), kPaper) << "no border";
        EXPECT_EQ(idle->at(30, 2), kPaper) << "no focus rim";
        const auto hot = Paint(StyleRoundedScheme, scheme, StateHot, {});
        // The hot rim colour is the same under every scheme, so it still appears.
        EXPECT_EQ(hot->at(30, 1), 0xCFF0FFu);
        EXPECT_EQ(hot->at(30, 12), kPaper);
        const auto toolbar = Paint(StyleToolbarScheme, scheme, StateHot, {});
        // The toolbar's base colour becomes black. 0 + 0.03 * 255 = 7.65 rounds to 8 in each
        // channel, and the border stays unshaded black.
        EXPECT_EQ(toolbar->at(30, 12), RGB(8, 8, 8)) << "shade(black, +0.03)";
        EXPECT_EQ(toolbar->at(0, 0), kBlack);
    }
}

} // namespace
