#include "switcher/modResize.h"

#include "common/Handles.h"
#include "forms/Conversion.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace modResize {

namespace {

// A window's whole-window DC from GetWindowDC, given back when it goes.
class WholeWindowDC {
public:
    explicit WholeWindowDC(HWND window) : window_(window), dc_(GetWindowDC(window)) {}
    ~WholeWindowDC()
    {
        if (dc_)
            ReleaseDC(window_, dc_);
    }
    WholeWindowDC(const WholeWindowDC&) = delete;
    WholeWindowDC& operator=(const WholeWindowDC&) = delete;
    HDC get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

// Where captures land: a screen-sized 24-bit DIB section selected into a memory context. It is
// made once and kept (made again only when the screen size changes), so a capture is one
// BitBlt straight into memory that the resampler reads in place, with nothing allocated or
// copied between the hot key and the thumbnail.
struct Surface {
    UniqueDC dc;
    UniqueBitmap section;
    HGDIOBJ displaced = nullptr;
    std::uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;

    Surface() = default;
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    ~Surface()
    {
        if (dc && displaced)
            SelectObject(dc.get(), displaced);
        // Members go in reverse order: the section, then the context.
    }
    std::size_t Bytes() const { return static_cast<std::size_t>(RowStride(width) * height); }
};

std::unique_ptr<Surface> g_Surface;
bool g_Pending = false;
std::vector<std::uint8_t> g_ThumbBits;

// The surface for a screen of that size; null when GDI refuses one.
Surface* SurfaceFor(int width, int height)
{
    if (g_Surface && g_Surface->width == width && g_Surface->height == height)
        return g_Surface.get();
    g_Surface.reset();
    if (width <= 0 || height <= 0)
        return nullptr;
    auto surface = std::make_unique<Surface>();
    surface->width = width;
    surface->height = height;
    BITMAPINFO bi = Header24(width, height);
    void* bits = nullptr;
    surface->dc.reset(CreateCompatibleDC(nullptr));
    surface->section.reset(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!surface->dc || !surface->section || !bits)
        return nullptr;
    surface->displaced = SelectObject(surface->dc.get(), surface->section.get());
    surface->bits = static_cast<std::uint8_t*>(bits);
    // Touch every page now, so that the first capture does not pay for them.
    std::memset(bits, 0, surface->Bytes());
    g_Surface = std::move(surface);
    return g_Surface.get();
}

// Source's picture from (0, 0), layered windows included, into the surface. A copy that fails
// leaves it untouched, so it is cleared: the kept surface would still hold the last capture.
void BlitInto(const Surface& surface, HDC source)
{
    if (!BitBlt(surface.dc.get(), 0, 0, surface.width, surface.height, source, 0, 0, SRCCOPY | CAPTUREBLT)) {
        GdiFlush();
        std::memset(surface.bits, 0, surface.Bytes());
    }
}

void BlitScreen(const Surface& surface)
{
    const WholeWindowDC screen(GetDesktopWindow());
    BlitInto(surface, screen.get());
}

// The filter in whole numbers. Target position t of an axis samples source position
// t (S - 1) / (T - 1) = i + r / D with D = T - 1 (1 for a single target pixel, which samples
// the first source pixel). Its taps i - 1 .. i + 2 weigh D - r, 2D - r, D + r and r over 4D, the
// tent at the distances 1 + r / D, r / D, 1 - r / D and 2 - r / D, and lie clamped to the
// picture, which repeats the edge pixels. A target pixel is then a whole sum over 16 D_x D_y.
struct AxisTaps {
    std::int32_t index[4];
    std::int64_t weight[4];
    std::int64_t d;
};

AxisTaps TapsAt(std::int64_t t, int sourceSize, int targetSize)
{
    AxisTaps taps{};
    taps.d = targetSize > 1 ? targetSize - 1 : 1;
    const std::int64_t n = targetSize > 1 ? static_cast<std::int64_t>(sourceSize) - 1 : 0;
    const std::int64_t p = t * n;
    const std::int64_t i = p / taps.d;
    const std::int64_t r = p % taps.d;
    const std::int64_t w[4] = {taps.d - r, 2 * taps.d - r, taps.d + r, r};
    for (int k = 0; k < 4; ++k) {
        taps.index[k] = static_cast<std::int32_t>(std::clamp<std::int64_t>(i - 1 + k, 0, sourceSize - 1));
        taps.weight[k] = w[k];
    }
    return taps;
}

struct ColumnTaps {
    std::int32_t index[4];
    std::int32_t weight[4];
    // First of four adjacent source pixels that hold every tap (for sources of 4 pixels or more).
    std::int32_t window;
};

// a0 a1 a0 a1 a0 a1 a2 a3: the weights of the window's first two pixels for blue, green and red,
// then the last two pixels' pair, which a shuffle spreads over the lanes for the second half.
struct alignas(16) WindowWeights {
    std::int16_t lane[8];
};

struct RowTaps {
    std::int32_t index[4];
    double weight[4];
};

// Tap tables and work rows, kept between calls and rebuilt only for other sizes.
//
// The sum is taken in two exact steps: each needed source row is filtered across into a band
// (one whole number per target column and channel), and four bands are combined down. Every
// value stays a whole number below 2^53, so doubles hold the sums exactly; one correctly
// rounded division then lands on a half only where the true value is a half, and rounding to
// the nearest, halves to even, gives the filter's byte.
struct Resampler {
    int ws = 0, hs = 0, wt = 0, ht = 0;
    std::vector<ColumnTaps> columns;
    // The window weights of each column as 16-bit lanes.
    std::vector<WindowWeights> windowWeights;
    bool windows = false;
    std::vector<RowTaps> rows;
    double denominator = 1.0;
    // Four bands of 3 x Wt values (one spare for the wide stores); band slot = source row & 3,
    // as a target row's four taps are four neighbouring rows.
    std::vector<double> bands[4];
    std::int64_t bandRow[4] = {-1, -1, -1, -1};

