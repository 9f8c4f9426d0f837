/* Implementation of the chained hash tables from texts to handles. Buckets
 * come from one process-wide pool; a table record and its first slot and
 * count arrays share one allocation. */
#include "dravik_hash.h"

#include <cassert>
#include <cstring>
#include <strings.h>

#include "dravik_alloc.h"
#include "pool.h"

// Maps texts to handles through chained slots, while a second, doubly linked list threads the
// buckets of a table from newest to oldest. Entry, lookup and deletion pick a slot with slot_of
// and compare with keys_equal, so both must follow the same case rule. Growing replaces only the
// two arrays and relinks the existing buckets by walking the table-wide list. Keys are kept by
// pointer, so a text must stay alive and unchanged as long as its entry does.
static const ko4drObjectIdT null_oid = {nullptr, nullptr};

static dravik::FixedPool &bucket_pool()
{
    static dravik::FixedPool pool(sizeof(dravik_hash_bucket));
    return pool;
}

/* Bytes of a table record followed by its slot and count arrays. */
static size_t arrays_bytes(int32_t n)
{
    return (size_t)n * sizeof(dravik_hash_bucket *) + (size_t)n * sizeof(int32_t);
}

static dravik_hash_bucket **inline_slots(dravik_hash_table *ht)
{
    // The slots start right behind the record; since the record itself holds pointers, its size
    // keeps them aligned.
    return reinterpret_cast<dravik_hash_bucket **>(ht + 1);
}

static void place_arrays(dravik_hash_table *ht, void *arrays, int32_t n)
{
    ht->table = static_cast<dravik_hash_bucket **>(arrays);
    // Slots come first and counts after, because the pointers need the stricter alignment; both
    // belong to one block and are released together.
    ht->counts = reinterpret_cast<int32_t *>(ht->table + n);
    ht->size = n;
}

static void init_fields(dravik_hash_table *ht, int32_t auto_resize, int32_t case_insensitive)
{
    ht->auto_resize = auto_resize;
    ht->threshold = auto_resize ? 8 : 0;
    ht->case_insensitive = case_insensitive;
}

/* Frees the slot array unless it is the one stored with the record. */
static void free_arrays(dravik_hash_table *ht)
{
    // Inline slots lie inside the record's own block and go with it, so passing them to my_free
    // would be invalid.
    if (ht->table != inline_slots(ht))
        my_free(ht->table);
    ht->table = nullptr;
    ht->counts = nullptr;
}

static uint32_t slot_of(const dravik_hash_table *ht, const char *name)
{
    // The result depends on the current size, so a slot computed before a resize must not be used
    // after it.
    return ht->case_insensitive ? dravik_hash_name_hash_nocase(name, (uint32_t)ht->size)
                                : dravik_hash_name_hash(name, (uint32_t)ht->size);
}

static bool keys_equal(const dravik_hash_table *ht, const char *a, const char *b)
{
    return ht->case_insensitive ? strcasecmp(a, b) == 0 : std::strcmp(a, b) == 0;
}

static dravik_hash_bucket *find_in_chain(const dravik_hash_table *ht, uint32_t slot,
                                         const char *name)
{
    for (dravik_hash_bucket *b = ht->table[slot]; b; b = b->next)
        if (keys_equal(ht, b->name, name))
            return b;
    return nullptr;
}

extern "C" uint32_t dravik_hash_name_hash(const char *name, uint32_t size)
{
    uint32_t h = 0;
    // Going through signed char makes bytes above 127 negative whatever the platform's plain char
    // is, so tables built elsewhere agree. For "AB" the sum is 65 * 13 + 66 = 911, which is slot
    // 10 of 53.
    for (const char *p = name; *p; p++)
        h = h * 13u + (uint32_t)(int32_t)(signed char)*p;
    return size ? h % size : 0;
}

extern "C" uint32_t dravik_hash_name_hash_nocase(const char *name, uint32_t size)
{
    uint32_t h = 0;
    for (const char *p = name; *p; p++) {
        signed char c = (signed char)*p;
        // Folds ASCII letters only, so "ab" hashes to 911 just as "AB" does.
        if (c >= 'a' && c <= 'z')
            c = (signed char)(c - 'a' + 'A');
        h = h * 13u + (uint32_t)(int32_t)c;
    }
    return size ? h % size : 0;
}

