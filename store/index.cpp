/* Per-group indexes over interned keys: scans for small groups, chained
 * hash tables (store/hash.cpp) for large ones. */
#include "index.h"

#include <new>
#include <unordered_set>

#include "state.h"

namespace dravik {

namespace {

/* Table slots when a group's list first outgrows the scan; the table then
 * grows by its own rule. */
constexpr int32_t kFirstTableSlots = 53;

} // namespace

/* The hash tables of all groups, so that a closing store can free them
 * without walking its groups. */
struct TableRegistry {
    std::unordered_set<dravik_hash_table *> tables;
};

namespace {

/* A new empty group table, entered in the registry; null when memory is
 * exhausted (the group then goes on scanning its list). */
dravik_hash_table *new_group_table()
{
    dravik_hash_table *ht = dravik_hash_create_hash_table(kFirstTableSlots, 1, 0);
    if (!ht)
        return nullptr;
    try {
        if (!store_state.group_tables)
            store_state.group_tables = new TableRegistry;
        store_state.group_tables->tables.insert(ht);
    } catch (const std::bad_alloc &) {
        dravik_hash_destroy_hash_table(ht);
        return nullptr;
    }
    return ht;
}

// Pairs the record's address with its kind; the address travels in v2, which is where table_find
// takes it back out.
template <typename T> ko4drObjectIdT oid_for(T *record, ko4drObjectTypeT kind)
{
    return dravik_make_oid(kind, record);
}

/* Builds a table holding every claimed element of a list. */
template <typename T, typename KeyOf>
dravik_hash_table *build_table(T *first, KeyOf key_of, ko4drObjectTypeT kind)
{
    dravik_hash_table *ht = new_group_table();
    if (!ht)
        return nullptr;
    for (T *e = first; e; e = e->next)
        if (e->keyed)
            dravik_hash_enter_oid(ht, key_of(e), oid_for(e, kind));
    return ht;
}

// The lookup's return value is not used, so a miss has to show as a null v2. T must be the record
// type that was entered in this table, as the kind is not checked.
template <typename T> T *table_find(const dravik_hash_table *ht, const char *key)
{
    ko4drObjectIdT found;
    dravik_hash_lookup(ht, key, &found);
    return static_cast<T *>(found.v2);
}

/* Shared claim logic for attributes and defines: scan or table. The
 * group's table is the member table_of of its extension (made when the
 * scan grows long; without memory for it the list is scanned on). */
template <typename T>
bool claim(T *e, dravik_group *g, dravik_hash_table *dravik_group_ext::*table_of, T *first,
           ko4drObjectTypeT kind)
{
    if (!e->name || !*e->name)
        return false;
    if (dravik_hash_table *table = g->ext ? g->ext->*table_of : nullptr) {
        if (dravik_hash_enter_oid(table, e->name, oid_for(e, kind)) != 0)
            return false;
        e->keyed = 1;
        store_state.key_edits++;
        return true;
    }
    int seen = 0;
    for (T *x = first; x; x = x->next) {
        if (x != e && x->keyed && x->name == e->name)
            return false;
        seen++;
    }
    e->keyed = 1;
    store_state.key_edits++;
    const auto name_of = [](T *x) { return x->name; };
    if (seen > kScanLimit)
        if (dravik_group_ext *ext = dravik_group_ext_of(g))
            ext->*table_of = build_table(first, name_of, kind);
    return true;
}

template <typename T> void release(T *e, dravik_hash_table *table)
{
    if (!e->keyed)
        return;
    e->keyed = 0;
    store_state.key_edits++;
    if (table)
        dravik_hash_delete_elem(table, e->name);
}

template <typename T> T *find(const dravik_hash_table *table, T *first, const char *name)
{
    if (!name)
        return nullptr;
    if (table)
        return table_find<T>(table, name);
    for (T *x = first; x; x = x->next)
        if (x->keyed && x->name == name)
            return x;
    return nullptr;
}

} // namespace

dravik_attr *index_find_attr(const dravik_group *g, const char *name)
{
    return find(dravik_group_attr_table(g), g->first_attr, name);
}

bool index_claim_attr(dravik_attr *a)
{
    dravik_group *g = a->owner;
    return claim(a, g, &dravik_group_ext::attr_table, g->first_attr, KO4DR_ATTR);
}

void index_release_attr(dravik_attr *a) { release(a, dravik_group_attr_table(a->owner)); }

dravik_define *index_find_define(const dravik_group *g, const char *name)
{
    return find(dravik_group_define_table(g), dravik_group_first_define(g), name);
}

bool index_claim_define(dravik_define *d)
{
    dravik_group *g = d->owner;
    return claim(d, g, &dravik_group_ext::define_table, dravik_group_first_define(g), KO4DR_DEFINE);
}

void index_release_define(dravik_define *d) { release(d, dravik_group_define_table(d->owner)); }

/* ---- Child groups, keyed by each of their names ----------------------- */

namespace {

/* The child of owner that holds key; seen counts the children and names
 * scanned, so that a scan that grows long builds the table. */
dravik_group *scan_children(const dravik_group *owner, const char *key, int *seen)
{
    for (dravik_group *c = owner->first_child; c; c = c->next) {
        for (dravik_name_entry *n = c->first_name; n; n = n->next) {
            if (n->keyed && n->key == key)
                return c;
            // Names and children both count: four children with one name each add up to 8, five to
            // 10, so the fifth passes kScanLimit.
            ++*seen;
        }
        ++*seen;
    }
    return nullptr;
}

dravik_hash_table *build_child_table(const dravik_group *owner)
{
    dravik_hash_table *ht = new_group_table();
    if (!ht)
        return nullptr;
    for (dravik_group *c = owner->first_child; c; c = c->next)
        for (dravik_name_entry *n = c->first_name; n; n = n->next)
            if (n->keyed)
                dravik_hash_enter_oid(ht, n->key, dravik_make_oid(KO4DR_GROUP, c));
    return ht;
}

dravik_hash_table *table_for(const dravik_group *g, dravik_hash_table *top_table)
{
    return g->owner ? dravik_group_child_table(g->owner) : top_table;
}

} // namespace

dravik_group *index_find_child(const dravik_group *owner, dravik_hash_table *top_table,
                               const char *key)
{
    if (!key)
        return nullptr;
    const dravik_hash_table *table = owner ? dravik_group_child_table(owner) : top_table;
    if (table)
        return table_find<dravik_group>(table, key);
    int seen = 0;
    return scan_children(owner, key, &seen);
}

bool index_claim_name(dravik_group *g, dravik_name_entry *entry, dravik_hash_table *top_table)
{
    if (!entry->key || !*entry->key)
        return false;
    dravik_hash_table *table = table_for(g, top_table);
    if (table) {
        if (dravik_hash_enter_oid(table, entry->key, dravik_make_oid(KO4DR_GROUP, g)) != 0)
            return false;
        entry->keyed = 1;
        store_state.key_edits++;
        return true;
    }
    dravik_group *owner = g->owner;
    int seen = 0;
    if (scan_children(owner, entry->key, &seen))
        return false;
    entry->keyed = 1;
    store_state.key_edits++;
    if (seen > kScanLimit)
        if (dravik_group_ext *ext = dravik_group_ext_of(owner))
            ext->child_table = build_child_table(owner);
    return true;
}

void index_release_name(dravik_group *g, dravik_name_entry *entry, dravik_hash_table *top_table)
{
    if (!entry->keyed)
        return;
    entry->keyed = 0;
    store_state.key_edits++;
    dravik_hash_table *table = table_for(g, top_table);
    if (table)
        dravik_hash_delete_elem(table, entry->key);
}

void index_drop_tables(dravik_group *g)
{
    if (!g->ext)
        return;
    dravik_group_ext *x = g->ext;
    for (dravik_hash_table **t : {&x->attr_table, &x->define_table, &x->child_table}) {
        if (!*t)
            continue;
        if (store_state.group_tables)
            store_state.group_tables->tables.erase(*t);
        dravik_hash_destroy_hash_table(*t);
        *t = nullptr;
    }
}

void index_close_all(dravik_hash_table *top_table, dravik_hash_table *global_defines)
{
    std::unordered_set<dravik_hash_table *> none;
    std::unordered_set<dravik_hash_table *> &tables =
        store_state.group_tables ? store_state.group_tables->tables : none;
    size_t held = (top_table ? top_table->entry_count : 0) +
                  (global_defines ? global_defines->entry_count : 0);
    for (const dravik_hash_table *t : tables)
        held += (size_t)t->entry_count;
    const bool wholesale = held == dravik_hash_bucket_count();
    auto close = wholesale ? dravik_hash_abandon_table : dravik_hash_destroy_hash_table;
    for (dravik_hash_table *t : tables)
        close(t);
    close(top_table);
    close(global_defines);
    std::unordered_set<dravik_hash_table *>().swap(tables);
    if (wholesale)
        dravik_hash_release_buckets();
    store_state.key_edits++; /* every key is gone */
}

} // namespace dravik
