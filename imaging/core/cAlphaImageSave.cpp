// cAlphaImage, saving: the overwrite question, the choice of encoder per format and the PNG
// properties kept between saves.
#include "imaging/core/cAlphaImage.h"

#include "imaging/core/ImagePrompt.h"
#include "imaging/core/cBMPparser.h"
#include "imaging/core/modParsers.h"
#include "imaging/formats/WriterFile.h"
#include "imaging/formats/cGIFparser.h"
#include "imaging/formats/cJPGWriter.h"
#include "imaging/formats/cPNGwriter.h"
#include "imaging/formats/cTGAparser.h"

#include <exception>

namespace {

// The encoder writes a file beside FileName, which takes FileName's place only when the encoder
// succeeded. The overwrite was confirmed before, so a read-only file is replaced too.
template <class Encode>
bool SaveThroughReplacement(const std::wstring& FileName, Encode encode)
{
    // The replacement file is never committed unless the encoder returns true, so a failed encode
    // leaves FileName as it was.
    ReplacementFile file;
    // When no replacement file can be started beside FileName, the save fails before any encoder
    // runs.
    if (!file.Begin(FileName, true))
        return false;
    if (!encode(file.Name()))
        return false;  // the unfinished file goes with `file`
    // The save reports Commit's result, so a failed swap counts as a failed save even after the
    // encoder wrote every byte.
    return file.Commit();
}

} // namespace

// Every SaveToFile_ method calls this first and stops on false. It is false for an empty name, for
// an image with no pixels, when the user declines, or when the check throws. It is true when the
// file is absent or may be overwritten.
bool cAlphaImage::ConfirmOverwrite(const std::wstring& FileName, bool PromptOverwrite)
{
    try {
        // Without dibHandle_ there is nothing to encode, so a save of an empty image fails here
        // before any file exists.
        if (FileName.empty() || !dibHandle_)
            return false;
        // A missing target needs no question. The second argument passes whether the capNT bit is
        // set in capabilityFlags_.
        if (!PathExists(FileName, (capabilityFlags_ & capNT) != 0))
            return true;
        // With PromptOverwrite false an existing file is replaced without asking. A No answer
        // cancels the save.
        if (PromptOverwrite && !ImagePrompt::AskYesNo(L"Overwrite existing file?", L"Overwrite Confirmation"))
            return false;
        // Nothing is removed here: the old file is replaced once the new one is complete.
        return true;
    } catch (const std::exception&) {
        // An exception from the path check or the prompt counts as "do not save", so callers only
        // ever see false.
        return false;
    }
}

// An empty FileName makes the chosen writer fill outStream instead of a file, which is how
// SaveToStream_PNG uses it. The writers run in turn until one returns true.
bool cAlphaImage::EncodePNG(const std::wstring& FileName, std::vector<uint8_t>& outStream)
{
    // `fresh` lives in this function's scope and not the lambda's, so whatever GDIplusFor puts in
    // it outlives the call that uses it.
    std::unique_ptr<cGDIPlus> fresh;
    // This yields false at once when GDI+ is switched off, which sends both orders below on to the
    // other writer.
    auto viaGDIplus = [&] {
        return isGDIplusEnabled() && GDIplusFor(fresh, false).SaveToPNG(FileName, outStream, *this, hostToken_);
    };
    // Only the own writer carries the properties, so it goes first while there are any.
    if (pngProperties_)
        return pngProperties_->SaveAsPNG(*this, FileName, outStream) || viaGDIplus();
    // With no properties set, GDI+ goes first and a fresh cPNGwriter is used only when GDI+ is off
    // or fails.
    return viaGDIplus() || cPNGwriter().SaveAsPNG(*this, FileName, outStream);
}

// ---- files --------------------------------------------------------------------------------------

