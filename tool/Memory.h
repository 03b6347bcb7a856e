// Large zeroed blocks for the poster's histogram: on Linux in huge pages
// where the system gives them, so that the threads that first touch the
// block take a fault every 2 MB rather than every 4 kB.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

struct LargeBlockRelease {
    std::size_t bytes;
    void operator()(void* block) const { munmap(block, bytes); }
};
using LargeBlock = std::unique_ptr<void, LargeBlockRelease>;

// Empty when the memory cannot be had.
// The address space the process holds now (its threads' stacks, the
// allocator's arenas, the libraries), which counts against ulimit -v beside
// any new block; 0 where it cannot be read.
inline std::size_t AddressSpaceInUse()
{
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr)
        return 0;
    unsigned long long pages = 0;
    const bool read = std::fscanf(statm, "%llu", &pages) == 1;
    std::fclose(statm);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return read && pageSize > 0 ? static_cast<std::size_t>(pages) * static_cast<std::size_t>(pageSize) : 0;
}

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

inline std::size_t AddressSpaceInUse() { return 0; }

inline LargeBlock AllocateZeroed(std::size_t bytes) { return LargeBlock(std::calloc(bytes, 1)); }
#endif