    void Prepare(int Ws, int Hs, int Wt, int Ht);
};

Resampler g_Resampler;

void Resampler::Prepare(int Ws, int Hs, int Wt, int Ht)
{
    if (ws == Ws && hs == Hs && wt == Wt && ht == Ht)
        return;
    ws = Ws;
    hs = Hs;
    wt = Wt;
    ht = Ht;
    std::int64_t dx = 1, dy = 1;
    columns.resize(static_cast<std::size_t>(Wt));
    windowWeights.resize(static_cast<std::size_t>(Wt));
    windows = Ws >= 4;
    for (int x = 0; x < Wt; ++x) {
        const AxisTaps taps = TapsAt(x, Ws, Wt);
        dx = taps.d;
        ColumnTaps& c = columns[static_cast<std::size_t>(x)];
        c.window = std::clamp(taps.index[0], 0, std::max(0, Ws - 4));
        std::int64_t folded[4] = {0, 0, 0, 0};
        for (int k = 0; k < 4; ++k) {
            c.index[k] = taps.index[k];
            c.weight[k] = static_cast<std::int32_t>(taps.weight[k]);
            const int slot = taps.index[k] - c.window;
            if (slot >= 0 && slot < 4)
                folded[slot] += taps.weight[k];
            else
                windows = false;
        }
        // 16-bit lanes take weights up to 32767: more than 6000 target columns go the plain way.
        for (std::int64_t f : folded)
            if (f > 32767)
                windows = false;
        const int order[8] = {0, 1, 0, 1, 0, 1, 2, 3};
        for (int lane = 0; lane < 8; ++lane)
            windowWeights[static_cast<std::size_t>(x)].lane[lane] = static_cast<std::int16_t>(folded[order[lane]]);
    }
    rows.resize(static_cast<std::size_t>(Ht));
    for (int y = 0; y < Ht; ++y) {
        const AxisTaps taps = TapsAt(y, Hs, Ht);
        dy = taps.d;
        RowTaps& r = rows[static_cast<std::size_t>(y)];
        for (int k = 0; k < 4; ++k) {
            r.index[k] = taps.index[k];
            r.weight[k] = static_cast<double>(taps.weight[k]);
        }
    }
    denominator = static_cast<double>(16 * dx * dy);
    for (std::vector<double>& band : bands)
        band.assign(static_cast<std::size_t>(Wt) * 3 + 1, 0.0);
}

// One target column of a band, tap by tap (the edges, small sources and very wide targets).
inline void BandColumn(const ColumnTaps& c, const std::uint8_t* row, double* out)
{
    for (int ch = 0; ch < 3; ++ch) {
        std::int64_t sum = 0;
        for (int k = 0; k < 4; ++k)
            sum += static_cast<std::int64_t>(c.weight[k]) * row[3 * c.index[k] + ch];
        out[ch] = static_cast<double>(sum);
    }
}

void BandPlain(const Resampler& rs, const std::uint8_t* row, double* out)
{
    for (int x = 0; x < rs.wt; ++x)
        BandColumn(rs.columns[static_cast<std::size_t>(x)], row, out + 3 * x);
}

// Byte shuffles that spread a window's 12 bytes B0 G0 R0 .. B3 G3 R3 into 16-bit lanes, pixels
// side by side per channel: B0 B1 G0 G1 R0 R1 0 0, and B2 B3 G2 G3 R2 R3 0 0. Multiplied with the
// weights and added in pairs, the two give blue, green and red of the column in lanes 0 to 2.
// Twice, for the two halves of a wide register.
alignas(32) constexpr std::int8_t kFirstPair[32] = {0, -1, 3, -1, 1, -1, 4, -1, 2, -1, 5, -1, -1, -1, -1, -1,
                                                    0, -1, 3, -1, 1, -1, 4, -1, 2, -1, 5, -1, -1, -1, -1, -1};
alignas(32) constexpr std::int8_t kSecondPair[32] = {6, -1, 9, -1, 7, -1, 10, -1, 8, -1, 11, -1, -1, -1, -1, -1,
                                                     6, -1, 9, -1, 7, -1, 10, -1, 8, -1, 11, -1, -1, -1, -1, -1};

// A column reads 16 bytes from its window, so columns whose window ends within 4 bytes of the
// source's last byte (Avail bytes from the row's start) go the plain way.
__attribute__((target("ssse3"))) void BandSsse3(const Resampler& rs, const std::uint8_t* row, std::int64_t avail,
                                                double* out)
{
    const __m128i firstPair = _mm_load_si128(reinterpret_cast<const __m128i*>(kFirstPair));
    const __m128i secondPair = _mm_load_si128(reinterpret_cast<const __m128i*>(kSecondPair));
    const ColumnTaps* columns = rs.columns.data();
    int x = 0;
    for (; x < rs.wt; ++x) {
        const std::int64_t at = static_cast<std::int64_t>(columns[x].window) * 3;
        if (at + 16 > avail)
            break;
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at));
        const __m128i w = _mm_load_si128(reinterpret_cast<const __m128i*>(&rs.windowWeights[static_cast<std::size_t>(x)]));
        const __m128i sums = _mm_add_epi32(_mm_madd_epi16(_mm_shuffle_epi8(v, firstPair), w),
                                           _mm_madd_epi16(_mm_shuffle_epi8(v, secondPair), _mm_shuffle_epi32(w, 0xFF)));
        _mm_storeu_pd(out + 3 * x, _mm_cvtepi32_pd(sums));
        _mm_storeu_pd(out + 3 * x + 2, _mm_cvtepi32_pd(_mm_unpackhi_epi64(sums, sums)));
    }
    for (; x < rs.wt; ++x)
        BandColumn(columns[x], row, out + 3 * x);
}