bool cAlphaImage::SaveToFile_Bitmap(const std::wstring& FileName, bool KeepPreMultipliedPixels,
                                    COLORREF TransparentFillColor, bool PromptOverwrite)
{
    // All five file savers follow the same order: confirm, then encode into the replacement file,
    // then commit.
    if (!ConfirmOverwrite(FileName, PromptOverwrite))
        return false;
    return SaveThroughReplacement(FileName, [&](const std::wstring& name) {
        // The writer is given a non-empty name, so this vector is only there to fill the
        // parameter.
        std::vector<uint8_t> unused;
        // The encoder writes to `name`, the replacement file, and never to FileName directly.
        return cBMPparser().SaveAsBMP(*this, name, unused, KeepPreMultipliedPixels, TransparentFillColor);
    });
}

bool cAlphaImage::SaveToFile_PNG(const std::wstring& FileName, bool PromptOverwrite)
{
    if (!ConfirmOverwrite(FileName, PromptOverwrite))
        return false;
    return SaveThroughReplacement(FileName, [&](const std::wstring& name) {
        std::vector<uint8_t> unused;
        return EncodePNG(name, unused);
    });
}

bool cAlphaImage::SaveToFile_JPG(const std::wstring& FileName, int Quality, COLORREF TransparentFillColor,
                                 bool PromptOverwrite)
{
    if (!ConfirmOverwrite(FileName, PromptOverwrite))
        return false;
    return SaveThroughReplacement(FileName, [&](const std::wstring& name) {
        std::vector<uint8_t> unused;
        // GDI+ is tried first. The own writer runs only when GDI+ is off or its save fails.
        if (isGDIplusEnabled()) {
            std::unique_ptr<cGDIPlus> fresh;
            // GDI+ receives Quality as given. Only the fallback below clamps it.
            if (GDIplusFor(fresh, false).SaveToJPG(name, unused, *this, Quality, TransparentFillColor, hostToken_))
                return true;
        }
        // The own writer takes the quality as a byte: out-of-range values are clamped, not wrapped.
        const uint8_t quality = static_cast<uint8_t>(Quality < 0 ? 0 : (Quality > 255 ? 255 : Quality));
        // For example, a Quality of 300 becomes 255 and -5 becomes 0 before the own writer sees
        // it.
        return cJPGWriter().SaveAsJPG(name, unused, this, quality, static_cast<int32_t>(TransparentFillColor));
    });
}

bool cAlphaImage::SaveToFile_GIF(const std::wstring& FileName, bool UseAdaptivePalette,
                                 uint8_t OpaquenessTolerance, bool PromptOverwrite)
{
    if (!ConfirmOverwrite(FileName, PromptOverwrite))
        return false;
    return SaveThroughReplacement(FileName, [&](const std::wstring& name) {
        std::vector<uint8_t> unused;
        // The arguments are passed as local copies, so whatever SaveAsGIF does with them leaves
        // the caller's parameters untouched.
        bool adaptive = UseAdaptivePalette;
        uint8_t tolerance = OpaquenessTolerance;
        return cGIFparser().SaveAsGIF(*this, name, unused, adaptive, tolerance);
    });
}

bool cAlphaImage::SaveToFile_TGA(const std::wstring& FileName, bool Compress, bool ReduceBitDepth,
                                 bool AllowPreMultipliedPixels, bool PromptOverwrite)
{
    if (!ConfirmOverwrite(FileName, PromptOverwrite))
        return false;
    return SaveThroughReplacement(FileName, [&](const std::wstring& name) {
        // Since a file name is given, this buffer is not read after the call.
        std::vector<uint8_t> built;
        return cTGAparser().SaveAsTGA(name, built, *this, AllowPreMultipliedPixels, Compress, ReduceBitDepth);
    });
}

// ---- byte arrays --------------------------------------------------------------------------------

