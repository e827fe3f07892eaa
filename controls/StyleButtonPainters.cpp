/*
 * Paints every face of the style button. PaintStyleFace picks a painter by the stored style, and
 * each painter wraps the face in a Canvas and draws the disabled, checked, idle, hot or pressed
 * look. Most painters first lay down fills and gradients, then the caption through the face's
 * callback, then lines, frames, corner pixels and the focus mark, so later steps overwrite earlier
 * ones where they meet. The window-region callback is reached only from idle or disabled branches,
 * never for hot or pressed. Colours are fixed values, shades or averages of BackColor, or OLE
 * system colours translated at each paint.
 */
#include "controls/StyleButtonPainters.h"

#include "controls/StyleButtonDraw.h"
#include "forms/Conversion.h"

#include <array>

using namespace StyleButtonDraw;

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;

// OLE system colours, translated at every paint so a changed scheme shows at once.
constexpr COLORREF kOleAppWorkspace = 0x80000000 | COLOR_APPWORKSPACE;
constexpr COLORREF kOleGrayText = 0x80000000 | COLOR_GRAYTEXT;
constexpr COLORREF kOleBtnText = 0x80000000 | COLOR_BTNTEXT;

// Rounds halves to the even neighbour: 9.5 gives 10, and so does 10.5.
int Round(double Value)
{
    return static_cast<int>(Conversion::RoundHalfEven(Value));
}

// The drawing vocabulary every painter shares, bound to one face: W, H, bc and the operations
// on the button's device context.
class Canvas {
public:
    // W, H and bc are copied and h2 is derived from H at construction. The face is kept by
    // reference, so a Canvas must not outlive it.
    explicit Canvas(const StyleButtonFace& Face)
        : face_(Face), dc_(Face.hDC), W(Face.width), H(Face.height), h2(Round(H / 2.0)),
          bc(Face.backColor)
    {
    }

    // Covers the whole face, from (0, 0) to (W, H).
    void fill(COLORREF c) const { FillSolidRect(dc_, RECT{0, 0, W, H}, c); }
    void vgrad(int x, int y, int w, int h, COLORREF c1, COLORREF c2) const
    {
        DrawGradient(dc_, x, y, w, h, c1, c2, GradientTopToBottom);
    }
    void hgrad(int x, int y, int w, int h, COLORREF c1, COLORREF c2) const
    {
        DrawGradient(dc_, x, y, w, h, c1, c2, GradientLeftToRight);
    }
    void frame(int x, int y, int w, int h, COLORREF c) const { DrawFrameRect(dc_, x, y, w, h, c); }
    void line(int x1, int y1, int x2, int y2, COLORREF c) const { DrawLine(dc_, x1, y1, x2, y2, c); }
    void corners(COLORREF c) const { DrawCornerPixels(dc_, W, H, c); }
    // The two-argument form lets the default push button draw its raised edge one pixel short of
    // the right and bottom sides.
    void edge(UINT Edge, int w, int h) const
    {
        RECT r{0, 0, w, h};
        DrawEdge(dc_, &r, Edge, BF_RECT);
    }
    void edge(UINT Edge) const { edge(Edge, W, H); }
    void focus(int l, int t, int r, int b) const
    {
        const RECT rect{l, t, r, b};
        DrawFocusRect(dc_, &rect);
    }
    // Either callback may be empty; its step is then skipped.
    void region() const
    {
        if (face_.setButtonRegion)
            face_.setButtonRegion();
    }
    // Without an argument the callback chooses the caption colour; DrawStyleToolbarSilver passes
    // its own colour.
    void caption(std::optional<COLORREF> foreColor = std::nullopt) const
    {
        if (face_.drawCaptionAndPicture)
            face_.drawCaptionAndPicture(foreColor);
    }

    const StyleButtonFace& face_;
    HDC dc_;
    const int W, H;
    const int h2;   // round(H / 2): 12 for both 23 and 25
    const COLORREF bc;
};

COLORREF shade(COLORREF c, float a) { return ShadeColor(c, a); }
COLORREF avg(COLORREF a, COLORREF b) { return AverageColor(a, b); }

// ---- Styles 0, 1, 11, 12: system edges on the cleared surface ------------------------------

