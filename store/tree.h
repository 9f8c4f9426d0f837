/* Removal of records from the tree: each function unlinks the object from
 * its owner's list and index and disposes of it with everything below it. These
 * are the internal steps of deleting objects; they record no trace. */
#ifndef DRAVIK_TREE_H
#define DRAVIK_TREE_H

#include "dravik_hash.h"
#include "records.h"

namespace dravik {

/* The deleted records stay as tombstones until the store closes, so that
 * their handles are refused. top_table is the store's top-level group
 * table (for a top-level group) and global_defines the store's global
 * define table. */
void delete_attr(dravik_attr *a);
void delete_define(dravik_define *d, dravik_hash_table *global_defines);
void delete_group(dravik_group *g, dravik_group **top_first, dravik_hash_table *top_table,
                  dravik_hash_table *global_defines);

} // namespace dravik

#endif
