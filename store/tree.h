/* Removal of records from the tree: each function unlinks the object from
 * its owner's list and index and disposes of it with everything below it. These
 * are the internal steps of deleting objects; they record no trace. */
#ifndef DRAVIK_TREE_H
#define DRAVIK_TREE_H

#include "dravik_hash.h"
#include "records.h"

namespace dravik {

/* What becomes of the records of deleted attributes and defines: kept as
 * tombstones until the store closes (a deletion a caller asked for: their
 * handles must be refused), or freed (the store is closing). Group records
 * always become tombstones. */
enum class Disposal { Tombstone, Free };

/* top_table is the store's top-level group table (for a top-level group)
 * and global_defines the store's global define table. */
void delete_attr(dravik_attr *a, Disposal disposal);
void delete_define(dravik_define *d, dravik_hash_table *global_defines, Disposal disposal);
void delete_group(dravik_group *g, dravik_group **top_first, dravik_hash_table *top_table,
                  dravik_hash_table *global_defines, Disposal disposal);

} // namespace dravik

#endif
