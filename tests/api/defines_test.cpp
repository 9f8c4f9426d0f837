// Defines: creation and merging of allowed group names, value types,
// finding in a group and store-wide, the queries, comments, nocheck
// behaviour and trace records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "groups_support.h"
#include "ko4dr_dravik.h"
#include "messages.h"

namespace {

using dravik_test::is_null;
using dravik_test::messages;
using dravik_test::oid_name;
using dravik_test::same;

// Fixture that gives each test a library group to put defines in. define creates there unless told
// otherwise, allowed reads the merged list back and define_names walks the group. define and
// define_names overwrite the inherited err with each call, while allowed leaves it alone.
class Defines : public dravik_test::StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        lib = ko4drPICreateGroup("lib", "library", &err);
    }
    // A handle whose v2 is zero, as the default argument gives, is replaced by lib. A null group
    // therefore cannot reach the library through this helper, and CreateChecks calls
    // ko4drGroupCreateDefine directly for that case.
    ko4drDefineIdT define(const char *name, const char *allowed,
                          ko4drValueTypeT type = KO4DR_FLOAT32, ko4drGroupIdT in = {})
    {
        return ko4drGroupCreateDefine(in.v2 ? in : lib, name, allowed, type, &err);
    }
    std::string allowed(ko4drDefineIdT d)
    {
        // A local error variable keeps err as the preceding call left it, so a test can still
        // check it after reading the list.
        ko4drErrorT e;
        return ko4drDefineGetAllowedGroupName(d, &e);
    }
    std::vector<std::string> define_names(ko4drGroupIdT g)
    {
        std::vector<std::string> out;
        ko4drDefinesIdT it = ko4drGroupGetDefines(g, &err);
        // A handle with a zero v2 marks the end, so an empty group gives an empty vector.
        for (ko4drDefineIdT d = ko4drIterNextDefine(it, &err); d.v2;
             d = ko4drIterNextDefine(it, &err))
            out.push_back(ko4drDefineGetName(d, &err));
        ko4drIterQuit(it, &err);
        return out;
    }
    ko4drGroupIdT lib{};
};

// Group and name together identify a define. A further call appends its group type to the existing
// list and is refused once that type is listed: starting from pin, adding cell and bus gives
// pin|cell|bus on one handle, and the group still lists a once.
TEST_F(Defines, SameNameForAnotherGroupTypeMergesIntoOneDefine)
{
    ko4drDefineIdT first = define("a", "pin");
    ko4drDefineIdT second = define("a", "cell", KO4DR_STRING); // value type ignored
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    EXPECT_TRUE(same(first, second));
    EXPECT_EQ(allowed(first), "pin|cell");
    define("b", "pin");
    define("a", "bus");
    EXPECT_EQ(allowed(first), "pin|cell|bus");
    EXPECT_EQ(define_names(lib), (std::vector<std::string>{"a", "b"}));

    ko4drPISetDebugMode(&err);
    // The last entry is the complete list, which is refused like a single element. INT32 is passed
    // to show that another value type does not make the request new.
    for (const char *again : {"pin", "cell", "bus", "pin|cell|bus"}) {
        messages().clear();
        EXPECT_TRUE(is_null(define("a", again, KO4DR_INT32))) << again;
        EXPECT_EQ(err, KO4DR_OBJECT_NAME_IN_USE) << again;
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(messages()[0].severity, KO4DR_SEVERITY_ERROR);
        EXPECT_EQ(messages()[0].text, "ko4drGroupCreateDefine:");
    }
    EXPECT_EQ(allowed(first), "pin|cell|bus");
    EXPECT_EQ(ko4drDefineGetValueType(first, &err), KO4DR_FLOAT32);
}

