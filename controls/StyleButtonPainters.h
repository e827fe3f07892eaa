#pragma once
// The faces of the style button's styles 0 to 12, drawn on the button's own device context.
// The button hands everything a painter reads in one StyleButtonFace; the painter draws the
// face, calls back to the button for the caption and picture at its fixed point of the drawing
// order, and draws some frames, edges and focus rectangles over them. The painters keep nothing
// between paints and change no property of the button.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>

// Plural type names, so the button's getters ButtonStyle() and ColorScheme() hide nothing.
enum ButtonStyles : std::int32_t {
    StyleStandard = 0,
    StyleFlat = 1,
    StyleRoundedScheme = 2,
    StyleGlass = 3,
    StyleToolbarScheme = 4,
    StyleOrangeHot = 5,
    StyleToolbarSilver = 6,
    StyleToolbarBlue = 7,
    StyleOrangeGloss = 8,
    StyleWhiteGradient = 9,
    StyleTintedGradient = 10,
    StyleRaisedOnHover = 11,
    StyleFlatOnHover = 12,
    StyleThemed = 13,
};

enum ColorSchemes : std::int32_t {
    SchemeBlue = 0,
    SchemeOlive = 1,
    SchemeSilver = 2,
    SchemeCustom = 3,
};

enum ButtonState : std::int32_t {
    StateIdle = 0,
    StateHot = 1,
    StatePressed = 2,
};

struct StyleButtonFace {
    HDC hDC = nullptr;
    int width = 0;    // ScaleWidth rounded: the button's mWidth
    int height = 0;   // ScaleHeight rounded: the button's mHeight

    // Stored property values as they are: a style or scheme out of range is handled here.
    std::int32_t buttonStyle = StyleStandard;
    std::int32_t colorScheme = SchemeBlue;
    bool enabled = true;
    std::int32_t mode = 0;     // 0 push, 1 toggle, 2 option
    bool value = false;        // checked when mode is not 0
    COLORREF backColor = 0;    // already translated (TranslateColor of the BackColor property)
    bool showFocusRect = true;

    bool hasFocus = false;
    bool isDefault = false;
    bool parentActive = false;
    bool mouseOver = false;
    bool mouseDown = false;
    bool userMode = true;      // the container's ambient UserMode: true at run time

    // Draws the picture, the caption and the drop-down parts over the face. foreColor, when
    // given, is the colour the caption takes wherever the ForeColor property would be used;
    // the property itself stays as the user set it.
    std::function<void(std::optional<COLORREF> foreColor)> drawCaptionAndPicture;

    // Hands the window the region of the current style (called with width and height stored).
    std::function<void()> setButtonRegion;

    bool Checked() const { return mode != 0 && value; }
};

// Paints the face of buttonStyle in State. Style 13 draws the rounded-scheme face (the themed
// look's fallback; the button draws the themed face itself). A style outside 0..13 draws
// nothing and answers false; a scheme outside 0..3 never indexes a table.
bool PaintStyleFace(const StyleButtonFace& face, ButtonState State);
