/* Counted allocator: thin wrappers over the C allocator that count calls and
 * report exhausted memory on standard output. */
#include "dravik_alloc.h"
#include "dravik_print.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>

static int32_t calls_malloc = 0;
static int32_t calls_calloc = 0;

static void report_failure(long long bytes)
{
    dravik_print(DRAVIK_STDOUT, "Failure to fetch %d bytes of memory!\n", (int)bytes);
}

extern "C" void *my_calloc(int32_t size, int32_t numels)
{
    calls_calloc++;
    long long bytes = (long long)size * (long long)numels;
    if (size < 0 || numels < 0 || bytes > INT32_MAX) {
        report_failure(bytes);
        return nullptr;
    }
    void *p = std::calloc((size_t)(bytes > 0 ? bytes : 1), 1);
    if (!p)
        report_failure(bytes);
    return p;
}

extern "C" void *my_malloc(int32_t size)
{
    calls_malloc++;
    if (size < 0) {
        report_failure(size);
        return nullptr;
    }
    void *p = std::malloc((size_t)(size > 0 ? size : 1));
    if (!p)
        report_failure(size);
    return p;
}

extern "C" void my_free(void *ptr) { std::free(ptr); }

/* Blocks of at least this size are mapped straight from the system on
 * boundaries of a huge page and marked for huge pages, so that filling
 * one faults in a few 2 MiB pages rather than hundreds of 4 KiB ones;
 * smaller ones come from the C allocator. */
static constexpr size_t kHugePage = size_t(2) << 20;

/* The mapped length of a large block of bytes: whole huge pages. */
static size_t mapped_bytes(size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

/* bytes zeroed bytes aligned on a huge page, or null. The mapping is made
 * one huge page longer and trimmed at both ends to the aligned part. */
static void *map_huge(size_t bytes)
{
    size_t len = mapped_bytes(bytes);
    void *raw = mmap(nullptr, len + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                     -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    uintptr_t aligned = (start + kHugePage - 1) & ~(uintptr_t)(kHugePage - 1);
    if (aligned > start)
        munmap(raw, aligned - start);
    if (uintptr_t tail = start + len + kHugePage - (aligned + len))
        munmap(reinterpret_cast<void *>(aligned + len), tail);
    void *block = reinterpret_cast<void *>(aligned);
#ifdef MADV_HUGEPAGE
    madvise(block, len, MADV_HUGEPAGE); /* advice only: without it the block still works */
#endif
    return block;
}

extern "C" void *dravik_alloc_large(size_t bytes)
{
    calls_calloc++;
    void *p = bytes >= kHugePage ? map_huge(bytes) : std::calloc(bytes > 0 ? bytes : 1, 1);
    if (!p)
        report_failure((long long)bytes);
    return p;
}

extern "C" void dravik_free_large(void *block, size_t bytes)
{
    if (block && bytes >= kHugePage)
        munmap(block, mapped_bytes(bytes));
    else
        std::free(block);
}

extern "C" void my_malloc_print_totals(void)
{
    dravik_print(DRAVIK_STDOUT, "Totals:\n Calls to malloc = %d\n Calls to calloc = %d\n\n",
                 calls_malloc, calls_calloc);
}

extern "C" int32_t dravik_alloc_calls_malloc(void) { return calls_malloc; }
extern "C" int32_t dravik_alloc_calls_calloc(void) { return calls_calloc; }