__attribute__((target("avx2"))) void BandAvx2(const Resampler& rs, const std::uint8_t* row, std::int64_t avail,
                                              double* out)
{
    const __m256i firstPair = _mm256_load_si256(reinterpret_cast<const __m256i*>(kFirstPair));
    const __m256i secondPair = _mm256_load_si256(reinterpret_cast<const __m256i*>(kSecondPair));
    const ColumnTaps* columns = rs.columns.data();
    int x = 0;
    for (; x + 2 <= rs.wt; x += 2) {
        const std::int64_t at0 = static_cast<std::int64_t>(columns[x].window) * 3;
        const std::int64_t at1 = static_cast<std::int64_t>(columns[x + 1].window) * 3;
        if (at1 + 16 > avail)
            break;
        const __m256i v =
            _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at0))),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at1)), 1);
        const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&rs.windowWeights[static_cast<std::size_t>(x)]));
        const __m256i sums =
            _mm256_add_epi32(_mm256_madd_epi16(_mm256_shuffle_epi8(v, firstPair), w),
                             _mm256_madd_epi16(_mm256_shuffle_epi8(v, secondPair), _mm256_shuffle_epi32(w, 0xFF)));
        _mm256_storeu_pd(out + 3 * x, _mm256_cvtepi32_pd(_mm256_castsi256_si128(sums)));
        _mm256_storeu_pd(out + 3 * x + 3, _mm256_cvtepi32_pd(_mm256_extracti128_si256(sums, 1)));
    }
    for (; x < rs.wt; ++x)
        BandColumn(columns[x], row, out + 3 * x);
}

