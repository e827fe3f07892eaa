// Text onto the image: the text picture's size, coverage turned into premultiplied alpha, the
// background, alignment, fonts given as handles or font objects, and drawing onto a picture.
#include "ImageTestSupport.h"

#include <ocidl.h>
#include <olectl.h>

using namespace imagingtest;

namespace {

// Owns one bold, antialiased Tahoma font for a test and deletes it when the test's scope ends. A
// negative height asks for that character height in pixels.
struct FontOwner {
    HFONT font;
    explicit FontOwner(int height, int escapement = 0)
    {
        LOGFONTW lf{};
        lf.lfHeight = height;
        lf.lfWeight = FW_BOLD;
        // Escapement and orientation take the same value in tenths of a degree, so a caller
        // passing 900 asks for a quarter turn of both.
        lf.lfEscapement = escapement;
        lf.lfOrientation = escapement;
        lf.lfQuality = ANTIALIASED_QUALITY;
        wcscpy(lf.lfFaceName, L"Tahoma");
        font = CreateFontIndirectW(&lf);
    }
    ~FontOwner() { DeleteObject(font); }
};

// Measures one line of text the way GDI lays it out in the given font, so tests can compare the
// image's size with it.
SIZE Extent(HFONT font, const std::wstring& text)
{
    HDC dc = CreateCompatibleDC(nullptr);
    // The font must be selected before measuring. The old object goes back in before DeleteDC, so
    // the DC is never deleted while holding the test's font.
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    DeleteDC(dc);
    return size;
}

// Columns that hold any alpha in the rows [top, top + height).
std::pair<int, int> CoveredColumns(const cAlphaImage& img, int top, int height)
{
    // Starts with first past the last column and last at -1. An area without any alpha therefore
    // returns {Width, -1}, and a second value of 0 or more means some column was covered.
    int first = img.Width(), last = -1;
    for (int y = top; y < top + height; ++y)
        for (int x = 0; x < img.Width(); ++x)
            if (Get(img, x, y).a) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

TEST(Text, OnAnEmptyImageCoverageBecomesPremultipliedAlpha)
{
    FontOwner font(-20);
    cAlphaImage img;
    // The image starts empty, so this call creates the picture at the size of the text. The "\r\n"
    // splits the text into two lines.
    ASSERT_TRUE(img.DrawText_hFont(font.font, L"Wg\r\nWWg", 0, 0, 0, 0, 0, RGB(255, 0, 0)));
    const SIZE one = Extent(font.font, L"Wg"), two = Extent(font.font, L"WWg");
    EXPECT_EQ(img.Width(), two.cx);  // Tahoma has no overhang
    // Each line takes the taller of the two extents, so two lines give twice that height.
    EXPECT_EQ(img.Height(), 2 * std::max(one.cy, two.cy));
    EXPECT_EQ(img.ImageType(), cAlphaImage::srcBitmapPremultiplied);
    int transparent = 0, opaque = 0, partial = 0;
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x) {
            const Px p = Get(img, x, y);
            // Blue and green must stay 0 at every coverage, since the text colour is pure red.
            ASSERT_EQ(p.b, 0);
            ASSERT_EQ(p.g, 0);
            ASSERT_EQ(p.r, p.a) << x << "," << y;  // red at coverage c is (0, 0, c, c)
            transparent += p.a == 0;
            opaque += p.a == 255;
            partial += p.a > 0 && p.a < 255;
        }
    EXPECT_GT(transparent, 0);
    EXPECT_GT(opaque, 0);
    // Antialiasing may leave no partly covered pixel, so the partial classification is checked
    // only when some alpha lies strictly between 0 and 255.
    if (partial) {
        EXPECT_EQ(img.Alpha(), cAlphaImage::alphaPartial);
    }
    // Both lines hold text.
    EXPECT_GE(CoveredColumns(img, 0, img.Height() / 2).second, 0);
    // The lower half starts at Height / 2. A covered column in each half shows the second line was
    // drawn below the first, not on top of it.
    EXPECT_GE(CoveredColumns(img, img.Height() / 2, img.Height() / 2).second, 0);
}

TEST(Text, BackgroundMakesEveryPixelOpaque)
{
    FontOwner font(-16);
    cAlphaImage img;
    // The last argument is a background colour. RGB(0, 0, 255) is blue, which reads back as
    // Px{255, 0, 0, 255} because Px stores blue first.
    ASSERT_TRUE(img.DrawText_hFont(font.font, L"Hi", 0, 0, 0, 0, 0, RGB(0, 0, 0), RGB(0, 0, 255)));
    EXPECT_EQ(img.Alpha(), cAlphaImage::alphaOpaque);
    EXPECT_EQ(img.ImageType(), cAlphaImage::srcBitmap);
    int background = 0;
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x) {
            ASSERT_EQ(Get(img, x, y).a, 255);
            background += Get(img, x, y) == Px{255, 0, 0, 255};
        }
    // More than half the pixels being background, but fewer than all, shows the text was drawn
    // over an opaque fill.
    EXPECT_GT(background, img.Width() * img.Height() / 2);
    EXPECT_LT(background, img.Width() * img.Height());
}

TEST(Text, RightAlignmentEndsEveryLineAtTheLongestLinesEdge)
{
    FontOwner font(-20);
    cAlphaImage left, right;
    ASSERT_TRUE(left.DrawText_hFont(font.font, L"I\r\nIIIIII", TA_LEFT));
    ASSERT_TRUE(right.DrawText_hFont(font.font, L"I\r\nIIIIII", TA_RIGHT));
    // Both images hold two lines of equal height, so half the height splits them.
    const int line = left.Height() / 2;
    const auto leftShort = CoveredColumns(left, 0, line);
    const auto rightShort = CoveredColumns(right, 0, line);
    const auto rightLong = CoveredColumns(right, line, line);
    // Left-aligned, the one-character line ends within the first third of a width set by six
    // characters.
    EXPECT_LT(leftShort.second, left.Width() / 3);
    // Right-aligned, the short line's last covered column must lie within one pixel of the long
    // line's last covered column.
    EXPECT_NEAR(rightShort.second, rightLong.second, 1);
}