void DrawEdgeStyles(const StyleButtonFace& f, ButtonState State)
{
    const Canvas c(f);
    const std::int32_t style = f.buttonStyle;
    const int W = c.W, H = c.H;

    // Disabled draws no fill. Only Standard and Flat get an edge, and no focus mark follows.
    if (!f.enabled) {
        if (style == StyleStandard)
            c.edge(EDGE_RAISED);
        else if (style == StyleFlat)
            c.edge(BDR_RAISEDINNER);
        c.caption();
        return;
    }
    // Checked outranks State: the fill is 2% lighter than BackColor and the edge sunken except for
    // FlatOnHover. Only Standard marks focus, with the workspace-coloured frame.
    if (f.Checked()) {
        c.fill(shade(c.bc, +0.02f));
        c.caption();
        if (style != StyleFlatOnHover)
            c.edge(EDGE_SUNKEN);
        if (f.showFocusRect && f.hasFocus && style == StyleStandard)
            c.frame(4, 4, W - 7, H - 7, TranslateColor(kOleAppWorkspace));
        return;
    }
    switch (State) {
    // This is the only branch of these styles that hands the window its region.
    case StateIdle:
        c.region();
        c.fill(c.bc);
        c.caption();
        if (style == StyleStandard)
            c.edge(EDGE_RAISED);
        else if (style == StyleFlat)
            c.edge(BDR_RAISEDINNER);
        break;
    case StateHot:
        c.fill(c.bc);
        c.caption();
        // The flat styles get a thin raised border; Standard and RaisedOnHover get the full raised
        // edge.
        c.edge(style == StyleFlat || style == StyleFlatOnHover ? BDR_RAISEDINNER : EDGE_RAISED);
        break;
    case StatePressed:
        c.fill(c.bc);
        c.caption();
        if (style == StyleStandard) {
            c.frame(1, 1, W - 2, H - 2, 0x99A8AC);
            c.frame(0, 0, W, H, kBlack);
        } else if (style == StyleRaisedOnHover) {
            c.edge(EDGE_SUNKEN);
        } else {
            // The grey frame's right and bottom sides fall outside: a thin sunken edge.
            c.frame(0, 0, W, H, kWhite);
            c.frame(0, 0, W + 1, H + 1, TranslateColor(kOleGrayText));
        }
        break;
    }

    // Only a focused or default button goes further. Its focus rectangle also needs ShowFocusRect,
    // user mode and an active parent.
    if (!f.hasFocus && !f.isDefault)
        return;
    if (f.showFocusRect && f.userMode && f.parentActive) {
        // Example: a 75 x 23 Standard button gets the rectangle (4, 4)-(71, 19), while the flat
        // styles use (3, 3)-(72, 20).
        const int in = style == StyleStandard || style == StyleRaisedOnHover ? 4 : 3;
        c.focus(in, in, W - in, H - in);
    }
    if (style == StyleStandard && State != StatePressed) {
        // The default push button: a black outer line with the raised edge inside it.
        c.edge(EDGE_RAISED, W - 1, H - 1);
        // This frame lies over the raised edge's outer line, and the black frame then takes the
        // last column and row the edge left out.
        c.frame(0, 0, W - 1, H - 1, TranslateColor(kOleAppWorkspace));
        c.frame(0, 0, W, H, kBlack);
    }
}

// ---- Style 2: rounded face shaded from BackColor, rim and border by scheme -----------------

// The eight rim lines, in drawing order: (1,2)-(W-2,2), (1,1)-(W-2,1), (1,1)-(1,H-2),
// (W-2,2)-(W-2,H-2), (2,2)-(2,H-3), (W-3,3)-(W-3,H-3), (2,H-3)-(W-2,H-3), (2,H-2)-(W-2,H-2).
using RimColors = std::array<COLORREF, 8>;

// Each line stops one short of its end point, so (1, 2)-(W - 2, 2) covers x = 1 to W - 3.
void DrawRim(const Canvas& c, const RimColors& rim)
{
    const int W = c.W, H = c.H;
    c.line(1, 2, W - 2, 2, rim[0]);
    c.line(1, 1, W - 2, 1, rim[1]);
    c.line(1, 1, 1, H - 2, rim[2]);
    c.line(W - 2, 2, W - 2, H - 2, rim[3]);
    c.line(2, 2, 2, H - 3, rim[4]);
    c.line(W - 3, 3, W - 3, H - 3, rim[5]);
    c.line(2, H - 3, W - 2, H - 3, rim[6]);
    c.line(2, H - 2, W - 2, H - 2, rim[7]);
}