inline std::uint8_t CombineOne(const double* const band[4], const double weight[4], double denominator, int k)
{
    const double sum = band[0][k] * weight[0] + band[1][k] * weight[1] + band[2][k] * weight[2] + band[3][k] * weight[3];
    return static_cast<std::uint8_t>(Conversion::RoundHalfEven(sum / denominator));
}

// Conversions to whole numbers round to the nearest, halves to even (the processor's default
// rounding, which the resampler sets for its run).
void CombineSse2(const double* const band[4], const double weight[4], double denominator, std::uint8_t* out, int n)
{
    const __m128d w0 = _mm_set1_pd(weight[0]), w1 = _mm_set1_pd(weight[1]);
    const __m128d w2 = _mm_set1_pd(weight[2]), w3 = _mm_set1_pd(weight[3]);
    const __m128d den = _mm_set1_pd(denominator);
    auto two = [&](int at) {
        __m128d s = _mm_mul_pd(_mm_loadu_pd(band[0] + at), w0);
        s = _mm_add_pd(s, _mm_mul_pd(_mm_loadu_pd(band[1] + at), w1));
        s = _mm_add_pd(s, _mm_mul_pd(_mm_loadu_pd(band[2] + at), w2));
        s = _mm_add_pd(s, _mm_mul_pd(_mm_loadu_pd(band[3] + at), w3));
        return _mm_cvtpd_epi32(_mm_div_pd(s, den));
    };
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        const __m128i q0 = _mm_unpacklo_epi64(two(k), two(k + 2));
        const __m128i q1 = _mm_unpacklo_epi64(two(k + 4), two(k + 6));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(_mm_packs_epi32(q0, q1), q0));
    }
    for (; k < n; ++k)
        out[k] = CombineOne(band, weight, denominator, k);
}

__attribute__((target("avx2"))) inline __m128i CombineFour(const double* const band[4], const __m256d w[4], __m256d den,
                                                         int at)
{
    __m256d s = _mm256_mul_pd(_mm256_loadu_pd(band[0] + at), w[0]);
    s = _mm256_add_pd(s, _mm256_mul_pd(_mm256_loadu_pd(band[1] + at), w[1]));
    s = _mm256_add_pd(s, _mm256_mul_pd(_mm256_loadu_pd(band[2] + at), w[2]));
    s = _mm256_add_pd(s, _mm256_mul_pd(_mm256_loadu_pd(band[3] + at), w[3]));
    return _mm256_cvtpd_epi32(_mm256_div_pd(s, den));
}

