#pragma once
// cGIFparser: GIF 87a and 89a. The reader takes the first image of the file, with the
// transparency of the graphic control extension before it, into a cAlphaImage.

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/formats/ReaderWindow.h"

class cAlphaImage;

class cGIFparser {
public:
    // True: the bytes are a GIF; cHost then holds its first image, or no picture when the file
    // is cut short or its image cannot be created. False: no GIF, or one without an image or
    // without colours; cHost untouched.
    bool LoadStream(std::vector<uint8_t>& inStream, cAlphaImage& cHost, int32_t streamOffset = 0,
                    int32_t streamLength = 0);

    // ==== Writer ===============================================================================
public:
    // Stores cHost as a single-image GIF89a: into FileName (an existing file is replaced only once
    // the new one is complete; a failed save leaves nothing behind) or, with an empty FileName,
    // into outStream. The exact colours when at most 256 (255 with transparency) occur; else an
    // adaptive palette when AdaptivePalette asks for it, or the fixed one. On return
    // AdaptivePalette tells whether pixels were matched to the nearest palette colour. Pixels with
    // 0 < alpha < OpaquenessTolerance count as transparent. Sizes above 65535 are refused.
    bool SaveAsGIF(cAlphaImage& cHost, const std::wstring& FileName, std::vector<uint8_t>& outStream,
                   bool& AdaptivePalette, uint8_t& OpaquenessTolerance);

private:
    struct WriterState;  // one save's tables (cGIFparserWriter.h)
    struct Octree;       // the adaptive palette's colour tree (cGIFparserWriter.h)

    static bool BuildExactPalette(WriterState& st);
    static int PaletteIndexAt(WriterState& st, int32_t value);
    static void OutputCode(WriterState& st, int code);
    static bool BuildOctreePalette(WriterState& st, int depth);
    static void AddColorToNode(Octree& tree, int32_t node, int level, int redLow, int redHigh,
                               int greenLow, int greenHigh, int blueLow, int blueHigh, int red,
                               int green, int blue);
    static bool ReduceOctree(Octree& tree);
    static void FreeNode(Octree& tree, int32_t node);
    static int32_t NewNode(Octree& tree);
    static void BuildFixedPalette(WriterState& st);
    static void PreparePixels(WriterState& st, const cAlphaImage& cHost, uint8_t tolerance);

    // ==== Reader internals =====================================================================
private:
    // Where the first image and what it needs were found in the source.
    struct FirstImage {
        size_t imageStart = 0;      // the 0x2C byte
        size_t dataStart = 0;       // first data sub-block (after the LZW minimum code size)
        size_t tableOffset = 0;     // colour table the image uses
        int colorCount = 0;
        int transparentIndex = -1;
    };
    // Raised inside the parse when a read would leave the source: the file is cut short.
    struct Truncated {};

    int ExtractFirstImage(const ReaderWindow& src, cAlphaImage& cHost);  // -1 no GIF, 0/1 result
    static void SkipSubBlocks(const ReaderWindow& src, size_t& position);
    static bool RenderFirstImage(const ReaderWindow& src, const FirstImage& img, cAlphaImage& cHost);
};
