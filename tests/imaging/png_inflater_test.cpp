// The PNG reader's own inflater: streams from zlib at every level decode to the same bytes, and
// hand-made deflate blocks pin the edges of RFC 1951 that encoders rarely produce.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "imaging/formats/cPNGinflater.h"
#include "ImageTestSupport.h"

using namespace imagingtest;

namespace {

using Status = cPNGinflater::Status;

// zlib's compress2 from zlib1.dll, which Wine provides.
using Compress2 = int(__cdecl*)(uint8_t*, unsigned long*, const uint8_t*, unsigned long, int);

// The module is loaded once per process. It is null when zlib1.dll is absent, and the tests that
// need it then skip.
Compress2 ZlibCompress2() {
    static HMODULE zlib = LoadLibraryA("zlib1.dll");
    if (!zlib) return nullptr;
    return reinterpret_cast<Compress2>(reinterpret_cast<void*>(GetProcAddress(zlib, "compress2")));
}

struct Result {
    bool ok;
    Status status;
    Bytes out;
};

// The output buffer is exactly limit bytes long. raw selects InflateRaw for a bare deflate stream;
// otherwise InflateData takes the zlib-wrapped form. The output is trimmed to the produced count.
Result RunInflater(const Bytes& in, size_t limit, bool raw = true) {
    cPNGinflater inf;
    Bytes out(limit);
    size_t produced = 0;
    const bool ok = raw ? inf.InflateRaw(out.data(), limit, in.data(), in.size(), produced)
                        : inf.InflateData(out.data(), limit, in.data(), in.size(), produced);
    out.resize(produced);
    return {ok, inf.LastStatus(), out};
}

Bytes Text(const char* s) { return Bytes(s, s + std::strlen(s)); }

// Canonical Huffman codes from code lengths (RFC 1951, 3.2.2).
std::vector<uint32_t> Canonical(const std::vector<int>& lengths) {
    // Counts codes per length, clearing count[0] so that unused symbols take no space. next[l]
    // becomes the first code of length l, and equal-length symbols get consecutive codes in symbol
    // order. For example, lengths {1, 2, 2} give 0, 10 and 11.
    int count[16] = {};
    for (int l : lengths) ++count[l];
    count[0] = 0;
    uint32_t next[16] = {}, code = 0;
    for (int l = 1; l < 16; ++l) next[l] = code = (code + count[l - 1]) << 1;
    std::vector<uint32_t> codes(lengths.size());
    for (size_t s = 0; s < lengths.size(); ++s)
        if (lengths[s]) codes[s] = next[lengths[s]]++;
    return codes;
}

// Fixed-code writers.
void FixedLiteral(BitWriter& w, int sym) {
    // Follows the fixed code: 0-143 in 8 bits from 0x30, 144-255 in 9 bits from 0x190, 256-279 in
    // 7 bits from 0, and 280-287 in 8 bits from 0xC0. For example, 'a' (97) is 0x91 in 8 bits.
    if (sym < 144) w.PutCode(0x30 + sym, 8);
    else if (sym < 256) w.PutCode(0x190 + sym - 144, 9);
    else if (sym < 280) w.PutCode(sym - 256, 7);
    else w.PutCode(0xC0 + sym - 280, 8);
}

struct Dynamic {
    Dynamic(std::vector<int> l, std::vector<int> d) : lit(std::move(l)), dist(std::move(d)) {}
    std::vector<int> lit;   // code length by literal/length symbol (its size is HLIT)
    std::vector<int> dist;  // code length by distance symbol (its size is HDIST)
    // Filled by DynamicHeader and needed before Put can write symbols.
    std::vector<uint32_t> litCode, distCode;
};

// Header of a dynamic block. The code-length code: symbols 0-12 four bits, 13-18 five bits.
// Code lengths go one by one; 'lengthSymbols' replaces them when a test needs repeat codes.
void DynamicHeader(BitWriter& w, Dynamic& d, bool final, const std::vector<std::pair<int, int>>* lengthSymbols = nullptr,
                   int hlitField = -1) {
    // BFINAL, then block type 2, dynamic Huffman.
    w.Put(final, 1);
    w.Put(2, 2);
    // HLIT is the count minus 257. hlitField lets a case state a count that differs from the
    // lengths actually sent.
    w.Put(hlitField >= 0 ? hlitField : static_cast<int>(d.lit.size()) - 257, 5);
    w.Put(static_cast<int>(d.dist.size()) - 1, 5);
    // HCLEN 15 means all 19 code-length lengths are sent.
    w.Put(19 - 4, 4);
    std::vector<int> clLen(19);
    // Thirteen 4-bit codes and six 5-bit codes fill the code space exactly: 13/16 + 6/32 = 1.
    for (int s = 0; s < 19; ++s) clLen[s] = s < 13 ? 4 : 5;
    const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    for (int i = 0; i < 19; ++i) w.Put(clLen[order[i]], 3);
    const std::vector<uint32_t> clCode = Canonical(clLen);
    if (lengthSymbols) {
        // Repeat symbols 16, 17 and 18 carry 2, 3 and 7 extra bits.
        for (auto [sym, extra] : *lengthSymbols) {
            w.PutCode(clCode[sym], clLen[sym]);
            if (sym == 16) w.Put(extra, 2);
            if (sym == 17) w.Put(extra, 3);
            if (sym == 18) w.Put(extra, 7);
        }
    } else {
        // Each length is written as its own symbol, without repeat codes.
        for (int l : d.lit) w.PutCode(clCode[l], clLen[l]);
        for (int l : d.dist) w.PutCode(clCode[l], clLen[l]);
    }
    // Built after the header so that Put can write symbols in the block body.
    d.litCode = Canonical(d.lit);
    d.distCode = Canonical(d.dist);
}

// A symbol of length 0 writes no bits.
void Put(BitWriter& w, const Dynamic& d, int litSym) { w.PutCode(d.litCode[litSym], d.lit[litSym]); }

}  // namespace

