#pragma once
// Helpers for the drawing tests: small pictures built pixel by pixel, engine switches, reading
// pixels back from images and memory DCs.
#include "imaging/core/cAlphaImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace drawtest {

struct Px {
    int b, g, r, a;
    bool operator==(const Px& o) const { return b == o.b && g == o.g && r == o.r && a == o.a; }
};

inline std::ostream& operator<<(std::ostream& os, const Px& p)
{
    return os << "(B" << p.b << " G" << p.g << " R" << p.r << " A" << p.a << ")";
}

// Pixel (x, y) counted from the top-left.
inline uint8_t* At(const cAlphaImage& img, int x, int y)
{
    return img.BitsPointer() + static_cast<size_t>(img.Height() - 1 - y) * img.scanWidth() + x * 4;
}

inline Px Get(const cAlphaImage& img, int x, int y)
{
    GdiFlush();
    const uint8_t* p = At(img, x, y);
    return Px{p[0], p[1], p[2], p[3]};
}

inline void Put(cAlphaImage& img, int x, int y, Px v)
{
    uint8_t* p = At(img, x, y);
    p[0] = static_cast<uint8_t>(v.b);
    p[1] = static_cast<uint8_t>(v.g);
    p[2] = static_cast<uint8_t>(v.r);
    p[3] = static_cast<uint8_t>(v.a);
}

inline void Fill(cAlphaImage& img, Px v)
{
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x)
            Put(img, x, y, v);
}

// The engines a draw can take; tests switch the others off on the image itself.
enum class Engine { AlphaBlend, GDIplus, Own };

inline const char* EngineName(Engine e)
{
    return e == Engine::AlphaBlend ? "AlphaBlend" : e == Engine::GDIplus ? "GDI+" : "own";
}

inline void UseEngine(cAlphaImage& img, Engine e)
{
    img.SetGDIplusEnabled(e == Engine::GDIplus);
    img.SetAlphaBlendFriendly(e == Engine::AlphaBlend);
}

inline std::unique_ptr<cAlphaImage> NewImage(int w, int h, Px fill = Px{0, 0, 0, 0})
{
    auto img = std::make_unique<cAlphaImage>();
    EXPECT_TRUE(img->InitializeDIB(w, h));
    Fill(*img, fill);
    return img;
}

// The source picture most drawing tests use, 4 x 2, premultiplied:
//   top:    red, green, blue, half-transparent white
//   bottom: black, transparent, half-transparent red, white
inline std::unique_ptr<cAlphaImage> SourcePicture()
{
    auto img = NewImage(4, 2);
    Put(*img, 0, 0, {0, 0, 255, 255});
    Put(*img, 1, 0, {0, 255, 0, 255});
    Put(*img, 2, 0, {255, 0, 0, 255});
    Put(*img, 3, 0, {128, 128, 128, 128});
    Put(*img, 0, 1, {0, 0, 0, 255});
    Put(*img, 1, 1, {0, 0, 0, 0});
    Put(*img, 2, 1, {0, 0, 128, 128});
    Put(*img, 3, 1, {255, 255, 255, 255});
    img->SetAlpha(cAlphaImage::alphaPartial);
    img->SetImageType(cAlphaImage::srcBitmapPremultiplied);
    return img;
}

inline int MaxDifference(const cAlphaImage& a, const cAlphaImage& b, bool withAlpha, int* atX = nullptr,
                         int* atY = nullptr)
{
    int worst = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) {
            const Px p = Get(a, x, y), q = Get(b, x, y);
            int d = std::max({std::abs(p.b - q.b), std::abs(p.g - q.g), std::abs(p.r - q.r)});
            if (withAlpha)
                d = std::max(d, std::abs(p.a - q.a));
            if (d > worst) {
                worst = d;
                if (atX)
                    *atX = x;
                if (atY)
                    *atY = y;
            }
        }
    return worst;
}

// A memory DC over a 32-bit DIB of its own, for draws onto a device context.
class MemoryCanvas {
public:
    MemoryCanvas(int w, int h, Px fill)
    {
        image_.InitializeDIB(w, h);
        Fill(image_, fill);
        image_.SetManageOwnDC(true);
        dc_ = image_.LoadDIBinDC(true);
    }
    ~MemoryCanvas() { image_.LoadDIBinDC(false); }
    HDC dc() const { return dc_; }
    const cAlphaImage& image() const { return image_; }

private:
    cAlphaImage image_;
    HDC dc_ = nullptr;
};

} // namespace drawtest