__attribute__((target("avx2"))) void CombineAvx2(const double* const band[4], const double weight[4],
                                                 double denominator, std::uint8_t* out, int n)
{
    const __m256d w[4] = {_mm256_set1_pd(weight[0]), _mm256_set1_pd(weight[1]), _mm256_set1_pd(weight[2]),
                          _mm256_set1_pd(weight[3])};
    const __m256d den = _mm256_set1_pd(denominator);
    int k = 0;
    for (; k + 16 <= n; k += 16) {
        const __m128i lo = _mm_packs_epi32(CombineFour(band, w, den, k), CombineFour(band, w, den, k + 4));
        const __m128i hi = _mm_packs_epi32(CombineFour(band, w, den, k + 8), CombineFour(band, w, den, k + 12));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(lo, hi));
    }
    for (; k < n; ++k)
        out[k] = CombineOne(band, weight, denominator, k);
}

struct Cpu {
    bool ssse3;
    bool avx2;
};

const Cpu& Processor()
{
    static const Cpu cpu = [] {
        __builtin_cpu_init();
        return Cpu{__builtin_cpu_supports("ssse3") != 0, __builtin_cpu_supports("avx2") != 0};
    }();
    return cpu;
}

VectorPaths g_Paths = VectorPaths::Best;

Cpu Features()
{
    const Cpu& cpu = Processor();
    switch (g_Paths) {
    case VectorPaths::Best:
        return cpu;
    case VectorPaths::Ssse3:
        return Cpu{cpu.ssse3, false};
    case VectorPaths::Sse2:
        break;
    }
    return Cpu{false, false};
}

// Rounding to the nearest for the conversions, whatever the caller had set, and back after.
class NearestRounding {
public:
    NearestRounding() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ & ~0x6000u); }
    ~NearestRounding() { _mm_setcsr(saved_); }
    NearestRounding(const NearestRounding&) = delete;
    NearestRounding& operator=(const NearestRounding&) = delete;

private:
    unsigned saved_;
};

// A target whose bitmap is a bottom-up 24-bit DIB section of exactly the box's size already has
// the thumbnail's layout: the rows are copied straight into it, with no conversion by GDI.
bool CopyIntoSection(HDC target, int width, int height)
{
    DIBSECTION section{};
    const HGDIOBJ bitmap = GetCurrentObject(target, OBJ_BITMAP);
    if (!bitmap || GetObjectW(bitmap, sizeof section, &section) != static_cast<int>(sizeof section))
        return false;
    const BITMAPINFOHEADER& header = section.dsBmih;
    if (!section.dsBm.bmBits || header.biBitCount != 24 || header.biCompression != BI_RGB ||
        header.biWidth != width || header.biHeight != height)
        return false;
    std::memcpy(section.dsBm.bmBits, g_ThumbBits.data(), g_ThumbBits.size());
    return true;
}

} // namespace

BITMAPINFO Header24(int Width, int Height)
{
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = Width;
    bi.bmiHeader.biHeight = Height; // positive: bottom-up
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    bi.bmiHeader.biCompression = BI_RGB;
    return bi;
}

std::int64_t RowStride(std::int64_t Width)
{
    const std::int64_t bytes = Width * 3;
    return (bytes + 3) / 4 * 4;
}

double TentWeight(double d)
{
    const double a = std::fabs(d);
    return a < 2.0 ? 0.5 - a / 4.0 : 0.0;
}

