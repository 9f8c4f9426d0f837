// Groups: creation, names and keys, key sharing, finding, type and
// comment queries, their checks, debug messages, nocheck behaviour and
// trace records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "groups_support.h"
#include "ko4dr_dravik.h"
#include "messages.h"
#include "special_names.h"
#include "names.h"
#include "records.h"

namespace {

using dravik_test::child_names;
using dravik_test::is_null;
using dravik_test::listed_names;
using dravik_test::messages;
using dravik_test::name_entries;
using dravik_test::oid_name;
using dravik_test::same;
using dravik_test::top_level_names;
using Strings = std::vector<std::string>;

// Fixture for the group tests. Its helpers share one err, and each interface call overwrites it,
// so a test has to check a code before making the next call. top() expects success by itself;
// child(), find() and some_attr() leave the code for the test to judge, because many tests want a
// refusal.
class Groups : public dravik_test::StoreTest {
protected:
    // Expects the creation to succeed, so tests of a refused top-level creation call
    // ko4drPICreateGroup directly instead.
    ko4drGroupIdT top(const char *name, const char *type = "library")
    {
        ko4drGroupIdT g = ko4drPICreateGroup(name, type, &err);
        EXPECT_EQ(err, KO4DR_NO_ERROR) << name;
        return g;
    }
    // A null or empty name gives an unnamed group. The code stays in err unchecked, and a refused
    // creation returns the null handle.
    ko4drGroupIdT child(ko4drGroupIdT owner, const char *name, const char *type)
    {
        return ko4drGroupCreateGroup(owner, name, type, &err);
    }
    // Looks among the children of owner, not at top level. Name and type together form the key, so
    // both have to match.
    ko4drGroupIdT find(ko4drGroupIdT owner, const char *name, const char *type)
    {
        return ko4drGroupFindGroupByName(owner, name, type, &err);
    }
    /* An unnamed child named afterwards, as the reader builds groups. */
    ko4drGroupIdT named_later(ko4drGroupIdT owner, const char *type, const Strings &names,
                              std::vector<ko4drErrorT> *codes = nullptr)
    {
        // The null name leaves a placeholder entry, which the first name added below fills.
        ko4drGroupIdT g = child(owner, nullptr, type);
        EXPECT_EQ(err, KO4DR_NO_ERROR);
        // Names go in one by one, each with its own code. Without codes a refused name passes
        // unnoticed here, and err ends up holding the code of the last name alone.
        for (const std::string &n : names) {
            ko4drGroupAddName(g, n.c_str(), &err);
            if (codes)
                codes->push_back(err);
        }
        return g;
    }
    // Supplies a handle of the wrong kind. Attribute and group handles convert to each other at
    // compile time, so passing one as a group is caught by the kind check at run time. The name is
    // fixed, so a test calls this once per group.
    ko4drAttrIdT some_attr(ko4drGroupIdT g)
    {
        return ko4drGroupCreateAttr(g, "area", KO4DR_SIMPLE, &err);
    }
};

TEST_F(Groups, TopLevelGroupsListNewestFirstAndChildrenInCreationOrder)
{
    // Created as A, B, C at top level and listed as C, B, A; the children x, y, z of B keep their
    // creation order. The two lists grow at opposite ends.
    top("A");
    ko4drGroupIdT b = top("B");
    top("C");
    EXPECT_EQ(top_level_names(), (Strings{"C", "B", "A"}));

    for (const char *n : {"x", "y", "z"})
        child(b, n, "cell");
    EXPECT_EQ(child_names(b), (Strings{"x", "y", "z"}));
    EXPECT_STREQ(ko4drGroupGetGroupType(b, &err), "library");
    EXPECT_EQ(err, KO4DR_NO_ERROR);
}

// The same name under two types gives two separate keys, and each lookup must return the group of
// its own type.
TEST_F(Groups, FindsByTypeAndNameTogether)
{
    ko4drGroupIdT lib = top("lib");
    ko4drGroupIdT cell = child(lib, "A", "cell");
    ko4drGroupIdT pin = child(lib, "A", "pin"); // another type: another key
    ASSERT_FALSE(is_null(pin));

    EXPECT_TRUE(same(find(lib, "A", "cell"), cell));
    EXPECT_TRUE(same(find(lib, "A", "pin"), pin));
    EXPECT_TRUE(same(ko4drPIFindGroupByName("lib", "library", &err), lib));

    // Each row changes one part of the key that exists, or gives no usable name. A well-formed key
    // that matches nothing is "not found", while an empty or null name is an invalid name.
    struct {
        const char *name;
        const char *type;
        ko4drErrorT code;
    } misses[] = {
        {"A", "bus", KO4DR_OBJECT_NOT_FOUND},  // right name, other type
        {"B", "cell", KO4DR_OBJECT_NOT_FOUND}, // never used
        {"a", "cell", KO4DR_OBJECT_NOT_FOUND}, // keys are case-sensitive
        {"A", "Cell", KO4DR_OBJECT_NOT_FOUND},
        {"", "cell", KO4DR_INVALID_NAME},
        {nullptr, "cell", KO4DR_INVALID_NAME},
    };
    for (auto m : misses) {
        // Reset on each pass, so a code left by the previous row cannot satisfy the check below.
        err = KO4DR_NO_ERROR;
        EXPECT_TRUE(is_null(find(lib, m.name, m.type))) << (m.name ? m.name : "null");
        EXPECT_EQ(err, m.code) << (m.name ? m.name : "null");
    }
    // a child is not found at top level, nor the other way round
    EXPECT_TRUE(is_null(ko4drPIFindGroupByName("A", "cell", &err)));
    EXPECT_EQ(err, KO4DR_OBJECT_NOT_FOUND);
    // The owner's own key is not among its children either, even though lib itself is found at top
    // level.
    EXPECT_TRUE(is_null(find(lib, "lib", "library")));
    EXPECT_TRUE(messages().empty()); // debug mode off: silent
}

// Two lookups miss and two have a bad name, one of each kind per function, so the four messages
// arrive in call order. A miss is a note with the reason in its text; a bad name is an error whose
// text stops after the colon.
TEST_F(Groups, FindReportsNotFoundAsNoteAndBadNameAsErrorInDebugMode)
{
    ko4drGroupIdT lib = top("lib");
    ko4drPISetDebugMode(&err);
    find(lib, "X", "cell");
    ko4drPIFindGroupByName("X", "library", &err);
    find(lib, "", "cell");
    ko4drPIFindGroupByName(nullptr, "library", &err);
    // ASSERT rather than EXPECT: the lines below index the list and must not run if it is shorter.
    ASSERT_EQ(messages().size(), 4u);
    EXPECT_EQ(messages()[0].severity, KO4DR_SEVERITY_NOTE);
    EXPECT_EQ(messages()[0].code, KO4DR_OBJECT_NOT_FOUND);
    EXPECT_EQ(messages()[0].text, "ko4drGroupFindGroupByName: Object Not Found");
    EXPECT_EQ(messages()[1].severity, KO4DR_SEVERITY_NOTE);
    EXPECT_EQ(messages()[1].text, "ko4drPIFindGroupByName: Object Not Found");
    EXPECT_EQ(messages()[2].severity, KO4DR_SEVERITY_ERROR);
    EXPECT_EQ(messages()[2].code, KO4DR_INVALID_NAME);
    EXPECT_EQ(messages()[2].text, "ko4drGroupFindGroupByName:");
    EXPECT_EQ(messages()[3].text, "ko4drPIFindGroupByName:");
}

TEST_F(Groups, DuplicateChildKeyIsRefusedInBothModes)
{
    ko4drGroupIdT lib = top("lib");
    ko4drGroupIdT first = child(lib, "A", "cell");
    // The checked pass has to come first, because nocheck mode is switched on in the second pass
    // and stays on until after the loop.
    for (bool nocheck : {false, true}) {
        if (nocheck)
            ko4drPISetNocheckMode(&err);
        ko4drPISetDebugMode(&err);
        // Cleared on each pass so that the count of one below covers this refusal alone.
        messages().clear();
        EXPECT_TRUE(is_null(child(lib, "A", "cell")));
        EXPECT_EQ(err, KO4DR_OBJECT_NAME_IN_USE);
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(messages()[0].severity, KO4DR_SEVERITY_ERROR);
        EXPECT_EQ(messages()[0].text, "ko4drGroupCreateGroup:");
    }
    ko4drPIUnSetNocheckMode(&err);
    EXPECT_EQ(child_names(lib), (Strings{"A"})); // the refused ones left no trace
    EXPECT_TRUE(same(find(lib, "A", "cell"), first));
}

// Unlike a child key, a top-level key can be taken twice in nocheck mode. Both groups then exist
// and are listed, but the lookup keeps returning the older one.
TEST_F(Groups, DuplicateTopLevelKeyIsRefusedOnlyInCheckMode)
{
    ko4drGroupIdT first = top("lib");
    ko4drPISetDebugMode(&err);
    EXPECT_TRUE(is_null(ko4drPICreateGroup("lib", "library", &err)));
    EXPECT_EQ(err, KO4DR_OBJECT_NAME_IN_USE);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text, "ko4drPICreateGroup: "); // with its trailing blank