// Drawn in the hot state over the face of any scheme, an unknown one included.
constexpr RimColors kHotRim = {0x89D8FD, 0xCFF0FF, 0x49BDF9, 0x49BDF9,
                               0x7AD2FC, 0x7AD2FC, 0x30B3F8, 0x0097E5};
constexpr RimColors kBlueFocusRim = {0xF6D4BC, 0xFFE7CE, 0xE6AF8E, 0xE6AF8E,
                                     0xF4D1B8, 0xF4D1B8, 0xE4AD89, 0xEE8269};
constexpr RimColors kGreenFocusRim = {0x8FD1C2, 0x80CBB1, 0x68C8A0, 0x68C8A0,
                                      0x68C8A0, 0x68C8A0, 0x68C8A0, 0x66A7A8};
// Equal to the blue rim except for the two inner vertical lines, which are white.
constexpr RimColors kSilverFocusRim = {0xF6D4BC, 0xFFE7CE, 0xE6AF8E, 0xE6AF8E,
                                       kWhite,   kWhite,   0xE4AD89, 0xEE8269};

void DrawStyleRoundedScheme(const StyleButtonFace& f, ButtonState State)
{
    const Canvas c(f);
    const int W = c.W, H = c.H, h2 = c.h2;
    const COLORREF bc = c.bc;

    // A scheme outside 0..3 has no face pattern, no focus rim and no border: only what every
    // scheme shares is drawn.
    const std::int32_t scheme = f.colorScheme;
    const bool known = scheme >= SchemeBlue && scheme <= SchemeCustom;
    // Pattern A serves every known scheme but silver. Both flags are false for an unknown scheme,
    // which then gets no face drawn before its caption.
    const bool patternA = known && scheme != SchemeSilver;
    const bool patternB = scheme == SchemeSilver;

    // Disabled draws alike for every scheme: the region, a fill halfway between the system button
    // face and a lighter BackColor, then a darker frame with matching corner pixels.
    if (!f.enabled) {
        c.region();
        c.fill(avg(GetSysColor(COLOR_BTNFACE), shade(bc, +0.1f)));
        c.caption();
        c.frame(0, 0, W, H, shade(bc, -0.1f));
        c.corners(shade(bc, -0.1f));
        return;
    }

    switch (State) {
    case StateIdle:
        c.region();
        if (patternA) {
            c.vgrad(0, 0, W, H, shade(bc, +0.07f), bc);
            // A 4-row highlight strip drawn over the top of the full-height gradient.
            c.vgrad(0, 0, W, 4, shade(bc, +0.1f), shade(bc, +0.08f));
            c.caption();
            // Three bottom lines that grow darker towards the last row, then a dark right side and
            // a left side halfway to white.
            c.line(1, H - 2, W - 2, H - 2, shade(bc, -0.09f));
            c.line(1, H - 3, W - 2, H - 3, shade(bc, -0.05f));
            c.line(1, H - 4, W - 2, H - 4, shade(bc, -0.01f));
            c.line(W - 2, 2, W - 2, H - 2, shade(bc, -0.08f));
            c.line(1, 1, 1, H - 2, avg(kWhite, bc));
        } else if (patternB) {
            // Two gradients of h2 rows each, meeting at row h2: for H = 24 they cover rows 0-11
            // and 12-23.
            c.vgrad(0, 0, W, h2, shade(bc, +0.22f), bc);
            c.vgrad(0, h2, W, h2, shade(bc, -0.01f), shade(bc, -0.15f));
            c.caption();
            c.line(W - 2, 2, W - 2, H - 2, kWhite);
            c.line(1, 1, 1, H - 2, kWhite);
        }
        break;
    case StateHot:
        if (patternA) {
            c.vgrad(0, 0, W, H, shade(bc, +0.07f), bc);
            c.vgrad(0, 0, W, 4, shade(bc, +0.1f), shade(bc, +0.08f));
            c.caption();
        } else if (patternB) {
            c.vgrad(0, 0, W, h2, shade(bc, +0.22f), bc);
            c.vgrad(0, h2, W, h2, shade(bc, -0.01f), shade(bc, -0.15f));
            c.caption();
        }
        // The hot rim is drawn whatever the scheme, unlike the focus rim below.
        DrawRim(c, kHotRim);
        break;
    case StatePressed:
        // The top and left lines are darkened and the bottom and right lines lightened, giving a
        // sunken face.
        if (patternA) {
            c.fill(shade(bc, -0.05f));
            c.caption();
            c.line(1, 1, W - 2, 1, shade(bc, -0.16f));
            c.line(1, 2, W - 2, 2, shade(bc, -0.1f));
            c.line(1, H - 2, W - 2, H - 2, shade(bc, +0.01f));
            c.line(1, 1, 1, H - 2, shade(bc, -0.16f));
            c.line(2, 2, 2, H - 2, shade(bc, -0.1f));
            c.line(W - 2, 2, W - 2, H - 2, shade(bc, +0.04f));
        } else if (patternB) {
            c.vgrad(0, 0, W, H - 6, shade(bc, -0.2f), shade(bc, +0.05f));
            c.vgrad(0, H - 6, W, H - 1, shade(bc, +0.08f), kWhite);   // only 6 rows lie inside
            c.caption();
            c.frame(1, 1, W - 2, H - 2, kWhite);
        }
        break;
    }

    // The focus rim appears only when idle and for a known scheme. The focus rectangle needs no
    // particular state.
    const bool marked = f.parentActive && (f.hasFocus || f.isDefault);
    if (marked && State == StateIdle && known)
        DrawRim(c, scheme == SchemeOlive    ? kGreenFocusRim
                   : scheme == SchemeSilver ? kSilverFocusRim
                                            : kBlueFocusRim);
    if (marked && f.showFocusRect)
        c.focus(2, 2, W - 2, H - 2);
    // The border is drawn last, over the rims: RGB(55, 98, 6) for olive and one fixed colour for
    // the others, with corner pixels 30% lighter.
    if (known) {
        const COLORREF border = scheme == SchemeOlive ? RGB(55, 98, 6) : 0x743C00;
        c.frame(0, 0, W, H, border);
        c.corners(shade(border, +0.3f));
    }
}

