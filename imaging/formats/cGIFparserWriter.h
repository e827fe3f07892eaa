#pragma once
// The state of one GIF save and of the adaptive palette's colour tree: shared by the writer
// (cGIFparserWriter.cpp) and the palette builder (cGIFparserOctree.cpp) only.

#include <windows.h>

#include <cstdint>
#include <vector>

#include "imaging/formats/cGIFparser.h"

struct cGIFparser::WriterState {
    int width = 0;
    int height = 0;
    // One value per pixel, row 0 the bottom row: red + 256 green + 65536 blue, or -1 (transparent).
    std::vector<int32_t> colors;
    int alphaKind = 0;             // 0: no transparent entry is reserved
    int32_t palette[257] = {};     // entries 1 to 256
    int paletteCount = 0;
    HPALETTE gdiPalette = nullptr;  // set while pixels are matched to the nearest entry

    // Nearest-entry answers already asked of GDI, by colour (open addressing; -1 = empty).
    std::vector<int32_t> nearestKeys;
    std::vector<uint8_t> nearestIndex;
    size_t nearestFilled = 0;

    // Bit packer and output.
    uint32_t accumulator = 0;
    int bitCount = 0;
    int codeWidth = 0;
    uint8_t subBlock[255] = {};
    int fillIndex = 1;
    std::vector<uint8_t> output;

    ~WriterState()
    {
        if (gdiPalette)
            DeleteObject(gdiPalette);
    }
};

struct cGIFparser::Octree {
    struct Node {
        bool leaf = false;
        bool listed = false;  // in its level's reducible list
        // 64-bit: one leaf may sum every pixel of a large image.
        int64_t redSum = 0;
        int64_t greenSum = 0;
        int64_t blueSum = 0;
        int64_t count = 0;    // pixels of a leaf; children made so far of an inner node
        int32_t child[8] = {};
        int32_t next = 0;     // next node of the same reducible list, or of the free list
    };
    std::vector<Node> nodes;         // numbered from 1; node 1 is the root
    int32_t nodesInUse = 1;
    int maxDepth = 6;
    int32_t freeHead = 0;
    int32_t leafCount = 0;
    std::vector<int32_t> reducible;  // heads of the lists, levels 1 to maxDepth
};
