/* Counted allocator: thin wrappers over the C allocator that count calls and
 * report exhausted memory on standard output. */
#include "dravik_alloc.h"
#include "dravik_print.h"

#include <cstdio>
#include <cstdlib>

// Wraps the C allocator so that calls are tallied and failures are printed before null goes back.
// Each allocating function raises its counter before checking the request, so refused and failed
// calls count too, while frees are not counted. Requests of zero bytes ask for one byte, which
// leaves null to mean failure alone.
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
    // The product is formed in 64 bits, so 65536 times 65536 is seen as 4294967296 and refused; in
    // 32 bits it would wrap to 0.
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
    // Unlike my_calloc, this storage is not zeroed, so callers must fill it before reading.
    void *p = std::malloc((size_t)(size > 0 ? size : 1));
    if (!p)
        report_failure(size);
    return p;
}

extern "C" void my_free(void *ptr) { std::free(ptr); }

extern "C" void *dravik_alloc_large(size_t bytes)
{
    calls_calloc++;
    void *p = std::calloc(bytes > 0 ? bytes : 1, 1);
    if (!p)
        report_failure((long long)bytes);
    return p;
}

extern "C" void dravik_free_large(void *block, size_t) { std::free(block); }

extern "C" void my_malloc_print_totals(void)
{
    dravik_print(DRAVIK_STDOUT, "Totals:\n Calls to malloc = %d\n Calls to calloc = %d\n\n",
                 calls_malloc, calls_calloc);
}

extern "C" int32_t dravik_alloc_calls_malloc(void) { return calls_malloc; }
extern "C" int32_t dravik_alloc_calls_calloc(void) { return calls_calloc; }