    ko4drPISetNocheckMode(&err);
    ko4drGroupIdT second = ko4drPICreateGroup("lib", "library", &err);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    EXPECT_FALSE(is_null(second));
    ko4drPIUnSetNocheckMode(&err);
    // Both names read the same, so the list shows that two groups exist but not which is which;
    // the lookup below settles that.
    EXPECT_EQ(top_level_names(), (Strings{"lib", "lib"}));
    EXPECT_TRUE(same(ko4drPIFindGroupByName("lib", "library", &err), first)); // first keeps it
}

// Waits for the generated group lookups: until then every type number is 0
// and no type shares keys.
TEST_F(Groups, TableTypesShareKeysAndTheFirstStaysFindable)
{
    ko4drGroupIdT lib = top("lib");
    ko4drGroupIdT timing = child(lib, nullptr, "timing");
    // Every type reuses the name "tmpl" under the same owner. They do not collide with each other,
    // since the type is part of the key.
    for (const char *type : dravik::kKeySharingTypes) {
        ko4drGroupIdT a = child(timing, "tmpl", type);
        ko4drGroupIdT b = child(timing, "tmpl", type);
        // Checks the second creation, the one that would be refused for a type that does not share
        // keys.
        EXPECT_EQ(err, KO4DR_NO_ERROR) << type;
        EXPECT_FALSE(is_null(b)) << type;
        EXPECT_TRUE(same(find(timing, "tmpl", type), a)) << type;

        // the reader's pattern shares too, and AddName reports nothing
        ko4drGroupIdT c = child(timing, nullptr, type);
        // A third group joins the same key, this time by being named after creation; the lookup
        // must still return the first one, a.
        ko4drGroupAddName(c, "tmpl", &err);
        EXPECT_EQ(err, KO4DR_NO_ERROR) << type;
        EXPECT_TRUE(same(find(timing, "tmpl", type), a)) << type;
    }
}

