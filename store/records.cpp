/* Allocation of the object records from fixed-size pools, and the
 * tombstones that let stale group handles be refused safely. */
#include "records.h"

#include <cassert>
#include <cstring>

#include "pool.h"

namespace {

/* One pool per record type, constant-initialised (no guard on each use). */
template <typename T> constinit dravik::FixedPool pool(sizeof(T));

template <typename T> dravik::FixedPool &pool_of() { return pool<T>; }

dravik_group *tombstones = nullptr; /* chained through next */

void destroy_tables(dravik_group *g)
{
    dravik_hash_destroy_hash_table(g->attr_table);
    dravik_hash_destroy_hash_table(g->define_table);
    dravik_hash_destroy_hash_table(g->child_table);
}

} // namespace

dravik_group *dravik_group_alloc()
{
    return static_cast<dravik_group *>(pool_of<dravik_group>().alloc());
}

void dravik_group_retire(dravik_group *g)
{
    destroy_tables(g);
    std::memset(g, 0, sizeof *g); /* type == null marks the tombstone */
    g->next = tombstones;
    tombstones = g;
}

bool dravik_group_is_live(const void *p)
{
    if (!p || !pool_of<dravik_group>().contains(p))
        return false;
    return static_cast<const dravik_group *>(p)->type != nullptr;
}

void dravik_free_tombstones()
{
    while (tombstones) {
        dravik_group *g = tombstones;
        tombstones = g->next;
        pool_of<dravik_group>().free(g);
    }
}

dravik_attr *dravik_attr_alloc() { return static_cast<dravik_attr *>(pool_of<dravik_attr>().alloc()); }
void dravik_attr_free(dravik_attr *a) { pool_of<dravik_attr>().free(a); }
dravik_define *dravik_define_alloc() { return static_cast<dravik_define *>(pool_of<dravik_define>().alloc()); }
void dravik_define_free(dravik_define *d) { pool_of<dravik_define>().free(d); }
dravik_name_entry *dravik_name_alloc() { return static_cast<dravik_name_entry *>(pool_of<dravik_name_entry>().alloc()); }
void dravik_name_free(dravik_name_entry *n) { pool_of<dravik_name_entry>().free(n); }
dravik_value_entry *dravik_value_alloc() { return static_cast<dravik_value_entry *>(pool_of<dravik_value_entry>().alloc()); }
void dravik_value_free(dravik_value_entry *v) { pool_of<dravik_value_entry>().free(v); }

dravik_iterator *dravik_iterator_alloc()
{
    return static_cast<dravik_iterator *>(pool_of<dravik_iterator>().alloc());
}

void dravik_iterator_free(dravik_iterator *it)
{
    it->cursor = nullptr;
    it->kind = DRAVIK_ITER_NOTHING;
    pool_of<dravik_iterator>().free(it);
}

bool dravik_iterator_is_valid(const dravik_iterator *it)
{
    return it && pool_of<dravik_iterator>().contains(it) && it->kind >= DRAVIK_ITER_NAME &&
           it->kind < DRAVIK_ITER_NOTHING;
}

void dravik_trim_pools()
{
    pool_of<dravik_group>().trim();
    pool_of<dravik_attr>().trim();
    pool_of<dravik_define>().trim();
    pool_of<dravik_name_entry>().trim();
    pool_of<dravik_value_entry>().trim();
    /* iterators belong to callers and may outlive the store: not trimmed */
    dravik_hash_trim_buckets();
}

int32_t dravik_group_type_number(ko4drGroupIdT group)
{
    const auto *g = static_cast<const dravik_group *>(group.v2);
    return g ? g->type_number : 0;
}
