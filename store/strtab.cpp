/* String table: interned texts in chunks of fixed capacity, found through
 * an open-addressing index that grows with the number of texts, so lookups
 * stay short at any size. */
#include "strtab.h"
#include "dravik_print.h"

#include <cstdio>
#include <cstring>

#include "dravik_alloc.h"
#include "state.h"
#include "text_hash.h"

static dravik_strtab_counters &counters = dravik::store_state.strings;

using dravik::hash_tag;
using dravik::text_hash;
// A slot packs the copy's address under this mask and a hash tag in the remaining bits; zero means
// empty.
static const uint64_t kPtrMask = dravik::kAddressMask;

/* ---- Index ------------------------------------------------------------ */

static bool index_alloc(dravik_string_index *ix, uint32_t capacity)
{
    // The size is passed as an int32_t. As capacities are powers of two, 2^27 slots is the largest
    // accepted: 2^28 * 8 is one more than INT32_MAX.
    if ((uint64_t)capacity * 8 > (uint64_t)INT32_MAX)
        return false;
    auto *slots = static_cast<uint64_t *>(my_calloc((int32_t)(capacity * 8), 1));
    if (!slots)
        return false;
    ix->slots = slots;
    ix->mask = capacity - 1;
    return true;
}

/* Slot of text, or of the empty slot where it would go. */
static uint64_t *index_probe(const dravik_string_index *ix, const char *text, size_t len,
                             uint64_t h)
{
    uint64_t tag = hash_tag(h);
    // Ends only at a match or an empty slot, so the index must never fill up.
    for (uint32_t i = (uint32_t)h & ix->mask;; i = (i + 1) & ix->mask) {
        uint64_t s = ix->slots[i];
        if (s == 0)
            return &ix->slots[i];
        if ((s & ~kPtrMask) == tag) {
            const char *copy = reinterpret_cast<const char *>(s & kPtrMask);
            // The terminator test rejects a stored text that merely begins with the one sought,
            // such as pin_x for pin.
            if ((copy == text || std::memcmp(copy, text, len) == 0) && copy[len] == '\0')
                return &ix->slots[i];
        }
    }
}

/* Rehashes into a table of new_capacity slots; unchanged on failure. */
static void index_rehash(dravik_string_index *ix, uint32_t new_capacity)
{
    dravik_string_index fresh = {nullptr, 0, ix->count};
    if (!index_alloc(&fresh, new_capacity))
        return;
    for (uint32_t i = 0; ix->slots && i <= ix->mask; i++) {
        uint64_t s = ix->slots[i];
        if (!s)
            continue;
        const char *copy = reinterpret_cast<const char *>(s & kPtrMask);
        size_t len = std::strlen(copy);
        // The slot keeps only the tag, so the full hash is computed again to place it. The texts
        // are already distinct, so no comparison is needed.
        uint64_t h = text_hash(copy, len);
        uint32_t j = (uint32_t)h & fresh.mask;
        while (fresh.slots[j])
            j = (j + 1) & fresh.mask;
        fresh.slots[j] = s;
    }
    my_free(ix->slots);
    *ix = fresh;
}

/* The most texts the index is sized for when a table is created. */
static constexpr int32_t kFirstIndexTexts = 768;

static uint32_t capacity_for(uint64_t texts)
{
    uint64_t cap = 16;
    // Twelve texts fit 16 slots exactly (16 * 3 = 12 * 4); thirteen need 32.
    while (cap * 3 < texts * 4) /* keep the load at or below 3/4 */
        cap *= 2;
    return cap > (uint64_t(1) << 31) ? uint32_t(1) << 31 : (uint32_t)cap;
}

/* ---- Chunks ----------------------------------------------------------- */

/* A chunk's buffer comes from the large-block allocator: a 1 MiB chunk is
 * then touched only as far as texts fill it. */
static dravik_string_chunk *new_chunk(int32_t capacity)
{
    auto *c = static_cast<dravik_string_chunk *>(my_calloc(sizeof(dravik_string_chunk), 1));
    if (!c)
        return nullptr;
    c->buffer = static_cast<char *>(dravik_alloc_large((size_t)capacity));
    if (!c->buffer) {
        my_free(c);
        return nullptr;
    }
    c->capacity = capacity;
    return c;
}

/* Room for need bytes: the newest chunk, a new chunk of the same capacity,
 * or, for a text larger than a chunk, a chunk of its own placed behind the
 * newest one so that the newest keeps being filled. */
static dravik_string_chunk *chunk_for(dravik_string_table *st, size_t need)
{
    dravik_string_chunk *c = st->newest;
    if ((size_t)(c->capacity - c->used) >= need)
        return c;
    // With 100-byte chunks and 90 bytes used, a need of 20 opens a new chunk and gives up the last
    // 10 bytes, while a need of 150 gets its own chunk and those 10 stay in use.
    if (need <= (size_t)c->capacity) {
        dravik_string_chunk *n = new_chunk(c->capacity);
        if (!n)
            return nullptr;
        n->next = c;
        st->newest = n;
        return n;
    }
    if (need > (size_t)INT32_MAX)
        return nullptr;
    dravik_string_chunk *big = new_chunk((int32_t)need);
    if (!big)
        return nullptr;
    big->next = c->next;
    c->next = big;
    return big;
}

static char *store_copy(dravik_string_table *st, const char *text, size_t len)
{
    dravik_string_chunk *c = chunk_for(st, len + 1);
    if (!c)
        return nullptr;
    char *copy = c->buffer + c->used;
    std::memcpy(copy, text, len);
    copy[len] = '\0';
    c->used += (int32_t)(len + 1);
    counters.texts++;
    counters.bytes += (uint32_t)(len + 1);
    return copy;
}

