// Over-reads and over-writes fault here instead of passing silently: every reader and the
// inflater get their input with its last byte against a page that cannot be touched
// (PAGE_NOACCESS), and while a reader runs every buffer it allocates ends against such a page too.
// The inputs are test images cut at every length class and with bytes changed.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <new>
#include <random>
#include <string>

#include "imaging/core/cBMPparser.h"
#include "imaging/formats/cGIFparser.h"
#include "imaging/formats/cICOparser.h"
#include "imaging/formats/cPNGinflater.h"
#include "imaging/formats/cPNGparser.h"
#include "imaging/formats/cTGAparser.h"
#include "ImageTestSupport.h"

using namespace imagingtest;

// ---- Guarded allocations --------------------------------------------------------------------
// While guarding is on, operator new places each block at the end of pages of its own, followed
// by a PAGE_NOACCESS page: exactly against it for the one block armed with ArmExact (the input),
// else rounded up to 16 bytes, the alignment the compiler counts on.
namespace {

constexpr size_t kPage = 4096;
constexpr int kMostGuarded = 4096;

struct GuardedRegion {
    void* base;
    void* block;
};
GuardedRegion g_regions[kMostGuarded];
int g_regionCount = 0;
bool g_guardAll = false;
size_t g_exactSize = 0;  // the next block of this size goes exactly against the guard page
int g_failIn = 0;        // not 0: the allocation this many from now fails (std::bad_alloc)

// What was being loaded, printed when a fault ends the program.
char g_case[256] = "";

void* GuardedAlloc(size_t size, bool exact)
{
    if (g_regionCount == kMostGuarded)
        std::abort();
    const size_t used = exact ? size : (size + 15) & ~size_t{15};
    const size_t pages = (used + kPage - 1) / kPage;
    uint8_t* base = static_cast<uint8_t*>(VirtualAlloc(nullptr, (pages + 1) * kPage, MEM_RESERVE | MEM_COMMIT,
                                                       PAGE_READWRITE));
    if (!base)
        throw std::bad_alloc();
    DWORD old = 0;
    VirtualProtect(base + pages * kPage, kPage, PAGE_NOACCESS, &old);
    void* block = base + pages * kPage - used;
    g_regions[g_regionCount++] = {base, block};
    return block;
}

bool GuardedFree(void* block)
{
    for (int i = 0; i < g_regionCount; ++i) {
        if (g_regions[i].block == block) {
            VirtualFree(g_regions[i].base, 0, MEM_RELEASE);
            g_regions[i] = g_regions[--g_regionCount];
            return true;
        }
    }
    return false;
}

void* Allocate(size_t size)
{
    if (size == 0)
        size = 1;
    if (g_failIn && --g_failIn == 0)
        throw std::bad_alloc();
    if (g_exactSize && size == g_exactSize) {
        g_exactSize = 0;
        return GuardedAlloc(size, true);
    }
    if (g_guardAll)
        return GuardedAlloc(size, false);
    if (void* p = std::malloc(size))
        return p;
    throw std::bad_alloc();
}

void Release(void* p)
{
    if (p && !(g_regionCount && GuardedFree(p)))
        std::free(p);
}

// A fault ends the program at once with the case named, instead of waiting in a debugger.
LONG WINAPI ReportFault(EXCEPTION_POINTERS* info)
{
    std::fprintf(stderr, "exception 0x%08lX while loading %s\n", info->ExceptionRecord->ExceptionCode, g_case);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

void ReportFaults()
{
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(ReportFault);
}

} // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }

namespace {

// bytes copied into a vector whose last byte touches a PAGE_NOACCESS page.
Bytes GuardedCopy(const Bytes& bytes)
{
    g_exactSize = bytes.size();
    Bytes copy(bytes.begin(), bytes.end());
    g_exactSize = 0;
    return copy;
}

// Every buffer allocated while one of these lives ends against a guard page.
struct GuardEverything {
    GuardEverything() { g_guardAll = true; }
    ~GuardEverything() { g_guardAll = false; }
};

// ---- Inputs: cut at every length class, and with bytes changed -------------------------------

// Every length up to 160 (headers and tables), about a hundred more spread over the rest, and the
// last 16 (trailers, end markers).
std::vector<size_t> CutLengths(size_t size)
{
    std::vector<size_t> lengths;
    for (size_t n = 1; n < size && n <= 160; ++n)
        lengths.push_back(n);
    const size_t step = size / 97 + 1;
    for (size_t n = 161; n + 16 < size; n += step)
        lengths.push_back(n);
    for (size_t n = size > 16 ? size - 16 : 1; n <= size; ++n)
        if (n > 160)
            lengths.push_back(n);
    return lengths;
}

// count copies of bytes with one to four bytes changed; values that mean most to a reader (0,
// 0xFF, the sign bits) come up as often as random ones.
std::vector<Bytes> Mutations(const Bytes& bytes, unsigned seed, int count)
{
    std::mt19937 random(seed);
    static const uint8_t kTelling[] = {0x00, 0xFF, 0x7F, 0x80, 0x01, 0xFE};
    std::vector<Bytes> out;
    for (int i = 0; i < count && !bytes.empty(); ++i) {
        Bytes m = bytes;
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int c = 0; c < changes; ++c) {
            const size_t at = random() % m.size();
            m[at] = random() % 2 ? kTelling[random() % sizeof kTelling] : static_cast<uint8_t>(random());
        }
        out.push_back(std::move(m));
    }
    return out;
}

// ---- The readers ----------------------------------------------------------------------------

struct Reader {
    const char* name;
    void (*load)(Bytes& bytes, cAlphaImage& image);
};

const Reader kReaders[] = {
    {"PNG", [](Bytes& b, cAlphaImage& i) { cPNGparser().LoadStream(b, i); }},
    {"GIF", [](Bytes& b, cAlphaImage& i) { cGIFparser().LoadStream(b, i); }},
    {"ICO",
     [](Bytes& b, cAlphaImage& i) {
         int32_t offset = 0, length = 0, depth = 32;
         cICOparser().LoadStream(b, 32, 32, &i, offset, length, depth, 0);
     }},
    {"BMP", [](Bytes& b, cAlphaImage& i) { cBMPparser().LoadStream(b, i); }},
    {"TGA", [](Bytes& b, cAlphaImage& i) { cTGAparser().LoadStream(b, i); }},
};

// Every reader over one input placed against a guard page. A fault ends the test program, with
// the case printed; an exception a reader raises is a clear failure and may pass.
void LoadGuarded(const Bytes& input, const char* what, bool zlib)
{
    for (const Reader& reader : kReaders) {
        std::snprintf(g_case, sizeof g_case, "%s through the %s reader (%zu bytes, zlib %s)", what, reader.name,
                      input.size(), zlib ? "on" : "off");
        Bytes bytes = GuardedCopy(input);
        OwnImage image;
        image.SetZlibAllowed(zlib);
        try {
            GuardEverything guard;
            reader.load(bytes, image);
        } catch (const std::exception&) {
        }
        if (image.Handle()) {
            // A picture that came out is whole: its last pixel can be read.
            volatile uint8_t last = image.BitsPointer()[static_cast<size_t>(image.scanWidth()) * image.Height() - 1];
            (void)last;
        }
    }
}

struct Fixture {
    const wchar_t* file;
    int mutations;
};

const Fixture kFixtures[] = {
    {L"png/pngsuite/basn0g02.png", 120},  {L"png/pngsuite/basi3p04.png", 120},
    {L"png/pngsuite/basn2c16.png", 120},  {L"png/pngsuite/tbbn0g04.png", 80},
    {L"png/pngsuite/basi6a08.png", 80},   {L"gif/transparent_dispose.gif", 120},
    {L"gif/test_extents.gif", 120},       {L"gif/first_frame_transparency.gif", 80},
    {L"ico/black_and_white.ico", 120},    {L"ico/png_l8.ico", 120},
    {L"ico/mask_1.cur", 80},              {L"bmp/g/pal1.bmp", 60},
    {L"bmp/g/rgb32.bmp", 60},             {L"bmp/g/pal4rle.bmp", 40},
    {L"tga/1x1_l_bl_rle.tga", 80},        {L"tga/200x32_l_tl_rle.tga", 80},
};

class GuardedReaders : public ::testing::TestWithParam<Fixture> {};

TEST_P(GuardedReaders, CutAndChangedImagesNeverReadOrWriteOutsideTheirBuffers)
{
    ReportFaults();
    const Fixture& f = GetParam();
    const Bytes whole = ReadTestFile(f.file);
    ASSERT_FALSE(whole.empty()) << "missing test image";
    const std::string name(f.file, f.file + std::wcslen(f.file));
    for (size_t n : CutLengths(whole.size()))
        LoadGuarded(Bytes(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(n)), (name + " cut").c_str(), false);
    const std::vector<Bytes> changed = Mutations(whole, static_cast<unsigned>(whole.size()), f.mutations);
    for (size_t i = 0; i < changed.size(); ++i)
        LoadGuarded(changed[i], (name + " changed #" + std::to_string(i)).c_str(), i % 2 == 1);
    EXPECT_EQ(g_regionCount, 0) << "every guarded buffer was freed";
}

INSTANTIATE_TEST_SUITE_P(TestImages, GuardedReaders, ::testing::ValuesIn(kFixtures),
                         [](const ::testing::TestParamInfo<Fixture>& info) {
                             std::string n;
                             for (const wchar_t* c = info.param.file; *c; ++c)
                                 n.push_back(iswalnum(*c) ? static_cast<char>(*c) : '_');
                             return n;
                         });

// ---- Allocation failures ---------------------------------------------------------------------

TEST(AllocationFailures, ALoadThatFailsLeavesNoBlankPictureBehind)
{
    // Each allocation of a load fails in turn, until a load runs through: every load must end
    // with its picture, or with none, never with the blank picture made before the failure.
    // (No prompt is installed: a failure the PNG reader reports is not shown.)
    for (const wchar_t* file : {L"gif/test_extents.gif", L"png/pngsuite/basi3p04.png", L"tga/200x32_l_tl_rle.tga",
                                L"ico/png_l8.ico", L"ico/smile.ico", L"bmp/g/rgb32.bmp"}) {
        const Bytes whole = ReadTestFile(file);
        ASSERT_FALSE(whole.empty());
        bool loaded = false;
        for (int failing = 1; !loaded && failing < 500; ++failing) {
            Bytes bytes = whole;
            OwnImage image;
            image.SetZlibAllowed(false);
            g_failIn = failing;
            const bool result = image.LoadPicture_Stream(bytes);
            loaded = g_failIn != 0;  // the failing allocation was never reached
            g_failIn = 0;
            EXPECT_EQ(result, image.Handle() != nullptr) << "allocation " << failing;
            if (!loaded) {
                EXPECT_EQ(image.Handle(), nullptr) << "allocation " << failing << " failed, yet a picture is left";
            }
        }
        EXPECT_TRUE(loaded);
    }
}

// ---- The inflater ---------------------------------------------------------------------------

// A block of exactly size bytes whose last byte touches a PAGE_NOACCESS page.
class GuardedBlock {
public:
    explicit GuardedBlock(size_t size) : data_(static_cast<uint8_t*>(GuardedAlloc(size, true))) {}
    ~GuardedBlock() { GuardedFree(data_); }
    GuardedBlock(const GuardedBlock&) = delete;
    GuardedBlock& operator=(const GuardedBlock&) = delete;
    uint8_t* data() const { return data_; }

private:
    uint8_t* data_;
};

// The joined IDAT data of a PNG (a zlib stream) and the size it inflates to, from a full inflate.
Bytes ImageData(const Bytes& png)
{
    Bytes data;
    for (size_t pos = 8; pos + 12 <= png.size();) {
        const uint32_t n = static_cast<uint32_t>(png[pos] << 24 | png[pos + 1] << 16 | png[pos + 2] << 8 | png[pos + 3]);
        if (std::memcmp(&png[pos + 4], "IDAT", 4) == 0)
            data.insert(data.end(), png.begin() + static_cast<ptrdiff_t>(pos + 8),
                        png.begin() + static_cast<ptrdiff_t>(pos + 8 + n));
        pos += 12 + n;
    }
    return data;
}

// One inflate with input and output each against a guard page.
cPNGinflater::Status InflateGuarded(const Bytes& input, size_t outLimit, const char* what)
{
    std::snprintf(g_case, sizeof g_case, "%s into %zu bytes (%zu in)", what, outLimit, input.size());
    GuardedBlock in(input.size());
    if (!input.empty())
        std::memcpy(in.data(), input.data(), input.size());
    GuardedBlock out(outLimit);
    auto inflater = std::make_unique<cPNGinflater>();
    size_t produced = 0;
    inflater->InflateData(out.data(), outLimit, in.data(), input.size(), produced);
    EXPECT_LE(produced, outLimit) << what;
    return inflater->LastStatus();
}

TEST(GuardedInflater, CutChangedAndSqueezedStreamsStayInsideInputAndOutput)
{
    ReportFaults();
    // Stored, fixed and dynamic blocks: PngSuite's compression levels 0 to 9 and an interlaced file.
    for (const wchar_t* file : {L"png/pngsuite/z00n2c08.png", L"png/pngsuite/z03n2c08.png",
                                L"png/pngsuite/z09n2c08.png", L"png/pngsuite/basi0g16.png"}) {
        const Bytes stream = ImageData(ReadTestFile(file));
        ASSERT_GT(stream.size(), 10u);
        const std::string name(file, file + std::wcslen(file));
        // The full size it inflates to, measured in an ample buffer.
        Bytes ample(1 << 20);
        size_t full = 0;
        cPNGinflater measure;
        ASSERT_TRUE(measure.InflateData(ample.data(), ample.size(), stream.data(), stream.size(), full)) << name;

        EXPECT_EQ(InflateGuarded(stream, full, name.c_str()), cPNGinflater::Ok) << name;
        // An output one byte or half too small is refused without a write past it.
        EXPECT_EQ(InflateGuarded(stream, full - 1, name.c_str()), cPNGinflater::OutputOverflow) << name;
        EXPECT_EQ(InflateGuarded(stream, full / 2, name.c_str()), cPNGinflater::OutputOverflow) << name;
        // The Adler-32 trailer is not examined: only cuts into the deflate data must fail.
        for (size_t n : CutLengths(stream.size())) {
            if (n + 4 < stream.size()) {
                EXPECT_NE(InflateGuarded(Bytes(stream.begin(), stream.begin() + static_cast<ptrdiff_t>(n)), full,
                                         (name + " cut").c_str()),
                          cPNGinflater::Ok)
                    << name << " cut to " << n;
            }
        }
        for (const Bytes& changed : Mutations(stream, 7, 300))
            InflateGuarded(changed, full, (name + " changed").c_str());
    }
}

} // namespace