// Key sharing depends on an exact type name. For each type here the first creation takes the key
// and the second is refused, and both types can use "t" because their keys differ.
TEST_F(Groups, UnknownAndMiscasedTypesNeverShare)
{
    ko4drGroupIdT lib = top("lib");
    child(lib, "t", "Cell_rise"); // not the known type name
    EXPECT_TRUE(is_null(child(lib, "t", "Cell_rise")));
    EXPECT_EQ(err, KO4DR_OBJECT_NAME_IN_USE);
    child(lib, "t", "my_own_group");
    EXPECT_TRUE(is_null(child(lib, "t", "my_own_group")));
    EXPECT_EQ(err, KO4DR_OBJECT_NAME_IN_USE);
}

TEST_F(Groups, TypeNumberComesFromTheLookupAndKeysAreCaseSensitive)
{
    ko4drGroupIdT lib = top("lib");
    ko4drGroupIdT lower = child(lib, "A", "cell");
    ko4drGroupIdT upper = child(lib, "A", "Cell"); // a different key
    ASSERT_FALSE(is_null(upper));
    EXPECT_EQ(dravik_group_type_number(upper), 0);
    // Compared with the lookup's own result for the four letters of "cell" rather than a fixed
    // number, so the test holds whatever number the table assigns.
    EXPECT_EQ(dravik_group_type_number(lower), dravik_group_number("cell", 4));
    EXPECT_TRUE(same(find(lib, "A", "Cell"), upper));
}

// Waits for the generated group lookups (ff_bank's number).
TEST_F(Groups, FfBankSharesOnlyFromItsThirdName)
{
    ko4drGroupIdT cell = top("c", "cell");
    std::vector<ko4drErrorT> first_codes, second_codes;
    ko4drGroupIdT b1 = named_later(cell, "ff_bank", {"IQ", "IQN", "4"}, &first_codes);
    // IQ2 and IQN2 are new keys, while "4" is already held by b1. It comes third here, so it is
    // shared and all three codes are clean.
    ko4drGroupIdT b2 = named_later(cell, "ff_bank", {"IQ2", "IQN2", "4"}, &second_codes);
    EXPECT_EQ(first_codes, (std::vector<ko4drErrorT>(3, KO4DR_NO_ERROR)));
    EXPECT_EQ(second_codes, (std::vector<ko4drErrorT>(3, KO4DR_NO_ERROR)));
    EXPECT_EQ(listed_names(b2), (Strings{"IQ2", "IQN2", "4"}));
    EXPECT_TRUE(same(find(cell, "4", "ff_bank"), b1));

    // its first two names must be unique
    ko4drGroupIdT b3 = child(cell, nullptr, "ff_bank");
    // b1 holds IQ already and this is b3's first name, so it is refused. The name still counts
    // towards b3's position, which matters further down.
    ko4drGroupAddName(b3, "IQ", &err); // its first name
    EXPECT_EQ(err, KO4DR_OBJECT_NAME_IN_USE);
    ko4drGroupIdT b4 = child(cell, nullptr, "ff_bank");
    ko4drGroupAddName(b4, "Y", &err);
    // Y was the first name, so IQN is the second and must still be unique; b1 holds it, hence the
    // refusal.
    ko4drGroupAddName(b4, "IQN", &err); // its second name
    EXPECT_EQ(err, KO4DR_OBJECT_NAME_IN_USE);
    ko4drGroupAddName(b3, "Z", &err);
    // b3 now counts IQ, Z and IQN. The same name refused to b4 in second place is accepted here in
    // third place.
    ko4drGroupAddName(b3, "IQN", &err); // the third: the refused IQ counts as a name
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    // and a named creation never shares, even for ff_bank
    EXPECT_TRUE(is_null(child(cell, "IQ", "ff_bank")));
    EXPECT_EQ(err, KO4DR_OBJECT_NAME_IN_USE);
}