TEST_F(Defines, ListElementsAreComparedWhole)
{
    ko4drDefineIdT d = define("a", "pin_x");
    define("a", "pin"); // a prefix of an element is not that element
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    // Both strings occur inside existing elements, in at the end of pin and x at the end of pin_x,
    // so a plain substring search would wrongly refuse them.
    define("a", "in");
    define("a", "x");
    EXPECT_EQ(allowed(d), "pin_x|pin|in|x");
    // The argument is not split at the bar. pin|in equals neither a single element nor the
    // complete list pin_x|pin|in|x, so it is appended and its parts then appear twice.
    define("a", "pin|in"); // two adjacent elements are not one element
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    EXPECT_EQ(allowed(d), "pin_x|pin|in|x|pin|in");
}

TEST_F(Defines, AllowedListsOfAnyLength)
{
    ko4drDefineIdT d = define("a", "g0");
    std::string expected = "g0";
    // The finished list has 38879 characters: 2 for g0, then 12 for the bar and prefix plus one to
    // four digits for each of the 2499 added types.
    for (int i = 1; i < 2500; i++) { // far beyond ten thousand characters
        std::string g = "group_type_" + std::to_string(i);
        // g is destroyed at the end of each round, so the comparison after the loop relies on the
        // library keeping its own copy of the text.
        define("a", g.c_str());
        ASSERT_EQ(err, KO4DR_NO_ERROR) << i;
        expected += "|" + g;
    }
    EXPECT_EQ(allowed(d), expected);
    define("a", "group_type_2499");
    EXPECT_EQ(err, KO4DR_OBJECT_NAME_IN_USE);
    define("a", "g0");
    EXPECT_EQ(err, KO4DR_OBJECT_NAME_IN_USE);
}

TEST_F(Defines, ValueTypes)
{
    struct {
        int requested;
        ko4drValueTypeT reported;
    } cases[] = {
        {KO4DR_BOOLEAN, KO4DR_BOOLEAN}, {KO4DR_INT32, KO4DR_INT32},
        {KO4DR_FLOAT32, KO4DR_FLOAT32}, {KO4DR_STRING, KO4DR_STRING},
        {3, KO4DR_UNDEFINED_VALUETYPE}, {KO4DR_UNDEFINED_VALUETYPE, KO4DR_UNDEFINED_VALUETYPE},
        {KO4DR_EXPR, KO4DR_UNDEFINED_VALUETYPE}, {KO4DR_MAX_VALUETYPE, KO4DR_UNDEFINED_VALUETYPE},
        {-1, KO4DR_UNDEFINED_VALUETYPE},
    };
    int n = 0;
    for (auto c : cases) {
        // Names d0 to d8 keep the cases apart. Under a shared name the later calls would meet the
        // existing define, whose first value type stays.
        std::string name = "d" + std::to_string(n++);
        ko4drDefineIdT d = define(name.c_str(), "cell", (ko4drValueTypeT)c.requested);
        // An unsuitable type does not prevent the creation; it is reported as undefined. From here
        // err belongs to the getter, which overwrites what define stored.
        EXPECT_EQ(ko4drDefineGetValueType(d, &err), c.reported) << c.requested;
        EXPECT_EQ(err, KO4DR_NO_ERROR);
    }
}

TEST_F(Defines, GlobalTableKeepsTheFirstDefineOfEachName)
{
    ko4drGroupIdT other = ko4drPICreateGroup("other", "library", &err);
    ko4drDefineIdT first = define("a", "pin");
    // The value type is spelled out to reach the last parameter. The same name and group type are
    // accepted here because other has its own defines.
    ko4drDefineIdT second = define("a", "pin", KO4DR_FLOAT32, other);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    EXPECT_FALSE(same(first, second));
    EXPECT_TRUE(same(ko4drPIFindDefineByName("a", &err), first));
    EXPECT_TRUE(same(ko4drGroupFindDefineByName(other, "a", &err), second));
    EXPECT_TRUE(same(ko4drGroupFindDefineByName(lib, "a", &err), first));
    EXPECT_TRUE(same(ko4drObjectGetOwner(second, &err), other));

    // deleting the first leaves no entry: the other does not take its place
    ko4drObjectDelete(first, &err);
    EXPECT_TRUE(is_null(ko4drPIFindDefineByName("a", &err)));
    EXPECT_EQ(err, KO4DR_OBJECT_NOT_FOUND);
    EXPECT_TRUE(same(ko4drGroupFindDefineByName(other, "a", &err), second));
}

