/* Fixed-size object pools over slabs from the counted allocator. */
#include "pool.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "dravik_alloc.h"

namespace dravik {

FixedPool::FixedPool(size_t object_size, size_t slab_bytes)
{
    object_size_ = (std::max(object_size, sizeof(FreeNode)) + 7) & ~size_t(7);
    per_slab_ = std::max<size_t>(1, slab_bytes / object_size_);
    divisibility_magic_ = UINT64_MAX / object_size_ + 1;
}

FixedPool::~FixedPool()
{
    for (char *s : slabs_)
        my_free(s);
}

bool FixedPool::add_slab()
{
    size_t bytes = per_slab_ * object_size_;
    char *slab = static_cast<char *>(my_calloc((int32_t)bytes, 1));
    if (!slab)
        return false;
    slabs_.insert(std::upper_bound(slabs_.begin(), slabs_.end(), slab), slab);
    bump_ = slab;
    bump_end_ = slab + bytes;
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
    FreeNode *n = static_cast<FreeNode *>(object);
    n->next = free_list_;
    free_list_ = n;
    live_--;
}

bool FixedPool::contains(const void *p) const
{
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    size_t bytes = per_slab_ * object_size_;
    auto in_slab = [&](const char *slab) {
        uintptr_t base = reinterpret_cast<uintptr_t>(slab);
        /* offsets are below 2^32, so the one-multiply divisibility test holds */
        return a >= base && a < base + bytes &&
               (uint64_t)(a - base) * divisibility_magic_ <= divisibility_magic_ - 1;
    };
    if (last_hit_ && in_slab(last_hit_)) /* lookups come in runs on one slab */
        return true;
    auto it = std::upper_bound(slabs_.begin(), slabs_.end(), p,
                               [](const void *x, const char *s) {
                                   return reinterpret_cast<uintptr_t>(x) <
                                          reinterpret_cast<uintptr_t>(s);
                               });
    if (it == slabs_.begin() || !in_slab(*(it - 1)))
        return false;
    last_hit_ = *(it - 1);
    return true;
}

bool FixedPool::trim()
{
    if (live_ != 0)
        return false;
    for (char *s : slabs_)
        my_free(s);
    slabs_.clear();
    last_hit_ = nullptr;
    bump_ = bump_end_ = nullptr;
    free_list_ = nullptr;
    return true;
}

} // namespace dravik