void ResampleDIB24(const std::uint8_t* Source, std::size_t SourceBytes, std::vector<std::uint8_t>& Target, int Ws,
                   int Hs, int Wt, int Ht)
{
    if (Wt <= 0 || Ht <= 0) {
        Target.clear();
        return;
    }
    const std::int64_t dstStride = RowStride(Wt);
    const auto targetBytes = static_cast<std::size_t>(dstStride * Ht);
    const std::int64_t srcStride = RowStride(Ws);
    if (Ws <= 0 || Hs <= 0 || !Source || static_cast<std::int64_t>(SourceBytes) < srcStride * Hs) {
        Target.assign(targetBytes, 0);
        return;
    }
    // Every byte of the target is written below, so a target of the right size is reused as it is.
    Target.resize(targetBytes);

    Resampler& rs = g_Resampler;
    rs.Prepare(Ws, Hs, Wt, Ht);
    for (std::int64_t& row : rs.bandRow)
        row = -1;
    const Cpu cpu = Features();
    const bool windows = rs.windows && cpu.ssse3;
    const NearestRounding nearest;
    const int n = 3 * Wt;
    for (int y = 0; y < Ht; ++y) {
        const RowTaps& taps = rs.rows[static_cast<std::size_t>(y)];
        const double* band[4];
        for (int j = 0; j < 4; ++j) {
            const std::int32_t r = taps.index[j];
            const int slot = r & 3;
            double* out = rs.bands[slot].data();
            if (rs.bandRow[slot] != r) {
                const std::uint8_t* row = Source + r * srcStride;
                const std::int64_t avail = static_cast<std::int64_t>(SourceBytes) - r * srcStride;
                if (windows && cpu.avx2)
                    BandAvx2(rs, row, avail, out);
                else if (windows)
                    BandSsse3(rs, row, avail, out);
                else
                    BandPlain(rs, row, out);
                rs.bandRow[slot] = r;
            }
            band[j] = out;
        }
        std::uint8_t* out = Target.data() + y * dstStride;
        if (cpu.avx2)
            CombineAvx2(band, taps.weight, rs.denominator, out, n);
        else
            CombineSse2(band, taps.weight, rs.denominator, out, n);
        std::memset(out + n, 0, static_cast<std::size_t>(dstStride - n));
    }
}

void ResampleDIB24(const std::vector<std::uint8_t>& Source, std::vector<std::uint8_t>& Target, int Ws, int Hs, int Wt,
                   int Ht)
{
    ResampleDIB24(Source.data(), Source.size(), Target, Ws, Hs, Wt, Ht);
}

void SetVectorPaths(VectorPaths Paths)
{
    g_Paths = Paths;
}

void PrepareCapture(int BoxWidth, int BoxHeight)
{
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    Surface* surface = SurfaceFor(width, height);
    if (!surface)
        return;
    // A process's first screen capture costs far more than later ones (the platform sets up
    // its side of the copy then), so one is taken now and never used.
    BlitScreen(*surface);
    if (BoxWidth <= 0 || BoxHeight <= 0)
        return;
    g_Resampler.Prepare(width, height, BoxWidth, BoxHeight);
    // Sized, not just reserved: memory first written on the way of a switch costs far more than
    // the scaling itself.
    g_ThumbBits.resize(static_cast<std::size_t>(RowStride(BoxWidth) * BoxHeight));
}

void CaptureScreen()
{
    const WholeWindowDC screen(GetDesktopWindow());
    CaptureFrom(screen.get());
}

void CaptureFrom(HDC Source)
{
    // A capture that was never drawn (a message ran between the two calls) is simply replaced.
    g_Pending = true;
    Surface* surface = SurfaceFor(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    if (surface)
        BlitInto(*surface, Source);
}

void DrawCaptureScaled(HDC TargetDC, int BoxWidth, int BoxHeight)
{
    if (!g_Pending)
        return;
    g_Pending = false;
    if (g_Surface) {
        GdiFlush();
        ResampleDIB24(g_Surface->bits, g_Surface->Bytes(), g_ThumbBits, g_Surface->width, g_Surface->height, BoxWidth,
                      BoxHeight);
    } else {
        // No surface: a black thumbnail, as a failed capture gives.
        ResampleDIB24(nullptr, 0, g_ThumbBits, 0, 0, BoxWidth, BoxHeight);
    }
    if (g_ThumbBits.empty() || CopyIntoSection(TargetDC, BoxWidth, BoxHeight))
        return;
    BITMAPINFO bi = Header24(BoxWidth, BoxHeight);
    SetDIBitsToDevice(TargetDC, 0, 0, static_cast<DWORD>(BoxWidth), static_cast<DWORD>(BoxHeight), 0, 0, 0,
                      static_cast<UINT>(BoxHeight), g_ThumbBits.data(), &bi, DIB_RGB_COLORS);
}

const std::vector<std::uint8_t>& ThumbBits()
{
    return g_ThumbBits;
}

bool CapturePending()
{
    return g_Pending;
}

} // namespace modResize
