/* Chained hash table from texts to handles. Its layout, hash function and
 * growth rule are shared with descgen, whose emitted tables are searched
 * with these same functions. Compiles as C (included by syntax_decls.c). */
#ifndef DRAVIK_HASH_H
#define DRAVIK_HASH_H

#include <stddef.h>
#include <stdint.h>

#include "ko4dr_dravik.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct dravik_hash_bucket {
    struct dravik_hash_bucket *next;     /* next bucket in the same chain */
    struct dravik_hash_bucket *all_next; /* table-wide list, towards older entries */
    struct dravik_hash_bucket *all_prev; /* table-wide list, towards newer entries */
    const char *name;                    /* the caller's key, never copied */
    ko4drObjectIdT item;                 /* the stored value */
} dravik_hash_bucket;

typedef struct dravik_hash_table {
    dravik_hash_bucket **table; /* chain heads */
    int32_t *counts;            /* chain lengths */
    dravik_hash_bucket *all_list; /* newest entry */
    dravik_hash_bucket *all_last; /* oldest entry */
    int32_t auto_resize;
    int32_t threshold;
    int32_t size;
    int32_t longest_bucket_string;
    int32_t entry_count;
    int32_t case_insensitive;
} dravik_hash_table;

/* A new empty table of numels slots (0 means 53), or null when memory is
 * exhausted. The table record and its first arrays are one allocation. */
KO4DR_API dravik_hash_table *dravik_hash_create_hash_table(int32_t numels, int32_t auto_resize,
                                                           int32_t case_insensitive);

/* 0 entered; -1 name null or empty; -2 name already present; -3 out of
 * memory. The table is unchanged unless 0 is returned. */
KO4DR_API int32_t dravik_hash_enter_oid(dravik_hash_table *ht, const char *name,
                                        ko4drObjectIdT oid);

/* Writes the stored item, or the null handle when the name is null, empty
 * or absent. */
KO4DR_API void dravik_hash_lookup(const dravik_hash_table *ht, const char *name,
                                  ko4drObjectIdT *oidptr);

/* Removes the entry if present. */
KO4DR_API void dravik_hash_delete_elem(dravik_hash_table *ht, const char *name);

/* Rebuilds the chains for new_size slots; the table is unchanged when
 * new_size equals size, is not positive, or memory is exhausted. */
KO4DR_API void dravik_hash_resize_hash_table(dravik_hash_table *ht, int32_t new_size);

/* Frees every bucket, both arrays and the table record. */
KO4DR_API void dravik_hash_destroy_hash_table(dravik_hash_table *ht);

KO4DR_API uint32_t dravik_hash_name_hash(const char *name, uint32_t size);
KO4DR_API uint32_t dravik_hash_name_hash_nocase(const char *name, uint32_t size);
KO4DR_API int32_t dravik_hash_get_next_higher_prime(int32_t prime);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
/* Library-internal helpers over the same tables. */

/* Frees the bucket pool's storage once no table holds a bucket. */
void dravik_hash_trim_buckets();

/* The buckets held by all tables together (the pool's live count). */
size_t dravik_hash_bucket_count();

/* Frees the table's arrays and record but not its buckets, which stay
 * counted until dravik_hash_release_buckets: for a store that abandons
 * every table it holds at once. */
void dravik_hash_abandon_table(dravik_hash_table *ht);

/* Frees the bucket pool's storage with every bucket in it, held or not:
 * only once every table that holds one was abandoned. */
void dravik_hash_release_buckets();
#endif

#endif