TEST_F(Defines, CreateChecks)
{
    // The handle is kept after the deletion to test one that no longer refers to a live object.
    ko4drGroupIdT gone = ko4drGroupCreateGroup(lib, "gone", "cell", &err);
    ko4drObjectDelete(gone, &err);
    ko4drAttrIdT attr = ko4drGroupCreateAttr(lib, "x", KO4DR_SIMPLE, &err);
    struct {
        ko4drGroupIdT group;
        const char *name;
        bool nocheck;
        ko4drErrorT code;
    } cases[] = {
        {attr, "", false, KO4DR_INVALID_OBJECTTYPE}, // the handle before the name
        {gone, "a", false, KO4DR_OID_NOT_USABLE},
        {lib, "", false, KO4DR_INVALID_NAME},
        {lib, nullptr, false, KO4DR_INVALID_NAME},
        {lib, "", true, KO4DR_INVALID_NAME}, // checked in both modes
        {ko4drPIGetNullId(&err), "a", true, KO4DR_INVALID_OBJECTTYPE}, // never read
    };
    ko4drPISetDebugMode(&err);
    for (auto c : cases) {
        // Nothing in the loop switches nocheck off again, so the rows that need it stand at the
        // end of the table; a checked row after them would run without checks.
        if (c.nocheck)
            ko4drPISetNocheckMode(&err);
        messages().clear();
        EXPECT_TRUE(is_null(ko4drGroupCreateDefine(c.group, c.name, "cell", KO4DR_STRING, &err)));
        EXPECT_EQ(err, c.code);
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(messages()[0].text, "ko4drGroupCreateDefine:");
    }
    ko4drPIUnSetNocheckMode(&err);
    EXPECT_TRUE(define_names(lib).empty());
}

TEST_F(Defines, NullAllowedGroupNameCountsAsEmpty)
{
    // The null becomes one empty element, not an empty list. Adding cell therefore joins an empty
    // string, the bar and cell into |cell.
    ko4drDefineIdT d = define("a", nullptr);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    EXPECT_EQ(allowed(d), "");
    define("a", "cell");
    EXPECT_EQ(allowed(d), "|cell");
    define("a", nullptr); // the empty element is already there
    EXPECT_EQ(err, KO4DR_OBJECT_NAME_IN_USE);
}

TEST_F(Defines, FindChecksAndMessages)
{
    define("a", "pin");
    ko4drPISetDebugMode(&err);
    struct {
        bool global;
        const char *name;
        ko4drErrorT code;
        // A search without a result is a note with an explanation, while a bad name is an error
        // whose text stops after the colon.
        ko4drSeverityT severity;
        const char *text;
    } cases[] = {
        {false, "zz", KO4DR_OBJECT_NOT_FOUND, KO4DR_SEVERITY_NOTE,
         "ko4drGroupFindDefineByName: Define Not Found"},
        {false, "", KO4DR_INVALID_NAME, KO4DR_SEVERITY_ERROR, "ko4drGroupFindDefineByName:"},
        {true, "zz", KO4DR_OBJECT_NOT_FOUND, KO4DR_SEVERITY_NOTE,
         "ko4drPIFindDefineByName: Define Not Found"},
        {true, nullptr, KO4DR_INVALID_NAME, KO4DR_SEVERITY_ERROR, "ko4drPIFindDefineByName:"},
    };
    for (auto c : cases) {
        messages().clear();
        ko4drDefineIdT d = c.global ? ko4drPIFindDefineByName(c.name, &err)
                                    : ko4drGroupFindDefineByName(lib, c.name, &err);
        EXPECT_TRUE(is_null(d));
        EXPECT_EQ(err, c.code);
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(messages()[0].severity, c.severity);
        EXPECT_EQ(messages()[0].text, c.text);
    }
    messages().clear();
    ko4drGroupFindDefineByName(ko4drPIGetNullId(&err), "a", &err);
    EXPECT_EQ(err, KO4DR_INVALID_OBJECTTYPE);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text, "ko4drGroupFindDefineByName:");
}

