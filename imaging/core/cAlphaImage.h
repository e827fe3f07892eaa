#pragma once
// cAlphaImage: the one image type of Velmora. It holds at most one picture as a bottom-up 32-bit
// DIB section whose colours are premultiplied by alpha (B, G, R, A; colour = straight * a \ 255).
//
// Several source files implement this class, one per area, each in its own section below:
//   cAlphaImage.cpp            life cycle, properties, DIB section, GDI+ tokens, SwapDIBs
//   cAlphaImageEffects.cpp     pixel effects and mirroring
//   the drawing, loading, saving and resizing files implement the members of their sections.
// The private data members are shared by every section, but only the life-cycle members create or
// free the DIB section, the own DC and the kept GDI+ wrapper.

#include <windows.h>

#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cGDIPlus.h"

class cPNGwriter;

class cAlphaImage {
public:
    // Image-type codes: the format the current picture came from (ImageType).
    static constexpr int srcNone = -1;
    static constexpr int srcBlank = 0;
    static constexpr int srcBitmap = 1;
    static constexpr int srcMetafile = 2;
    static constexpr int srcIcon = 3;
    static constexpr int srcEnhMetafile = 4;
    static constexpr int srcCursor = 5;
    static constexpr int srcBitmapStraightAlpha = 6;
    static constexpr int srcBitmapPremultiplied = 7;
    static constexpr int srcIconAlpha = 8;
    static constexpr int srcGIF = 9;
    static constexpr int srcPNG = 10;
    static constexpr int srcIconPNG = 11;
    static constexpr int srcCursorAlpha = 12;
    static constexpr int srcCheckerBoard = 64;
    static constexpr int srcTarga = 128;

    // Alpha kinds (Alpha).
    static constexpr int alphaOpaque = 0;   // every alpha byte is 255
    static constexpr int alphaBinary = 1;   // alpha bytes are only 0 and 255
    static constexpr int alphaPartial = 2;  // some alpha bytes lie between 1 and 254

    // capabilityFlags_ bits.
    static constexpr uint32_t capAlphaBlend = 1;
    static constexpr uint32_t capGDIplus = 2;
    static constexpr uint32_t capNT5 = 8;
    static constexpr uint32_t capWin98 = 16;
    static constexpr uint32_t capNoGDIplus = 32;
    static constexpr uint32_t capNT = 64;
    static constexpr uint32_t capNoZlib = 128;  // zlib switched off for this image (SetZlibAllowed)

    cAlphaImage();
    ~cAlphaImage();
    cAlphaImage(const cAlphaImage&) = delete;
    cAlphaImage& operator=(const cAlphaImage&) = delete;

    // ---- Properties --------------------------------------------------------------------------
    int Alpha() const { return alphaKind_; }
    void SetAlpha(int AlphaType) { alphaKind_ = AlphaType; }
    bool HighQualityInterpolation() const { return highQualityFlag_; }
    void SetHighQualityInterpolation(bool Value) { highQualityFlag_ = Value; }
    int ImageType() const { return imageTypeCode_; }
    bool ManageOwnDC() const { return manageDCFlag_; }
    void SetManageOwnDC(bool bManage);
    bool isAlphaBlendFriendly() const { return (capabilityFlags_ & capAlphaBlend) != 0; }
    void SetAlphaBlendFriendly(bool Enabled);
    bool isGDIplusEnabled() const { return (capabilityFlags_ & capGDIplus) != 0; }
    void SetGDIplusEnabled(bool Enabled);
    ULONG_PTR gdiToken() const { return hostToken_; }
    void SetGdiToken(ULONG_PTR Token);
    const std::any& Tag() const { return tagValue_; }
    void SetTag(std::any vValue) { tagValue_ = std::move(vValue); }
    bool KeepGDIplusActive() const { return keepGDIplusFlag_; }
    void SetKeepGDIplusActive(bool keepActive);
    int Width() const { return picWidth_; }
    int Height() const { return picHeight_; }
    uint8_t* BitsPointer() const { return bitsAddress_; }  // memory row 0 = bottom row
    int scanWidth() const { return picWidth_ * 4; }
    HBITMAP Handle() const { return dibHandle_; }
    // True when "zlib1.dll" (else "zlib.dll") exports "crc32" and zlib is not switched off here.
    bool isZlibEnabled() const;
    uint32_t CapabilityFlags() const { return capabilityFlags_; }

