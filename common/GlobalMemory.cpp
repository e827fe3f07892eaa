/*
 * Allocates a global block and copies the bytes in while it is locked; the guard unlocks it before
 * it is returned.
 */
#include "common/GlobalMemory.h"

#include <cstring>

UniqueGlobal GlobalCopy(const void* bytes, std::size_t count, UINT flags)
{
    UniqueGlobal block(GlobalAlloc(flags, count));
    if (!block)
        return block;
    GlobalLockGuard lock(block.get());
    if (!lock.get())
        return UniqueGlobal();
    if (count > 0)
        std::memcpy(lock.get(), bytes, count);
    return block;
}
