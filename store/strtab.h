/* String table: interns every text the store keeps, so each distinct text
 * is stored once, in large chunks, and lives until the table is destroyed. */
#ifndef DRAVIK_STRTAB_H
#define DRAVIK_STRTAB_H

#include <cstddef>
#include <cstdint>

struct dravik_string_chunk {
    char *buffer;
    dravik_string_chunk *next; /* the previous, older chunk */
    int32_t capacity;
    int32_t used; /* bytes taken, terminators included */
};

/* Open-addressing index over the stored copies. Each slot holds a copy's
 * address in its low 48 bits and 16 bits of the text's hash above them, so
 * most mismatches are rejected without touching the text. */
struct dravik_string_index {
    uint64_t *slots;
    uint32_t mask;  /* capacity - 1; the capacity is a power of two */
    uint32_t count; /* non-empty texts indexed */
};

/* A lookup answered lately, by the address of the caller's text: callers
 * look the same names up again and again (the checker's attribute names,
 * for instance), mostly from the same literal. An entry answers only when
 * the caller's text still equals the copy, so it never gives a wrong copy. */
struct dravik_string_recent {
    const char *text; /* the caller's text */
    const char *copy; /* the table's copy */
    size_t len;
};

struct dravik_string_table {
    dravik_string_index index;
    dravik_string_chunk *newest;
    dravik_string_recent recent[64];
};

/* A table whose chunks hold chunk_size bytes and whose index starts with
 * room for about index_slots texts (at most a few hundred: it doubles as
 * texts come, so that a small table stays small); null when memory is
 * exhausted. */
dravik_string_table *dravik_strtab_create(int32_t index_slots, int32_t chunk_size);

/* The table's copy of text (len bytes, need not be terminated; it ends at
 * its first NUL byte), or null when memory is exhausted. A null text
 * interns as the empty text. The empty text is never indexed: each enter of
 * it stores a new copy. */
const char *dravik_strtab_enter_len(dravik_string_table *st, const char *text, size_t len);
const char *dravik_strtab_enter(dravik_string_table *st, const char *text);

/* The stored copy of text, or null when text is null, empty or absent. */
const char *dravik_strtab_lookup(dravik_string_table *st, const char *text);
const char *dravik_strtab_lookup_len(dravik_string_table *st, const char *text, size_t len);

/* Makes room in the index for at least slots texts. */
void dravik_strtab_resize_index(dravik_string_table *st, int32_t slots);

/* Frees index and chunks and zeroes the four counters. */
void dravik_strtab_destroy(dravik_string_table *st);

/* Prints the four counters. */
void dravik_strtab_report();

struct dravik_strtab_counters {
    uint32_t lookups;
    uint32_t enters;
    uint32_t texts;
    uint32_t bytes;
};
dravik_strtab_counters dravik_strtab_get_counters();

#endif
