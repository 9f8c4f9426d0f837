/* Fixed-size object pools over large slabs from the counted allocator. */
#include "pool.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "dravik_alloc.h"

namespace dravik {

namespace {
// Hands out equal-sized zeroed slots: alloc takes a freed slot first, otherwise the next one of
// the newest slab, and adds a slab only when that one is used up. Freed slots form a list threaded
// through the slots themselves; slabs are given back only by trim or the destructor. They stay
// sorted by address so that contains_slow finds the one candidate by binary search.
constexpr size_t kLargestSlabBytes = 4 * 1024 * 1024;
} // namespace

FixedPool::~FixedPool()
{
    for (const Slab &s : slabs_)
        dravik_free_large(s.start, s.bytes);
}

bool FixedPool::add_slab()
{
    // Rounds down to whole objects, at least one, so that bump_ meets bump_end_ exactly: 48-byte
    // objects get 65536 / 48 = 1365 slots, or 65520 bytes, in the first slab.
    size_t bytes = std::max<size_t>(1, next_slab_bytes_ / object_size_) * object_size_;
    char *start = static_cast<char *>(dravik_alloc_large(bytes));
    if (!start)
        return false;
    Slab slab = {start, bytes};
    slabs_.insert(std::upper_bound(slabs_.begin(), slabs_.end(), slab,
                                   [](const Slab &x, const Slab &y) { return x.start < y.start; }),
                  slab);
    last_hit_ = SIZE_MAX;
    bump_ = start;
    bump_end_ = start + bytes;
    if (next_slab_bytes_ < kLargestSlabBytes)
        next_slab_bytes_ *= 2;
    return true;
}

void *FixedPool::alloc()
{
    void *p;
    if (free_list_) {
        FreeNode *n = free_list_;
        free_list_ = n->next;
        std::memset(n, 0, object_size_);
        p = n;
    } else {
        if (bump_ == bump_end_ && !add_slab())
            return nullptr;
        p = bump_; /* slabs come zeroed */
        bump_ += object_size_;
    }
    live_++;
    return p;
}

void FixedPool::free(void *object)
{
    if (!object)
        return;
    assert(contains(object));
    assert(live_ > 0);
    // The link overwrites the object's first word; the rest keeps its old contents until alloc
    // clears it.
    FreeNode *n = static_cast<FreeNode *>(object);
    n->next = free_list_;
    free_list_ = n;
    live_--;
}

bool FixedPool::contains_slow(const void *p) const
{
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    auto it = std::upper_bound(slabs_.begin(), slabs_.end(), a, [](uintptr_t x, const Slab &s) {
        return x < reinterpret_cast<uintptr_t>(s.start);
    });
    if (it == slabs_.begin() || !in_slab(*(it - 1), a))
        return false;
    last_hit_ = (size_t)(it - 1 - slabs_.begin());
    return true;
}

bool FixedPool::trim()
{
    if (live_ != 0)
        return false;
    release_all();
    return true;
}

void FixedPool::release_all()
{
    for (const Slab &s : slabs_)
        dravik_free_large(s.start, s.bytes);
    slabs_.clear();
    last_hit_ = SIZE_MAX;
    next_slab_bytes_ = first_slab_bytes_;
    bump_ = bump_end_ = nullptr;
    free_list_ = nullptr;
    live_ = 0;
}

} // namespace dravik
