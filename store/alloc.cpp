/* Counted allocator: thin wrappers over the C allocator that count calls and
 * report exhausted memory on standard output. */
#include "dravik_alloc.h"
#include "dravik_print.h"
#include "state.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>

using dravik::store_state;

static void report_failure(long long bytes)
{
    dravik_print(DRAVIK_STDOUT, "Failure to fetch %d bytes of memory!\n", (int)bytes);
}

extern "C" void *my_calloc(int32_t size, int32_t numels)
{
    store_state.calls_calloc++;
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
    store_state.calls_malloc++;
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

/* Blocks of at least kMapped bytes are mapped straight from the system,
 * so that only the pages a store fills are ever touched (a small store in
 * a large slab costs a page or two, and no clearing); those of at least a
 * huge page are mapped on huge-page boundaries and marked for huge pages,
 * so that filling one faults in a few 2 MiB pages rather than hundreds of
 * 4 KiB ones. Smaller blocks come from the C allocator. */
static constexpr size_t kMapped = size_t(32) << 10;
static constexpr size_t kHugePage = size_t(2) << 20;

/* The mapped length of a block of bytes: whole pages, or whole huge pages. */
static size_t mapped_bytes(size_t bytes)
{
    const size_t unit = bytes >= kHugePage ? kHugePage : 4096;
    return (bytes + unit - 1) & ~(unit - 1);
}

/* bytes zeroed bytes from the system, or null; aligned on a huge page when
 * they fill at least one (the mapping is made one huge page longer and
 * trimmed at both ends to the aligned part). */
static void *map_block(size_t bytes)
{
    const size_t len = mapped_bytes(bytes);
    const size_t slack = bytes >= kHugePage ? kHugePage : 0;
    void *raw = mmap(nullptr, len + slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                     -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    if (slack == 0)
        return raw;
    uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    uintptr_t aligned = (start + kHugePage - 1) & ~(uintptr_t)(kHugePage - 1);
    if (aligned > start)
        munmap(raw, aligned - start);
    if (uintptr_t tail = start + len + slack - (aligned + len))
        munmap(reinterpret_cast<void *>(aligned + len), tail);
    void *block = reinterpret_cast<void *>(aligned);
#ifdef MADV_HUGEPAGE
    madvise(block, len, MADV_HUGEPAGE); /* advice only: without it the block still works */
#endif
    return block;
}

extern "C" void *dravik_alloc_large(size_t bytes)
{
    store_state.calls_calloc++;
    void *p = bytes >= kMapped ? map_block(bytes) : std::calloc(bytes > 0 ? bytes : 1, 1);
    if (!p)
        report_failure((long long)bytes);
    return p;
}

extern "C" void dravik_free_large(void *block, size_t bytes)
{
    if (block && bytes >= kMapped)
        munmap(block, mapped_bytes(bytes));
    else
        std::free(block);
}

extern "C" void my_malloc_print_totals(void)
{
    dravik_print(DRAVIK_STDOUT, "Totals:\n Calls to malloc = %d\n Calls to calloc = %d\n\n",
                 store_state.calls_malloc, store_state.calls_calloc);
}

extern "C" int32_t dravik_alloc_calls_malloc(void) { return store_state.calls_malloc; }
extern "C" int32_t dravik_alloc_calls_calloc(void) { return store_state.calls_calloc; }