TEST_F(Defines, QueriesDeliverTheFieldsOrFailSilently)
{
    ko4drDefineIdT d = define("my_attr", "cell", KO4DR_INT32);
    ko4drStringT name = nullptr, groups = nullptr;
    ko4drValueTypeT type = KO4DR_MAX_VALUETYPE;
    ko4drDefineGetInfo(d, &name, &groups, &type, &err);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    EXPECT_STREQ(name, "my_attr");
    EXPECT_STREQ(groups, "cell");
    EXPECT_EQ(type, KO4DR_INT32);
    ko4drDefineGetInfo(d, nullptr, nullptr, nullptr, &err); // outputs are optional
    EXPECT_EQ(err, KO4DR_NO_ERROR);

    ko4drPISetDebugMode(&err);
    for (ko4drObjectIdT wrong : {lib, ko4drPIGetNullId(&err)}) {
        EXPECT_STREQ(ko4drDefineGetName(wrong, &err), "");
        EXPECT_EQ(err, KO4DR_INVALID_OBJECTTYPE);
        EXPECT_STREQ(ko4drDefineGetAllowedGroupName(wrong, &err), "");
        EXPECT_EQ(err, KO4DR_INVALID_OBJECTTYPE);
        EXPECT_EQ(ko4drDefineGetValueType(wrong, &err), KO4DR_UNDEFINED_VALUETYPE);
        EXPECT_EQ(err, KO4DR_INVALID_OBJECTTYPE);
        // The markers are set again in each round. On failure the single getters return an empty
        // string or the undefined type, but ko4drDefineGetInfo must leave the caller's variables
        // untouched.
        name = groups = "unchanged";
        type = KO4DR_MAX_VALUETYPE;
        ko4drDefineGetInfo(wrong, &name, &groups, &type, &err);
        EXPECT_EQ(err, KO4DR_INVALID_OBJECTTYPE);
        EXPECT_STREQ(name, "unchanged");
        EXPECT_STREQ(groups, "unchanged");
        EXPECT_EQ(type, KO4DR_MAX_VALUETYPE);
    }
    EXPECT_TRUE(messages().empty()); // no messages even in debug mode
}

TEST_F(Defines, ClosedStore)
{
    ko4drDefineIdT d = define("a", "cell");
    ko4drPIQuit(&err);
    ko4drPISetDebugMode(&err);
    messages().clear();
    EXPECT_STREQ(ko4drDefineGetName(d, &err), ""); // refused before the record is read
    EXPECT_EQ(err, KO4DR_INTERNAL_SYSTEM_ERROR);
    EXPECT_TRUE(is_null(ko4drPIFindDefineByName("a", &err)));
    EXPECT_EQ(err, KO4DR_INTERNAL_SYSTEM_ERROR);
    // With an open store the null handle gives KO4DR_INVALID_OBJECTTYPE, as FindChecksAndMessages
    // expects, so this code shows that the state of the store is tested before the handle.
    ko4drGroupFindDefineByName(ko4drPIGetNullId(&err), "a", &err);
    EXPECT_EQ(err, KO4DR_INTERNAL_SYSTEM_ERROR);
    // Two messages for three refused calls: the lookups report, the getter stays silent.
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_EQ(messages()[0].text, "ko4drPIFindDefineByName:");
    EXPECT_EQ(messages()[1].text, "ko4drGroupFindDefineByName:");
    // Without checks the closed store is no longer a reason to refuse, so the lookup runs and
    // reports a plain miss.
    ko4drPISetNocheckMode(&err);
    EXPECT_TRUE(is_null(ko4drPIFindDefineByName("a", &err))); // nothing to find
    EXPECT_EQ(err, KO4DR_OBJECT_NOT_FOUND);
    // Opens the store again, so the test ends with it open as it began.
    ko4drPIInit(&err);
}

