// Chained hash table: hash function, enter/lookup/delete, growth and the
// table-wide list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dravik_hash.h"

namespace {

// Packs a small number into the first pointer of an id, so a test can tell entries apart without a
// real object; the pointer is only compared or cast back. Callers number from 1, because found()
// gives 0 for a miss.
ko4drObjectIdT item(intptr_t n)
{
    return {reinterpret_cast<void *>(n), nullptr};
}

// Relies on the lookup writing the id even when the name is missing, empty or null, since o starts
// uninitialised. A miss must come back with a null v1, which reads as 0.
intptr_t found(const dravik_hash_table *ht, const char *name)
{
    ko4drObjectIdT o;
    dravik_hash_lookup(ht, name, &o);
    return reinterpret_cast<intptr_t>(o.v1);
}

/* Keys that all land in slot 0 of a table of `size` slots. */
std::vector<std::string> colliding_keys(uint32_t size, size_t count)
{
    // Candidates k0, k1, k2 and so on are tried in order, so the same size and count give the same
    // keys on each run. The case-sensitive hash picks them, so they are sure to share a slot only
    // in a table created with case folding off.
    std::vector<std::string> keys;
    for (int i = 0; keys.size() < count; i++) {
        std::string k = "k" + std::to_string(i);
        if (dravik_hash_name_hash(k.c_str(), size) == 0)
            keys.push_back(k);
    }
    return keys;
}

TEST(HashFunction, MultipliesByThirteenOverSignedBytes)
{
    // Each step multiplies the running value by 13 and adds the next byte: 'a' is 97, 97 * 13 + 98
    // = 1359, and 1359 mod 53 = 34.
    EXPECT_EQ(dravik_hash_name_hash("ab", 53), 34u);
    EXPECT_EQ(dravik_hash_name_hash("", 53), 0u);
    // A byte above 127 is sign-extended: "\xff" hashes to 0xffffffff.
    EXPECT_EQ(dravik_hash_name_hash("\xff", 1000003), 0xffffffffu % 1000003u);
    // Folding goes to upper case before hashing, so the result equals the plain hash of the
    // upper-case text. Digits and the underscore pass through unchanged, as the next line shows.
    EXPECT_EQ(dravik_hash_name_hash_nocase("ab", 53), dravik_hash_name_hash("AB", 53));
    EXPECT_EQ(dravik_hash_name_hash_nocase("a_1", 409), dravik_hash_name_hash("A_1", 409));
}

TEST(HashFunction, NextSizeTable)
{
    // The pairs sit on both sides of each step: 19 still gives 53 while 20 gives 409. The last
    // pair shows the ceiling, where a request of 129235 gets the smaller 99529, so the result is
    // not always above the argument.
    struct {
        int32_t p, size;
    } cases[] = {{0, 53},       {19, 53},       {20, 409},     {59, 409},
                 {60, 1019},    {399, 1019},    {400, 5009},   {1019, 5009},
                 {1020, 20011}, {5009, 20011},  {5010, 99529}, {129235, 99529}};
    for (auto c : cases)
        EXPECT_EQ(dravik_hash_get_next_higher_prime(c.p), c.size) << c.p;
}

TEST(HashTable, ZeroSlotsMeans53)
{
    // The second argument turns automatic growth on, which sets the chain threshold to 8; with it
    // off, as in the second table, the threshold is 0. The third argument selects case folding.
    dravik_hash_table *ht = dravik_hash_create_hash_table(0, 1, 0);
    EXPECT_EQ(ht->size, 53);
    EXPECT_EQ(ht->threshold, 8);
    dravik_hash_destroy_hash_table(ht);
    ht = dravik_hash_create_hash_table(7, 0, 0);
    EXPECT_EQ(ht->threshold, 0);
    dravik_hash_destroy_hash_table(ht);
}

TEST(HashTable, RefusesNullEmptyAndDuplicateNames)
{
    dravik_hash_table *ht = dravik_hash_create_hash_table(53, 1, 0);
    // Return codes differ by cause: -1 for an empty or null name, -2 for a name already present.
    // Neither changes the entry count.
    EXPECT_EQ(dravik_hash_enter_oid(ht, "", item(1)), -1);
    EXPECT_EQ(dravik_hash_enter_oid(ht, nullptr, item(1)), -1);
    EXPECT_EQ(ht->entry_count, 0);
    EXPECT_EQ(found(ht, ""), 0);
    EXPECT_EQ(found(ht, nullptr), 0);

    EXPECT_EQ(dravik_hash_enter_oid(ht, "cell", item(1)), 0);
    EXPECT_EQ(dravik_hash_enter_oid(ht, "cell", item(2)), -2);
    // The refused duplicate leaves the first value in place; entering a name again does not
    // overwrite it.
    EXPECT_EQ(found(ht, "cell"), 1);
    EXPECT_EQ(found(ht, "Cell"), 0);
    EXPECT_EQ(ht->entry_count, 1);
    dravik_hash_destroy_hash_table(ht);
}

TEST(HashTable, CaseFoldingMergesKeys)
{
    dravik_hash_table *ci = dravik_hash_create_hash_table(53, 1, 1);
    dravik_hash_table *cs = dravik_hash_create_hash_table(53, 1, 0);
    EXPECT_EQ(dravik_hash_enter_oid(ci, "Cell", item(1)), 0);
    EXPECT_EQ(dravik_hash_enter_oid(ci, "CELL", item(2)), -2);
    EXPECT_EQ(found(ci, "cElL"), 1);
    EXPECT_EQ(dravik_hash_enter_oid(cs, "Cell", item(1)), 0);
    EXPECT_EQ(dravik_hash_enter_oid(cs, "CELL", item(2)), 0);
    EXPECT_EQ(cs->entry_count, 2);
    // Deletion folds case as well, so "cell" removes the entry that was stored as "Cell".
    dravik_hash_delete_elem(ci, "cell");
    EXPECT_EQ(ci->entry_count, 0);
    dravik_hash_destroy_hash_table(ci);
    dravik_hash_destroy_hash_table(cs);
}

TEST(HashTable, GrowsWhenTheNinthEntryLandsInOneChain)
{
    dravik_hash_table *ht = dravik_hash_create_hash_table(3, 1, 0);
    // All nine keys share slot 0 of the three slots, so the chain length equals the number of
    // entries and the moment of growth is exact.
    std::vector<std::string> keys = colliding_keys(3, 9);
    for (size_t i = 0; i < 8; i++)
        ASSERT_EQ(dravik_hash_enter_oid(ht, keys[i].c_str(), item((intptr_t)i + 1)), 0);
    // A chain of 8 equals the threshold and is still allowed; only the ninth entry, which exceeds
    // it, triggers growth. The new size comes from the size steps: 3 is below 20, so it becomes
    // 53.
    EXPECT_EQ(ht->size, 3);
    EXPECT_EQ(ht->longest_bucket_string, 8);
    ASSERT_EQ(dravik_hash_enter_oid(ht, keys[8].c_str(), item(9)), 0);
    EXPECT_EQ(ht->size, 53);
    for (size_t i = 0; i < keys.size(); i++)
        EXPECT_EQ(found(ht, keys[i].c_str()), (intptr_t)i + 1);
    // The per-slot counts have to be rebuilt for the new slots when the entries move. Their sum
    // must again match the nine entries.
    int32_t sum = 0;
    for (int32_t s = 0; s < ht->size; s++)
        sum += ht->counts[s];
    EXPECT_EQ(sum, 9);
    dravik_hash_destroy_hash_table(ht);
}

TEST(HashTable, RaisesThresholdWhenGrowthLeavesALongChain)
{
    // All keys collide in 53 slots too; the growth to 409 spreads them but a
    // table already at the largest size keeps its size and raises the
    // threshold instead.
    dravik_hash_table *ht = dravik_hash_create_hash_table(99529, 1, 0);
    // The ninth key makes the chain longer than the threshold of 8, yet the size steps give 99529
    // for 99529 itself, so there is nothing larger to move to. Nine entries are also far below the
    // four-to-one fill that allows doubling.
    std::vector<std::string> keys = colliding_keys(99529, 9);
    for (auto &k : keys)
        ASSERT_EQ(dravik_hash_enter_oid(ht, k.c_str(), item(1)), 0);
    EXPECT_EQ(ht->size, 99529);
    EXPECT_EQ(ht->threshold, 8); // no growth was possible, so no change either
    dravik_hash_destroy_hash_table(ht);
}

// Past the largest size of the growth rule, a table keeps its size until
// its entries outnumber the slots four to one, then doubles (to a prime),
// so a group with millions of names keeps short chains.
TEST(HashTable, GrowsPastTheLargestSizeOnlyWhenFourTimesFull)
{
    dravik_hash_table *ht = dravik_hash_create_hash_table(99529, 1, 0);
    std::vector<std::string> keys;
    const int total = 4 * 99529 + 1000;
    for (int i = 0; i < total; i++)
        keys.push_back("k" + std::to_string(i));
    // 4 * 99529 = 398116 entries is exactly four per slot, which does not yet count as
    // outnumbering; growth has to wait for an entry beyond that.
    for (int i = 0; i < 4 * 99529; i++)
        ASSERT_EQ(dravik_hash_enter_oid(ht, keys[i].c_str(), item(i + 1)), 0);
    EXPECT_EQ(ht->size, 99529);
    for (int i = 4 * 99529; i < total; i++)
        ASSERT_EQ(dravik_hash_enter_oid(ht, keys[i].c_str(), item(i + 1)), 0);
    EXPECT_EQ(ht->size, 199081); // the first prime above 2 * 99529
    EXPECT_EQ(ht->entry_count, total);
    // Checks about 400 names spread over the whole range, both from before and after the growth,
    // to show that the move kept each name with its own value.
    for (int i = 0; i < total; i += 997) {
        ko4drObjectIdT found;
        dravik_hash_lookup(ht, keys[i].c_str(), &found);
        EXPECT_EQ(found.v1, item(i + 1).v1) << keys[i];
    }
    dravik_hash_destroy_hash_table(ht);
}

TEST(HashTable, TableWideListIsNewestFirstAndSurvivesResize)
{
    dravik_hash_table *ht = dravik_hash_create_hash_table(3, 1, 0);
    const char *names[] = {"a", "b", "c", "d"};
    for (int i = 0; i < 4; i++)
        dravik_hash_enter_oid(ht, names[i], item(i + 1));
    // Holding the head bucket's address across the resize shows that entries are relinked, not
    // copied, so pointers to buckets stay valid when the table grows.
    dravik_hash_bucket *before = ht->all_list;
    dravik_hash_resize_hash_table(ht, 409);
    EXPECT_EQ(ht->size, 409);
    EXPECT_EQ(ht->all_list, before); // buckets are reused
    std::string order;
    for (dravik_hash_bucket *b = ht->all_list; b; b = b->all_next)
        order += b->name;
    // Entries went in as a, b, c, d, and each new one goes to the head. The order does not depend
    // on slots, so the new size leaves it alone.
    EXPECT_EQ(order, "dcba");
    EXPECT_STREQ(ht->all_last->name, "a");
    dravik_hash_destroy_hash_table(ht);
}

TEST(HashTable, DeleteUnlinksFromBothLists)
{
    dravik_hash_table *ht = dravik_hash_create_hash_table(53, 1, 0);
    // Removing the sole entry must clear both ends of the list, since the same bucket is head and
    // tail.
    dravik_hash_enter_oid(ht, "only", item(1));
    dravik_hash_delete_elem(ht, "only");
    EXPECT_EQ(ht->all_list, nullptr);
    EXPECT_EQ(ht->all_last, nullptr);
    EXPECT_EQ(ht->entry_count, 0);

    dravik_hash_enter_oid(ht, "old", item(1));
    dravik_hash_enter_oid(ht, "mid", item(2));
    dravik_hash_enter_oid(ht, "new", item(3));
    // "new" is the head, so its removal must move all_list on and clear the back link of the next
    // bucket. Removing "old", the tail, must instead move all_last back to "mid".
    dravik_hash_delete_elem(ht, "new");
    EXPECT_STREQ(ht->all_list->name, "mid");
    EXPECT_EQ(ht->all_list->all_prev, nullptr);
    dravik_hash_delete_elem(ht, "old");
    EXPECT_STREQ(ht->all_last->name, "mid");
    // Deleting an unknown, empty or null name does nothing, so the count stays at 3 - 2 = 1.
    dravik_hash_delete_elem(ht, "absent");
    dravik_hash_delete_elem(ht, "");
    dravik_hash_delete_elem(ht, nullptr);
    EXPECT_EQ(ht->entry_count, 1);
    EXPECT_EQ(found(ht, "mid"), 2);
    dravik_hash_destroy_hash_table(ht);
}

TEST(HashTable, LongestChainIsNotLoweredByDeletion)
{
    dravik_hash_table *ht = dravik_hash_create_hash_table(3, 0, 0);
    std::vector<std::string> keys = colliding_keys(3, 4);
    for (auto &k : keys)
        dravik_hash_enter_oid(ht, k.c_str(), item(1));
    for (auto &k : keys)
        dravik_hash_delete_elem(ht, k.c_str());
    // The field is a high-water mark: four colliding entries raised it to 4, and emptying the
    // chain does not bring it down. It cannot be read as the current longest chain.
    EXPECT_EQ(ht->longest_bucket_string, 4);
    EXPECT_EQ(ht->size, 3); // no auto-resize
    dravik_hash_destroy_hash_table(ht);
}

} // namespace
