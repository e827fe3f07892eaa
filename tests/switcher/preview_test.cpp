// The preview of the switcher form in this process, without a screen: layout, name labels,
// frames and window region, re-reading the settings, and opening and closing the preview by
// the event, a click on a box and a release on the backdrop.

#include "SwitcherFixture.h"

#include "common/CompDefaultPrefs.h"
#include "common/DefPrefsHandles.h"
#include "common/HotKeyName.h"
#include "common/UserSettings.h"
#include "controls/GraphicsHelpers.h"
#include "tests/support/TestSupport.h"

#include <functional>
#include <optional>
#include <vector>

namespace {

using namespace switchertest;

const wchar_t kSettingsKey[] = L"Software\\Velmora";

// ASSERT_EQ inside a void helper returns from the helper only, so a failed create records the
// failure and the calling test carries on without the value being written.
void Store(const std::wstring& name, DWORD type, const void* data, DWORD bytes)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), bytes);
    RegCloseKey(key);
}

// Stored as a four-byte REG_DWORD, the form the key and modifier values take in the tests below.
void StoreNumber(const std::wstring& name, DWORD value)
{
    Store(name, REG_DWORD, &value, sizeof value);
}

// As the settings program stores a name: with a NUL character behind it.
void StoreName(int k, const std::wstring& text, DWORD type = REG_SZ)
{
    // The byte count includes the terminating NUL: for L"ab" it is (2 + 1) * 2 = 6 bytes.
    Store(L"Desktop" + std::to_wstring(k) + L"Name", type, text.c_str(),
          static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

// The label's text measured as the switcher measures it, in the menu font.
SIZE Measured(const std::wstring& text)
{
    // Only measures: a memory DC compatible with the screen gets the menu font, so the extent
    // matches the switcher's own, and the rect's right and bottom are taken as the text's width
    // and height.
    WindowDC screen(nullptr);
    UniqueDC dc(CreateCompatibleDC(screen.get()));
    SelectObject(dc.get(), GetDefaultFontHandle(kFontMenu));
    const RECT r = GraphicsHelpers::MeasureText(dc.get(), text);
    return SIZE{r.right, r.bottom};
}

std::wstring DefaultLabel(int k)
{
    // 96 + k is the virtual-key code of numeric pad digit k (VK_NUMPAD0 is 96), so desktop 2
    // expects the name of key 98; three spaces separate the desktop name from the bracketed hot
    // key.
    return L"Desktop " + std::to_wstring(k) + L"   (CTRL + ALT + " + HotKeyName(96 + k) + L")";
}

// Clears the stored desktop settings before the fixture builds the form, so every test starts from
// the defaults, and again after teardown, so no stored name or key reaches the next test.
class Preview : public Switcher1 {
protected:
    void SetUp() override
    {
        ClearDesktopSettings();
        Switcher1::SetUp();
    }
    void TearDown() override
    {
        Switcher1::TearDown();
        ClearDesktopSettings();
    }
    bool Shown() const { return IsWindowVisible(form->hWnd()) != FALSE; }
    bool BackdropShown() const { return IsWindowVisible(form->Backdrop().hWnd()) != FALSE; }
    // Sends the messages straight to the window procedure, with client coordinates and no real
    // mouse; a zero down message sends only the release, as the backdrop tests need, and the pump
    // lets posted follow-up work finish before the checks.
    static void Click(HWND window, UINT down, UINT up, int x = 10, int y = 10)
    {
        if (down)
            SendMessageW(window, down, 0, MAKELPARAM(x, y));
        SendMessageW(window, up, 0, MAKELPARAM(x, y));
        Pump();
    }
};

TEST_F(Preview, BoxesLabelsAndBarFollowTheLayoutOfTheScreen)
{
    // The layout is looked up by screen size; an unknown resolution gives null and the test stops
    // here.
    const ScreenLayout* layout = LayoutOfThisScreen();
    ASSERT_NE(layout, nullptr) << "no layout for a screen of " << GetSystemMetrics(SM_CXSCREEN) << " x "
                               << GetSystemMetrics(SM_CYSCREEN);
    ExpectLayout(*form, *layout);
    // The own box needs no other size: the clipboard block is of the box's inner size.
    Send(Name("Switcher1SwitchTo2"));
    // The block holds thumb.cy rows of RowStride(thumb.cx) bytes each, so a block of another size
    // would mean the own box was captured at a different size.
    EXPECT_EQ(static_cast<std::int64_t>(modResize::ThumbBits().size()),
              modResize::RowStride(layout->thumb.cx) * layout->thumb.cy);
}

TEST_F(Preview, TheWindowRegionIsTheUnionOfTheBoxes)
{
    UniqueRegion region(CreateRectRgn(0, 0, 0, 0));
    // GetWindowRgn returns ERROR when the window has no region set at all.
    ASSERT_NE(GetWindowRgn(form->hWnd(), region.get()), ERROR);
    EXPECT_TRUE(EqualRgn(region.get(), UnionOfBoxes(*form).get()));
    EXPECT_FALSE(PtInRegion(region.get(), 20, 20)) << "the backdrop must show through the gaps";
}

TEST_F(Preview, LabelsFitTheirTextWithSixPixelMarginsAndAFrameOpenAtTheBottom)
{
    for (int k = 1; k <= 4; ++k) {
        const std::wstring text = DefaultLabel(k);
        EXPECT_EQ(form->LabelText(k), text);
        const SIZE t = Measured(text);
        // Six pixels of margin on every side add 12 to each dimension: text measured at 100 x 13
        // gives a label of 112 x 25.
        const int w = t.cx + 12, h = t.cy + 12;
        EXPECT_EQ(form->DeskName(k).ScaleWidth(), w) << k;
        EXPECT_EQ(form->DeskName(k).ScaleHeight(), h) << k;
        const HDC dc = form->LabelDC(k).hDC();
        const COLORREF frame = k == 1 ? RGB(255, 0, 0) : RGB(128, 128, 128);
        EXPECT_EQ(form->FrameColor(k), frame) << k;
        struct Pixel {
            const char* what;
            int x, y;
            COLORREF colour;
        } pixels[] = {
            {"left edge", 0, h / 2, frame},        {"right edge", w - 1, h / 2, frame},
            {"top edge", w / 2, 0, frame},          {"open bottom", w / 2, h - 1, RGB(255, 255, 255)},
            {"margin above", w / 2, 4, RGB(255, 255, 255)}, {"margin below", w / 2, h - 4, RGB(255, 255, 255)},
            {"margin left", 3, h / 2, RGB(255, 255, 255)},  {"margin right", w - 4, h / 2, RGB(255, 255, 255)},
        };
        // The frame runs along the left, right and top edges only; the bottom row stays white so
        // the label opens into the box below it, and points 3 or 4 pixels in lie inside the white
        // margin.
        for (const Pixel& p : pixels)
            EXPECT_EQ(GetPixel(dc, p.x, p.y), p.colour) << "label " << k << ", " << p.what;
        // Some text was drawn between the margins.
        bool ink = false;
        // The scan covers only the area inside the 6-pixel margins, so the frame never counts as
        // text, and it stops at the first non-white pixel.
        for (int x = 6; x < w - 6 && !ink; ++x)
            for (int y = 6; y < h - 6 && !ink; ++y)
                ink = GetPixel(dc, x, y) != RGB(255, 255, 255);
        EXPECT_TRUE(ink) << "label " << k << " has no text";
    }
    const int lh = form->DeskName(1).ScaleHeight();
    // The label's bottom is fixed at 70 pixels whatever its height; its top is 70 minus that
    // height.
    EXPECT_EQ(form->DeskName(1).Top(), 70 - lh) << "a label of 25 pixels stands at 45";
}

TEST_F(Preview, EachBoxIsFramedInItsColourWithTheTopLineFromItsLabelsRightEdge)
{
    // Frame pixels are read from each box's own DC, so no screen is needed.
    const int tw = form->ThumbWidth(), th = form->ThumbHeight();
    for (int k = 1; k <= 4; ++k) {
        const HDC dc = form->ThumbDC(k).hDC();
        const COLORREF c = form->FrameColor(k);
        const int lw = form->DeskName(k).ScaleWidth();
        struct Pixel {
            const char* what;
            int x, y;
            COLORREF colour;
        } pixels[] = {
            {"left", 0, th / 2, c},
            {"right", tw - 1, th / 2, c},
            {"bottom", tw / 2, th - 1, c},
            {"top, right of the label", lw + 2, 0, c},
            {"top, at the far end", tw - 2, 0, c},
            {"top, under the label", lw - 4, 0, RGB(255, 255, 255)},
            {"inside", tw / 2, 3, RGB(255, 255, 255)},
        };
        for (const Pixel& p : pixels)
            EXPECT_EQ(GetPixel(dc, p.x, p.y), p.colour) << "box " << k << ", " << p.what;
    }
}

TEST_F(Preview, ReadRegSwitcherTakesNewNamesWidthsTopLinesAndRegion)
{
    const int before = form->DeskName(2).ScaleWidth();
    const RECT place = PlaceOf(form->DeskName(2));
    // A longer name for desktop 2 and an expandable-string name for desktop 4 are stored, then
    // re-read with one event.
    StoreName(2, L"A much longer name for the second desktop");
    StoreName(4, L"50%% of %work%", REG_EXPAND_SZ);
    Send(Name("ReadRegSwitcher1"));

    EXPECT_EQ(form->LabelText(2), L"A much longer name for the second desktop   (CTRL + ALT + " + HotKeyName(98) +
                                      L")");
    // A REG_EXPAND_SZ value is not taken as a name, so desktop 4 keeps its default label.
    EXPECT_EQ(form->LabelText(4), DefaultLabel(4)) << "an expandable name falls back to the default";
    const int after = form->DeskName(2).ScaleWidth();
    EXPECT_GT(after, before);
    EXPECT_EQ(form->DeskName(2).Left(), place.left) << "the label keeps its place";
    EXPECT_EQ(form->DeskName(2).Top(), place.top);

    const HDC dc = form->ThumbDC(2).hDC();
    // At the old width plus 2 the top line used to begin; after the re-read this pixel must be
    // white again, and the line must start at the new width plus 2.
    EXPECT_EQ(GetPixel(dc, before + 2, 0), RGB(255, 255, 255)) << "the old top line was not cleared";
    EXPECT_EQ(GetPixel(dc, after + 2, 0), form->FrameColor(2));

    UniqueRegion region(CreateRectRgn(0, 0, 0, 0));
    ASSERT_NE(GetWindowRgn(form->hWnd(), region.get()), ERROR);
    EXPECT_TRUE(EqualRgn(region.get(), UnionOfBoxes(*form).get()));
    // A point near the right end of the wider label must lie inside the region, so the region was
    // rebuilt with the new width.
    EXPECT_TRUE(PtInRegion(region.get(), place.left + after - 2, place.top + 2)) << "the wider label is cut off";
    // Re-reading the settings signals no event.
    EXPECT_TRUE(events->Signalled().empty());
}

TEST_F(Preview, HotKeyLabelsShowTheStoredModifiersOrTheDefaults)
{
    const std::wstring name3 = L"Desktop 3   (";
    struct Case {
        const char* what;
        std::optional<DWORD> key, modifiers;
        std::wstring expected;
    } cases[] = {
        {"key without modifier value", 120, std::nullopt, name3 + L"CTRL + ALT + " + HotKeyName(99) + L")"},
        {"modifier without key value", std::nullopt, 1, name3 + L"CTRL + ALT + " + HotKeyName(99) + L")"},
        {"no modifier", 120, 0, name3 + HotKeyName(120) + L")"},
        {"unknown modifier", 120, 4, name3 + HotKeyName(120) + L")"},
        {"alt", 120, 1, name3 + L"ALT + " + HotKeyName(120) + L")"},
        {"ctrl", 120, 2, name3 + L"CTRL + " + HotKeyName(120) + L")"},
        {"both", 120, 3, name3 + L"CTRL + ALT + " + HotKeyName(120) + L")"},
        {"key beyond 16 bits", 0x10078, 2, name3 + L"CTRL + ALT + " + HotKeyName(99) + L")"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so a value stored for the previous case cannot fill in a missing
        // one here.
        ClearDesktopSettings();
        if (c.key)
            StoreNumber(L"Desktop3Key", *c.key);
        if (c.modifiers)
            StoreNumber(L"Desktop3KeyMod", *c.modifiers);
        Send(Name("ReadRegSwitcher1"));
        EXPECT_EQ(form->LabelText(3), c.expected) << c.what;
        EXPECT_EQ(form->DeskName(3).ScaleWidth(), Measured(c.expected).cx + 12) << c.what;
    }
}

TEST_F(Preview, ThePreviewEventShowsThePreviewAboveItsBackdropThenHidesBoth)
{
    Send(Name("ShowPreviewSwitcher1"));
    ASSERT_TRUE(Shown());
    ASSERT_TRUE(BackdropShown());
    const HWND backdrop = form->Backdrop().hWnd();
    EXPECT_TRUE(GetWindowLongW(form->hWnd(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(GetWindowLongW(backdrop, GWL_EXSTYLE) & WS_EX_TOPMOST);
    // GW_HWNDNEXT is the next window down in z-order: nothing lies between preview and backdrop.
    EXPECT_EQ(GetWindow(form->hWnd(), GW_HWNDNEXT), backdrop) << "the backdrop lies right behind the preview";
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(backdrop, nullptr, &alpha, &flags));
    // The backdrop is layered with a constant alpha of 80 out of 255 and no colour key.
    EXPECT_EQ(alpha, 80);
    EXPECT_EQ(flags, static_cast<DWORD>(LWA_ALPHA));
    RECT r{};
    GetWindowRect(backdrop, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(r.bottom, GetSystemMetrics(SM_CYSCREEN));
    // The own box (box 1) is framed in red, the other boxes in grey.
    EXPECT_EQ(GetPixel(form->ThumbDC(1).hDC(), 0, form->ThumbHeight() / 2), RGB(255, 0, 0));
    // The capture taken at opening must already be scaled when the event's handling returns.
    EXPECT_FALSE(modResize::CapturePending()) << "the capture was not scaled";

    Send(Name("ShowPreviewSwitcher1"));
    EXPECT_FALSE(Shown());
    EXPECT_FALSE(BackdropShown());
    EXPECT_TRUE(events->Signalled().empty()) << "opening and closing signal nothing";
}

TEST_F(Preview, AClickOnABoxSwitchesAndPublishesTheThumbnailMadeAtOpening)
{
    Send(Name("ShowPreviewSwitcher1"));
    ASSERT_TRUE(Shown());
    // The thumbnail made at opening is kept to compare with what the click publishes.
    const Bytes opened = modResize::ThumbBits();
    ASSERT_FALSE(opened.empty());

    // Labels and the bar do nothing.
    Click(form->DeskName(3).hWnd(), WM_LBUTTONDOWN, WM_LBUTTONUP);
    Click(form->picBottom().hWnd(), WM_LBUTTONDOWN, WM_LBUTTONUP);
    EXPECT_TRUE(Shown());
    // A press that ends outside the box is no click.
    Click(form->Picture1(3).hWnd(), WM_LBUTTONDOWN, WM_LBUTTONUP, -5, 10);
    EXPECT_TRUE(Shown());
    EXPECT_TRUE(events->Signalled().empty());

    Click(form->Picture1(3).hWnd(), WM_LBUTTONDOWN, WM_LBUTTONUP);
    EXPECT_FALSE(Shown());
    EXPECT_FALSE(BackdropShown());
    // The click signals exactly these four events; clicking the own box signals the same set with
    // 49 in place of 51.
    EXPECT_EQ(events->Signalled(), (std::set<int>{51, 17, 29, 41}));
    // The clipboard receives the bytes made at opening, not a fresh capture.
    EXPECT_EQ(ReadClipboard().block, opened);
    EXPECT_FALSE(modResize::CapturePending()) << "a click takes no new capture";
}

TEST_F(Preview, AClickOnTheOwnBoxAsksForTheOwnDesktopAndPublishes)
{
    Send(Name("ShowPreviewSwitcher1"));
    Click(form->Picture1(1).hWnd(), WM_LBUTTONDOWN, WM_LBUTTONUP);
    EXPECT_FALSE(Shown());
    EXPECT_EQ(events->Signalled(), (std::set<int>{49, 17, 29, 41}));
}

TEST_F(Preview, AnyReleaseOnTheBackdropClosesThePreviewWithoutASwitch)
{
    for (UINT up : {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP}) {
        Send(Name("ShowPreviewSwitcher1"));
        ASSERT_TRUE(Shown());
        const DWORD sequence = GetClipboardSequenceNumber();
        // The backdrop's picture takes no mouse input: the release reaches the backdrop form
        // wherever it happens.
        const HWND hit = form->Backdrop().Picture1.hWnd();
        // HTTRANSPARENT passes the hit test on to the window beneath, here the backdrop form.
        EXPECT_EQ(SendMessageW(hit, WM_NCHITTEST, 0, MAKELPARAM(20, 20)), HTTRANSPARENT);
        // Only a release is sent, with no press before it, and it still closes the preview.
        Click(form->Backdrop().hWnd(), 0, up, 20, 20);
        EXPECT_FALSE(Shown()) << up;
        EXPECT_FALSE(BackdropShown()) << up;
        EXPECT_TRUE(events->Signalled().empty()) << up;
        // An unchanged clipboard sequence number shows that nothing was written to the clipboard.
        EXPECT_EQ(GetClipboardSequenceNumber(), sequence) << "nothing is published";
    }
}

TEST_F(Preview, AThumbnailArrivingWhileThePreviewIsOpenIsFramedInItsBox)
{
    Send(Name("ShowPreviewSwitcher1"));
    const int w = form->ThumbWidth(), h = form->ThumbHeight();
    // A block of one blue stands in as desktop 4's thumbnail; Switcher1Update4 draws it into box
    // 4.
    PutBlock(Block(w, h, RGB(0, 0, 200), RGB(0, 0, 200)));
    Send(Name("Switcher1Update4"));
    const HDC dc = form->ThumbDC(4).hDC();
    EXPECT_EQ(GetPixel(dc, w / 2, h / 2), RGB(0, 0, 200));
    // The frame is drawn again over the new picture, including the top line right of the label.
    EXPECT_EQ(GetPixel(dc, 0, h / 2), RGB(128, 128, 128));
    EXPECT_EQ(GetPixel(dc, form->DeskName(4).ScaleWidth() + 2, 0), RGB(128, 128, 128));
    EXPECT_TRUE(Shown());
}

TEST_F(Preview, TheBarsButtonsAreStyledAsTheSwitchersOwn)
{
    const Qel_StyleButton& start = form->cmdStartCN();
    const Qel_StyleButton& help = form->cmdHelp();
    EXPECT_EQ(start.Caption(), L"Start Velmora Cendrel");
    EXPECT_EQ(help.Caption(), L"Lanthel");
    WindowDC dc(form->hWnd());
    const std::optional<StdFont> menu = GetSystemFont(dc.get(), kFontMenu);
    ASSERT_TRUE(menu.has_value());
    for (const Qel_StyleButton* b : {&start, &help}) {
        EXPECT_EQ(b->ButtonStyle(), 13) << b->Name();
        EXPECT_EQ(b->BackColor(), static_cast<COLORREF>(0xFFD0AD)) << b->Name();
        EXPECT_EQ(b->Font().Name, menu->Name) << b->Name();
        EXPECT_DOUBLE_EQ(b->Font().Size, 8.25) << b->Name();
        EXPECT_FALSE(b->Font().Bold) << b->Name();
        EXPECT_EQ(GetParent(b->hWnd()), form->picBottom().hWnd()) << b->Name();
    }
    // Left and Top are in twips, hence the pixel positions 16 and 8 are multiplied by the twips
    // per pixel.
    EXPECT_EQ(start.Left(), 16 * forms::Form::TwipsPerPixelX());
    EXPECT_EQ(start.Top(), 8 * forms::Form::TwipsPerPixelY());
    EXPECT_EQ(start.ScaleWidth(), 201);
    EXPECT_EQ(start.ScaleHeight(), 41);
    EXPECT_EQ(help.Left(), 232 * forms::Form::TwipsPerPixelX()) << "its left stays as designed";
    EXPECT_EQ(help.Top(), start.Top());
    // Width and Height are compared in the same units, so the help button matches the start
    // button's size.
    EXPECT_EQ(help.Width(), start.Width());
    EXPECT_EQ(help.Height(), start.Height());
}

TEST_F(Preview, EachButtonHidesThePreviewAndStartsItsProgram)
{
    struct Case {
        const Qel_StyleButton* button;
        const wchar_t* program;
    } cases[] = {{&form->cmdStartCN(), L"Cendrel-Velmora2.exe"}, {&form->cmdHelp(), L"Lanthel.exe"}};
    for (const Case& c : cases) {
        Send(Name("ShowPreviewSwitcher1"));
        ASSERT_TRUE(Shown());
        Click(c.button->hWnd(), WM_LBUTTONDOWN, WM_LBUTTONUP, 5, 5);
        EXPECT_FALSE(Shown());
        EXPECT_FALSE(BackdropShown());
        std::vector<DWORD> started;
        // Polls for up to 10 seconds for child processes of this process with that image name; the
        // assignment inside the lambda keeps the found ids.
        EXPECT_TRUE(testsupport::PumpUntil([&] { return !(started = testsupport::ChildrenOf(GetCurrentProcessId(), c.program)).empty(); }, 10000))
            << "not started: " << std::string(c.program, c.program + wcslen(c.program));
        // The started programs are ended so they do not outlive the test.
        for (DWORD id : started)
            testsupport::EndById(id);
        EXPECT_TRUE(events->Signalled().empty()) << "a button switches nothing";
    }
}

} // namespace
