// The syntax tables and name lookups compiled into the library from desc/:
// the shipped technologies, the enumeration figures, the lookups, and that
// every record of the tables is reachable through their hash tables.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dravik_hash.h"
#include "names.h"
#include "syntax.h"

#ifdef DRAVIK_NO_DESCRIPTIONS

// When the build had no descriptions this is the only test compiled. It fails on purpose, as a
// build without tables would otherwise pass with nothing tested.
TEST(ShippedTables, DescriptionsWereCompiledIn)
{
    FAIL() << "the build found no description file in desc/, so nothing was shipped";
}

#else

#include "attr_enum.h"
#include "group_enum.h"

namespace {

// The lookups take a length and not a terminated string, so these two wrappers supply it for the C
// strings used below.
int32_t group_number(const char *name) { return dravik_group_number(name, std::strlen(name)); }
int32_t attr_number(const char *name) { return dravik_attr_number(name, std::strlen(name)); }

TEST(ShippedTables, FpgaThenCmos)
{
    // An ASSERT because the next lines index the array at 0 and 1.
    ASSERT_EQ(dravsynt_tech_num, 2);
    EXPECT_STREQ(dravsynt_techs[0].name, "fpga");
    EXPECT_STREQ(dravsynt_techs[1].name, "cmos");
    for (int t = 0; t < dravsynt_tech_num; t++) {
        ASSERT_NE(dravsynt_techs[t].lib, nullptr);
        EXPECT_STREQ(dravsynt_techs[t].lib->type, "library");
    }
}

// Numbers run from the newest name to the oldest, so library, the first group read, has the number
// of group names, 165, and the last new one has 1. One more group name in the descriptions would
// make library 166, and these figures must then be updated.
TEST(ShippedTables, EnumerationFigures)
{
    EXPECT_EQ(DRAVIK_GROUPENUM_library, 165);
    EXPECT_EQ(DRAVIK_GROUPENUM_cell, 164);
    EXPECT_EQ(DRAVIK_GROUPENUM_bundle, 163);
    EXPECT_EQ(DRAVIK_GROUPENUM_interconnect_delay, 1);
    EXPECT_EQ(DRAVIK_ATTRENUM_bus_naming_style, 556);
    EXPECT_EQ(DRAVIK_ATTRENUM_driver_waveform_name, 1);
    EXPECT_EQ(DRAVIK_ATTRENUM_define_cell_area, 404);
}

TEST(ShippedTables, LookupsMapExactlyTheDescribedNames)
{
    // 0 means "no such name", which is why the members start at 1. The zero rows cover wrong case,
    // a prefix of a real name, an unknown name, the empty string and a long run of one letter.
    const std::map<std::string, int32_t> groups = {
        {"library", 165}, {"cell", 164}, {"bundle", 163}, {"interconnect_delay", 1},
        {"Library", 0},   {"CELL", 0},   {"cel", 0},      {"no_such_group", 0},
        {"", 0},          {std::string(44, 'c'), 0}};
    for (const auto &[name, number] : groups)
        EXPECT_EQ(group_number(name.c_str()), number) << name;
    // library is a group and not an attribute, so it gives 0 here: the two lookups do not share
    // names.
    const std::map<std::string, int32_t> attrs = {
        {"bus_naming_style", 556}, {"driver_waveform_name", 1}, {"define_cell_area", 404},
        {"Bus_naming_style", 0},   {"library", 0},              {"", 0},
        {std::string(39, 'a'), 0}};
    for (const auto &[name, number] : attrs)
        EXPECT_EQ(attr_number(name.c_str()), number) << name;

    // Exactly len bytes are matched.
    EXPECT_EQ(dravik_group_number("cell pin", 4), DRAVIK_GROUPENUM_cell);
    // Only "cel" is passed, and a prefix must not match.
    EXPECT_EQ(dravik_group_number("cell", 3), 0);
    EXPECT_EQ(dravik_group_number(nullptr, 0), 0);
    // A null pointer gives 0 even when the length claims four bytes.
    EXPECT_EQ(dravik_attr_number(nullptr, 4), 0);
}

/* Every name below group (types and attribute names, by table), checking on
 * the way that each record is found through its parent's tables. */
void walk(const dravsynt_group_info *group, std::set<std::string> &types,
          std::set<std::string> &attrs)
{
    types.insert(group->type);
    for (const dravsynt_attribute_info *a = group->attr_list; a; a = a->next) {
        attrs.insert(a->name);
        ko4drObjectIdT found;
        dravik_hash_lookup(group->attr_hash, a->name, &found);
        // A name declared twice has one table entry, which leads to its first declaration. The
        // record found may thus differ from a, so names are compared and not pointers.
        const auto *first = static_cast<const dravsynt_attribute_info *>(found.v1);
        ASSERT_NE(first, nullptr) << group->type << "." << a->name;
        EXPECT_STREQ(first->name, a->name);
    }
    for (const dravsynt_group_info *g = group->group_list; g; g = g->next) {
        ko4drObjectIdT found;
        dravik_hash_lookup(group->group_hash, g->type, &found);
        const auto *first = static_cast<const dravsynt_group_info *>(found.v1);
        ASSERT_NE(first, nullptr) << group->type << "/" << g->type;
        EXPECT_STREQ(first->type, g->type);
        // A group with ref set borrows its content from the record it points to and has no lists
        // of its own.
        if (g->ref) {
            EXPECT_STREQ(g->ref->type, g->type);
            EXPECT_EQ(g->attr_list, nullptr);
            EXPECT_EQ(g->group_list, nullptr);
        }
        // Descends into g and never into g->ref. That keeps the walk finite, since a reference may
        // point to itself.
        walk(g, types, attrs);
    }
}

TEST(ShippedTables, EveryRecordIsFoundAndEveryNameNumbered)
{
    // Shared by both technologies, so a name used in both counts once, as it does in the
    // enumerations.
    std::set<std::string> types, attrs;
    for (int t = 0; t < dravsynt_tech_num; t++) {
        walk(dravsynt_techs[t].lib, types, attrs);
        ko4drObjectIdT found;
        dravik_hash_lookup(dravsynt_techs[t].group_hash, "library", &found);
        EXPECT_EQ(found.v1, dravsynt_techs[t].lib);
    }
    EXPECT_EQ(types.size(), 165u);
    EXPECT_EQ(attrs.size(), 556u);
    // Sets are ordered and drop duplicates. Equal sizes show that no two names share a number; a
    // first element of 1 and a last equal to the count then leave no gap. A name the lookup does
    // not know would give 0 and spoil the first element.
    std::set<int32_t> group_numbers, attr_numbers;
    for (const std::string &type : types)
        group_numbers.insert(group_number(type.c_str()));
    for (const std::string &name : attrs)
        attr_numbers.insert(attr_number(name.c_str()));
    // Each name has its own member, and the members run from 1 to the count.
    EXPECT_EQ(group_numbers.size(), types.size());
    EXPECT_EQ(*group_numbers.begin(), 1);
    EXPECT_EQ(*group_numbers.rbegin(), 165);
    EXPECT_EQ(attr_numbers.size(), attrs.size());
    EXPECT_EQ(*attr_numbers.begin(), 1);
    EXPECT_EQ(*attr_numbers.rbegin(), 556);
}

} // namespace

#endif