// Adding a name that another group of the same type holds reports an error but still attaches the
// name. The entry list and the key table can therefore disagree: p2 lists A, yet looking up A
// gives p1.
TEST_F(Groups, ReaderPatternAttachesADuplicateNameButTheFirstKeepsTheKey)
{
    ko4drGroupIdT cell = top("c", "cell");
    ko4drGroupIdT p1 = named_later(cell, "pin", {"A"});
    // Switched on after p1 is built, so the messages recorded below come from naming p2.
    ko4drPISetDebugMode(&err);
    std::vector<ko4drErrorT> codes;
    ko4drGroupIdT p2 = named_later(cell, "pin", {"A", "B"}, &codes);
    EXPECT_EQ(codes, (std::vector<ko4drErrorT>{KO4DR_OBJECT_NAME_IN_USE, KO4DR_NO_ERROR}));
    // Two names were added but one was refused, so there is exactly one message.
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].severity, KO4DR_SEVERITY_ERROR);
    EXPECT_EQ(messages()[0].code, KO4DR_OBJECT_NAME_IN_USE);
    EXPECT_EQ(messages()[0].text, "ko4drGroupAddName:");

    EXPECT_EQ(listed_names(p2), (Strings{"A", "B"})); // attached all the same
    EXPECT_TRUE(same(find(cell, "A", "pin"), p1));
    EXPECT_TRUE(same(find(cell, "B", "pin"), p2));
}

// Goes through name_entries() rather than the iterator, which ends at a placeholder just as it
// does at the end of a list and so cannot tell the two apart.
TEST_F(Groups, UnnamedGroupHasOnePlaceholderThatTheFirstNameFills)
{
    ko4drGroupIdT lib = top("lib");
    ko4drGroupIdT g = child(lib, "", "cell"); // empty counts as no name
    EXPECT_EQ(name_entries(g), (Strings{"(null)"}));
    ko4drGroupAddName(g, "A", &err);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    // Still one entry: A replaced the placeholder instead of being appended after it. B then
    // becomes a second entry.
    EXPECT_EQ(name_entries(g), (Strings{"A"}));
    ko4drGroupAddName(g, "B", &err);
    EXPECT_EQ(name_entries(g), (Strings{"A", "B"}));
    // Each name has a key of its own, so the group can be found by a later name as well as by its
    // first.
    EXPECT_TRUE(same(find(lib, "B", "cell"), g));

    // The same holds at top level, here with a null name instead of an empty one.
    ko4drGroupIdT t = ko4drPICreateGroup(nullptr, "library", &err);
    EXPECT_EQ(name_entries(t), (Strings{"(null)"}));
    ko4drGroupAddName(t, "L", &err);
    EXPECT_TRUE(same(ko4drPIFindGroupByName("L", "library", &err), t));
}

// Each row is refused with one message and its own code: wrong kind, null handle, deleted group,
// then empty and null names on a good group.
TEST_F(Groups, AddNameChecks)
{
    ko4drGroupIdT lib = top("lib");
    ko4drGroupIdT gone = child(lib, "gone", "cell");
    // The handle value is kept after the deletion on purpose, to show that a stale handle is
    // recognised.
    ko4drObjectDelete(gone, &err);
    ko4drAttrIdT attr = some_attr(lib);
    struct {
        ko4drGroupIdT group;
        const char *name;
        ko4drErrorT code;
    } cases[] = {
        {attr, "A", KO4DR_INVALID_OBJECTTYPE},
        {ko4drPIGetNullId(&err), "A", KO4DR_INVALID_OBJECTTYPE},
        {gone, "A", KO4DR_OID_NOT_USABLE},
        {lib, "", KO4DR_INVALID_NAME},
        {lib, nullptr, KO4DR_INVALID_NAME},
    };
    // Debug mode starts after the setup calls, so they add no messages of their own.
    ko4drPISetDebugMode(&err);
    for (auto c : cases) {
        messages().clear();
        ko4drGroupAddName(c.group, c.name, &err);
        EXPECT_EQ(err, c.code);
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(messages()[0].text, "ko4drGroupAddName:");
        EXPECT_EQ(messages()[0].code, c.code);
    }
    // None of the refused calls touched the one usable group in the table.
    EXPECT_EQ(name_entries(lib), (Strings{"lib"}));

    // nocheck skips the handle checks but still refuses an empty name and a
    // null record
    ko4drPISetNocheckMode(&err);
    ko4drGroupAddName(lib, "", &err);
    EXPECT_EQ(err, KO4DR_INVALID_NAME);
    ko4drGroupAddName(ko4drPIGetNullId(&err), "A", &err);
    EXPECT_EQ(err, KO4DR_INVALID_OBJECTTYPE);
    EXPECT_EQ(name_entries(lib), (Strings{"lib"}));
}

