// Fixed-size pools and the allocator's counters and failure message.
#include <gtest/gtest.h>

#include "dravik_alloc.h"
#include "pool.h"

#include <vector>

namespace {

TEST(FixedPool, ContainsOnlyObjectSlotsOfCurrentSlabs)
{
    // Membership means the exact start of an object slot, so an address one byte into an object is
    // refused. It says nothing about whether the slot is in use.
    dravik::FixedPool pool(24);
    char *a = static_cast<char *>(pool.alloc());
    char *b = static_cast<char *>(pool.alloc());
    EXPECT_TRUE(pool.contains(a));
    EXPECT_TRUE(pool.contains(b));
    EXPECT_FALSE(pool.contains(a + 1));
    EXPECT_FALSE(pool.contains(nullptr));
    int local = 0;
    EXPECT_FALSE(pool.contains(&local));
    pool.free(a);
    EXPECT_TRUE(pool.contains(a)); // freed slots stay in the slab
    // Trimming gives slabs back only once no object is live, and its result tells whether that
    // happened. Afterwards the old addresses no longer belong to the pool.
    EXPECT_FALSE(pool.trim());     // b is still live
    pool.free(b);
    EXPECT_TRUE(pool.trim());
    EXPECT_FALSE(pool.contains(b));
}

/* The address one past a slab's last slot is no slot, though it lies at a
 * whole number of objects from the slab's start: a forged handle there
 * must not pass liveness and have its record read outside the slab. */
TEST(FixedPool, OnePastTheEndOfASlabIsNoSlot)
{
    dravik::FixedPool pool(1000); /* a first slab of a few slots */
    std::vector<char *> slab{static_cast<char *>(pool.alloc())};
    for (;;) {
        char *next = static_cast<char *>(pool.alloc());
        if (next != slab.back() + pool.object_size()) { /* a new slab began */
            pool.free(next);
            break;
        }
        slab.push_back(next);
    }
    ASSERT_GE(slab.size(), 2u);
    char *past_end = slab.back() + pool.object_size();
    EXPECT_TRUE(pool.contains(slab.back()));
    EXPECT_FALSE(pool.contains(past_end));
    EXPECT_FALSE(pool.contains(slab.front() - pool.object_size()));
    for (char *p : slab)
        pool.free(p);
    EXPECT_TRUE(pool.trim());
}

TEST(FixedPool, ReusedObjectsComeBackZeroed)
{
    dravik::FixedPool pool(32);
    auto *p = static_cast<unsigned char *>(pool.alloc());
    // Fills the object with non-zero bytes so leftovers would show. The address check below
    // matters too: a fresh slot might be zero anyway, which would prove nothing about reuse.
    for (int i = 0; i < 32; i++)
        p[i] = 0xab;
    pool.free(p);
    auto *q = static_cast<unsigned char *>(pool.alloc());
    EXPECT_EQ(q, p);
    for (int i = 0; i < 32; i++)
        EXPECT_EQ(q[i], 0) << i;
    pool.free(q);
}

TEST(CountedAllocator, CountsCallsAndReportsFailure)
{
    // The counters run for the whole process, so the test compares against starting values. Each
    // call raises only its own counter.
    int32_t mallocs = dravik_alloc_calls_malloc();
    int32_t callocs = dravik_alloc_calls_calloc();
    my_free(my_malloc(10));
    my_free(my_calloc(4, 5));
    EXPECT_EQ(dravik_alloc_calls_malloc(), mallocs + 1);
    EXPECT_EQ(dravik_alloc_calls_calloc(), callocs + 1);

    testing::internal::CaptureStdout();
    // The message prints the signed product, -4 * 5 = -20, and the call returns null instead of
    // ending the program.
    EXPECT_EQ(my_calloc(-4, 5), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failure to fetch -20 bytes of memory!\n");

    testing::internal::CaptureStdout();
    my_malloc_print_totals();
    std::string totals = testing::internal::GetCapturedStdout();
    EXPECT_EQ(totals.rfind("Totals:\n Calls to malloc = ", 0), 0u);
    EXPECT_NE(totals.find("\n Calls to calloc = "), std::string::npos);
}

} // namespace

namespace {

TEST(FixedPool, GrowsOverSeveralSlabsAndKnowsEachObject)
{
    dravik::FixedPool pool(40);
    std::vector<char *> objects;
    for (int i = 0; i < 200000; i++) // several slabs of growing size
        objects.push_back(static_cast<char *>(pool.alloc()));
    for (size_t i = 0; i < objects.size(); i += 997) {
        EXPECT_TRUE(pool.contains(objects[i])) << i;
        // Eight bytes on is still inside the same 40-byte object, so it is not a slot start.
        EXPECT_FALSE(pool.contains(objects[i] + 8)) << i;
    }
    for (char *o : objects)
        pool.free(o);
    EXPECT_TRUE(pool.trim());
    EXPECT_FALSE(pool.contains(objects[0]));
}

} // namespace