    // Switches zlib off (or on again) for this image, so that the own inflater and the zlib-less
    // paths can be reached where zlib is installed. Readers and writers ask FindZlibExport.
    void SetZlibAllowed(bool allowed);
    bool ZlibAllowed() const { return (capabilityFlags_ & capNoZlib) == 0; }
    // The zlib file that exports exportName: "zlib1.dll", else "zlib.dll", else empty (also when
    // zlib is switched off for this image).
    std::string FindZlibExport(const char* exportName) const;

    // ---- DIB section -------------------------------------------------------------------------
    bool GetOrginalFormat(std::vector<uint8_t>& outStream) const;
    HDC LoadDIBinDC(bool bLoad);
    bool InitializeDIB(int Width, int Height);
    void DestroyDIB();
    void EraseDIB();

    // ---- GDI+ tokens and swapping ------------------------------------------------------------
    ULONG_PTR CreateGDIplusToken();
    bool DestroyGDIplusToken(ULONG_PTR Token);
    void SwapDIBs(cAlphaImage* SwapFromDIB);

    // ---- Pixel effects and mirroring ---------------------------------------------------------
    bool CreateCheckerBoard(int CheckerSize = 12, COLORREF FirstColor = 0xFFFFFF,
                            COLORREF SecondColor = 0xC0C0C0);
    bool MakeGrayScale(int Formula);
    bool MakeImageInverse();
    bool MakeTransparent(COLORREF TransparentColor, bool Revert = false);
    bool MirrorImage(bool MirrorAxisX, bool MirrorAxisY);
    bool MakeLighterDarker(float Percent);
    bool BlendToColor(COLORREF BlendColor, int BlendOpacity = 33);

    // ---- Library-internal (image core and format readers/writers only) -----------------------
    void SetImageType(int code) { imageTypeCode_ = code; }
    void SetSourceBytes(const std::vector<uint8_t>& bytes) { sourceBytes_ = bytes; }

    // Lightens (Percent > 0) or darkens a rectangle (from the top-left) in premultiplied form.
    // srcImage given: reads this image's pixels and creates bytes anew (srcWidth*4 x srcHeight,
    // bottom-up). srcImage null: bytes is the source (rows of pixels, last row = top) and the
    // adjusted block is written back from its first byte. SrcX, SrcY come back as 0.
    void ApplyPixelEffects(cAlphaImage* srcImage, float lightAdjust, std::vector<uint8_t>& bytes,
                           int& SrcX, int& SrcY, int srcWidth, int srcHeight);
    // Mirrored copy of a rectangle (from the top-left, inside the image) when destWidth < 1
    // (left-right) and/or destHeight < 0 (top-bottom); into target's pixels when target is
    // given (it must be srcWidth x srcHeight), else into outBytes (srcWidth*4 x srcHeight,
    // bottom-up). Applies and clears lightAdjust on the copy. False when nothing is mirrored.
    bool MirrorBits(int& SrcX, int& SrcY, int srcWidth, int srcHeight, int& destWidth,
                    int& destHeight, std::vector<uint8_t>& outBytes, cAlphaImage* target,
                    float& lightAdjust);

    // ==== Drawing (render, own blend, rotation, GDI+ drawing, pixel access, text) ===============
public:
    // Pixel and region access. X and Y count from the top-left; a Width or Height of 0 means the
    // image's own. A two-dimensional array is (row length, rows) with the row length varying
    // fastest, which is the same byte order as the one-dimensional form.
    void ScaleImage(int destWidth, int destHeight, int& newWidth, int& newHeight,
                    int ScaleMode = 1) const;
    int32_t GetPixel(int X, int Y, int& AlphaValue, bool asPreMultiplied = false) const;
    bool GetDIBbits(std::vector<uint8_t>& outStream, bool as2dArray = true, bool asBGRformat = true,
                    bool as32bpp = true, bool asWordAligned = true, bool asBottomUp = true,
                    int X = 0, int Y = 0, int Width = 0, int Height = 0,
                    bool asPreMultiplied = true) const;
    uint8_t* SetPixel(int X, int Y, COLORREF Color, int AlphaValue = 255,
                      bool isPreMultiplied = false);
    bool SetDIBbits(const std::vector<uint8_t>& inStream, bool isBGRformat = true,
                    bool is32bpp = true, bool isWordAligned = true, bool isBottomUp = true,
                    int dstX = 0, int dstY = 0, int dstWidth = 0, int dstHeight = 0);
    bool GetAlphaMask(std::vector<uint8_t>& outStream, bool as2dArray = true,
                      bool asWordAligned = true, bool asBottomUp = true, int X = 0, int Y = 0,
                      int Width = 0, int Height = 0) const;
    HRGN CreateRegion(int Style = 0, int xOffset = 0, int yOffset = 0) const;
    // An empty cDIBclass receives a new image; an existing one is resized when its size differs.
    void CopyImageTo(std::unique_ptr<cAlphaImage>& cDIBclass, int newWidth = 0, int newHeight = 0,
                     bool CopyOriginalFormat = false);
    void CopyImageTo(cAlphaImage& target, int newWidth = 0, int newHeight = 0,
                     bool CopyOriginalFormat = false);