TEST(PngInflater, ZlibStreamsOfEveryLevelDecodeToTheSameBytes) {
    const Compress2 compress2 = ZlibCompress2();
    if (!compress2) GTEST_SKIP() << "zlib1.dll is not available";
    std::mt19937 rng(3);
    // Kinds of data that exercise literals, short and long distances, overlapping copies.
    std::vector<Bytes> inputs;
    Bytes noise(70000), runs(200000), pattern(150000), image(300000);
    for (auto& b : noise) b = static_cast<uint8_t>(rng());
    // Alternates 300-byte blocks of zeros with blocks whose value changes every 600 bytes.
    for (size_t i = 0; i < runs.size(); ++i) runs[i] = (i / 300) % 2 ? 0 : static_cast<uint8_t>(i / 600);
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = i < 9 || rng() % 64 == 0 ? static_cast<uint8_t>(rng()) : pattern[i - 1 - (i / 1000) % 9];
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = i % 4 == 3 ? 255 : static_cast<uint8_t>((i / 4) % 500 + rng() % 3);
    // The empty and one-byte inputs cover the smallest streams.
    inputs = {Bytes{}, Bytes{42}, noise, runs, pattern, image};
    for (size_t k = 0; k < inputs.size(); ++k)
        for (int level = 0; level <= 9; level += 3) {
            SCOPED_TRACE(testing::Message() << "input " << k << " level " << level);
            const Bytes& data = inputs[k];
            unsigned long size = static_cast<unsigned long>(data.size() + data.size() / 100 + 64);
            Bytes z(size);
            ASSERT_EQ(compress2(z.data(), &size, data.data(), static_cast<unsigned long>(data.size()), level), 0);
            z.resize(size);
            // The limit equals the data size, so a correct decode fills the buffer exactly.
            const Result exact = RunInflater(z, data.size(), false);
            ASSERT_TRUE(exact.ok) << exact.status;
            EXPECT_TRUE(exact.out == data);
            if (!data.empty()) {
                // One byte less room must end in OutputOverflow rather than a partial success.
                const Result small = RunInflater(z, data.size() - 1, false);
                EXPECT_FALSE(small.ok);
                EXPECT_EQ(small.status, cPNGinflater::OutputOverflow);
            }
            // Cut anywhere before its last data byte, the stream fails; it never reads past its end.
            for (size_t cut : {z.size() - 5, z.size() / 2, size_t{3}}) {
                // Skips cuts within the final four bytes, the Adler-32 that the wrapper test shows
                // is never read, and cuts that would leave less than the two header bytes.
                if (cut >= z.size() - 4 || cut < 2) continue;
                EXPECT_FALSE(RunInflater(Bytes(z.begin(), z.begin() + cut), data.size(), false).ok) << "cut " << cut;
            }
        }
}