extern "C" int32_t dravik_hash_get_next_higher_prime(int32_t p)
{
    // A ladder of sizes, not a search: 53 leads to 409 and 409 to 5009's predecessor 1019. From
    // 5010 up the answer stays 99529, which may not exceed the argument, so callers must check
    // that it is larger.
    if (p < 20)
        return 53;
    if (p < 60)
        return 409;
    if (p < 400)
        return 1019;
    if (p < 1020)
        return 5009;
    if (p < 5010)
        return 20011;
    return 99529;
}

extern "C" dravik_hash_table *dravik_hash_create_hash_table(int32_t numels, int32_t auto_resize,
                                                           int32_t case_insensitive)
{
    if (numels <= 0)
        numels = 53;
    size_t bytes = sizeof(dravik_hash_table) + arrays_bytes(numels);
    if (bytes > (size_t)INT32_MAX)
        return nullptr;
    // The zeroed block already gives empty chains, zero counts and an empty table-wide list; only
    // the nonzero fields are set below.
    void *block = my_calloc((int32_t)bytes, 1);
    if (!block)
        return nullptr;
    auto *ht = static_cast<dravik_hash_table *>(block);
    place_arrays(ht, inline_slots(ht), numels);
    init_fields(ht, auto_resize, case_insensitive);
    return ht;
}

static void free_all_buckets(dravik_hash_table *ht)
{
    dravik_hash_bucket *b = ht->all_list;
    while (b) {
        // The link is read before the bucket goes back to the pool. Slot heads are left pointing
        // at freed buckets, so the arrays must not be searched afterwards.
        dravik_hash_bucket *older = b->all_next;
        bucket_pool().free(b);
        b = older;
    }
    ht->all_list = ht->all_last = nullptr;
    ht->entry_count = 0;
}

extern "C" void dravik_hash_destroy_hash_table(dravik_hash_table *ht)
{
    if (!ht)
        return;
    free_all_buckets(ht);
    free_arrays(ht);
    my_free(ht);
}

extern "C" void dravik_hash_resize_hash_table(dravik_hash_table *ht, int32_t new_size)
{
    if (!ht || new_size == ht->size || new_size <= 0)
        return;
    if (arrays_bytes(new_size) > (size_t)INT32_MAX)
        return;
    // The new block is obtained before the old one is released, so a failure leaves the table
    // usable.
    void *arrays = my_calloc((int32_t)arrays_bytes(new_size), 1);
    if (!arrays)
        return;
    free_arrays(ht);
    place_arrays(ht, arrays, new_size);
    ht->longest_bucket_string = 0;
    // Size and arrays must be in place already, as slot_of reads them. The walk follows all_next,
    // which leaves next free to be overwritten; chains end up with their oldest entry first.
    for (dravik_hash_bucket *b = ht->all_list; b; b = b->all_next) {
        uint32_t slot = slot_of(ht, b->name);
        b->next = ht->table[slot];
        ht->table[slot] = b;
        if (++ht->counts[slot] > ht->longest_bucket_string)
            ht->longest_bucket_string = ht->counts[slot];
    }
}

static bool is_prime(int64_t n)
{
    if (n < 2)
        return false;
    for (int64_t d = 2; d * d <= n; d++)
        if (n % d == 0)
            return false;
    return true;
}

/* The sizes of the growth rule end at 99529 slots; a table that holds
 * many more entries than that (a group with millions of attributes) would
 * have chains of hundreds and make reading quadratic. Past that size a
 * table whose entries outnumber its slots four to one doubles, to the
 * next prime. Smaller tables are left to the rule alone. */
static void grow_past_the_largest_size(dravik_hash_table *ht)
{
    constexpr int32_t kLargestRuleSize = 99529;
    // At 99529 slots this first passes with 398120 entries, since the division rounds down. The
    // last test keeps the doubled size within 32 bits.
    if (!ht->auto_resize || ht->size < kLargestRuleSize ||
        ht->entry_count / 4 <= ht->size || ht->size > INT32_MAX / 4)
        return;
    // Starting odd and stepping by 2 skips even numbers: 99529 gives 199059, which is divisible by
    // 3, so the search moves on.
    int64_t n = 2 * (int64_t)ht->size + 1;
    while (!is_prime(n))
        n += 2;
    if (arrays_bytes((int32_t)n) <= (size_t)INT32_MAX)
        dravik_hash_resize_hash_table(ht, (int32_t)n);
}

