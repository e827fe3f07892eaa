#pragma once
// cGDIPlus: the image core's only door to GDI+. GDI+ is optional: gdiplus.dll is loaded at run
// time (from the program's folder or the system folders only) and its flat functions are
// resolved by name when first called. No member shows a message or throws.
//
// cGDIPlus.cpp holds start-up, shut-down and the token rule; the drawing, loading and saving
// members live in the section below and in their own .cpp files.

#include <windows.h>
#include <objidl.h>

#include <cstdint>
#include <string>
#include <vector>

class cAlphaImage;

class cGDIPlus {
public:
    cGDIPlus();
    ~cGDIPlus();
    cGDIPlus(const cGDIPlus&) = delete;
    cGDIPlus& operator=(const cGDIPlus&) = delete;

    // True when this object holds an own token, or when GDI+ could be started into gdiToken
    // (nullptr: a local variable). With KeepToken false GDI+ is ended again at once.
    bool isGDIplusOk(ULONG_PTR* gdiToken = nullptr, bool KeepToken = false);

    // shutDown false: starts GDI+ into Token (true when started). shutDown true: releases the
    // cached bitmap, ends GDI+ for Token when it is not 0 and sets Token to 0; returns false.
    bool InitializeGDIplus(ULONG_PTR& Token, bool shutDown);

    // The token an operation runs under: GlobalToken when not 0, else the own token, started
    // here when needed (0 when GDI+ cannot start). checkLibrary: first require gdiplus.dll to
    // export "GdiplusStartup" (loading and saving do, rendering does not).
    ULONG_PTR OperationToken(ULONG_PTR GlobalToken, bool checkLibrary);

    // A flat GDI+ function by its published name, or null when gdiplus.dll or the export is
    // missing. Cast to the function's own type (all flat functions are WINAPI).
    static FARPROC GdiplusProc(const char* name);
    template <class Fn>
    static Fn GdiplusFn(const char* name) {
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(GdiplusProc(name)));
    }

    // ==== GDI+ drawing, loading and saving ======================================================
public:
    // Encodes the host as PNG or JPEG into FileName, or into outStream (erased first, the file
    // from index 0) when FileName is empty. JPEG: Quality is clamped to 30..100 and transparency
    // is flattened over TransFillColor.
    bool SaveToPNG(const std::wstring& FileName, std::vector<uint8_t>& outStream,
                   cAlphaImage& cHost, ULONG_PTR GlobalToken = 0);
    bool SaveToJPG(const std::wstring& FileName, std::vector<uint8_t>& outStream,
                   cAlphaImage& cHost, int Quality = 80, COLORREF TransFillColor = 0,
                   ULONG_PTR GlobalToken = 0);

    // Draws the host onto hDC: negative sizes mirror, Angle turns about the centre of the
    // destination rectangle, Opacity is a percentage.
    bool RenderGDIplus(cAlphaImage& cHost, HDC hDC, float Angle, int Opacity, int destX,
                       int destY, int destWidth, int destHeight, int SrcX, int SrcY,
                       int srcWidth, int srcHeight, bool highQuality, int grayScale,
                       ULONG_PTR GlobalToken, float LightAdjustment);
    // Decodes FileName when not empty, else all of inStream, into cHost (image type 10).
    bool LoadPictureGDIplus(const std::wstring& FileName, const std::vector<uint8_t>& inStream,
                            cAlphaImage& cHost, ULONG_PTR GlobalToken);
    bool LoadPictureGDIplus(const std::wstring& FileName, const uint8_t* inBytes, size_t inCount,
                            cAlphaImage& cHost, ULONG_PTR GlobalToken);

private:
    static std::wstring StringFromPointer(const wchar_t* address);
    // 1-based number of the encoder for mimeType (case ignored), or -1.
    static int GetEncoderClsid(const std::wstring& mimeType, CLSID& clsid);
    // Copies the stream's bytes (its logical size, not the allocation's) into bytes.
    static bool StreamToArray(IStream* stream, std::vector<uint8_t>& bytes);
    // A stream over movable memory holding bytes[start..]; an empty source gives an empty stream.
    static IStream* ArrayToStream(const uint8_t* bytes, size_t count);
    // The cached bitmap over cHost's pixels, upright and live (made when missing), or null.
    void* CachedBitmap(cAlphaImage& cHost);
    // A bitmap showing cHost in orientation value (6 = upright): the cached bitmap itself, or a
    // turned copy in temp that the caller disposes.
    void* SetRotateFlip(cAlphaImage& cHost, int value, void*& temp);
    cAlphaImage* cachedHost_ = nullptr;  // the host whose pixels the cached bitmap shows
    uint8_t* cachedBits_ = nullptr;
    int cachedWidth_ = 0;
    int cachedHeight_ = 0;
public:

    // ==== Shared data ===========================================================================
private:
    void* cachedBitmap_ = nullptr;  // GpBitmap laid over the host's pixel memory, or null
    ULONG_PTR ownToken_ = 0;        // the start-up this object made itself, or 0
    int orientation_ = 0;           // rotate-and-flip value applied to cachedBitmap_
};