TEST_F(Groups, DeleteNameFreesTheKey)
{
    ko4drGroupIdT lib = top("lib");
    ko4drGroupIdT g = child(lib, "A", "cell");
    ko4drGroupDeleteName(g, "A", &err);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    // Differs from a group created without a name, which has a placeholder entry. Here the list is
    // truly empty.
    EXPECT_TRUE(name_entries(g).empty()); // no entry left at all
    EXPECT_TRUE(listed_names(g).empty());
    EXPECT_TRUE(is_null(find(lib, "A", "cell")));
    EXPECT_EQ(err, KO4DR_OBJECT_NOT_FOUND);

    ko4drGroupIdT other = child(lib, "A", "cell"); // the key is free again
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    ko4drGroupAddName(g, "B", &err); // appends a fresh entry
    // With no placeholder to fill, B becomes the sole entry. The key A now belongs to other, and g
    // is found by B alone.
    EXPECT_EQ(name_entries(g), (Strings{"B"}));
    EXPECT_TRUE(same(find(lib, "A", "cell"), other));
    EXPECT_TRUE(same(find(lib, "B", "cell"), g));

    ko4drGroupDeleteName(lib, "lib", &err); // a top-level group's key
    EXPECT_TRUE(is_null(ko4drPIFindGroupByName("lib", "library", &err)));
}

// The list goes from A, B, C to A, B, then A, B, D, and ends as B, D. This covers removal at both
// ends and an append straight after the last entry was removed.
TEST_F(Groups, DeleteNameRemovesOnlyTheMatchingEntryAndKeepsOrder)
{
    ko4drGroupIdT lib = top("lib");
    ko4drGroupIdT g = named_later(lib, "pin", {"A", "B", "C"});
    ko4drGroupDeleteName(g, "C", &err); // the last: the next name appends after B
    ko4drGroupAddName(g, "D", &err);
    ko4drGroupDeleteName(g, "A", &err); // the first
    EXPECT_EQ(name_entries(g), (Strings{"B", "D"}));
    EXPECT_TRUE(same(find(lib, "D", "pin"), g));
    EXPECT_TRUE(is_null(find(lib, "A", "pin")));
}

// The end of the name list moves as names come and go: a name added after
// deletions goes last, also once one name or none is left.
TEST_F(Groups, NamesAddedAfterDeletionsGoLast)
{
    struct Step {
        bool add;
        const char *name;
    };
    const struct {
        std::vector<Step> steps;
        Strings names;
    } cases[] = {
        {{{false, "B"}, {true, "D"}}, {"A", "D"}}, // down to one, then one more
        {{{false, "A"}, {false, "B"}, {true, "D"}, {true, "E"}}, {"D", "E"}}, // none left
        {{{false, "B"}, {false, "A"}, {true, "D"}}, {"D"}},
        {{{true, "C"}, {false, "C"}, {true, "D"}}, {"A", "B", "D"}}, // the last of three
        {{{true, "C"}, {false, "B"}, {true, "D"}}, {"A", "C", "D"}}, // one in the middle
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(n);
        ko4drGroupIdT lib = top(("lib" + std::to_string(n++)).c_str());
        ko4drGroupIdT g = named_later(lib, "pin", {"A", "B"});
        for (const Step &step : c.steps) {
            if (step.add)
                ko4drGroupAddName(g, step.name, &err);
            else
                ko4drGroupDeleteName(g, step.name, &err);
            EXPECT_EQ(err, KO4DR_NO_ERROR) << step.name;
        }
        EXPECT_EQ(name_entries(g), c.names);
        EXPECT_EQ(listed_names(g), c.names);
    }
}

TEST_F(Groups, DeleteNameChecks)
{
    ko4drGroupIdT lib = top("lib");
    ko4drGroupIdT p1 = named_later(lib, "pin", {"A"});
    // Adding A here is refused as in use but attached anyway; the code is not collected because
    // the state it leaves is what the test needs.
    ko4drGroupIdT p2 = named_later(lib, "pin", {"A", "B"}); // A attached, held by p1
    ko4drGroupIdT gone = child(lib, "gone", "cell");
    ko4drObjectDelete(gone, &err);
    // The last row is the subtle one: p2 does have an entry A, but in check mode the deletion goes
    // by the key, which p1 holds, so the result is "not found".
    struct {
        ko4drGroupIdT group;
        const char *name;
        ko4drErrorT code;
    } cases[] = {
        {some_attr(lib), "A", KO4DR_INVALID_OBJECTTYPE},
        {gone, "gone", KO4DR_OID_NOT_USABLE},
        {p1, "", KO4DR_INVALID_NAME},
        {p1, "Z", KO4DR_OBJECT_NOT_FOUND},
        {p2, "A", KO4DR_OBJECT_NOT_FOUND}, // the key is another group's
    };
    ko4drPISetDebugMode(&err);
    for (auto c : cases) {
        messages().clear();
        ko4drGroupDeleteName(c.group, c.name, &err);
        EXPECT_EQ(err, c.code) << c.name;
        ASSERT_EQ(messages().size(), 1u) << c.name;
        EXPECT_EQ(messages()[0].severity, KO4DR_SEVERITY_ERROR);
        EXPECT_EQ(messages()[0].text, "ko4drGroupDeleteName:");
    }
    // The refused deletion left p2's entry A in place, so the nocheck deletion below still has
    // something to remove.
    EXPECT_EQ(name_entries(p2), (Strings{"A", "B"}));

    // nocheck: the entry goes, but the key stays with the group holding it
    ko4drPISetNocheckMode(&err);
    ko4drGroupDeleteName(p2, "A", &err);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    EXPECT_EQ(name_entries(p2), (Strings{"B"}));
    EXPECT_TRUE(same(find(lib, "A", "pin"), p1));
    ko4drGroupDeleteName(p2, "never", &err); // nothing matches: still no error
    EXPECT_EQ(err, KO4DR_NO_ERROR);
}