// ---- Style 4: flat toolbar button in scheme colours ----------------------------------------

void DrawStyleToolbarScheme(const StyleButtonFace& f, ButtonState State)
{
    const Canvas c(f);
    const int W = c.W, H = c.H;
    COLORREF face = kBlack, border = kBlack;   // a scheme outside 0..3 draws in black
    switch (f.colorScheme) {
    case SchemeBlue: face = 0xEED2C1; border = 0xC56A31; break;
    case SchemeOlive: face = 0xBAD6D4; border = 0x70A093; break;
    case SchemeSilver: face = 0xE3DFE0; border = 0xBFB4B2; break;
    // Custom follows BackColor, with a border 12% darker.
    case SchemeCustom: face = c.bc; border = shade(c.bc, -0.12f); break;
    default: break;
    }

    // With the mouse over, the first fill and frame are painted over by a lighter fill and the
    // same frame.
    if (f.Checked()) {
        c.fill(shade(face, -0.05f));
        c.frame(0, 0, W, H, border);
        if (f.mouseOver) {
            c.fill(shade(face, -0.01f));
            c.frame(0, 0, W, H, border);
        }
        c.caption();
        return;
    }
    switch (State) {
    // Idle shows plain BackColor with no border and no scheme colour.
    case StateIdle:
        c.fill(c.bc);
        c.caption();
        return;
    case StateHot:
        c.fill(shade(face, +0.03f));
        break;
    case StatePressed:
        c.fill(shade(face, -0.08f));
        break;
    }
    // In hot and pressed the border goes over the caption.
    c.caption();
    c.frame(0, 0, W, H, border);
}

// ---- Style 3: glass ------------------------------------------------------------------------

