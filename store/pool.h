/* Fixed-size object pools: records are carved from large zeroed slabs
 * obtained through the counted allocator, and freed records are kept on a
 * free list for reuse, so creating millions of small records costs few
 * allocations. Slabs grow from 4 KiB to 4 MiB, so a small store stays
 * small and a large one gets huge-page-backed slabs. */
#ifndef DRAVIK_POOL_H
#define DRAVIK_POOL_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dravik {

class FixedPool {
public:
    /* object_size is rounded up to a multiple of 8 bytes; the first slab
     * holds first_slab_bytes (4 KiB unless said). Constant, so that a pool
     * can be a global without a guard on each use. */
    constexpr explicit FixedPool(size_t object_size, size_t first_slab_bytes = 4 * 1024)
        : object_size_(rounded_size(object_size)),
          divisibility_magic_(UINT64_MAX / rounded_size(object_size) + 1),
          first_slab_bytes_(first_slab_bytes), next_slab_bytes_(first_slab_bytes)
    {
    }
    ~FixedPool();
    FixedPool(const FixedPool &) = delete;
    FixedPool &operator=(const FixedPool &) = delete;

    /* A zeroed object, or null when memory is exhausted (the allocator has
     * printed its message). */
    void *alloc();
    /* Returns an object to the free list; null is ignored. */
    void free(void *object);
    /* True when p is the start of an object slot of one of the current
     * slabs (live, free or never handed out). Never dereferences p. */
    bool contains(const void *p) const
    {
        /* lookups come in runs on one slab */
        return (last_hit_ < slabs_.size() &&
                in_slab(slabs_[last_hit_], reinterpret_cast<uintptr_t>(p))) ||
               contains_slow(p);
    }
    /* Frees every slab when no object is live; returns whether it did. */
    bool trim();
    /* Frees every slab, live objects and all: for a store that drops all
     * its records at once, without visiting them. */
    void release_all();

    size_t live() const { return live_; }
    size_t object_size() const { return object_size_; }

private:
    struct FreeNode {
        FreeNode *next;
    };
    struct Slab {
        char *start;
        size_t bytes; /* a whole number of objects */
    };
    static constexpr size_t rounded_size(size_t object_size)
    {
        return ((object_size > sizeof(FreeNode) ? object_size : sizeof(FreeNode)) + 7) & ~size_t(7);
    }
    bool add_slab();
    bool in_slab(const Slab &s, uintptr_t a) const
    {
        uintptr_t base = reinterpret_cast<uintptr_t>(s.start);
        /* offsets are below 2^32, so the one-multiply divisibility test holds */
        return a >= base && a < base + s.bytes &&
               (uint64_t)(a - base) * divisibility_magic_ <= divisibility_magic_ - 1;
    }
    bool contains_slow(const void *p) const;

    size_t object_size_;
    uint64_t divisibility_magic_; /* tests offset % object_size_ == 0 by one multiply */
    size_t first_slab_bytes_;
    size_t next_slab_bytes_;
    std::vector<Slab> slabs_;            /* sorted by address */
    mutable size_t last_hit_ = SIZE_MAX; /* index of the slab of the last contains() hit */
    char *bump_ = nullptr;               /* next never-used slot of the newest slab */
    char *bump_end_ = nullptr;
    FreeNode *free_list_ = nullptr;
    size_t live_ = 0;
};

} // namespace dravik

#endif
