// imgconv: loads a picture with LoadPicture_File (icon entry 32 x 32 at 32 bits) and writes it by
// the ending of the output name, for the conformance tests.
//
//   imgconv [--no-gdiplus] [--no-zlib] [--quality N] [--gif-fixed] [--tga-rle] [--tga-reduce]
//           [--tga-premultiplied] INPUT OUTPUT
//
// Endings: .pam, .bmp, .png, .jpg (quality N, default 70), .gif (adaptive palette unless
// --gif-fixed), .tga (the --tga-* options: run-length rows, 8-bit reduction, premultiplied pixels).
//
// Exit code 0: loaded and written; 1: the input gave no picture (it is no picture we read, or a
// damaged one), with the step that gave up on standard error; 2: writing failed (also an unknown ending); 3: the input could not be opened or
// read, with the system's reason on standard error; 4: an exception escaped, with its text on
// standard error; 5: wrong arguments. On success one line on standard output:
//   WIDTH HEIGHT IMAGETYPE ALPHA
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwctype>
#include <exception>
#include <string>
#include <vector>

#include "imaging/core/ImagePrompt.h"
#include "imaging/core/cAlphaImage.h"
#include "imaging/formats/cPNGwriter.h"

namespace {

enum ExitCode { kDone = 0, kNoPicture = 1, kNotWritten = 2, kUnreadable = 3, kEscaped = 4, kWrongArguments = 5 };

bool WriteAll(const std::wstring& name, const std::vector<uint8_t>& bytes)
{
    HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
              written == bytes.size();
    CloseHandle(h);
    return ok;
}

// PAM, RGB_ALPHA, 8 bits, top row first, colours divided back out of the premultiplied alpha.
bool WritePam(cAlphaImage& image, const std::wstring& name)
{
    const int w = image.Width(), h = image.Height();
    char head[160];
    int n = std::snprintf(head, sizeof head, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n",
                          w, h);
    std::vector<uint8_t> bytes(head, head + n);
    bytes.reserve(bytes.size() + static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = image.BitsPointer() + static_cast<size_t>(h - 1 - y) * image.scanWidth();
        for (int x = 0; x < w; ++x, row += 4) {
            unsigned a = row[3];
            for (int c = 2; c >= 0; --c) {
                unsigned v = a ? (row[c] * 255u + a / 2) / a : 0;
                bytes.push_back(static_cast<uint8_t>(v > 255 ? 255 : v));
            }
            bytes.push_back(static_cast<uint8_t>(a));
        }
    }
    return WriteAll(name, bytes);
}

bool WriteBmp(cAlphaImage& image, const std::wstring& name)
{
    return image.SaveToFile_Bitmap(name, false, 0, false);
}

// Writer options from the command line.
struct SaveOptions {
    int quality = 70;
    bool gifAdaptive = true;
    bool tgaCompress = false;
    bool tgaReduce = false;
    bool tgaPremultiplied = false;
} saveOptions;

bool WritePng(cAlphaImage& image, const std::wstring& name)
{
    return image.SaveToFile_PNG(name, false);
}

bool WriteJpg(cAlphaImage& image, const std::wstring& name)
{
    return image.SaveToFile_JPG(name, saveOptions.quality, 0, false);
}

bool WriteGif(cAlphaImage& image, const std::wstring& name)
{
    return image.SaveToFile_GIF(name, saveOptions.gifAdaptive, 128, false);
}

bool WriteTga(cAlphaImage& image, const std::wstring& name)
{
    return image.SaveToFile_TGA(name, saveOptions.tgaCompress, saveOptions.tgaReduce, saveOptions.tgaPremultiplied,
                                false);
}

// Output endings; a writer for another format adds its line here.
struct Writer {
    const wchar_t* ending;
    bool (*write)(cAlphaImage&, const std::wstring&);
};
const Writer kWriters[] = {
    {L".pam", WritePam},
    {L".bmp", WriteBmp},
    {L".png", WritePng},
    {L".jpg", WriteJpg},
    {L".gif", WriteGif},
    {L".tga", WriteTga},
};

const Writer* WriterFor(const std::wstring& name)
{
    std::wstring lower;
    for (wchar_t c : name)
        lower.push_back(static_cast<wchar_t>(std::towlower(c)));
    for (const Writer& w : kWriters) {
        std::wstring ending = w.ending;
        if (lower.size() >= ending.size() && lower.compare(lower.size() - ending.size(), ending.size(), ending) == 0)
            return &w;
    }
    return nullptr;
}

int Run(int argc, wchar_t** argv)
{
    bool gdiplus = true, zlib = true;
    std::vector<std::wstring> names;
    for (int i = 1; i < argc; ++i) {
        std::wstring arg = argv[i];
        if (arg == L"--no-gdiplus")
            gdiplus = false;
        else if (arg == L"--no-zlib")
            zlib = false;
        else if (arg == L"--quality" && i + 1 < argc)
            saveOptions.quality = _wtoi(argv[++i]);
        else if (arg == L"--gif-fixed")
            saveOptions.gifAdaptive = false;
        else if (arg == L"--tga-rle")
            saveOptions.tgaCompress = true;
        else if (arg == L"--tga-reduce")
            saveOptions.tgaReduce = true;
        else if (arg == L"--tga-premultiplied")
            saveOptions.tgaPremultiplied = true;
        else
            names.push_back(arg);
    }
    if (names.size() != 2) {
        std::fprintf(stderr, "usage: imgconv [--no-gdiplus] [--no-zlib] [--quality N] [--gif-fixed] [--tga-rle] "
                             "[--tga-reduce] [--tga-premultiplied] INPUT OUTPUT\n");
        return kWrongArguments;
    }
    // A question from the library is answered at once, never left waiting for a screen.
    ImagePrompt prompt;
    prompt.askYesNo = [](const std::wstring& question, const std::wstring&) {
        std::fwprintf(stderr, L"message: %ls\n", question.c_str());
        return true;
    };
    prompt.showMessage = [](const std::wstring& message) { std::fwprintf(stderr, L"message: %ls\n", message.c_str()); };
    ImagePrompt::Install(std::move(prompt));

    cAlphaImage image;
    if (!gdiplus)
        image.SetGDIplusEnabled(false);
    if (!zlib)
        image.SetZlibAllowed(false);
    if (!image.LoadPicture_File(names[0], 32, 32, false, 32) || !image.Handle()) {
        if (image.ReadError()) {
            std::fwprintf(stderr, L"imgconv: %ls could not be read (error %lu): %ls\n", names[0].c_str(),
                          image.ReadError(), image.ReadErrorText().c_str());
            return kUnreadable;
        }
        std::fwprintf(stderr, L"imgconv: %ls gave no picture: %ls\n", names[0].c_str(), image.LoadFailure().c_str());
        return kNoPicture;
    }
    const Writer* writer = WriterFor(names[1]);
    if (!writer || !writer->write(image, names[1])) {
        std::fwprintf(stderr, L"imgconv: %ls could not be written\n", names[1].c_str());
        return kNotWritten;
    }
    std::printf("%d %d %d %d\n", image.Width(), image.Height(), image.ImageType(), image.Alpha());
    return kDone;
}

} // namespace

int main()
{
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv) {
        std::fprintf(stderr, "imgconv: the command line could not be read\n");
        return kWrongArguments;
    }
    int code;
    try {
        code = Run(argc, argv);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "imgconv: exception: %s\n", failure.what());
        code = kEscaped;
    } catch (...) {
        std::fprintf(stderr, "imgconv: exception of an unknown type\n");
        code = kEscaped;
    }
    LocalFree(argv);
    return code;
}
