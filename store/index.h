/* Per-group indexes: the attribute, define and child-group tables of a
 * group. A table maps a key to the first object that claimed it; an object
 * that finds its key taken is reachable only through its list. Small groups
 * are searched by a scan over interned key pointers; a group's table is
 * built once its list passes kScanLimit entries. Top-level groups are keyed
 * in the store's top-level table instead (owner null). */
#ifndef DRAVIK_INDEX_H
#define DRAVIK_INDEX_H

#include "dravik_hash.h"
#include "records.h"

namespace dravik {

constexpr int kScanLimit = 8;

/* All keys below are interned texts: equal texts are equal pointers. */

/* The attribute that holds name in g, or null. */
dravik_attr *index_find_attr(const dravik_group *g, const char *name);
/* Claims a's name in its owner unless another attribute holds it; returns
 * whether a now holds it. a must already be on the owner's list. Claims
 * and releases (of defines too) count in store_state.key_edits. */
bool index_claim_attr(dravik_attr *a);
/* Gives up a's claim, if it holds one. */
void index_release_attr(dravik_attr *a);

dravik_define *index_find_define(const dravik_group *g, const char *name);
bool index_claim_define(dravik_define *d);
void index_release_define(dravik_define *d);

/* The group holding key among the children of owner (owner null: the
 * top-level groups, whose table is top_table), or null. */
dravik_group *index_find_child(const dravik_group *owner, dravik_hash_table *top_table,
                               const char *key);
/* Claims entry's key for g (whose owner decides the index) unless another
 * group holds it; returns whether g now holds it. Each claim and release
 * counts in store_state.key_edits. g must already be on its
 * owner's list and entry on g's name list. */
bool index_claim_name(dravik_group *g, dravik_name_entry *entry, dravik_hash_table *top_table);
/* Gives up entry's claim, if it holds one. */
void index_release_name(dravik_group *g, dravik_name_entry *entry, dravik_hash_table *top_table);

/* Destroys g's three tables (when it has them). */
void index_drop_tables(dravik_group *g);

/* Frees every group's tables and the store's top_table and global_defines
 * (the store is closing), visiting tables but no records. When those
 * tables hold every bucket there is, the buckets go with the pool's
 * storage at once; otherwise (a table outside the store holds some) each
 * table frees its own. */
void index_close_all(dravik_hash_table *top_table, dravik_hash_table *global_defines);

} // namespace dravik

#endif
