/*
 * Reads the system font descriptions once at construction, then creates each kind's GDI font on
 * first request and converts a kind's height to pixels for a device.
 */
#include "common/DefPrefsHandles.h"

#include <cstdlib>

#include "common/NumberedError.h"

namespace {

[[noreturn]] void RaiseSubscriptError()
{
    throw NumberedError(9, std::wstring(), L"Subscript out of range");
}

} // namespace

void SystemFontDescriptions::Read()
{
    metrics = NONCLIENTMETRICSA{};
    iconTitle = LOGFONTA{};
    metrics.cbSize = sizeof(NONCLIENTMETRICSA);
    metricsRead = ::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, 0, &metrics, 0) != FALSE;
    // The icon-title font is read only after the metrics read succeeded, so a failed first read
    // leaves both zeroed.
    iconTitleRead = metricsRead &&
                    ::SystemParametersInfoA(SPI_GETICONTITLELOGFONT, sizeof(LOGFONTA), &iconTitle, 0) != FALSE;
}

const LOGFONTA& SystemFontDescriptions::Get(int kind) const
{
    switch (kind) {
    case kFontIconTitle: return iconTitle;
    case kFontCaption: return metrics.lfCaptionFont;
    case kFontSmallCaption: return metrics.lfSmCaptionFont;
    case kFontMenu: return metrics.lfMenuFont;
    case kFontStatus: return metrics.lfStatusFont;
    case kFontMessage: return metrics.lfMessageFont;
    default: RaiseSubscriptError();
    }
}

int FontHeightInPixels(LONG lfHeight, int dpiY)
{
    const long long num = static_cast<long long>(lfHeight) * dpiY;
    long long q = num / 72;
    const long long twiceRest = 2 * std::llabs(num % 72);
    // Rounds halves to even. At 96 dpi, lfHeight -12 gives num -1152, which divides exactly to
    // -16. A num of 36 gives q 0 and twiceRest 72; q is even, so it stays 0. A num of 108 gives q
    // 1; q is odd, so it becomes 2.
    if (twiceRest > 72 || (twiceRest == 72 && q % 2 != 0))
        q += num < 0 ? -1 : 1;
    return static_cast<int>(q);
}

DefPrefsHandles::DefPrefsHandles()
{
    fonts_.Read();
}

HFONT DefPrefsHandles::GetHandle(int FontType)
{
    if (FontType < 1 || FontType > 6)
        RaiseSubscriptError();
    const auto i = static_cast<size_t>(FontType - 1);
    // created_ records the attempt, so a failed creation is not retried and keeps returning null.
    if (!created_[i]) {
        handles_[i].reset(::CreateFontIndirectA(&fonts_.Get(FontType)));
        created_[i] = true;
    }
    return handles_[i].get();
}

int DefPrefsHandles::GetHeightInPixel(int FontType, HDC hDC) const
{
    if (FontType < 1 || FontType > 6)
        return 0;
    return FontHeightInPixels(fonts_.Get(FontType).lfHeight, ::GetDeviceCaps(hDC, LOGPIXELSY));
}