void DrawStyleGlass(const StyleButtonFace& f, ButtonState State)
{
    const Canvas c(f);
    const int W = c.W, H = c.H, h2 = c.h2;
    const COLORREF bc = c.bc;
    // Heights of the side strips above and below h2, rounded halves to even: H = 23 gives 10 and
    // 10, and H = 24 gives 10 and 11.
    const int upperSide = Round(H / 2.0 - 2);
    const int lowerSide = Round(H - H / 2.0 - 1);

    if (!f.enabled) {
        c.region();
        c.fill(shade(bc, +0.03f));
        c.caption();
        c.frame(0, 0, W, H, shade(bc, -0.25f));
        c.frame(1, 1, W - 2, H - 2, shade(bc, +0.25f));
        c.corners(shade(bc, -0.03f));
        return;
    }

    switch (State) {
    case StateIdle:
        c.region();
        c.vgrad(1, 1, W - 1, H, shade(bc, +0.05f), bc);
        c.vgrad(1, h2, W - 2, H - 2, shade(bc, -0.02f), shade(bc, -0.15f));
        c.caption();
        c.frame(0, 0, W, H, 0x707070);
        c.frame(1, 1, W - 2, H - 2, kWhite);
        break;
    case StateHot: {
        const COLORREF lowerLight = shade(0xFDE1AC, +0.01f);
        c.vgrad(1, 1, W - 2, h2, 0xFFF7E4, 0xFFF3DA);
        c.vgrad(1, h2, W - 2, H - 2, 0xFFE9C1, 0xFDE1AE);
        // Five-column strips at each side. The right strips take the left strips' colours in
        // reverse order, mirroring them.
        c.hgrad(1, 3, 5, upperSide, 0xFFEECD, 0xFFF7E4);
        c.hgrad(1, h2, 5, lowerSide, 0xFAD68F, lowerLight);
        c.hgrad(W - 6, 3, 5, upperSide, 0xFFF7E4, 0xFFEECD);
        c.hgrad(W - 6, h2, 5, lowerSide, lowerLight, 0xFAD68F);
        c.caption();
        c.frame(0, 0, W, H, 0xA77532);
        c.frame(1, 1, W - 2, H - 2, kWhite);
        break;
    }
    case StatePressed: {
        c.vgrad(1, 1, W - 1, H, 0xF6E4C2, 0xF6E4C2);
        c.vgrad(1, h2, W - 2, H - 2, 0xF0D29A, 0xF0D29A);
        // When pressed, the outer frame comes before the three top lines and the left line, and
        // the caption goes last, over all of them.
        c.frame(0, 0, W, H, 0x5C411D);
        c.line(1, 1, W - 1, 1, 0xB39C71);
        c.line(1, 2, W - 1, 2, 0xD6C6A9);
        c.line(1, 3, W - 1, 3, 0xECD9B9);
        c.line(1, 1, 1, Round(H / 2.0 - 1), 0xCFB073);
        const COLORREF upperDark = shade(0xE6C891, +0.02f), upperLight = shade(0xF6E4C2, -0.01f);
        const COLORREF lowerDark = shade(0xDCAB4E, +0.02f), lowerLight = shade(0xF0D29A, -0.01f);
        c.hgrad(1, 3, 5, upperSide, upperDark, upperLight);
        c.hgrad(1, h2, 5, lowerSide, lowerDark, lowerLight);
        c.hgrad(W - 6, 3, 5, upperSide, upperLight, upperDark);
        c.hgrad(W - 6, h2, 5, lowerSide, lowerLight, lowerDark);
        c.caption();
        break;
    }
    }

    // The focus colours replace the border only when idle. The corner pixels are drawn for every
    // enabled state.
    if (f.parentActive) {
        if ((f.hasFocus || f.isDefault) && State == StateIdle) {
            c.frame(0, 0, W, H, 0xA77532);
            c.frame(1, 1, W - 2, H - 2, 0xFBD848);
        }
        if (f.showFocusRect && f.hasFocus)
            c.focus(2, 2, W - 2, H - 2);
    }
    c.corners(0xBE965F);
}

// ---- Style 5: orange when hot --------------------------------------------------------------

