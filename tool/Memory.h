// Large zeroed blocks for the poster's histogram: on Linux in huge pages
// where the system gives them, so that the threads that first touch the
// block take a fault every 2 MB rather than every 4 kB.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>

#if defined(__linux__)
#include <sys/mman.h>

struct LargeBlockRelease {
    std::size_t bytes;
    void operator()(void* block) const { munmap(block, bytes); }
};
using LargeBlock = std::unique_ptr<void, LargeBlockRelease>;

// Empty when the memory cannot be had.
inline LargeBlock AllocateZeroed(std::size_t bytes)
{
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        return LargeBlock(nullptr, {bytes});
    madvise(block, bytes, MADV_HUGEPAGE);  // a hint: without it, small pages
    return LargeBlock(block, {bytes});
}
#else
struct LargeBlockRelease {
    void operator()(void* block) const { std::free(block); }
};
using LargeBlock = std::unique_ptr<void, LargeBlockRelease>;

inline LargeBlock AllocateZeroed(std::size_t bytes) { return LargeBlock(std::calloc(bytes, 1)); }
#endif
