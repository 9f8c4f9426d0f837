/* Text store: value texts copied into growing chunks, with a direct-mapped
 * cache of recent texts so that a text repeated nearby is kept once. */
#include "textstore.h"

#include <cstring>

#include "dravik_alloc.h"
#include "text_hash.h"

namespace {

constexpr size_t kFirstChunk = 4 * 1024;
constexpr size_t kLargestChunk = 4 * 1024 * 1024;
constexpr size_t kRecentSlots = 4096; /* 32 KiB of cache: stays in the first cache level */

} // namespace

struct dravik_text_chunk {
    char *buffer;
    size_t capacity;
    size_t used; /* bytes taken, terminators included */
    dravik_text_chunk *next; /* older chunk */
};

dravik_text_store *dravik_textstore_create()
{
    auto *ts = static_cast<dravik_text_store *>(my_calloc(sizeof(dravik_text_store), 1));
    if (!ts)
        return nullptr;
    ts->next_capacity = kFirstChunk;
    ts->recent = static_cast<uint64_t *>(dravik_alloc_large(kRecentSlots * sizeof(uint64_t)));
    if (!ts->recent) {
        my_free(ts);
        return nullptr;
    }
    return ts;
}

/* A chunk with room for need bytes; a text larger than the next chunk
 * gets a chunk of its own. The newest chunk stays the one being filled,
 * so a large text's chunk goes behind it. */
static dravik_text_chunk *chunk_for(dravik_text_store *ts, size_t need)
{
    dravik_text_chunk *c = ts->newest;
    if (c && c->capacity - c->used >= need)
        return c;
    bool own = need > ts->next_capacity;
    size_t capacity = own ? need : ts->next_capacity;
    auto *n = static_cast<dravik_text_chunk *>(my_calloc(sizeof(dravik_text_chunk), 1));
    if (!n)
        return nullptr;
    n->buffer = static_cast<char *>(dravik_alloc_large(capacity));
    if (!n->buffer) {
        my_free(n);
        return nullptr;
    }
    n->capacity = capacity;
    if (own && c) {
        n->next = c->next;
        c->next = n;
    } else {
        n->next = c;
        ts->newest = n;
        if (ts->next_capacity < kLargestChunk)
            ts->next_capacity *= 2;
    }
    return n;
}

/* The cache's hash: the length and at most 16 bytes from each end. Equal
 * texts agree on it; texts that differ only in their middle share a slot
 * and are told apart by the full comparison. */
static uint64_t recent_hash(const char *text, size_t len)
{
    if (len <= 32)
        return dravik::text_hash(text, len);
    uint64_t h = dravik::mix64(dravik::load64(text) ^ len, 0xa0761d6478bd642full);
    h = dravik::mix64(h ^ dravik::load64(text + 8), 0xe7037ed1a0b428dbull);
    h = dravik::mix64(h ^ dravik::load64(text + len - 16), 0xa0761d6478bd642full);
    return dravik::mix64(h ^ dravik::load64(text + len - 8), 0xe7037ed1a0b428dbull);
}

/* Whether text of len bytes is a whole copy inside chunk c. */
static bool is_copy_in(const dravik_text_chunk *c, const char *text, size_t len)
{
    if (!c || text < c->buffer || text >= c->buffer + c->used)
        return false;
    return (text == c->buffer || text[-1] == '\0') && text[len] == '\0';
}

const char *dravik_textstore_put(dravik_text_store *ts, const char *text, size_t len)
{
    if (!text) {
        text = "";
        len = 0;
    }
    len = strnlen(text, len);
    if (is_copy_in(ts->newest, text, len))
        return text;

    uint64_t h = recent_hash(text, len);
    uint64_t &slot = ts->recent[h % kRecentSlots];
    if (slot && (slot & ~dravik::kAddressMask) == dravik::hash_tag(h)) {
        const char *seen = reinterpret_cast<const char *>(slot & dravik::kAddressMask);
        if (std::memcmp(seen, text, len) == 0 && seen[len] == '\0')
            return seen;
    }

    dravik_text_chunk *c = chunk_for(ts, len + 1);
    if (!c)
        return nullptr;
    char *copy = c->buffer + c->used;
    std::memcpy(copy, text, len);
    copy[len] = '\0';
    c->used += len + 1;
    slot = (reinterpret_cast<uint64_t>(copy) & dravik::kAddressMask) | dravik::hash_tag(h);
    return copy;
}

void dravik_textstore_destroy(dravik_text_store *ts)
{
    if (!ts)
        return;
    dravik_text_chunk *c = ts->newest;
    while (c) {
        dravik_text_chunk *older = c->next;
        dravik_free_large(c->buffer, c->capacity);
        my_free(c);
        c = older;
    }
    dravik_free_large(ts->recent, kRecentSlots * sizeof(uint64_t));
    my_free(ts);
}