void DrawStyleOrangeHot(const StyleButtonFace& f, ButtonState State)
{
    const Canvas c(f);
    const int W = c.W, H = c.H, h2 = c.h2;
    const COLORREF bc = c.bc;

    // When checked and hovered, the face shows the pressed gradient, otherwise a gradient of its
    // own; both are framed.
    if (f.Checked()) {
        if (f.mouseOver)
            c.vgrad(0, 0, W, H, 0x4E91FE, 0x8ED3FF);
        else
            c.vgrad(0, 0, W, H, 0x8CD5FF, 0x55ADFF);
        c.caption();
        c.frame(0, 0, W, H, 0x800000);
        return;
    }
    switch (State) {
    case StateIdle:
        c.region();
        c.vgrad(0, 0, W, h2, avg(kWhite, shade(bc, +0.08f)), bc);
        // The lower half has Round(H / 2 + 1) rows starting at h2: for H = 23 that is 12 rows from
        // row 12.
        c.vgrad(0, h2, W, Round(H / 2.0 + 1), bc, shade(bc, -0.15f));
        break;
    case StateHot:
        c.vgrad(0, 0, W, H, 0xCCF4FF, 0x91D0FF);
        break;
    case StatePressed:
        c.vgrad(0, 0, W, H, 0x4E91FE, 0x8ED3FF);
        break;
    }
    c.caption();
    // Idle has no frame, only the two gradients and the caption.
    if (State != StateIdle)
        c.frame(0, 0, W, H, 0x800000);
}

// ---- Style 6: silver toolbar ---------------------------------------------------------------

void DrawStyleToolbarSilver(const StyleButtonFace& f, ButtonState State)
{
    const Canvas c(f);
    const int W = c.W, H = c.H;
    // Translated at each paint, so a changed system scheme shows at once.
    const COLORREF buttonText = TranslateColor(kOleBtnText);
    // The caption colour this style wants; handed to the caption drawing, never stored in
    // the button's ForeColor (which the user set and the button saves).
    const COLORREF captionColor = State == StatePressed ? kWhite : buttonText;

    // The override comes after captionColor, which follows the State passed in. A checked button
    // that is held down is therefore drawn pressed but keeps the button-text caption.
    if (f.Checked() && f.mouseDown)
        State = StatePressed;

    // Checked and not pressed: a near-white fill with a frame. Hot adds highlight lines on the
    // right side and along the bottom.
    if (f.Checked() && State != StatePressed) {
        c.fill(0xFEFEFE);
        c.caption(buttonText);
        c.frame(0, 0, W, H, 0xAF987A);
        c.corners(shade(0xC1B3A0, -0.2f));
        if (State == StateHot) {
            c.line(W - 2, 2, W - 2, H - 2, 0xEDF0F2);
            c.line(2, H - 2, W - 2, H - 2, 0xD8DEE4);
            c.line(2, H - 3, W - 2, H - 3, 0xE8ECEF);
            c.line(2, H - 4, W - 2, H - 4, 0xF8F9FA);
        }
        return;
    }
    switch (State) {
    case StateIdle:
        c.region();
        c.fill(c.bc);
        c.caption(captionColor);
        break;
    case StateHot: {
        c.vgrad(0, 0, W, c.h2, 0xFDFEFE, 0xEEF4F4);
        c.vgrad(0, c.h2, W, c.h2, 0xEEF4F4, 0xEAF1F1);
        c.caption(captionColor);
        c.line(W - 2, 2, W - 2, H - 2, 0xE0E7EA);
        c.line(W - 3, 2, W - 3, H - 2, 0xEAF0F0);
        // These lines span the full width; with the end point excluded they cover x = 0 to W - 1,
        // and the frame drawn next overwrites their ends.
        c.line(0, H - 4, W, H - 4, 0xE5EDEE);
        c.line(0, H - 3, W, H - 3, 0xD6E1E4);
        c.line(0, H - 2, W, H - 2, 0xC6D2D7);
        c.frame(0, 0, W, H, 0xC3CECE);
        c.corners(shade(0xC9D4D4, -0.05f));
        break;
    }
    case StatePressed:
        c.fill(0xDDE4E5);
        c.caption(captionColor);
        c.line(1, 1, W - 2, 1, shade(0xD1DADC, -0.02f));
        c.line(1, 2, W - 2, 2, shade(0xDAE1E3, -0.02f));
        c.line(1, H - 3, W - 2, H - 3, shade(0xDEE5E6, +0.02f));
        c.line(1, H - 2, W - 2, H - 2, shade(0xE5EAEB, +0.02f));
        c.frame(0, 0, W, H, 0x929D9D);
        c.corners(shade(0xABB4B5, -0.2f));
        break;
    }
}

// ---- Style 7: blue toolbar -----------------------------------------------------------------