    // Text onto the image (or, on an empty image, the image becomes the text). BackColor below 0
    // means no background: the glyph coverage becomes the alpha.
    bool DrawText_stdFont(struct IFont* theFont, const std::wstring& theText, int Alignment = 0,
                          int destX = 0, int destY = 0, int destWidth = 0, int destHeight = 0,
                          COLORREF ForeColor = 0, int32_t BackColor = -1, int Opacity = 100,
                          int grayScale = -1, float Angle = 0, bool CenterOnDestXY = false);
    bool DrawText_hFont(HFONT theFontHandle, const std::wstring& theText, int Alignment = 0,
                        int destX = 0, int destY = 0, int destWidth = 0, int destHeight = 0,
                        COLORREF ForeColor = 0, int32_t BackColor = -1, int Opacity = 100,
                        int grayScale = -1, float Angle = 0, bool CenterOnDestXY = false);

    // Draws the image (or a rectangle of it) onto destinationDC, or into destHostDIB when given.
    // Negative sizes mirror; Opacity is a percentage; an Angle that is not a whole turn rotates.
    bool Render(HDC destinationDC, int destX = 0, int destY = 0, int destWidth = 0,
                int destHeight = 0, int SrcX = 0, int SrcY = 0, int srcWidth = 0,
                int srcHeight = 0, int Opacity = 100, bool Blend = true, bool SetHalfTone = true,
                cAlphaImage* destHostDIB = nullptr, int grayScale = -1,
                float LightAdjustment = 0, float Angle = 0, bool CenterOnDestXY = false);

    // ---- Drawing, library-internal ----
    // The own resampler. srcBits (srcBitsWidth x srcBitsHeight pixels, bottom-up) is the source
    // when not empty, else the image's own pixels. Writes into destDIB's pixels when given, else
    // into outBits; destWidth/destHeight come back as the size produced, srcBits is erased and
    // LightAdjustment is 0 when it was applied.
    bool ScaleToBits(HDC hDC, std::vector<uint8_t>& outBits, std::vector<uint8_t>& srcBits,
                     int srcBitsWidth, int srcBitsHeight, cAlphaImage* destDIB, int SrcX, int SrcY,
                     int srcWidth, int srcHeight, int destX, int destY, int& destWidth,
                     int& destHeight, float& LightAdjustment);
    // The own compositor. srcBits, when not empty, holds exactly destWidth x destHeight pixels
    // (bottom-up); else the image's pixels from (SrcX, SrcY) are the source. Opacity 0 to 255.
    // srcBits is always erased.
    bool BlendToDC(HDC destinationDC, std::vector<uint8_t>& srcBits, int SrcX, int SrcY,
                   int destX, int destY, int destWidth, int destHeight, int Opacity,
                   cAlphaImage* destHostDIB, int grayScale, float LightAdjustment);
    // Draws turned by Angle about the centre of the unrotated rectangle (left, top, destWidth,
    // destHeight): GDI+ first, else the own rotation. Opacity is a percentage.
    bool RenderRotated(HDC destinationDC, float Angle, int left, int top, int destWidth,
                       int destHeight, int SrcX, int SrcY, int srcWidth, int srcHeight,
                       int Opacity, cAlphaImage* destHostDIB, int grayScale,
                       float LightAdjustment);

private:
    // One pixel from up to four neighbours: lo and hi point at the left pixel of the lower and
    // upper row (the same row when fy is 0); fx and fy are the weights of the right column and
    // the upper row. A neighbour of weight exactly 0 is not read. Each byte is the floor of the
    // weighted sum.
    static void BilinearPixel(const uint8_t* lo, const uint8_t* hi, double fx, double fy,
                              uint8_t* out)
    {
        double sum[4] = {0, 0, 0, 0};
        const double wL = 1 - fx;
        auto add = [&](const uint8_t* row, double wRow) {
            for (int c = 0; c < 4; ++c)
                sum[c] += row[c] * wL * wRow;
            if (fx != 0)
                for (int c = 0; c < 4; ++c)
                    sum[c] += row[4 + c] * fx * wRow;
        };
        if (fy != 0)
            add(hi, fy);
        if (fy != 1)
            add(lo, 1 - fy);
        for (int c = 0; c < 4; ++c)
            out[c] = sum[c] >= 255 ? 255 : static_cast<uint8_t>(sum[c]);
    }
    bool RenderText(HFONT hFont, const std::wstring& theText, int Alignment, int destX,
                    int destY, int destWidth, int destHeight, COLORREF ForeColor,
                    int32_t BackColor, int Opacity, int grayScale, float Angle,
                    bool CenterOnDestXY);
    // The GDI+ wrapper for one operation: the kept one, else fresh (kept when keepIt).
    cGDIPlus& GDIplusFor(std::unique_ptr<cGDIPlus>& fresh, bool keepIt);
public:

    // ==== Loading (reader chain, bitmap reader and picture conversion) ==========================
public:
    // A drag-and-drop data object as the forms runtime hands it over: the OLE data object and
    // the names of the files it carries (GetDroppedFileNames fills them from the object).
    struct DragDropData {
        struct IDataObject* Object = nullptr;
        std::vector<std::wstring> Files;
    };

    // Every member that reaches the reader chain or converts a handle destroys the current
    // picture first; the early refusals (file not opened or of 56 bytes or less, an array window
    // under 20 bytes or outside the array, nothing on the clipboard, no such file in a list)
    // leave it as it was. iconCx, iconCy and iconBitDepth choose the entry of an icon file.
    bool LoadPicture_File(const std::wstring& FileName, int iconCx = 32, int iconCy = 32,
                          bool SaveFormat = false, int iconBitDepth = 32);
    // Why the last LoadPicture_File (also through a dropped or pasted file list) could not open
    // or read its file: the system's error code and text. 0 when nothing failed to read; a file
    // that is no picture, or a damaged one, is no read failure. A read failure stops the load at
    // once: no further reader is offered the bytes.
    DWORD ReadError() const { return readError_; }
    std::wstring ReadErrorText() const;
    // Why the last load from a file, an array, a picture or a handle gave no picture when
    // nothing failed to read: the first step that gave up, with the system's error where it
    // gave one ("CreateDIBSection 16 x 16 (error 8: ...)", "no reader took the data"). Empty
    // after a load that gave a picture.
    const std::wstring& LoadFailure() const { return loadFailure_; }
    // Library-internal: a step of a load that gives up says why; error is GetLastError's code
    // where the step has one. The first reason of a load stays: later ones are its echoes.
    void NoteLoadFailure(const std::wstring& step, DWORD error = 0);
    // streamStart below 0 counts as 0; streamLength 0 takes the rest of the array. With
    // SaveFormat and a picture that only GDI+ decoded, inStream comes back as its PNG encoding.
    bool LoadPicture_Stream(std::vector<uint8_t>& inStream, int iconCx = 32, int iconCy = 32,
                            int32_t streamStart = 0, int32_t streamLength = 0,
                            bool SaveFormat = false, int iconBitDepth = 32);
    // ResSection a name: the raw data of a custom resource through the reader chain. ResSection
    // a number (MAKEINTRESOURCE 0 bitmap, 1 icon, 2 cursor): that standard resource. ResModule
    // null: the program's own. True when this call loaded a picture; a resource that is missing,
    // shorter than 20 bytes (its window) or of another kind answers False and leaves the current
    // picture as it was.
    bool LoadPicture_Resource(LPCWSTR ResIndex, LPCWSTR ResSection, HMODULE ResModule = nullptr,
                              int iconCx = 32, int iconCy = 32, int32_t streamStart = 0,
                              int32_t streamLength = 0, int iconBitDepth = 32);
    bool LoadPicture_StdPicture(struct IPicture* Picture);
    // A bitmap, icon or cursor handle stays the caller's; a metafile or enhanced-metafile handle
    // is handed to a picture object, which deletes it.
    bool LoadPicture_ByHandle(HANDLE Handle);
    bool LoadPicture_ClipBoard();
    bool LoadPicture_DropedFiles(DragDropData* DragDrop_DataObject, int FileIndex = 1,
                                 int iconCx = 32, int iconCy = 32, bool SaveFormat = false,
                                 int iconBitDepth = 32);
    // FileIndex 0 only counts the files (into FileCount) and answers True.
    bool LoadPicture_PastedFiles(int FileIndex = 1, int iconCx = 32, int iconCy = 32,
                                 bool SaveFormat = false, int iconBitDepth = 32,
                                 int* FileCount = nullptr);
    bool LoadPicture_FromOrignalFormat(int iconCx = 32, int iconCy = 32, int iconBitDepth = 32);
    bool GetDroppedFileNames(DragDropData* OLEDragDrop_DataObject);
    // The file names of a file list on the clipboard (ListOfFiles[0] is file 1); the count.
    int GetPastedFileNames(std::vector<std::wstring>& ListOfFiles);

private:
    // The reader chain: PNG, GIF, icon or cursor, bitmap; then GDI+ and Targa while no picture.
    // file not null: works on the open file; otherwise on bytes[streamStart..+streamLength).
    bool LoadPictureEx(HANDLE file, const std::wstring& fileName, std::vector<uint8_t>& bytes,
                       int iconCx, int iconCy, int32_t streamStart, int32_t streamLength,
                       bool SaveFormat, int iconBitDepth);
    // The chain itself; LoadPictureEx makes sure a reader that stopped leaves no picture.
    bool RunReaderChain(HANDLE file, const std::wstring& fileName, std::vector<uint8_t>& bytes,
                        int iconCx, int iconCy, int32_t streamStart, int32_t streamLength,
                        bool SaveFormat, int iconBitDepth);
public:

    // ==== Saving ================================================================================
public:
    // Every SaveToFile_ member asks before it replaces an existing file (PromptOverwrite), and the
    // old file stays until the new one is complete: a declined or failed save leaves it as it was
    // and leaves no partial file. PNG and JPEG go through GDI+ first (PNG: the own writer first
    // while PNG properties are set); BMP, GIF and Targa through their own writers only.
    // TransparentFillColor is a COLORREF (red in the low byte).
    bool SaveToFile_Bitmap(const std::wstring& FileName, bool KeepPreMultipliedPixels = false,
                           COLORREF TransparentFillColor = 0, bool PromptOverwrite = true);
    bool SaveToFile_PNG(const std::wstring& FileName, bool PromptOverwrite = true);
    // Quality outside 0..255 is clamped for the own writer, which serves when GDI+ fails.
    bool SaveToFile_JPG(const std::wstring& FileName, int Quality = 70, COLORREF TransparentFillColor = 0,
                        bool PromptOverwrite = true);
    bool SaveToFile_GIF(const std::wstring& FileName, bool UseAdaptivePalette = true,
                        uint8_t OpaquenessTolerance = 128, bool PromptOverwrite = true);
    bool SaveToFile_TGA(const std::wstring& FileName, bool Compress = false, bool ReduceBitDepth = false,
                        bool AllowPreMultipliedPixels = false, bool PromptOverwrite = true);
    bool SaveToStream_Bitmap(std::vector<uint8_t>& outStream, bool KeepPreMultipliedPixels = false,
                             COLORREF TransparentFillColor = 0);
    bool SaveToStream_PNG(std::vector<uint8_t>& outStream);
    // GDI+ only: there is no other JPEG encoder for a byte array.
    bool SaveToStream_JPG(std::vector<uint8_t>& outStream, int Quality = 70);
    // PromptOverwrite is not used by the stream members.
    bool SaveToStream_GIF(std::vector<uint8_t>& outStream, bool UseAdaptivePalette = true,
                          uint8_t OpaquenessTolerance = 128, bool PromptOverwrite = true);
    bool SaveToStream_TGA(std::vector<uint8_t>& outStream, bool Compress = false, bool ReduceBitDepth = false,
                          bool AllowPreMultipliedPixels = false, bool PromptOverwrite = true);
    // PropertyID -1 drops every PNG property. A PropertyValue sets one (the ids and values of
    // cPNGwriter; Caption_Misc is the keyword of a custom text, id 1024); left out (nullopt) it
    // removes one. While properties are set, PNG saves go through the own writer first.
    bool PngPropertySet(int PropertyID, const std::optional<std::any>& PropertyValue = std::nullopt,
                        const std::wstring& Caption_Misc = {});
    // Without properties: id 4096 gives int32_t -1, id 2048 the SYSTEMTIME of 30 December 1899
    // 00:00, any other id an empty std::wstring.
    std::any PngPropertyGet(int PropertyID, const std::wstring& Caption_Misc = {}) const;

private:
    // May FileName be written? False for an empty name, no picture, or a declined overwrite of an
    // existing file ("Overwrite existing file?"). The old file is replaced only when the new one
    // is complete.
    bool ConfirmOverwrite(const std::wstring& FileName, bool PromptOverwrite);
    // The PNG encoders in their order: into FileName when not empty, else into outStream.
    bool EncodePNG(const std::wstring& FileName, std::vector<uint8_t>& outStream);
public:

