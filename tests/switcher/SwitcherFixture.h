// The switcher form in this process, with the system's 54 events made by the test as the
// manager would make them: what the switcher's in-process tests share.
#pragma once

#include "switcher/mainW.h"

#include "ClipboardSupport.h"

#include "common/EventNames.h"
#include "common/Handles.h"
#include "switcher/modResize.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <set>
#include <string>

namespace switchertest {

using namespace cliptest;


inline void PutBlock(const Bytes& bits)
{
    ASSERT_TRUE(PutOnClipboard(&bits, nullptr));
}

inline void PutTextOnly(const char* text)
{
    ASSERT_TRUE(PutOnClipboard(nullptr, text));
}

using testsupport::Pump;

// A bottom-up 24-bit block of w x h: the bottom three rows in one colour (the frame's
// anti-aliased line covers the outermost and tints the next), the rest in another.
inline Bytes Block(int w, int h, COLORREF bottom, COLORREF rest)
{
    const auto stride = modResize::RowStride(w);
    Bytes bits(static_cast<size_t>(stride * h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const COLORREF c = y < 3 ? bottom : rest;
            std::uint8_t* p = bits.data() + y * stride + 3 * x;
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    return bits;
}

// The system's events, made by the test as the manager would make them.
// The desktop names and keys back to their defaults: no value stored.
inline void ClearDesktopSettings()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Velmora", 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return;
    for (int k = 1; k <= 4; ++k)
        for (const wchar_t* suffix : {L"Name", L"Key", L"KeyMod"})
            RegDeleteValueW(key, (L"Desktop" + std::to_wstring(k) + suffix).c_str());
    RegCloseKey(key);
}

class SystemEvents {
public:
    explicit SystemEvents(int count = kEventCount)
    {
        InitEventNames();
        for (int i = 1; i <= count; ++i)
            events_[static_cast<size_t>(i - 1)].reset(CreateEventA(nullptr, FALSE, FALSE, GetEventName(i).c_str()));
    }
    bool AlreadyExisted() const { return alreadyExisted_; }
    // Numbers of the events set since the last look (looking resets them).
    std::set<int> Signalled()
    {
        std::set<int> set;
        for (int i = 1; i <= kEventCount; ++i)
            if (events_[static_cast<size_t>(i - 1)] &&
                WaitForSingleObject(events_[static_cast<size_t>(i - 1)].get(), 0) == WAIT_OBJECT_0)
                set.insert(i);
        return set;
    }

private:
    std::array<UniqueHandle, kEventCount> events_;
    bool alreadyExisted_ = false;
};

inline bool EventsExistElsewhere()
{
    InitEventNames();
    UniqueHandle probe(OpenEventA(SYNCHRONIZE, FALSE, GetEventName(1).c_str()));
    return probe.Valid();
}

class Switcher1 : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (EventsExistElsewhere())
            GTEST_SKIP() << "another program holds the system's events";
        events = std::make_unique<SystemEvents>();
        form = std::make_unique<mainW>(L" " + std::to_wstring(Desktop()));
        ASSERT_TRUE(form->LoadForm());
        ASSERT_FALSE(form->StartFailed());
        // As the program does: the backdrop is loaded after the form.
        ASSERT_TRUE(form->Backdrop().LoadForm());
        Pump();
        events->Signalled();
    }
    void TearDown() override
    {
        form.reset();
        events.reset();
    }

    void Send(const std::string& bytes)
    {
        COPYDATASTRUCT cds{};
        cds.dwData = 0;
        cds.cbData = static_cast<DWORD>(bytes.size());
        cds.lpData = bytes.empty() ? nullptr : const_cast<char*>(bytes.data());
        SendMessageW(form->hWnd(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
        Pump();
    }
    static std::string Name(const char* suffix) { return std::string("Local\\qelware_") + suffix; }

    // The desktop the form in this process believes it is on.
    virtual int Desktop() const { return 1; }

    std::unique_ptr<SystemEvents> events;
    std::unique_ptr<mainW> form;
};

// Where the preview puts its boxes (left, top; all TW x TH) and its bar on one screen size.
struct ScreenLayout {
    int width, height;
    SIZE thumb;
    POINT boxes[4];
    POINT bar;
};

inline constexpr ScreenLayout kLayouts[] = {
    {1920, 1080, {855, 435}, {{70, 70}, {995, 70}, {70, 575}, {995, 575}}, {736, 1025}},
    {1024, 768, {407, 279}, {{70, 70}, {547, 70}, {70, 419}, {547, 419}}, {288, 713}},
};

inline const ScreenLayout* LayoutOfThisScreen()
{
    for (const ScreenLayout& l : kLayouts)
        if (l.width == GetSystemMetrics(SM_CXSCREEN) && l.height == GetSystemMetrics(SM_CYSCREEN))
            return &l;
    return nullptr;
}

inline RECT PlaceOf(const forms::PictureBox& box)
{
    return RECT{box.Left(), box.Top(), box.Left() + box.Width(), box.Top() + box.Height()};
}

// Boxes at the layout's places with the thumbnail size, each label standing on its box's top
// edge at its own size, the bar centred and hanging 2 pixels below the bottom.
inline void ExpectLayout(const mainW& form, const ScreenLayout& layout)
{
    EXPECT_EQ(form.ThumbWidth(), layout.thumb.cx);
    EXPECT_EQ(form.ThumbHeight(), layout.thumb.cy);
    for (int k = 1; k <= 4; ++k) {
        const POINT p = layout.boxes[k - 1];
        const RECT box = PlaceOf(form.Picture1(k));
        EXPECT_EQ(box.left, p.x) << "box " << k;
        EXPECT_EQ(box.top, p.y) << "box " << k;
        EXPECT_EQ(box.right - box.left, layout.thumb.cx) << "box " << k;
        EXPECT_EQ(box.bottom - box.top, layout.thumb.cy) << "box " << k;
        const forms::PictureBox& label = form.DeskName(k);
        EXPECT_EQ(label.Left(), p.x) << "label " << k;
        EXPECT_EQ(label.Top() + label.Height(), p.y) << "label " << k << " does not stand on its box";
    }
    EXPECT_EQ(form.picBottom().Left(), layout.bar.x);
    EXPECT_EQ(form.picBottom().Top(), layout.bar.y);
    EXPECT_EQ(form.picBottom().Width(), 449);
    EXPECT_EQ(form.picBottom().Height(), 57);
}

// The union of the rectangles of the form's boxes, labels and bar.
inline UniqueRegion UnionOfBoxes(const mainW& form)
{
    UniqueRegion all(CreateRectRgn(0, 0, 0, 0));
    auto add = [&](const forms::PictureBox& box) {
        const RECT r = PlaceOf(box);
        UniqueRegion one(CreateRectRgnIndirect(&r));
        CombineRgn(all.get(), all.get(), one.get(), RGN_OR);
    };
    for (int k = 1; k <= 4; ++k) {
        add(form.Picture1(k));
        add(form.DeskName(k));
    }
    add(form.picBottom());
    return all;
}

} // namespace switchertest