TEST(PngInflater, ZlibWrapperIsSkippedUnread) {
    // Header bytes naming a preset dictionary, and no Adler-32 at all: the data still decodes.
    Bytes z = {0x78, 0xBB, 0x01, 0x03, 0x00, 0xFC, 0xFF, 'a', 'b', 'c'};
    const Result r = RunInflater(z, 3, false);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.out, Text("abc"));
    // A single byte is not even a whole zlib header.
    EXPECT_EQ(RunInflater(Bytes{0x78}, 3, false).status, cPNGinflater::InputTooShort);
}

struct BlockCase {
    const char* name;
    std::function<Bytes()> make;
    size_t limit;
    Status status;
    // Empty for the failing cases.
    Bytes output;  // checked on success
};

TEST(PngInflater, HandMadeBlocksDecodeOrFailAsDeflateDefines) {
    const BlockCase cases[] = {
        {"stored, empty and final", [] { return Bytes{0x01, 0x00, 0x00, 0xFF, 0xFF}; }, 4, cPNGinflater::Ok, {}},
        {"stored, NLEN one higher", [] { return Bytes{0x01, 0x03, 0x00, 0xFD, 0xFF, 'a', 'b', 'c'}; }, 4,
         cPNGinflater::StoredLengthMismatch, {}},
        {"stored, data past the input", [] { return Bytes{0x01, 0x05, 0x00, 0xFA, 0xFF, 'a', 'b'}; }, 8,
         cPNGinflater::StreamEndsEarly, {}},
        {"stored, LEN/NLEN cut", [] { return Bytes{0x01, 0x05, 0x00}; }, 8, cPNGinflater::StreamEndsEarly, {}},
        {"stored then fixed, bits realigned",
         [] {
             BitWriter w;
             // A non-final stored block header is three bits. Finish pads to the byte boundary
             // where LEN begins.
             w.Put(0, 1), w.Put(0, 2);
             Bytes b = w.Finish();
             // LEN 2, then NLEN as its complement, then the two data bytes.
             b.insert(b.end(), {0x02, 0x00, 0xFD, 0xFF, 'x', 'y'});
             BitWriter f;
             // The final fixed block starts on the next whole byte after the stored data.
             f.Put(1, 1), f.Put(1, 2);
             FixedLiteral(f, 'z'), FixedLiteral(f, 256);
             const Bytes t = f.Finish();
             b.insert(b.end(), t.begin(), t.end());
             return b;
         },
         8, cPNGinflater::Ok, Text("xyz")},
        {"block type 3", [] { return Bytes{0x07}; }, 4, cPNGinflater::BadBlockType, {}},
        {"fixed, overlapping match",
         [] {
             BitWriter w;
             w.Put(1, 1), w.Put(1, 2);
             FixedLiteral(w, 'a'), FixedLiteral(w, 'b');
             // Output is ab, then 5 bytes copied from 2 back, overlapping the bytes being written,
             // which gives abababa.
             FixedLiteral(w, 259), w.PutCode(1, 5);  // length 5, distance 2
             FixedLiteral(w, 256);
             return w.Finish();
         },
         16, cPNGinflater::Ok, Text("abababa")},
        {"fixed, length 258 at distance 1",
         [] {
             BitWriter w;
             w.Put(1, 1), w.Put(1, 2);
             FixedLiteral(w, 'q');
             // Symbol 285 is length 258 with no extra bits, and distance code 0 is distance 1: one
             // q plus 258 copies is 259 bytes.
             FixedLiteral(w, 285), w.PutCode(0, 5);
             FixedLiteral(w, 256);
             return w.Finish();
         },
         259, cPNGinflater::Ok, Bytes(259, 'q')},
        {"fixed, distance before the first byte",
         [] {
             BitWriter w;
             w.Put(1, 1), w.Put(1, 2);
             FixedLiteral(w, 'a');
             // Symbol 257 is length 3 with no extra bits.
             FixedLiteral(w, 257), w.PutCode(1, 5);  // distance 2 after one byte
             FixedLiteral(w, 256);
             return w.Finish();
         },
         16, cPNGinflater::DistanceTooFar, {}},
        {"fixed, symbol 286",
         [] {
             BitWriter w;
             w.Put(1, 1), w.Put(1, 2);
             FixedLiteral(w, 'a');
             // Symbol 286 has a fixed code but stands for no length.
             FixedLiteral(w, 286), w.PutCode(0, 5);
             FixedLiteral(w, 256);
             return w.Finish();
         },
         16, cPNGinflater::InvalidCode, {}},
        {"fixed, distance code 30",
         [] {
             BitWriter w;
             w.Put(1, 1), w.Put(1, 2);
             FixedLiteral(w, 'a');
             // Distance codes 30 and 31 fit in five bits but stand for no distance.
             FixedLiteral(w, 257), w.PutCode(30, 5);
             FixedLiteral(w, 256);
             return w.Finish();
         },
         16, cPNGinflater::InvalidCode, {}},
        {"fixed, no end of block",
         [] {
             BitWriter w;
             w.Put(1, 1), w.Put(1, 2);
             FixedLiteral(w, 'a');
             return w.Finish();
         },
         16, cPNGinflater::StreamEndsEarly, {}},
        {"fixed, not final and nothing after",
         [] {
             BitWriter w;
             // BFINAL is 0, so the stream promises another block that never comes.
             w.Put(0, 1), w.Put(1, 2);
             FixedLiteral(w, 'a'), FixedLiteral(w, 256);
             return w.Finish();
         },
         16, cPNGinflater::StreamEndsEarly, {}},
        {"dynamic, literals only, no distance code",
         [] {
             Dynamic d{std::vector<int>(257), std::vector<int>(1)};
             // Lengths 1, 2 and 2 fill the code exactly: a is 0, b is 10, end-of-block is 11.
             d.lit['a'] = 1, d.lit['b'] = 2, d.lit[256] = 2;
             BitWriter w;
             DynamicHeader(w, d, true);
             for (char c : std::string("abba")) Put(w, d, c);
             Put(w, d, 256);
             return w.Finish();
         },
         8, cPNGinflater::Ok, Text("abba")},
        {"dynamic, one distance code of one bit",
         [] {
             // One distance code of length one leaves half its space unused, which deflate permits
             // for a single code.
             Dynamic d{std::vector<int>(258), std::vector<int>(1, 1)};
             d.lit['a'] = 1, d.lit[256] = 2, d.lit[257] = 2;
             BitWriter w;
             DynamicHeader(w, d, true);
             Put(w, d, 'a'), Put(w, d, 257), w.PutCode(d.distCode[0], 1);  // length 3, distance 1
             Put(w, d, 256);
             return w.Finish();
         },
         8, cPNGinflater::Ok, Text("aaaa")},
        {"dynamic, literals only but a length code used",
         [] {
             Dynamic d{std::vector<int>(258), std::vector<int>(1)};
             d.lit['a'] = 1, d.lit[256] = 2, d.lit[257] = 2;
             BitWriter w;
             DynamicHeader(w, d, true);
             // The only distance length is 0, so no distance can be decoded. The five zero bits
             // only pad the stream.
             Put(w, d, 'a'), Put(w, d, 257), w.Put(0, 5);
             Put(w, d, 256);
             return w.Finish();
         },
         8, cPNGinflater::InvalidCode, {}},
        {"dynamic, over-subscribed",
         [] {
             Dynamic d{std::vector<int>(257), std::vector<int>(1, 1)};
             // Three codes of one bit ask for 3/2 of the code space.
             d.lit['a'] = 1, d.lit['b'] = 1, d.lit[256] = 1;
             BitWriter w;
             DynamicHeader(w, d, true);
             return w.Finish();
         },
         8, cPNGinflater::BadCodeLengths, {}},
        {"dynamic, incomplete literal code",
         [] {
             Dynamic d{std::vector<int>(257), std::vector<int>(1, 1)};
             // Two codes of two bits fill only half of it.
             d.lit['a'] = 2, d.lit[256] = 2;
             BitWriter w;
             DynamicHeader(w, d, true);
             return w.Finish();
         },
         8, cPNGinflater::BadCodeLengths, {}},
        {"dynamic, no end-of-block code",
         [] {
             Dynamic d{std::vector<int>(257), std::vector<int>(1, 1)};
             // The code is complete, but end-of-block (256) has length 0.
             d.lit['a'] = 1, d.lit['b'] = 1;
             BitWriter w;
             DynamicHeader(w, d, true);
             return w.Finish();
         },
         8, cPNGinflater::BadCodeLengths, {}},
        {"dynamic, repeat with nothing before",
         [] {
             Dynamic d{std::vector<int>(257), std::vector<int>(1)};
             // Symbol 16 repeats the previous length, and nothing precedes it.
             const std::vector<std::pair<int, int>> syms = {{16, 0}};
             BitWriter w;
             DynamicHeader(w, d, true, &syms);
             return w.Finish();
         },
         8, cPNGinflater::BadCodeLengths, {}},
        {"dynamic, repeat past the last length",
         [] {
             Dynamic d{std::vector<int>(257), std::vector<int>(1)};
             std::vector<std::pair<int, int>> syms(250, {0, 0});
             // 257 + 1 = 258 lengths are due and 250 are already written.
             syms.push_back({18, 0});  // 11 zeros where 8 remain
             BitWriter w;
             DynamicHeader(w, d, true, &syms);
             return w.Finish();
         },
         8, cPNGinflater::BadCodeLengths, {}},
        {"dynamic, 287 literal/length codes",
         [] {
             Dynamic d{std::vector<int>(257), std::vector<int>(1)};
             std::vector<std::pair<int, int>> syms(288, {0, 0});
             BitWriter w;
             // HLIT field 30 declares 287 literal/length codes; 288 zero lengths cover those plus
             // the one distance length.
             DynamicHeader(w, d, true, &syms, 30);
             return w.Finish();
         },
         8, cPNGinflater::BadCodeLengths, {}},
        {"dynamic, header cut", [] { return Bytes{0x05, 0x00}; }, 8, cPNGinflater::StreamEndsEarly, {}},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is a bare deflate stream with no zlib wrapper.
        const Result r = RunInflater(c.make(), c.limit);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.ok, c.status == cPNGinflater::Ok);
        if (r.ok) {
            EXPECT_EQ(r.out, c.output);
        }
    }
}

