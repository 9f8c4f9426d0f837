/* Allocation of the object records from fixed-size pools, and the
 * tombstones that let stale group handles be refused safely. */
#include "records.h"

#include <cassert>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "index.h"
#include "pool.h"
#include "state.h"

namespace {

/* One pool per record type, constant-initialised (no guard on each use). */
template <typename T> constinit dravik::FixedPool pool(sizeof(T));

/* Iterators live with their callers, and the freed ones wait in a ring
 * before reuse: their pool starts with one slab that holds the ring and
 * more, so that the validity test of each call finds the slab at once. */
template <>
constinit dravik::FixedPool pool<dravik_iterator>{
    sizeof(dravik_iterator), (dravik::kIteratorQuarantine + 256) * sizeof(dravik_iterator)};

template <typename T> dravik::FixedPool &pool_of() { return pool<T>; }

/* Group extensions come from their own pool. */
constinit dravik::FixedPool ext_pool(sizeof(dravik_group_ext));

/* Deleted records kept until the store closes (state.h). */
dravik_group *&tombstones = dravik::store_state.group_tombstones;
dravik_attr *&attr_tombstones = dravik::store_state.attr_tombstones;
dravik_define *&define_tombstones = dravik::store_state.define_tombstones;

} // namespace

namespace dravik {

/* The comments of attributes, by record. */
struct AttrComments {
    std::unordered_map<const dravik_attr *, const char *> of;
};

/* The file names that records keep by number: number n is names[n - 1]. */
struct FileNames {
    std::vector<const char *> names;
    std::unordered_map<const char *, uint32_t> numbers;
    const char *last = nullptr; /* the name numbered last, and its number */
    uint32_t last_number = 0;
};

} // namespace dravik

namespace {

using dravik::store_state;

/* Forgets a's comment, if it has one. */
void drop_attr_comment(dravik_attr *a)
{
    if (a->has_comment && store_state.attr_comments)
        store_state.attr_comments->of.erase(a);
    a->has_comment = 0;
}

} // namespace