void DrawStyleToolbarBlue(const StyleButtonFace& f, ButtonState State)
{
    const Canvas c(f);
    const int W = c.W, H = c.H;

    // Disabled gets no border, and its corner pixels are set to BackColor.
    if (!f.enabled) {
        c.fill(c.bc);
        c.caption();
        c.corners(c.bc);
        return;
    }
    switch (State) {
    case StateIdle:
        c.region();
        c.fill(c.bc);
        c.caption();
        return;
    case StateHot:
        c.vgrad(1, 1, W - 2, H - 2, 0xFDF9F1, 0xF8ECD0);
        // A flat band over the lower part of the face: for H = 23 it starts at row 14, since 23 /
        // 1.7 = 13.53.
        c.vgrad(1, Round(H / 1.7), W - 2, H - 2, 0xF8ECD0, 0xF8ECD0);
        break;
    case StatePressed:
        c.vgrad(1, 1, W - 2, H - 2, 0xF1DEB0, 0xF9F1DB);
        break;
    }
    c.caption();
    // Only hot and pressed reach here: two frames and corner pixels 30% lighter than the outer
    // frame.
    c.frame(0, 0, W, H, 0xCA9E61);
    c.frame(1, 1, W - 2, H - 2, kWhite);
    c.corners(shade(0xCA9E61, +0.3f));
}

// ---- Style 8: orange gloss -----------------------------------------------------------------

void DrawStyleOrangeGloss(const StyleButtonFace& f, ButtonState State)
{
    const Canvas c(f);
    const int W = c.W, H = c.H;
    const COLORREF bc = c.bc;
    // The top band has t rows and the lower band the rest: H = 23 gives 9 and 14 (8.52 and 14.48
    // rounded), which together cover the full height.
    const int t = Round(H / 2.7);
    const int bottomHeight = Round(H - H / 2.7);
    const auto bands = [&](COLORREF top1, COLORREF top2, COLORREF bottom1, COLORREF bottom2) {
        c.vgrad(0, 0, W, t, top1, top2);
        c.vgrad(0, t, W, bottomHeight, bottom1, bottom2);
    };
    // One border for checked, hot and pressed: BackColor 34% darker.
    const COLORREF border = shade(bc, -0.34f);

    // As with the toolbar scheme, hovering repaints the checked bands and frame in other colours.
    if (f.Checked()) {
        bands(0xA9D9FF, 0x6FC0FF, 0x3FABFF, 0x75E1FF);
        c.frame(0, 0, W, H, border);
        if (f.mouseOver) {
            bands(0x58C1FF, 0x51AFFF, 0x468FFF, 0x5FD3FF);
            c.frame(0, 0, W, H, border);
        }
        c.caption();
        return;
    }
    switch (State) {
    case StateIdle:
        // Idle is the only state that fills before the bands, and it draws no frame.
        c.fill(bc);
        bands(avg(shade(bc, +0.09f), kWhite), avg(shade(bc, +0.07f), bc), bc, shade(bc, +0.03f));
        c.caption();
        return;
    case StateHot:
        bands(0xE1FFFF, 0xACEAFF, 0x67D7FF, 0x99E4FF);
        break;
    case StatePressed:
        bands(0x58C1FF, 0x51AFFF, 0x468FFF, 0x5FD3FF);
        break;
    }
    c.caption();
    c.frame(0, 0, W, H, border);
}

// ---- Style 9: white gradient ---------------------------------------------------------------

void DrawStyleWhiteGradient(const StyleButtonFace& f, ButtonState State)
{
    const Canvas c(f);
    const int W = c.W, H = c.H, h2 = c.h2;
    const COLORREF bc = c.bc;
    // Disabled draws as idle, including the region call.
    if (!f.enabled)
        State = StateIdle;

    if (State == StatePressed) {
        // Pressed: a white top half fading to BackColor 10% darker over a darker lower half. The
        // frame and bottom line are darker than in idle.
        c.vgrad(0, 0, W, h2, kWhite, shade(bc, -0.1f));
        c.vgrad(0, h2, W, H, shade(bc, -0.1f), shade(bc, -0.05f));
        c.caption();
        c.frame(1, 1, W - 2, H, kWhite);
        c.frame(0, 0, W, H, shade(bc, -0.23f));
        c.line(2, H - 1, W - 2, H - 1, shade(bc, -0.4f));
    } else {
        // Hot looks exactly like idle, without handing the window its region again.
        if (State == StateIdle)
            c.region();
        c.vgrad(0, 0, W, h2, kWhite, bc);
        c.vgrad(0, h2, W, H, bc, bc);
        c.caption();
        c.frame(1, 1, W - 2, H, kWhite);   // its bottom side falls outside the control
        c.frame(0, 0, W, H, shade(bc, -0.2f));
        c.line(2, H - 1, W - 2, H - 1, shade(bc, -0.25f));
    }
    // Corner pixels are drawn in every state, disabled included.
    c.corners(shade(bc, +0.05f));
    if (f.parentActive && f.showFocusRect && (f.hasFocus || f.isDefault))
        c.focus(3, 3, W - 3, H - 3);
}