/* Links a new bucket for name into slot and applies the growth rule. */
static int32_t insert_bucket(dravik_hash_table *ht, uint32_t slot, const char *name,
                             ko4drObjectIdT oid)
{
    // Nothing is linked yet, so running out here leaves the table unchanged. Deletion takes a null
    // all_prev to mean the newest entry and nothing below sets that field, so the bucket must
    // arrive with it zero.
    auto *b = static_cast<dravik_hash_bucket *>(bucket_pool().alloc());
    if (!b)
        return -3;
    b->name = name;
    b->item = oid;
    b->next = ht->table[slot];
    ht->table[slot] = b;
    b->all_next = ht->all_list;
    if (ht->all_list)
        ht->all_list->all_prev = b;
    else
        ht->all_last = b;
    ht->all_list = b;
    ht->entry_count++;
    if (++ht->counts[slot] > ht->longest_bucket_string)
        ht->longest_bucket_string = ht->counts[slot];

    if (ht->auto_resize && ht->longest_bucket_string > ht->threshold) {
        // The larger of size and entry count drives the step: 53 slots with 40 entries grow to
        // 409, but with 70 entries to 1019.
        int32_t n = dravik_hash_get_next_higher_prime(
            ht->size > ht->entry_count ? ht->size : ht->entry_count);
        if (n > ht->size) {
            dravik_hash_resize_hash_table(ht, n);
            // If a chain is still too long, because keys cluster or the resize failed, the limit
            // rises so that not every insertion rebuilds: a chain of 10 sets it to 13.
            if (ht->longest_bucket_string > ht->threshold)
                ht->threshold = ht->longest_bucket_string + 3;
        }
    }
    grow_past_the_largest_size(ht);
    return 0;
}

extern "C" int32_t dravik_hash_enter_oid(dravik_hash_table *ht, const char *name,
                                        ko4drObjectIdT oid)
{
    if (!ht || !name || !*name)
        return -1;
    uint32_t slot = slot_of(ht, name);
    if (find_in_chain(ht, slot, name))
        return -2;
    return insert_bucket(ht, slot, name, oid);
}

extern "C" void dravik_hash_lookup(const dravik_hash_table *ht, const char *name,
                                   ko4drObjectIdT *oidptr)
{
    if (!oidptr)
        return;
    *oidptr = null_oid;
    if (!ht || !name || !*name)
        return;
    const dravik_hash_bucket *b = find_in_chain(ht, slot_of(ht, name), name);
    if (b)
        *oidptr = b->item;
}

extern "C" void dravik_hash_delete_elem(dravik_hash_table *ht, const char *name)
{
    if (!ht || !name || !*name)
        return;
    uint32_t slot = slot_of(ht, name);
    // link addresses whichever pointer leads to the bucket, the slot head or a predecessor's next,
    // so one assignment unlinks either.
    dravik_hash_bucket **link = &ht->table[slot];
    while (*link && !keys_equal(ht, (*link)->name, name))
        link = &(*link)->next;
    dravik_hash_bucket *b = *link;
    if (!b)
        return;
    *link = b->next;
    // A missing neighbour means the bucket was at that end of the table-wide list, so the table's
    // own end pointer moves instead.
    if (b->all_prev)
        b->all_prev->all_next = b->all_next;
    else
        ht->all_list = b->all_next;
    if (b->all_next)
        b->all_next->all_prev = b->all_prev;
    else
        ht->all_last = b->all_prev;
    std::memset(b, 0, sizeof *b);
    bucket_pool().free(b);
    // longest_bucket_string is not lowered here; after deletions it is an upper bound until a
    // resize recounts it.
    ht->counts[slot]--;
    ht->entry_count--;
}

/* Frees the bucket pool's slabs once no table holds a bucket. */
void dravik_hash_trim_buckets()
{
    bucket_pool().trim();
}

size_t dravik_hash_bucket_count() { return bucket_pool().live(); }

void dravik_hash_abandon_table(dravik_hash_table *ht)
{
    if (!ht)
        return;
    free_arrays(ht);
    my_free(ht);
}

void dravik_hash_release_buckets() { bucket_pool().release_all(); }