    // ==== Resizing and icon sizes ===============================================================
public:
    // Resamples to |newWidth| x |newHeight| (0 keeps that size); a negative size mirrors.
    bool Resize(int newWidth, int newHeight);
    // The smallest rectangle (from the top-left) holding every pixel whose alpha is not 0,
    // examining the sides of Method (1 left, 2 top, 4 right, 8 bottom; 0 all). UpdateDIB cuts the
    // image to it. False for an empty result.
    bool TrimImage(bool UpdateDIB, int Method, int& X, int& Y, int& Width, int& Height);
    bool TileImage(HDC destinationDC, int destX, int destY, int destWidth, int destHeight,
                   int TileWidth = 0, int TileHeight = 0, int ColumnGap = 0, int RowGap = 0,
                   bool StaggerRows = false, bool FlipAlternateTilesX = false,
                   bool FlipAlternateTilesY = false, int Opacity = 100, int grayScale = -1,
                   float LightAdjustment = 0);
    // One entry of an icon file: its size, bit depth and colour code (2, 4, 16, 256, 0xFFFF00 for
    // other depths below 24, 0xFF000000 for 24 bits, -1 above).
    struct IconEntrySize {
        int32_t Width = 0;
        int32_t Height = 0;
        int32_t bitDepth = 0;
        int32_t ColorCode = 0;
    };
    // The entries of the icon file the image came from, in file order; the number of entries
    // (0, sizeArray untouched, when the image is no icon).
    int SourceIconSizes(std::vector<IconEntrySize>& sizeArray) const;
    // A blurred silhouette of the image in Color (red in the low byte), 2 x blurDepth larger.
    std::unique_ptr<cAlphaImage> CreateDropShadow(int blurDepth = 4, COLORREF Color = 0xC0C0C0) const;
    bool RenderDropShadow_JIT(HDC hDC, int X, int Y, int blurDepth = 4, COLORREF Color = 0xC0C0C0,
                              int Opacity = 50, float LightAdjustment = 0,
                              cAlphaImage* destHostDIB = nullptr) const;

private:
    // A blank image of the given size that takes this image's settings and state.
    std::unique_ptr<cAlphaImage> MakeDerivedImage(int width, int height, bool withRenderSettings) const;
public:

    // ==== Shared data (every section may use it) ================================================
private:
    friend class cGDIPlus;

    std::any tagValue_;                          // Tag
    std::shared_ptr<cPNGwriter> pngProperties_;  // PNG text/time properties until a PNG save
    bool highQualityFlag_ = false;               // HighQualityInterpolation
    HBITMAP dibHandle_ = nullptr;                // Handle; null = no picture
    uint8_t* bitsAddress_ = nullptr;             // BitsPointer
    int picHeight_ = 0;                          // Height, always >= 0
    int picWidth_ = 0;                           // Width
    HDC ownDC_ = nullptr;                        // memory DC for the DIB, or null
    HGDIOBJ replacedBitmap_ = nullptr;           // bitmap the DIB replaced in ownDC_; null = not selected
    uint32_t capabilityFlags_ = 0;
    int imageTypeCode_ = srcNone;                // ImageType
    bool manageDCFlag_ = false;                  // ManageOwnDC
    int alphaKind_ = alphaOpaque;                // Alpha
    ULONG_PTR hostToken_ = 0;                    // gdiToken supplied by the user
    std::vector<uint8_t> sourceBytes_;           // source bytes of the picture, kept on request
    std::unique_ptr<cGDIPlus> keptGDIplus_;      // kept while KeepGDIplusActive is on
    bool keepGDIplusFlag_ = false;               // KeepGDIplusActive
    DWORD readError_ = 0;                        // ReadError
    std::wstring loadFailure_;                   // LoadFailure

    void ReleaseOwnDC();
};
