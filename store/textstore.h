/* Text store: stable copies of attribute values and comments. Unlike the
 * string table, it keeps no index of every text: value texts (rows of
 * table numbers, mostly distinct) are copied into large chunks, and equal
 * texts stored close together share one copy through a small cache of
 * recent texts. Everything lives until the store is destroyed. */
#ifndef DRAVIK_TEXTSTORE_H
#define DRAVIK_TEXTSTORE_H

#include <cstddef>
#include <cstdint>

struct dravik_text_chunk;

struct dravik_text_store {
    dravik_text_chunk *newest;
    size_t next_capacity; /* chunks grow from 4 KiB to 4 MiB */
    uint64_t *recent;     /* direct-mapped cache: copy address | hash tag */
};

/* A new empty store, or null when memory is exhausted. */
dravik_text_store *dravik_textstore_create();

/* A stable copy of text (len bytes, ending at its first NUL), or null when
 * memory is exhausted. A null text is stored as "". A text that is already
 * a copy of this store's newest chunk is returned as it is. */
const char *dravik_textstore_put(dravik_text_store *ts, const char *text, size_t len);

/* Frees every copy. */
void dravik_textstore_destroy(dravik_text_store *ts);

#endif