// ---- Style 10: tinted gradient -------------------------------------------------------------

void DrawStyleTintedGradient(const StyleButtonFace& f, ButtonState State)
{
    const Canvas c(f);
    const int W = c.W, H = c.H;
    const COLORREF bc = c.bc;
    // Half-way between BackColor and white. The top strip is a shade of this paler colour.
    const COLORREF paleBc = avg(bc, kWhite);
    const auto tint = [&](float a) { return shade(paleBc, a); };

    if (!f.enabled) {
        c.fill(bc);
        c.vgrad(0, 0, W, 5, tint(+0.05f), bc);
        c.vgrad(0, 6, W, H - 1, shade(bc, -0.02f), avg(kWhite, shade(bc, +0.08f)));
        c.caption();
        c.frame(0, 0, W, H, shade(bc, -0.2f));
        c.corners(shade(bc, -0.23f));
        return;
    }

    // Per state: the strip's top colour, the body's two colours and the border's shade.
    struct Look {
        float strip, bodyTop, bodyBottom, border;
    };
    static constexpr Look kLooks[] = {
        {+0.1f, -0.05f, +0.1f, -0.33f},    // idle
        {+0.15f, -0.05f, +0.2f, -0.33f},   // hot
        {+0.1f, -0.08f, +0.05f, -0.36f},   // pressed
    };
    // Any state other than hot or pressed takes the idle look.
    const Look& look = kLooks[State == StateHot ? 1 : State == StatePressed ? 2 : 0];

    if (State == StateIdle)
        c.region();
    c.fill(shade(bc, -0.03f));
    c.vgrad(0, 0, W, 5, tint(look.strip), bc);
    // Row 5 keeps the fill: a line between strip and body. The body runs H - 1 rows from row 6,
    // so its end colour lies below the control.
    c.vgrad(0, 6, W, H - 1, shade(bc, look.bodyTop), avg(kWhite, shade(bc, look.bodyBottom)));
    c.caption();
    c.frame(0, 0, W, H, shade(bc, look.border));
    // The corner pixels stay 36% darker in every enabled state, even where the border is 33%.
    c.corners(shade(bc, -0.36f));
}

} // namespace

// Returns true once a painter has run. A false result leaves the surface for the caller.
bool PaintStyleFace(const StyleButtonFace& face, ButtonState State)
{
    // Standard, Flat, RaisedOnHover and FlatOnHover share one painter. Themed is painted exactly
    // like RoundedScheme.
    switch (face.buttonStyle) {
    case StyleStandard:
    case StyleFlat:
    case StyleRaisedOnHover:
    case StyleFlatOnHover:
        DrawEdgeStyles(face, State);
        return true;
    case StyleRoundedScheme:
    case StyleThemed:
        DrawStyleRoundedScheme(face, State);
        return true;
    case StyleGlass: DrawStyleGlass(face, State); return true;
    case StyleToolbarScheme: DrawStyleToolbarScheme(face, State); return true;
    case StyleOrangeHot: DrawStyleOrangeHot(face, State); return true;
    case StyleToolbarSilver: DrawStyleToolbarSilver(face, State); return true;
    case StyleToolbarBlue: DrawStyleToolbarBlue(face, State); return true;
    case StyleOrangeGloss: DrawStyleOrangeGloss(face, State); return true;
    case StyleWhiteGradient: DrawStyleWhiteGradient(face, State); return true;
    case StyleTintedGradient: DrawStyleTintedGradient(face, State); return true;
    default: return false;   // a stored value outside the styles: the cleared surface stays
    }
}