TEST(PngInflater, DamagedStreamsNeverReadOrWriteOutOfBounds) {
    const Compress2 compress2 = ZlibCompress2();
    if (!compress2) GTEST_SKIP() << "zlib1.dll is not available";
    std::mt19937 rng(11);
    Bytes data(20000);
    // After the first five bytes, about two thirds of the bytes copy one from 1 to 4 back, so
    // level 9 finds many matches.
    for (size_t i = 0; i < data.size(); ++i) data[i] = i > 4 && rng() % 3 ? data[i - 1 - rng() % 4] : static_cast<uint8_t>(rng());
    unsigned long size = 30000;
    Bytes z(size);
    ASSERT_EQ(compress2(z.data(), &size, data.data(), static_cast<unsigned long>(data.size()), 9), 0);
    z.resize(size);
    // Flipped bits give failures or other bytes, never a crash, inside exactly sized buffers.
    for (int i = 0; i < 400; ++i) {
        Bytes bad(z);
        // Flips start at index 2, so the zlib header stays valid and damage reaches the deflate
        // data.
        for (int k = 0; k < 3; ++k) bad[2 + rng() % (bad.size() - 2)] ^= static_cast<uint8_t>(1u << (rng() % 8));
        // Heap blocks of exactly the input and output sizes leave no slack after either buffer.
        auto in = std::make_unique<uint8_t[]>(bad.size());
        std::memcpy(in.get(), bad.data(), bad.size());
        auto out = std::make_unique<uint8_t[]>(data.size());
        cPNGinflater inf;
        size_t produced = 0;
        inf.InflateData(out.get(), data.size(), in.get(), bad.size(), produced);
        // Whatever the damage, the produced count never exceeds the limit given.
        ASSERT_LE(produced, data.size());
    }
}
