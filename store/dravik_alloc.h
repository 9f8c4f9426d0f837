/* Counted allocator shared by the library and descgen: every record is
 * allocated zeroed through my_calloc, and the calls are counted. */
#ifndef DRAVIK_ALLOC_H
#define DRAVIK_ALLOC_H

#include <stddef.h>
#include <stdint.h>

#include "ko4dr_dravik.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Zeroed storage for size * numels bytes, or null after printing
 * "Failure to fetch %d bytes of memory!" (also for a negative or
 * overflowing request). Counts the call in calls_calloc. */
KO4DR_API void *my_calloc(int32_t size, int32_t numels);

/* size bytes, or null after the same message. Counts the call. */
KO4DR_API void *my_malloc(int32_t size);

/* Releases storage from my_calloc or my_malloc; null is ignored. */
KO4DR_API void my_free(void *ptr);

/* Prints the two call counters. */
KO4DR_API void my_malloc_print_totals(void);

/* Zeroed storage for large, long-lived blocks (text chunks, record slabs)
 * whose size may exceed the 32-bit count of my_calloc. Null after the
 * failure message. Counted as a calloc call. Blocks of 32 KiB or more are
 * mapped from the system, so that their pages are touched only when
 * filled; those of 2 MiB or more on huge-page boundaries and marked for
 * huge pages (few page faults while they fill). Release with
 * dravik_free_large, giving the same size. */
KO4DR_API void *dravik_alloc_large(size_t bytes);
KO4DR_API void dravik_free_large(void *block, size_t bytes);

/* The counters themselves, for tests and diagnostics. */
KO4DR_API int32_t dravik_alloc_calls_malloc(void);
KO4DR_API int32_t dravik_alloc_calls_calloc(void);

#ifdef __cplusplus
}
#endif

#endif