/* ---- Operations ------------------------------------------------------- */

dravik_string_table *dravik_strtab_create(int32_t index_slots, int32_t chunk_size)
{
    auto *st = static_cast<dravik_string_table *>(my_calloc(sizeof(dravik_string_table), 1));
    if (!st)
        return nullptr;
    /* The index starts small and doubles as texts come (a lookup stays
     * short at any load it allows), so a store that holds few texts
     * clears and touches little; index_slots only caps where it starts. */
    const int32_t start = index_slots < kFirstIndexTexts ? index_slots : kFirstIndexTexts;
    st->newest = new_chunk(chunk_size > 0 ? chunk_size : 1);
    if (!st->newest || !index_alloc(&st->index, capacity_for(start > 0 ? start : 1))) {
        dravik_strtab_destroy(st);
        return nullptr;
    }
    return st;
}

const char *dravik_strtab_enter_len(dravik_string_table *st, const char *text, size_t len)
{
    if (!text) {
        text = "";
        len = 0;
    }
    // Cuts at an embedded terminator, as a rehash measures the copies with strlen.
    len = strnlen(text, len);
    counters.enters++;
    // Empty texts are stored anew on each call and never indexed, so their pointers differ and
    // lookup answers null for them.
    if (len == 0)
        return store_copy(st, text, 0);
    // A failed rehash is tolerated: 16 slots try to grow at the thirteenth text, and without
    // memory they still take a fourteenth before the 7/8 test below refuses new ones. Texts
    // already present are still found.
    if (((uint64_t)st->index.count + 1) * 4 > ((uint64_t)st->index.mask + 1) * 3)
        index_rehash(&st->index, (st->index.mask + 1) * 2);
    uint64_t h = text_hash(text, len);
    uint64_t *slot = index_probe(&st->index, text, len, h);
    if (*slot)
        return reinterpret_cast<const char *>(*slot & kPtrMask);
    if (((uint64_t)st->index.count + 1) * 8 > ((uint64_t)st->index.mask + 1) * 7)
        return nullptr; /* the index could not grow: refuse rather than fill it */
    // Copied before the slot is written, so a failed allocation leaves the index unchanged.
    char *copy = store_copy(st, text, len);
    if (!copy)
        return nullptr;
    *slot = (reinterpret_cast<uint64_t>(copy) & kPtrMask) | hash_tag(h);
    st->index.count++;
    return copy;
}

const char *dravik_strtab_enter(dravik_string_table *st, const char *text)
{
    return dravik_strtab_enter_len(st, text, text ? std::strlen(text) : 0);
}

const char *dravik_strtab_lookup_len(dravik_string_table *st, const char *text, size_t len)
{
    counters.lookups++;
    if (!text)
        return nullptr;
    len = strnlen(text, len);
    if (len == 0)
        return nullptr;
    dravik_string_recent &recent = st->recent[(reinterpret_cast<uintptr_t>(text) >> 3) % 64];
    // The caller may have reused its buffer, so a matching address proves nothing until the
    // contents agree. Misses are not remembered, as the text may be entered later.
    if (recent.text == text && recent.len == len && std::memcmp(recent.copy, text, len) == 0)
        return recent.copy;
    uint64_t *slot = index_probe(&st->index, text, len, text_hash(text, len));
    if (!*slot)
        return nullptr;
    const char *copy = reinterpret_cast<const char *>(*slot & kPtrMask);
    recent = {text, copy, len};
    return copy;
}

const char *dravik_strtab_lookup(dravik_string_table *st, const char *text)
{
    if (!text)
        return nullptr;
    /* A text answered lately is recognised with its terminator, without
     * measuring it first. */
    const dravik_string_recent &recent = st->recent[(reinterpret_cast<uintptr_t>(text) >> 3) % 64];
    // The extra byte covers the terminator: if pin was cached and the same buffer now holds pin_x,
    // the fourth character differs.
    if (recent.text == text && std::strncmp(recent.copy, text, recent.len + 1) == 0) {
        counters.lookups++;
        return recent.copy;
    }
    return dravik_strtab_lookup_len(st, text, std::strlen(text));
}

void dravik_strtab_resize_index(dravik_string_table *st, int32_t slots)
{
    // The request is taken as a number of texts: 100 gives 256 slots, as 128 * 3 is below 100 * 4.
    // A request below the current count is raised to it, so shrinking loses no entries.
    uint32_t cap =
        capacity_for((uint64_t)(slots > (int32_t)st->index.count ? slots : st->index.count));
    if (cap != st->index.mask + 1)
        index_rehash(&st->index, cap);
}

void dravik_strtab_destroy(dravik_string_table *st)
{
    if (!st)
        return;
    my_free(st->index.slots);
    dravik_string_chunk *c = st->newest;
    while (c) {
        dravik_string_chunk *older = c->next;
        dravik_free_large(c->buffer, (size_t)c->capacity);
        my_free(c);
        c = older;
    }
    counters = {0, 0, 0, 0};
    my_free(st);
}

void dravik_strtab_report()
{
    dravik_print(DRAVIK_STDOUT,
                 "String Table Lookup called %d times\nString Table Enter called %d times\n"
                 "No. Strings entered into String Table: %d\n, Total Bytes entered: %d\n\n",
                 (int)counters.lookups, (int)counters.enters, (int)counters.texts,
                 (int)counters.bytes);
}

dravik_strtab_counters dravik_strtab_get_counters() { return counters; }
