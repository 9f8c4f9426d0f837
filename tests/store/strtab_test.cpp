// String table: interning, chunk filling, counters and the report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "strtab.h"

namespace {

class StringTable : public ::testing::Test {
protected:
    // The 16-byte chunks let short texts reach a chunk's end. The counters are read without naming
    // a table, so the exact totals expected below depend on TearDown, whose destroy call sets them
    // back to zero.
    void SetUp() override { st = dravik_strtab_create(129235, 16); }
    void TearDown() override { dravik_strtab_destroy(st); }
    dravik_string_table *st = nullptr;
};

TEST_F(StringTable, SameTextSameCopyCountedOnce)
{
    const char *a = dravik_strtab_enter(st, "pin");
    // A separate buffer with equal text shows that matching goes by content, and that the table
    // returns its own copy instead of the caller's pointer.
    std::string other = "pin";
    const char *b = dravik_strtab_enter(st, other.c_str());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, other.c_str());
    dravik_strtab_counters c = dravik_strtab_get_counters();
    EXPECT_EQ(c.enters, 2u);
    EXPECT_EQ(c.texts, 1u);
    // The terminator is counted, so "pin" takes 3 + 1 = 4 bytes; the repeated enter adds none.
    EXPECT_EQ(c.bytes, 4u);
    EXPECT_EQ(dravik_strtab_lookup(st, "pin"), a);
    EXPECT_EQ(dravik_strtab_lookup(st, "pi"), nullptr);
    // A lookup that finds nothing is counted too.
    EXPECT_EQ(dravik_strtab_get_counters().lookups, 2u);
}

TEST_F(StringTable, EmptyTextIsStoredAnewEachTime)
{
    // Empty text is stored but cannot be looked up, so two enters give two addresses. Null is
    // entered as empty text, and pointer equality cannot be used to compare empty strings.
    const char *a = dravik_strtab_enter(st, "");
    const char *b = dravik_strtab_enter(st, "");
    EXPECT_NE(a, b);
    EXPECT_STREQ(a, "");
    EXPECT_EQ(dravik_strtab_lookup(st, ""), nullptr);
    EXPECT_EQ(dravik_strtab_lookup(st, nullptr), nullptr);
    EXPECT_STREQ(dravik_strtab_enter(st, nullptr), "");
}

TEST_F(StringTable, ExactFitStaysInTheChunkOneMoreByteStartsAnother)
{
    // Chunks of 16 bytes: "abcdefg" takes 8, "hijklmn" the remaining 8.
    const char *a = dravik_strtab_enter(st, "abcdefg");
    const char *b = dravik_strtab_enter(st, "hijklmn");
    EXPECT_EQ(b, a + 8);
    EXPECT_EQ(st->newest->used, 16);
    dravik_string_chunk *first = st->newest;
    // The first chunk is full at 16 of 16, so even two bytes need a new one, which goes to the
    // front of the chunk list.
    dravik_strtab_enter(st, "x");
    EXPECT_NE(st->newest, first);
    EXPECT_EQ(st->newest->next, first);
    EXPECT_EQ(st->newest->capacity, 16);

    dravik_string_chunk *second = st->newest;
    dravik_strtab_enter(st, "0123456789abcd"); // 15 bytes: one more than the 14 left
    EXPECT_NE(st->newest, second);
    EXPECT_EQ(st->newest->used, 15);
}

TEST_F(StringTable, TextLongerThanAChunkIsStoredWhole)
{
    std::string big(100, 'z');
    const char *copy = dravik_strtab_enter(st, big.c_str());
    EXPECT_EQ(copy, std::string_view(big));
    EXPECT_EQ(dravik_strtab_lookup(st, big.c_str()), copy);
    // The long text needs 101 bytes, yet the newest chunk is still an ordinary one. The short text
    // then goes there: "s" and its terminator are the last two used bytes.
    EXPECT_EQ(st->newest->capacity, 16); // the newest chunk keeps its size
    const char *small = dravik_strtab_enter(st, "s");
    EXPECT_EQ(small, st->newest->buffer + st->newest->used - 2);
}

TEST_F(StringTable, LengthGivenTextNeedNotBeTerminated)
{
    const char *buf = "cell_rise(x)";
    // Only the first 9 characters, "cell_rise", are taken and the copy gets its own terminator, so
    // it is the same entry as the terminated text.
    const char *a = dravik_strtab_enter_len(st, buf, 9);
    EXPECT_STREQ(a, "cell_rise");
    EXPECT_EQ(dravik_strtab_enter(st, "cell_rise"), a);
    EXPECT_EQ(dravik_strtab_lookup_len(st, "cell_rise_", 9), a);
}

TEST_F(StringTable, ManyTextsAreAllFound)
{
    std::vector<const char *> copies;
    // The temporary string dies at the end of this statement, so the table must hold its own copy,
    // and that copy must stay put while later texts are added.
    for (int i = 0; i < 300000; i++)
        copies.push_back(dravik_strtab_enter(st, ("t" + std::to_string(i)).c_str()));
    for (int i = 0; i < 300000; i += 997)
        ASSERT_EQ(dravik_strtab_lookup(st, ("t" + std::to_string(i)).c_str()), copies[i]);
    EXPECT_EQ(dravik_strtab_get_counters().texts, 300000u);
}

TEST(StringTableReport, PrintsZerosAfterDestroy)
{
    dravik_string_table *st = dravik_strtab_create(53, 1024);
    // One enter makes the counters non-zero first, so the zeros in the report come from the
    // destroy call. The report takes no table and can run afterwards.
    dravik_strtab_enter(st, "a");
    dravik_strtab_destroy(st);
    testing::internal::CaptureStdout();
    dravik_strtab_report();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "String Table Lookup called 0 times\nString Table Enter called 0 times\n"
              "No. Strings entered into String Table: 0\n, Total Bytes entered: 0\n\n");
}

} // namespace