// The first two rows break two rules at once, a bad owner and an empty type. The code returned
// shows that the owner is checked before the type.
TEST_F(Groups, CreateGroupChecksInOrder)
{
    ko4drGroupIdT lib = top("lib");
    ko4drGroupIdT gone = child(lib, "gone", "cell");
    ko4drObjectDelete(gone, &err);
    struct {
        ko4drGroupIdT owner;
        const char *type;
        ko4drErrorT code;
    } cases[] = {
        {some_attr(lib), "", KO4DR_INVALID_OBJECTTYPE}, // kind before type
        {gone, "", KO4DR_OID_NOT_USABLE},
        {lib, "", KO4DR_INVALID_VALUE},
        {lib, nullptr, KO4DR_INVALID_VALUE},
    };
    ko4drPISetDebugMode(&err);
    for (auto c : cases) {
        messages().clear();
        EXPECT_TRUE(is_null(child(c.owner, "n", c.type)));
        EXPECT_EQ(err, c.code);
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(messages()[0].text, "ko4drGroupCreateGroup:");
        EXPECT_EQ(messages()[0].code, c.code);
    }
    // gone was deleted and every creation in the table was refused, so no child remains; the
    // attribute on lib does not count as one.
    EXPECT_TRUE(child_names(lib).empty());
}

// Without checks a missing type is accepted and stored as an empty one, so the group is found
// again under the type "".
TEST_F(Groups, NocheckCreatesWithoutHandleChecksAndNullTypeReadsAsEmpty)
{
    ko4drGroupIdT lib = top("lib");
    ko4drPISetNocheckMode(&err);
    ko4drGroupIdT g = child(lib, "n", nullptr);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    // An empty string, not null: null is what a failed type query returns.
    EXPECT_STREQ(ko4drGroupGetGroupType(g, &err), "");
    EXPECT_TRUE(same(find(lib, "n", ""), g));
    ko4drGroupIdT t = ko4drPICreateGroup("t", nullptr, &err);
    EXPECT_STREQ(ko4drGroupGetGroupType(t, &err), "");

    // the null handle of a failed creation is refused, not read
    EXPECT_TRUE(is_null(child(ko4drPIGetNullId(&err), "x", "cell")));
    EXPECT_EQ(err, KO4DR_INVALID_OBJECTTYPE);
    EXPECT_TRUE(is_null(find(ko4drPIGetNullId(&err), "x", "cell")));
    EXPECT_EQ(err, KO4DR_INVALID_OBJECTTYPE);
}

TEST_F(Groups, ClosedStore)
{
    // Everything below runs with the store closed, so each call shows which refusal comes first
    // when there is no store.
    ko4drPIQuit(&err);
    ko4drPISetDebugMode(&err);
    ko4drPISetMessageHandler(dravik_test::record_message, &err);
    messages().clear();
    // A creation is refused with the same code in both modes. Nocheck stays on after the loop, and
    // the next lookup relies on that.
    for (bool nocheck : {false, true}) {
        if (nocheck)
            ko4drPISetNocheckMode(&err);
        EXPECT_TRUE(is_null(ko4drPICreateGroup("lib", "library", &err)));
        EXPECT_EQ(err, KO4DR_PIINIT_NOT_CALLED);
    }
    EXPECT_TRUE(messages().empty()); // PICreateGroup reports no message
    ko4drPIFindGroupByName("lib", "library", &err);
    EXPECT_EQ(err, KO4DR_OBJECT_NOT_FOUND); // nocheck: nothing can be found
    ko4drPIUnSetNocheckMode(&err);
    ko4drPIFindGroupByName("lib", "library", &err);
    EXPECT_EQ(err, KO4DR_INTERNAL_SYSTEM_ERROR);
    ko4drGroupFindGroupByName(ko4drPIGetNullId(&err), "x", "cell", &err);
    EXPECT_EQ(err, KO4DR_INTERNAL_SYSTEM_ERROR); // the store before the handle
    // One message for each of the three lookups, the first of them from nocheck mode.
    ASSERT_EQ(messages().size(), 3u);
    EXPECT_EQ(messages()[1].text, "ko4drPIFindGroupByName:");
    EXPECT_EQ(messages()[2].text, "ko4drGroupFindGroupByName:");
    ko4drPIInit(&err); // for the fixture's teardown
}