bool dravik_file_number(const char *file_name, uint32_t *number)
{
    if (!file_name) {
        *number = 0;
        return true;
    }
    dravik::FileNames *f = store_state.file_names;
    if (f && f->last == file_name) { /* records read from one file come in runs */
        *number = f->last_number;
        return true;
    }
    try {
        if (!f)
            f = store_state.file_names = new dravik::FileNames;
        auto [at, added] = f->numbers.try_emplace(file_name, (uint32_t)f->names.size() + 1);
        if (added) {
            try {
                f->names.push_back(file_name);
            } catch (const std::bad_alloc &) {
                f->numbers.erase(at);
                throw;
            }
        }
        f->last = file_name;
        f->last_number = at->second;
        *number = at->second;
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

const char *dravik_file_name(uint32_t number)
{
    const dravik::FileNames *f = store_state.file_names;
    return number && f && number <= f->names.size() ? f->names[number - 1] : nullptr;
}

dravik_group_ext *dravik_group_ext_of(dravik_group *g)
{
    if (!g->ext)
        g->ext = static_cast<dravik_group_ext *>(ext_pool.alloc());
    return g->ext;
}

const char *dravik_attr_comment(const dravik_attr *a)
{
    if (!a->has_comment)
        return nullptr;
    auto found = store_state.attr_comments->of.find(a);
    return found == store_state.attr_comments->of.end() ? nullptr : found->second;
}

bool dravik_attr_set_comment(dravik_attr *a, const char *comment)
{
    if (!comment) {
        drop_attr_comment(a);
        return true;
    }
    try {
        if (!store_state.attr_comments)
            store_state.attr_comments = new dravik::AttrComments;
        store_state.attr_comments->of[a] = comment;
    } catch (const std::bad_alloc &) {
        return false;
    }
    a->has_comment = 1;
    return true;
}

dravik_group *dravik_group_alloc()
{
    return static_cast<dravik_group *>(pool_of<dravik_group>().alloc());
}

void dravik_group_retire(dravik_group *g)
{
    dravik::index_drop_tables(g);
    ext_pool.free(g->ext);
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

/* Frees every record chained from list through next. */
template <typename T> void free_chain(T *&list)
{
    while (list) {
        T *x = list;
        list = x->next;
        pool_of<T>().free(x);
    }
}

void dravik_free_tombstones()
{
    free_chain(tombstones);
    free_chain(attr_tombstones);
    free_chain(define_tombstones);
}

void dravik_attr_retire(dravik_attr *a)
{
    drop_attr_comment(a);
    std::memset(a, 0, sizeof *a); /* name == null marks the tombstone */
    a->next = attr_tombstones;
    attr_tombstones = a;
}

void dravik_define_retire(dravik_define *d)
{
    std::memset(d, 0, sizeof *d); /* name == null marks the tombstone */
    d->next = define_tombstones;
    define_tombstones = d;
}

bool dravik_attr_is_live(const void *p)
{
    return p && pool_of<dravik_attr>().contains(p) &&
           static_cast<const dravik_attr *>(p)->name != nullptr;
}

bool dravik_define_is_live(const void *p)
{
    return p && pool_of<dravik_define>().contains(p) &&
           static_cast<const dravik_define *>(p)->name != nullptr;
}

dravik_attr *dravik_attr_alloc() { return static_cast<dravik_attr *>(pool_of<dravik_attr>().alloc()); }
void dravik_attr_free(dravik_attr *a)
{
    drop_attr_comment(a);
    a->name = nullptr; /* a free slot is no live attribute */
    pool_of<dravik_attr>().free(a);
}
dravik_define *dravik_define_alloc() { return static_cast<dravik_define *>(pool_of<dravik_define>().alloc()); }
void dravik_define_free(dravik_define *d)
{
    d->name = nullptr; /* a free slot is no live define */
    pool_of<dravik_define>().free(d);
}
dravik_name_entry *dravik_name_alloc() { return static_cast<dravik_name_entry *>(pool_of<dravik_name_entry>().alloc()); }
void dravik_name_free(dravik_name_entry *n) { pool_of<dravik_name_entry>().free(n); }
dravik_value_entry *dravik_value_alloc() { return static_cast<dravik_value_entry *>(pool_of<dravik_value_entry>().alloc()); }
void dravik_value_free(dravik_value_entry *v) { pool_of<dravik_value_entry>().free(v); }

dravik_iterator *dravik_iterator_alloc()
{
    return static_cast<dravik_iterator *>(pool_of<dravik_iterator>().alloc());
}

namespace {

/* Freed iterators wait in a ring (state.h) before their slots go back to
 * the pool, so that a handle used again after its ko4drIterQuit (a second
 * quit, a late next-call) meets a freed iterator rather than a newer one,
 * until kIteratorQuarantine more iterators have been freed. */
using dravik::kIteratorQuarantine;
dravik_iterator *(&quarantine)[kIteratorQuarantine] = dravik::store_state.quarantine;
size_t &quarantine_next = dravik::store_state.quarantine_next;

} // namespace

void dravik_iterator_free(dravik_iterator *it)
{
    it->cursor = nullptr;
    it->owner = nullptr;
    it->kind = DRAVIK_ITER_NOTHING;
    dravik_iterator *oldest = quarantine[quarantine_next];
    quarantine[quarantine_next] = it;
    quarantine_next = (quarantine_next + 1) % kIteratorQuarantine;
    if (oldest)
        pool_of<dravik_iterator>().free(oldest);
}

bool dravik_iterator_is_valid(const dravik_iterator *it)
{
    return it && pool_of<dravik_iterator>().contains(it) && it->kind >= DRAVIK_ITER_NAME &&
           it->kind < DRAVIK_ITER_NOTHING;
}

void dravik_release_records()
{
    pool_of<dravik_group>().release_all();
    pool_of<dravik_attr>().release_all();
    pool_of<dravik_define>().release_all();
    pool_of<dravik_name_entry>().release_all();
    pool_of<dravik_value_entry>().release_all();
    ext_pool.release_all();
    if (store_state.attr_comments)
        std::unordered_map<const dravik_attr *, const char *>().swap(store_state.attr_comments->of);
    if (store_state.file_names) /* no record keeps a number any more */
        *store_state.file_names = dravik::FileNames();
    tombstones = nullptr;
    attr_tombstones = nullptr;
    define_tombstones = nullptr;
}

void dravik_trim_pools()
{
    pool_of<dravik_group>().trim();
    pool_of<dravik_attr>().trim();
    pool_of<dravik_define>().trim();
    pool_of<dravik_name_entry>().trim();
    pool_of<dravik_value_entry>().trim();
    ext_pool.trim();
    /* iterators belong to callers and may outlive the store: not trimmed */
    dravik_hash_trim_buckets();
}

int32_t dravik_group_type_number(ko4drGroupIdT group)
{
    const auto *g = static_cast<const dravik_group *>(group.v2);
    return g ? g->type_number : 0;
}