TEST(Text, FontEscapementNeverTurnsTheText)
{
    // 900 tenths of a degree is a quarter turn. The result must still match the flat font pixel
    // for pixel, alpha included.
    FontOwner flat(-18), turned(-18, 900);
    cAlphaImage a, b;
    ASSERT_TRUE(a.DrawText_hFont(flat.font, L"Abc"));
    ASSERT_TRUE(b.DrawText_hFont(turned.font, L"Abc"));
    ASSERT_EQ(a.Width(), b.Width());
    ASSERT_EQ(a.Height(), b.Height());
    EXPECT_EQ(MaxDifference(a, b, true), 0);
}

TEST(Text, FontObjectSizesInPoints)
{
    // 9 points at 96 dots per inch: a character height of 12 pixels.
    FONTDESC desc{sizeof(FONTDESC), const_cast<LPOLESTR>(L"Tahoma"), {{90000, 0}}, FW_NORMAL,
                  ANSI_CHARSET, FALSE, FALSE, FALSE};
    IFont* object = nullptr;
    // The font object's size is a CY in ten-thousandths of a point, so 90000 is 9 points. The
    // handle below asks for 12 pixels directly, and both pictures must come out the same size.
    ASSERT_EQ(OleCreateFontIndirect(&desc, IID_IFont, reinterpret_cast<void**>(&object)), S_OK);
    cAlphaImage viaObject;
    ASSERT_TRUE(viaObject.DrawText_stdFont(object, L"Size"));
    object->Release();

    LOGFONTW lf{};
    lf.lfHeight = -12;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = ANSI_CHARSET;
    lf.lfQuality = 6;
    wcscpy(lf.lfFaceName, L"Tahoma");
    HFONT handle = CreateFontIndirectW(&lf);
    cAlphaImage viaHandle;
    ASSERT_TRUE(viaHandle.DrawText_hFont(handle, L"Size"));
    DeleteObject(handle);
    EXPECT_EQ(viaObject.Width(), viaHandle.Width());
    EXPECT_EQ(viaObject.Height(), viaHandle.Height());
}

TEST(Text, RefusesWithoutFontOrText)
{
    FontOwner font(-12);
    auto img = NewImage(4, 4, {1, 2, 3, 255});
    // None of the three refusals may draw anything: pixel (0, 0) must keep its fill.
    EXPECT_FALSE(img->DrawText_hFont(nullptr, L"x"));
    EXPECT_FALSE(img->DrawText_hFont(font.font, L""));
    EXPECT_FALSE(img->DrawText_stdFont(nullptr, L"x"));
    EXPECT_EQ(Get(*img, 0, 0), (Px{1, 2, 3, 255}));
}

// Runs the picture test once for each drawing engine listed in the instantiation below.
class TextOnPicture : public ::testing::TestWithParam<Engine> {};

TEST_P(TextOnPicture, DrawsAtThePlaceAndSizeAndKeepsThePicturesAlpha)
{
    FontOwner font(-20);
    cAlphaImage alone;
    // Drawn alone on an empty image to learn the text's natural width and covered columns, which
    // the stretched draw is compared with.
    ASSERT_TRUE(alone.DrawText_hFont(font.font, L"MM", 0, 0, 0, 0, 0, RGB(255, 255, 255)));

    auto img = NewImage(200, 60, {40, 40, 40, 255});
    // One transparent corner pixel, far from the text, checks that drawing keeps the picture's own
    // alpha.
    Put(*img, 199, 59, {0, 0, 0, 0});
    UseEngine(*img, GetParam());
    img->SetHighQualityInterpolation(false);
    // The text is placed at (10, 5), and the width argument is twice the natural width, so the
    // text is stretched sideways.
    ASSERT_TRUE(img->DrawText_hFont(font.font, L"MM", 0, 10, 5, alone.Width() * 2, 0,
                                    RGB(255, 255, 255)));
    // Nothing left of x 10 or above y 5; the text is stretched to twice its width.
    int first = 200, last = -1;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x)
            if (!(Get(*img, x, y) == Px{40, 40, 40, 255}) && !(x == 199 && y == 59)) {
                EXPECT_GE(x, 10);
                EXPECT_GE(y, 5);
                first = std::min(first, x);
                last = std::max(last, x);
            }
    const auto single = CoveredColumns(alone, 0, alone.Height());
    ASSERT_GE(last, 0);
    // The covered span must double. Three pixels of slack allow for the edges produced by
    // stretching.
    EXPECT_NEAR(last - first + 1, 2 * (single.second - single.first + 1), 3);
    EXPECT_EQ(Get(*img, 199, 59), (Px{0, 0, 0, 0}));  // the picture's own alpha stays
    EXPECT_EQ(Get(*img, 0, 0), (Px{40, 40, 40, 255}));
}

INSTANTIATE_TEST_SUITE_P(Text, TextOnPicture,
                         ::testing::Values(Engine::Own, Engine::GDIplus, Engine::AlphaBlend),
                         [](const auto& info) {
                             // gtest names allow only letters, digits and underscores, so these
                             // names differ from EngineName's "GDI+".
                             return std::string(info.param == Engine::Own       ? "own"
                                                : info.param == Engine::GDIplus ? "gdiplus"
                                                                                : "alphablend");
                         });

} // namespace