TEST_F(Groups, GetGroupTypeFailsSilently)
{
    ko4drGroupIdT lib = top("lib");
    ko4drGroupIdT gone = child(lib, "gone", "cell");
    ko4drObjectDelete(gone, &err);
    ko4drGroupIdT wrong_kind = some_attr(lib);
    // The kind says group but there is no record behind it. Nocheck mode has to catch this too, as
    // the second row shows.
    ko4drGroupIdT no_record = {reinterpret_cast<void *>(KO4DR_GROUP), nullptr};
    struct {
        ko4drGroupIdT group;
        bool nocheck;
        ko4drErrorT code;
    } cases[] = {
        {no_record, false, KO4DR_OID_NOT_USABLE},
        {no_record, true, KO4DR_OID_NOT_USABLE},
        {wrong_kind, false, KO4DR_INVALID_OBJECTTYPE},
        {gone, false, KO4DR_OID_NOT_USABLE},
    };
    ko4drPISetDebugMode(&err);
    for (auto c : cases) {
        // The mode is set afresh on each pass, so the rows do not depend on their order.
        if (c.nocheck)
            ko4drPISetNocheckMode(&err);
        else
            ko4drPIUnSetNocheckMode(&err);
        EXPECT_EQ(ko4drGroupGetGroupType(c.group, &err), nullptr);
        EXPECT_EQ(err, c.code);
    }
    // Debug mode was on throughout, so an empty list means that the type query reports failures
    // through err alone.
    EXPECT_TRUE(messages().empty());
}

TEST_F(Groups, CommentsAreInternedReplacedAndClearedWithoutChecks)
{
    ko4drGroupIdT lib = top("lib");
    EXPECT_EQ(ko4drGroupGetComment(lib, &err), nullptr);
    // A writable array, so that the caller's text can be changed after the call to prove that the
    // group does not point into it.
    char text[] = "first";
    err = KO4DR_SYNTAX_ERROR; // the comment functions leave err alone
    ko4drGroupSetComment(lib, text, &err);
    text[0] = 'F'; // the group keeps its own copy
    EXPECT_STREQ(ko4drGroupGetComment(lib, &err), "first");
    ko4drGroupSetComment(lib, "second", &err);
    EXPECT_STREQ(ko4drGroupGetComment(lib, &err), "second");
    ko4drGroupSetComment(lib, nullptr, &err);
    EXPECT_EQ(ko4drGroupGetComment(lib, &err), nullptr);
    // The value set before the first comment call has survived every set and get in between,
    // including the clearing one.
    EXPECT_EQ(err, KO4DR_SYNTAX_ERROR);

    // handles that are not live groups are never read
    ko4drGroupSetComment(ko4drPIGetNullId(&err), "x", &err);
    EXPECT_EQ(ko4drGroupGetComment(ko4drPIGetNullId(&err), &err), nullptr);
    ko4drAttrIdT attr = some_attr(lib);
    ko4drGroupSetComment(attr, "x", &err);
    // The attribute's own comment must stay unset: a group call given an attribute handle changes
    // nothing.
    EXPECT_EQ(ko4drAttrGetComment(attr, &err), nullptr);
}

// A name of 5000 and a type of 3000 characters must be stored, found and recognised as a duplicate
// in full.
TEST_F(Groups, KeysOfAnyLength)
{
    ko4drGroupIdT lib = top("lib");
    std::string longname(5000, 'n');
    std::string longtype(3000, 't');
    ko4drGroupIdT g = child(lib, longname.c_str(), longtype.c_str());
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    EXPECT_EQ(listed_names(g), (Strings{longname}));
    EXPECT_TRUE(same(find(lib, longname.c_str(), longtype.c_str()), g));
    EXPECT_TRUE(is_null(child(lib, longname.c_str(), longtype.c_str())));
    EXPECT_EQ(err, KO4DR_OBJECT_NAME_IN_USE);
    // 5001 characters, the first 5000 equal to the stored name. A comparison that cut the key
    // short would find g here.
    std::string other = longname + "x"; // differs only past any short buffer
    EXPECT_TRUE(is_null(find(lib, other.c_str(), longtype.c_str())));
}

