#pragma once
// ReaderWindow: the bytes a format reader may read. A reader is handed an array with an offset
// and a length from its caller; the window is cut to what the array really holds, and every read
// goes through Has() first, so no offset, size or count from a file can move a read outside it.

#include <cstddef>
#include <cstdint>
#include <vector>

struct ReaderWindow {
    const uint8_t* data = nullptr;
    size_t size = 0;

    // n bytes from pos lie inside the window (overflow-safe).
    bool Has(size_t pos, size_t n) const { return pos <= size && n <= size - pos; }
    bool Has64(int64_t pos, int64_t n) const
    {
        return pos >= 0 && n >= 0 && static_cast<uint64_t>(pos) <= size &&
               static_cast<uint64_t>(n) <= size - static_cast<uint64_t>(pos);
    }
    uint8_t U8(size_t pos) const { return data[pos]; }
    uint16_t U16(size_t pos) const { return static_cast<uint16_t>(data[pos] | data[pos + 1] << 8); }
    uint32_t U32(size_t pos) const
    {
        return static_cast<uint32_t>(data[pos]) | static_cast<uint32_t>(data[pos + 1]) << 8 |
               static_cast<uint32_t>(data[pos + 2]) << 16 | static_cast<uint32_t>(data[pos + 3]) << 24;
    }
    int32_t S32(size_t pos) const { return static_cast<int32_t>(U32(pos)); }
};

// The window of `length` bytes from `offset` (length 0: to the end of the array), cut to the
// array. A negative offset or one beyond the array gives an empty window.
inline ReaderWindow MakeReaderWindow(const std::vector<uint8_t>& bytes, int64_t offset, int64_t length)
{
    ReaderWindow w;
    if (offset < 0 || static_cast<uint64_t>(offset) >= bytes.size())
        return w;
    size_t avail = bytes.size() - static_cast<size_t>(offset);
    w.data = bytes.data() + offset;
    w.size = (length <= 0 || static_cast<uint64_t>(length) > avail) ? avail : static_cast<size_t>(length);
    return w;
}
