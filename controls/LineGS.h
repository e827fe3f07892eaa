#pragma once
// Anti-aliased lines, ellipses and elliptic arcs in one colour. The device-context members
// read and write each touched pixel through GDI; the pixel-array members draw on a 32-bit
// copy of a bitmap taken with DIB and written back with Array2Pic.

#include <windows.h>

#include <cstdint>
#include <vector>

class LineGS {
public:
    LineGS() = default;
    LineGS(const LineGS&) = delete;
    LineGS& operator=(const LineGS&) = delete;

    // Copies the W1 x H1 bitmap into the pixel array (row 0 at the top) and holds it.
    void DIB(HDC hDC, HBITMAP Handle, std::int32_t W1, std::int32_t H1);
    void CircleGP(HDC hDC, std::int32_t x1, std::int32_t y1, std::int32_t RadiusX, std::int32_t RadiusY,
                  COLORREF Color, std::int32_t Thickness = 1);
    // Angles in degrees: 0 is straight up, growing clockwise.
    void ArcGP(HDC hDC, std::int32_t x1, std::int32_t y1, std::int32_t RadiusX, std::int32_t RadiusY,
               float StartAngle, float StopAngle, COLORREF Color, std::int32_t Thickness = 1);
    void CircleDIB(std::int32_t x1, std::int32_t y1, std::int32_t RadiusX, std::int32_t RadiusY,
                   COLORREF Color, std::int32_t Thickness = 1);
    void ArcDIB(std::int32_t x1, std::int32_t y1, std::int32_t RadiusX, std::int32_t RadiusY,
                float StartAngle, float StopAngle, COLORREF Color, std::int32_t Thickness = 1);
    // Translates OLE system colours; a failed translation gives black.
    void SetRGBComponents(COLORREF Color);
    // As LineGP, but Color is a plain RGB value and is not translated.
    void LineS(HDC hDC, std::int16_t x1, std::int16_t y1, std::int16_t X2, std::int16_t Y2, COLORREF Color);
    // A coordinate difference beyond 16 bits raises NumberedError 6 "Overflow".
    void LineGP(HDC hDC, std::int16_t x1, std::int16_t y1, std::int16_t X2, std::int16_t Y2, COLORREF Color);
    // Does nothing while no array is held.
    void LineDIB(std::int16_t x1, std::int16_t y1, std::int16_t X2, std::int16_t Y2, COLORREF Color);
    void Array2Pic();

private:
    enum class Target { Device, Array };

    static COLORREF OleColorToRGB(COLORREF Color);
    void ReadDIBits();
    static float AngleStep(std::int32_t Radius, std::int32_t Thickness);
    void BlendPixel(std::int32_t x, std::int32_t y, std::int32_t Alpha);
    void BlendPixelDIB(std::int32_t x, std::int32_t y, std::int32_t Alpha);

    static void CheckDeltas(std::int16_t x1, std::int16_t y1, std::int16_t X2, std::int16_t Y2);
    void Blend(Target Where, std::int32_t x, std::int32_t y, std::int32_t Alpha);
    void DrawLine(Target Where, std::int16_t x1, std::int16_t y1, std::int16_t X2, std::int16_t Y2,
                  bool Caps);
    void Splat(Target Where, float fx, float fy);
    void Ellipse(Target Where, std::int32_t x1, std::int32_t y1, std::int32_t RadiusX, std::int32_t RadiusY,
                 std::int32_t Thickness);
    void Arc(Target Where, std::int32_t x1, std::int32_t y1, std::int32_t RadiusX, std::int32_t RadiusY,
             float StartAngle, float StopAngle, std::int32_t Thickness);
    bool ArrayHeldOrWarn(const wchar_t* Member) const;

    BITMAPINFOHEADER header_{};
    std::vector<std::uint32_t> pixels_;
    bool arrayHeld_ = false;
    std::int32_t red_ = 0;
    std::int32_t green_ = 0;
    std::int32_t blue_ = 0;
    COLORREF color_ = 0;
    HDC hDC_ = nullptr;
    std::int32_t w1_ = 0;
    std::int32_t h1_ = 0;
    HBITMAP bitmap_ = nullptr;
};