TEST_F(Groups, ManyChildrenStayFindable)
{
    // enough children that lookups go through the tables rather than scans
    ko4drGroupIdT lib = top("lib");
    ko4drPISetNocheckMode(&err);
    std::vector<ko4drGroupIdT> cells;
    for (int i = 0; i < 20000; i++) {
        // Each cell is created unnamed and then named, so the key is entered by ko4drGroupAddName
        // and not by the creation.
        ko4drGroupIdT g = child(lib, nullptr, "cell");
        ko4drGroupAddName(g, ("c" + std::to_string(i)).c_str(), &err);
        ASSERT_EQ(err, KO4DR_NO_ERROR);
        cells.push_back(g);
    }
    ko4drPIUnSetNocheckMode(&err);
    // Steps of 997 sample 21 of the 20000 cells, from c0 to c19940. The number in the name is also
    // the index in cells, which gives the expected handle.
    for (int i = 0; i < 20000; i += 997)
        EXPECT_TRUE(same(find(lib, ("c" + std::to_string(i)).c_str(), "cell"), cells[i])) << i;
    // With checks back on, the last name added is still seen as taken.
    EXPECT_TRUE(is_null(child(lib, "c19999", "cell")));
    EXPECT_EQ(err, KO4DR_OBJECT_NAME_IN_USE);
}

// Makes a fixed series of calls under a trace, then searches the recorded program for the exact
// text of each. Calls that return a handle are followed by a result check line, the others are
// not.
TEST_F(Groups, TraceRecordsCreationsFindsAndNames)
{
    dravik_test::Trace trace;
    trace.start();
    // The quote in the name makes the trace escape it, as the expected line below shows.
    ko4drGroupIdT lib = top("lib\"x");
    ko4drGroupIdT cell = child(lib, nullptr, "cell");
    ko4drGroupAddName(cell, "A", &err);
    ko4drGroupIdT found = find(lib, "A", "cell");
    find(lib, "B", "cell");
    ko4drPIFindGroupByName("none", "library", &err);
    child(lib, "A", "cell");                // refused: not recorded
    ko4drGroupAddName(lib, "", &err);       // refused: recorded all the same
    ko4drGroupDeleteName(cell, "A", &err);
    ko4drGroupGetGroupType(cell, &err);
    ko4drGroupSetComment(cell, "c", &err); // never recorded
    // Has to come before program() and decls() are read, because stop() is what loads the files.
    trace.stop();

    const std::string &p = trace.program();
    // Handle names depend on the record addresses of this run, so the expected lines are built
    // from the handles and not written out.
    std::string l = oid_name(lib), c = oid_name(cell);
    EXPECT_NE(p.find(dravik_test::with_check(
                  "\n\t" + l + " = ko4drPICreateGroup(\"lib\\\"x\", \"library\", &err);\n\n", l)),
              std::string::npos)
        << p;
    // The null name is recorded as 0, not as an empty string.
    EXPECT_NE(p.find(dravik_test::with_check(
                  "\n\t" + c + " = ko4drGroupCreateGroup(" + l + ", 0, \"cell\", &err);\n\n", c)),
              std::string::npos);
    EXPECT_NE(p.find("\n\tko4drGroupAddName(" + c + ",\"A\",&err);\n\n"), std::string::npos);
    // found is the same handle as cell, so the variable assigned and the expected result carry the
    // same name.
    EXPECT_NE(p.find(dravik_test::with_check("\n\t" + oid_name(found) +
                                                 " = ko4drGroupFindGroupByName(" + l +
                                                 ", \"A\", \"cell\", &err);\n\n",
                                             c)),
              std::string::npos);
    // A lookup that finds nothing is recorded without an assignment, and its check line expects
    // the null handle.
    EXPECT_NE(p.find(dravik_test::with_check(
                  "\n\tko4drGroupFindGroupByName(" + l + ", \"B\", \"cell\", &err);\n\n",
                  "nulloid")),
              std::string::npos);
    EXPECT_NE(p.find(dravik_test::with_check(
                  "\n\tko4drPIFindGroupByName(\"none\", \"library\", &err);\n\n", "nulloid")),
              std::string::npos);
    // child() ran twice, once for cell and once for the refused duplicate, so a count of one shows
    // that the refusal left no record.
    EXPECT_EQ(dravik_test::occurrences(p, "ko4drGroupCreateGroup("), 1);
    EXPECT_NE(p.find("\n\tko4drGroupAddName(" + l + ",\"\",&err);\n\n"), std::string::npos);
    EXPECT_NE(p.find("\n\tko4drGroupDeleteName(" + c + ",\"A\",&err);\n\n"), std::string::npos);
    EXPECT_NE(p.find("\n\tko4drGroupGetGroupType(" + c + ",&err);\n\n"), std::string::npos);
    // Searching for the bare word also covers the get function, should setting a comment ever be
    // recorded through it.
    EXPECT_EQ(p.find("Comment"), std::string::npos);

    // each returned handle is declared, the found one again
    EXPECT_EQ(dravik_test::occurrences(trace.decls(), "ko4drGroupIdT " + l + ";\n"), 1);
    // Two declarations, one from the creation and one from the successful lookup; lib was returned
    // once and is declared once.
    EXPECT_EQ(dravik_test::occurrences(trace.decls(), "ko4drGroupIdT " + c + ";\n"), 2);
}

} // namespace