bool cAlphaImage::SaveToStream_Bitmap(std::vector<uint8_t>& outStream, bool KeepPreMultipliedPixels,
                                      COLORREF TransparentFillColor)
{
    // Stream saves skip ConfirmOverwrite, so they check for an image here themselves.
    if (!dibHandle_)
        return false;
    try {
        // The empty name tells SaveAsBMP to build the bytes in outStream instead of opening a
        // file.
        return cBMPparser().SaveAsBMP(*this, std::wstring(), outStream, KeepPreMultipliedPixels,
                                      TransparentFillColor);
    } catch (const std::exception&) {
        // After an exception the vector is emptied, so a caller never gets half a bitmap along
        // with false.
        outStream.clear();
        return false;
    }
}

bool cAlphaImage::SaveToStream_PNG(std::vector<uint8_t>& outStream)
{
    if (!dibHandle_)
        return false;
    // This uses the same writer order as the file save, chosen by whether PNG properties are set.
    return EncodePNG(std::wstring(), outStream);
}

bool cAlphaImage::SaveToStream_JPG(std::vector<uint8_t>& outStream, int Quality)
{
    // Unlike the file save, JPG bytes come only from GDI+: with GDI+ off this is always false.
    if (!dibHandle_ || !isGDIplusEnabled())
        return false;
    std::unique_ptr<cGDIPlus> fresh;
    // The transparent fill colour is fixed at 0 here.
    return GDIplusFor(fresh, false).SaveToJPG(std::wstring(), outStream, *this, Quality, 0, hostToken_);
}

bool cAlphaImage::SaveToStream_GIF(std::vector<uint8_t>& outStream, bool UseAdaptivePalette,
                                   uint8_t OpaquenessTolerance, bool /*PromptOverwrite*/)
{
    if (!dibHandle_)
        return false;
    // The arguments are copied as in the file save, so SaveAsGIF never reaches the caller's
    // values.
    bool adaptive = UseAdaptivePalette;
    uint8_t tolerance = OpaquenessTolerance;
    return cGIFparser().SaveAsGIF(*this, std::wstring(), outStream, adaptive, tolerance);
}

bool cAlphaImage::SaveToStream_TGA(std::vector<uint8_t>& outStream, bool Compress, bool ReduceBitDepth,
                                   bool AllowPreMultipliedPixels, bool /*PromptOverwrite*/)
{
    if (!dibHandle_)
        return false;
    return cTGAparser().SaveAsTGA(std::wstring(), outStream, *this, AllowPreMultipliedPixels, Compress,
                                  ReduceBitDepth);
}

// ---- PNG properties -----------------------------------------------------------------------------

bool cAlphaImage::PngPropertySet(int PropertyID, const std::optional<std::any>& PropertyValue,
                                 const std::wstring& Caption_Misc)
{
    // -1 drops every stored property. Later PNG saves then try GDI+ first again.
    if (PropertyID == -1) {
        pngProperties_.reset();
        return true;
    }
    // A present value sets the property, and the property-holding writer is created on first use.
    if (PropertyValue) {
        if (!pngProperties_)
            pngProperties_ = std::make_shared<cPNGwriter>();
        // The writer stays even when PropertySet fails, so from then on EncodePNG keeps trying it
        // first.
        return pngProperties_->PropertySet(PropertyID, *PropertyValue, Caption_Misc);
    }
    // An absent value removes the property. With no properties stored there is nothing to remove,
    // so the result is false.
    return pngProperties_ && pngProperties_->PropertyRemove(PropertyID, Caption_Misc);
}

// With no properties stored, defaults are returned: -1 for the background, the zero variant date
// for the time, and an empty string for any other ID.
std::any cAlphaImage::PngPropertyGet(int PropertyID, const std::wstring& Caption_Misc) const
{
    if (pngProperties_)
        return pngProperties_->PropertyGet(PropertyID, Caption_Misc);
    if (PropertyID == cPNGwriter::pngBackground)
        return int32_t{-1};
    if (PropertyID == cPNGwriter::pngTime) {
        SYSTEMTIME zero{};
        VariantTimeToSystemTime(0.0, &zero);  // midnight, 30 December 1899
        return zero;
    }
    return std::wstring();
}