TEST_F(Defines, CommentsWithoutChecks)
{
    ko4drDefineIdT d = define("a", "cell");
    // Plants a code unrelated to comments. It must survive the five calls below, which shows that
    // the comment functions leave err alone even on success.
    err = KO4DR_SYNTAX_ERROR;
    EXPECT_EQ(ko4drDefineGetComment(d, &err), nullptr);
    ko4drDefineSetComment(d, "about a", &err);
    EXPECT_STREQ(ko4drDefineGetComment(d, &err), "about a");
    ko4drDefineSetComment(d, nullptr, &err);
    EXPECT_EQ(ko4drDefineGetComment(d, &err), nullptr);
    EXPECT_EQ(err, KO4DR_SYNTAX_ERROR);
    ko4drDefineSetComment(lib, "x", &err); // not a define: ignored
    EXPECT_EQ(ko4drGroupGetComment(lib, &err), nullptr);
}

TEST_F(Defines, TraceRecordsCreationsAndMergesAlike)
{
    dravik_test::Trace trace;
    trace.start();
    ko4drDefineIdT d = define("a", "pin", KO4DR_FLOAT32);
    define("a", "cell", KO4DR_STRING); // merge: the same record, its own arguments
    define("a", "pin");                // refused: not recorded
    ko4drDefineGetInfo(d, nullptr, nullptr, nullptr, &err);
    ko4drDefineGetName(lib, &err); // refused but recorded
    ko4drGroupFindDefineByName(lib, "a", &err);
    // No define b exists, so the record is expected to check the result against nulloid instead of
    // a handle name.
    ko4drPIFindDefineByName("b", &err);
    trace.stop();

    const std::string &p = trace.program();
    std::string dn = oid_name(d), ln = oid_name(lib);
    EXPECT_NE(p.find(dravik_test::with_check("\n\t" + dn + " = ko4drGroupCreateDefine(" + ln +
                                                 ", \"a\", \"pin\", KO4DR_FLOAT32, &err);\n\n",
                                             dn)),
              std::string::npos)
        << p;
    EXPECT_NE(p.find(dravik_test::with_check("\n\t" + dn + " = ko4drGroupCreateDefine(" + ln +
                                                 ", \"a\", \"cell\", KO4DR_STRING, &err);\n\n",
                                             dn)),
              std::string::npos);
    // One for the creation and one for the merge; recording the refused call as well would make it
    // three.
    EXPECT_EQ(dravik_test::occurrences(p, "ko4drGroupCreateDefine("), 2);
    EXPECT_NE(p.find("\n\tko4drDefineGetInfo(" + dn +
                     ",&name_string, &allowed_groups, &valtype, &err);\n\n"),
              std::string::npos);
    EXPECT_NE(p.find("\n\tko4drDefineGetName(" + ln + ",&err);\n\n"), std::string::npos);
    EXPECT_NE(p.find(dravik_test::with_check(
                  "\n\t" + dn + " = ko4drGroupFindDefineByName(" + ln + ", \"a\", &err);\n\n", dn)),
              std::string::npos);
    EXPECT_NE(p.find(dravik_test::with_check("\n\tko4drPIFindDefineByName(\"b\", &err);\n\n",
                                             "nulloid")),
              std::string::npos);
    // dn is assigned by the creation, the merge and the group lookup, and each of these three
    // records brings its own declaration.
    EXPECT_EQ(dravik_test::occurrences(trace.decls(), "ko4drDefineIdT " + dn + ";\n"), 3);
}

} // namespace
