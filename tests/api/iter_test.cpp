// Iterators and listings: orders, exhaustion, kinds, values, refusals, the
// iterator counters, and iterators whose list changes or whose store closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "internal.h"
#include "iter_support.h"
#include "ko4dr_dravik.h"
#include "messages.h"

namespace {

using dravik_test::children;
using dravik_test::messages;
using dravik_test::name_of;
using dravik_test::Names;
using dravik_test::names_of;
using dravik_test::StoreTest;

// Exercises the listing and iterator calls through a library group that SetUp creates anew for
// each fixture test. A listing call returns an iterator, the typed Next calls step it until they
// give a null record or value, and ko4drIterQuit ends it and lowers the counter the listing
// raised. Those counters sit in dravik::session and outlive a store, so tests that check them
// compare with a snapshot or an earlier reading, or save and restore them. Many checks preset err
// to KO4DR_SYNTAX_ERROR, so that KO4DR_NO_ERROR afterwards proves the call wrote it. The two plain
// TESTs open and close the store themselves, because they act after or across ko4drPIQuit.
class Iter : public StoreTest {
protected:
    void SetUp() override
    {
        // This override replaces the base version, so the base one has to be called by hand, and
        // first: the fixture tests never call ko4drPIInit themselves.
        StoreTest::SetUp();
        lib = ko4drPICreateGroup("lib", "library", &err);
        // A fatal failure in SetUp keeps the test body from running, so no test works with a group
        // that was not created.
        ASSERT_EQ(err, KO4DR_NO_ERROR);
    }
    // Adds a group of type "cell" under lib and hands back its handle. The check is an EXPECT
    // because the ASSERT macros return without a value and so do not compile in a function that
    // returns a handle.
    ko4drGroupIdT cell(const char *name)
    {
        ko4drGroupIdT g = ko4drGroupCreateGroup(lib, name, "cell", &err);
        EXPECT_EQ(err, KO4DR_NO_ERROR) << name;
        return g;
    }
    ko4drGroupIdT lib{};
};

// Top-level groups come back newest first, while children, attributes and defines keep creation
// order. The attributes and defines are created against the alphabet, b_attr before a_attr and d2
// before d1, so a listing that sorted by name would fail.
TEST_F(Iter, ListsInTheirOrdersAndStayExhausted)
{
    ko4drPICreateGroup("B", "library", &err);
    ko4drPICreateGroup("C", "library", &err);
    // lib was created in SetUp, before B and C, so it comes last. The parentheses around the
    // braced list keep the preprocessor from splitting it at its commas into extra macro
    // arguments.
    EXPECT_EQ(names_of(ko4drPIGetGroups(&err)), (Names{"C", "B", "lib"})); // newest first

    cell("x");
    cell("y");
    cell("z");
    EXPECT_EQ(children(lib), (Names{"x", "y", "z"})); // creation order

    // One simple and one complex attribute go in, to show that both kinds share a single list.
    ko4drGroupCreateAttr(lib, "b_attr", KO4DR_SIMPLE, &err);
    ko4drGroupCreateAttr(lib, "a_attr", KO4DR_COMPLEX, &err);
    ko4drGroupCreateDefine(lib, "d2", "cell", KO4DR_INT32, &err);
    ko4drGroupCreateDefine(lib, "d1", "pin", KO4DR_STRING, &err);

    ko4drAttrsIdT attrs = ko4drGroupGetAttrs(lib, &err);
    ASSERT_EQ(err, KO4DR_NO_ERROR);
    // Each Next call uses up one element, so these checks must stay in creation order.
    EXPECT_STREQ(ko4drAttrGetName(ko4drIterNextAttr(attrs, &err), &err), "b_attr");
    EXPECT_STREQ(ko4drAttrGetName(ko4drIterNextAttr(attrs, &err), &err), "a_attr");
    for (int i = 0; i < 2; i++) { // running off the end is not an error, twice
        err = KO4DR_SYNTAX_ERROR;
        EXPECT_EQ(ko4drIterNextAttr(attrs, &err).v2, nullptr);
        EXPECT_EQ(err, KO4DR_NO_ERROR);
    }
    ko4drIterQuit(attrs, &err);

    ko4drDefinesIdT defines = ko4drGroupGetDefines(lib, &err);
    EXPECT_STREQ(ko4drDefineGetName(ko4drIterNextDefine(defines, &err), &err), "d2");
    EXPECT_STREQ(ko4drDefineGetName(ko4drIterNextDefine(defines, &err), &err), "d1");
    // The whole handle is kept here to show that the end gives null in both words, the kind as
    // well as the record. The loops elsewhere test the record word alone.
    ko4drDefineIdT end = ko4drIterNextDefine(defines, &err);
    EXPECT_EQ(end.v1, nullptr);
    EXPECT_EQ(end.v2, nullptr);
    ko4drIterQuit(defines, &err);
}

// Listing a group that holds nothing is not an error, and the very first step already gives the
// end. The three iterators are open at the same time over the same group.
TEST_F(Iter, EmptyListsEndAtOnce)
{
    ko4drGroupIdT c = cell("empty");
    ko4drGroupsIdT groups = ko4drGroupGetGroups(c, &err);
    ko4drAttrsIdT attrs = ko4drGroupGetAttrs(c, &err);
    ko4drDefinesIdT defines = ko4drGroupGetDefines(c, &err);
    // Only the code of the last listing is seen here, because later calls overwrite err.
    ASSERT_EQ(err, KO4DR_NO_ERROR);
    err = KO4DR_SYNTAX_ERROR;
    EXPECT_EQ(ko4drIterNextGroup(groups, &err).v2, nullptr);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    err = KO4DR_SYNTAX_ERROR;
    EXPECT_EQ(ko4drIterNextAttr(attrs, &err).v2, nullptr);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    err = KO4DR_SYNTAX_ERROR;
    EXPECT_EQ(ko4drIterNextDefine(defines, &err).v2, nullptr);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    ko4drIterQuit(groups, &err);
    ko4drIterQuit(attrs, &err);
    ko4drIterQuit(defines, &err);
}

// A group created without a name holds a placeholder in its name list, which reads as null. A
// caller therefore cannot tell from the pointer alone whether it got the placeholder or the end of
// the list.
TEST_F(Iter, Names)
{
    ko4drGroupIdT unnamed = ko4drGroupCreateGroup(lib, nullptr, "cell", &err);
    ko4drNamesIdT it = ko4drGroupGetNames(unnamed, &err);
    for (int i = 0; i < 2; i++) { // the placeholder gives null, then the end does
        err = KO4DR_SYNTAX_ERROR;
        EXPECT_EQ(ko4drIterNextName(it, &err), nullptr);
        EXPECT_EQ(err, KO4DR_NO_ERROR);
    }
    ko4drIterQuit(it, &err);

    ko4drGroupAddName(unnamed, "first", &err);
    ko4drGroupAddName(unnamed, "second", &err);
    // A new walk starts after both names were added. If "first" had been appended behind the
    // placeholder instead of filling it, the first step would give null.
    it = ko4drGroupGetNames(unnamed, &err);
    EXPECT_STREQ(ko4drIterNextName(it, &err), "first"); // the placeholder was filled
    EXPECT_STREQ(ko4drIterNextName(it, &err), "second");
    EXPECT_EQ(ko4drIterNextName(it, &err), nullptr);
    ko4drIterQuit(it, &err);
}

// One field for each output of ko4drIterNextComplexValue, so that a step can be compared field by
// field with an expected row.
struct Value {
    ko4drValueTypeT type;
    ko4drInt32T i;
    ko4drFloat64T d;
    ko4drStringT s;
    ko4drBooleanT b;
    ko4drExprT *e;
};

// Takes one step with every output preset to a junk value, so that a field the call leaves alone
// shows up as 99, 9.5, "junk" and so on instead of passing for a cleared one.
Value next_value(ko4drValuesIdT it, ko4drErrorT *err)
{
    // The address 8 is only ever compared, never followed. KO4DR_MAX_VALUETYPE marks a type that
    // was not written, and the wrong-kind test relies on it.
    Value v{KO4DR_MAX_VALUETYPE, 99, 9.5, "junk", 7, reinterpret_cast<ko4drExprT *>(8)};
    ko4drIterNextComplexValue(it, &v.type, &v.i, &v.d, &v.s, &v.b, &v.e, err);
    return v;
}

// Five values of different types are read back in the order they were added. The reported type
// tells which single output carries the value. Note that what goes in through
// ko4drComplexAttrAddFloat64Value comes back as KO4DR_FLOAT32, with 2.5 in the double output.
TEST_F(Iter, ComplexValuesFillOneOutputAndClearTheOthers)
{
    ko4drAttrIdT a = ko4drGroupCreateAttr(lib, "values", KO4DR_COMPLEX, &err);
    // The list is expected to give back this very address and not a copy, so the expression has to
    // live as long as the iterator is used.
    ko4drExprT expr{};
    ko4drComplexAttrAddInt32Value(a, 3, &err);
    ko4drComplexAttrAddStringValue(a, "x", &err);
    ko4drComplexAttrAddFloat64Value(a, 2.5, &err);
    ko4drComplexAttrAddBooleanValue(a, 1, &err);
    ko4drComplexAttrAddExprValue(a, &expr, &err);
    ASSERT_EQ(err, KO4DR_NO_ERROR);

    ko4drValuesIdT it = ko4drComplexAttrGetValues(a, &err);
    ASSERT_EQ(err, KO4DR_NO_ERROR);
    // Seven rows for five values: the last two step past the end and expect
    // KO4DR_UNDEFINED_VALUETYPE with the other outputs cleared, the second time as well as the
    // first.
    struct {
        Value want;
    } cases[] = {
        {{KO4DR_INT32, 3, 0.0, nullptr, 0, nullptr}},
        {{KO4DR_STRING, 0, 0.0, "x", 0, nullptr}},
        {{KO4DR_FLOAT32, 0, 2.5, nullptr, 0, nullptr}},
        {{KO4DR_BOOLEAN, 0, 0.0, nullptr, 1, nullptr}},
        {{KO4DR_EXPR, 0, 0.0, nullptr, 0, &expr}},
        {{KO4DR_UNDEFINED_VALUETYPE, 0, 0.0, nullptr, 0, nullptr}}, // the end
        {{KO4DR_UNDEFINED_VALUETYPE, 0, 0.0, nullptr, 0, nullptr}},
    };
    // Counts the steps so that a failure names the row it belongs to.
    int n = 0;
    for (auto c : cases) {
        err = KO4DR_SYNTAX_ERROR;
        Value v = next_value(it, &err);
        EXPECT_EQ(err, KO4DR_NO_ERROR) << n;
        EXPECT_EQ(v.type, c.want.type) << n;
        EXPECT_EQ(v.i, c.want.i) << n;
        // An exact comparison works because 2.5 and 0.0 have exact binary forms.
        EXPECT_EQ(v.d, c.want.d) << n;
        // EXPECT_STREQ takes two null pointers as equal and null against a string as different, so
        // the rows without a string need no separate case.
        EXPECT_STREQ(v.s, c.want.s) << n;
        EXPECT_EQ(v.b, c.want.b) << n;
        EXPECT_EQ(v.e, c.want.e) << n;
        n++;
    }
    ko4drIterQuit(it, &err);
}

// Each iterator remembers what it lists. A Next call for something else is refused without moving
// the cursor, which the last step on groups confirms.
TEST_F(Iter, NextCallOfTheWrongKind)
{
    cell("only");
    ko4drGroupsIdT groups = ko4drGroupGetGroups(lib, &err);
    ko4drAttrsIdT attrs = ko4drGroupGetAttrs(lib, &err);
    // In debug mode each refusal below also sends a message. The clear comes after the setup calls
    // so that only the refusals are counted.
    ko4drPISetDebugMode(&err);
    messages().clear();

    // Where a refusal is expected, err is preset to KO4DR_NO_ERROR instead, so that a code left
    // over from the previous call cannot satisfy the check.
    err = KO4DR_NO_ERROR;
    EXPECT_EQ(ko4drIterNextAttr(groups, &err).v2, nullptr);
    EXPECT_EQ(err, KO4DR_INVALID_OBJECTTYPE);
    err = KO4DR_NO_ERROR;
    EXPECT_EQ(ko4drIterNextDefine(groups, &err).v2, nullptr);
    EXPECT_EQ(err, KO4DR_INVALID_OBJECTTYPE);
    err = KO4DR_NO_ERROR;
    EXPECT_EQ(ko4drIterNextName(groups, &err), nullptr);
    EXPECT_EQ(err, KO4DR_INVALID_OBJECTTYPE);
    err = KO4DR_NO_ERROR;
    EXPECT_EQ(ko4drIterNextGroup(attrs, &err).v2, nullptr);
    EXPECT_EQ(err, KO4DR_INVALID_OBJECTTYPE);

    // A refused value step clears the outputs but not the value type.
    err = KO4DR_NO_ERROR;
    Value v = next_value(groups, &err);
    EXPECT_EQ(err, KO4DR_INVALID_OBJECTTYPE);
    // This is the preset from next_value, so seeing it here means that the call did not write the
    // type.
    EXPECT_EQ(v.type, KO4DR_MAX_VALUETYPE);
    EXPECT_EQ(v.i, 0);
    EXPECT_EQ(v.d, 0.0);
    EXPECT_EQ(v.s, nullptr);
    EXPECT_EQ(v.b, 0);
    EXPECT_EQ(v.e, nullptr);

    // The texts follow the order of the five refused calls above, since entry i is compared with
    // message i.
    const char *texts[] = {"ko4drIterNextAttr:", "ko4drIterNextDefine:", "ko4drIterNextName:",
                           "ko4drIterNextGroup:", "ko4drIterNextComplexValue:"};
    // An ASSERT, because the loop below would read past the end of the vector if a message were
    // missing.
    ASSERT_EQ(messages().size(), 5u);
    for (size_t i = 0; i < 5; i++) {
        EXPECT_EQ(messages()[i].severity, KO4DR_SEVERITY_ERROR);
        EXPECT_EQ(messages()[i].code, KO4DR_INVALID_OBJECTTYPE);
        EXPECT_EQ(messages()[i].text, texts[i]);
    }

    // In nocheck mode the wrong kind is not read as the expected one: the
    // call ends without a code, and the iterator still works afterwards.
    ko4drPISetNocheckMode(&err);
    err = KO4DR_SYNTAX_ERROR;
    EXPECT_EQ(ko4drIterNextAttr(groups, &err).v2, nullptr);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    ko4drPIUnSetNocheckMode(&err);
    // Four refused steps and one in nocheck mode were made on this iterator, and "only" is still
    // the next element: none of them moved the cursor.
    EXPECT_EQ(name_of(ko4drIterNextGroup(groups, &err)), "only");
    ko4drIterQuit(groups, &err);
    ko4drIterQuit(attrs, &err);
}

// Runs each of the four group listings against three bad handles, twelve refusals in all, and then
// the value listing, whose check has a second stage for the attribute type.
TEST_F(Iter, ListingRefusals)
{
    ko4drAttrIdT simple = ko4drGroupCreateAttr(lib, "area", KO4DR_SIMPLE, &err);
    // The 1.5 comes back at the end of the test, when nocheck mode lets this simple attribute be
    // listed like a complex one.
    ko4drSimpleAttrSetFloat64Value(simple, 1.5, &err);
    ko4drGroupIdT gone = cell("gone");
    ko4drObjectDelete(gone, &err);
    ASSERT_EQ(err, KO4DR_NO_ERROR);

    using Listing = void *(*)(ko4drObjectIdT, ko4drErrorT *);
    // The listings are wrapped in lambdas so that they share one signature. A lambda without
    // captures converts to a plain function pointer, and the void pointer is only compared with
    // null.
    struct {
        const char *text;
        Listing list;
    } listings[] = {
        {"ko4drGroupGetGroups:", [](ko4drObjectIdT o, ko4drErrorT *e) -> void * {
             return ko4drGroupGetGroups(o, e);
         }},
        {"ko4drGroupGetNames:", [](ko4drObjectIdT o, ko4drErrorT *e) -> void * {
             return ko4drGroupGetNames(o, e);
         }},
        {"ko4drGroupGetAttrs:", [](ko4drObjectIdT o, ko4drErrorT *e) -> void * {
             return ko4drGroupGetAttrs(o, e);
         }},
        {"ko4drGroupGetDefines:", [](ko4drObjectIdT o, ko4drErrorT *e) -> void * {
             return ko4drGroupGetDefines(o, e);
         }},
    };
    // The first two handles fail on their kind. The third has the right kind but a deleted record,
    // which gives a different code.
    struct {
        ko4drObjectIdT handle;
        ko4drErrorT code;
    } handles[] = {{simple, KO4DR_INVALID_OBJECTTYPE},
                   {ko4drPIGetNullId(&err), KO4DR_INVALID_OBJECTTYPE},
                   {gone, KO4DR_OID_NOT_USABLE}};

    uint32_t counts[DRAVIK_ITER_NOTHING];
    // DRAVIK_ITER_NOTHING serves as the number of counters, so the copy covers the whole array. It
    // is taken after the setup, so that only the refused calls lie between it and the comparison.
    std::copy(std::begin(dravik::session.iter_counts), std::end(dravik::session.iter_counts),
              counts);
    ko4drPISetDebugMode(&err);
    for (auto l : listings) {
        for (auto h : handles) {
            // Emptied for each call, so a size of one means that this call sent exactly one
            // message.
            messages().clear();
            err = KO4DR_NO_ERROR;
            EXPECT_EQ(l.list(h.handle, &err), nullptr) << l.text;
            EXPECT_EQ(err, h.code) << l.text;
            ASSERT_EQ(messages().size(), 1u) << l.text;
            EXPECT_EQ(messages()[0].text, l.text);
            EXPECT_EQ(messages()[0].severity, KO4DR_SEVERITY_ERROR);
        }
    }
    // ComplexAttrGetValues: a group, then a simple attribute.
    err = KO4DR_NO_ERROR;
    // The kind of object is judged before the kind of attribute: a group gives
    // KO4DR_INVALID_OBJECTTYPE, while an attribute of the wrong sort gets past that check and
    // gives KO4DR_INVALID_ATTRTYPE.
    EXPECT_EQ(ko4drComplexAttrGetValues(lib, &err), nullptr);
    EXPECT_EQ(err, KO4DR_INVALID_OBJECTTYPE);
    err = KO4DR_NO_ERROR;
    EXPECT_EQ(ko4drComplexAttrGetValues(simple, &err), nullptr);
    EXPECT_EQ(err, KO4DR_INVALID_ATTRTYPE);
    EXPECT_EQ(messages().back().text, "ko4drComplexAttrGetValues:");
    for (int k = 0; k < DRAVIK_ITER_NOTHING; k++) // refusals count nothing
        EXPECT_EQ(dravik::session.iter_counts[k], counts[k]) << k;

    // In nocheck mode the kinds are the caller's word: a simple attribute's
    // one value is listed. A deleted group is still refused, since its
    // record cannot be read.
    ko4drPISetNocheckMode(&err);
    ko4drValuesIdT values = ko4drComplexAttrGetValues(simple, &err);
    ASSERT_EQ(err, KO4DR_NO_ERROR);
    Value v = next_value(values, &err);
    EXPECT_EQ(v.type, KO4DR_FLOAT32);
    EXPECT_EQ(v.d, 1.5);
    ko4drIterQuit(values, &err);
    EXPECT_EQ(ko4drGroupGetAttrs(gone, &err), nullptr);
    EXPECT_EQ(err, KO4DR_OID_NOT_USABLE);
}

// Takes handles and an iterator from an open store, closes it, and then uses them. The code
// depends on which check comes first, the one for the store or the one for the record.
TEST(IterClosedStore, ListingsAndNextCalls)
{
    ko4drErrorT err;
    ko4drPIInit(&err);
    ko4drPISetMessageHandler(dravik_test::record_message, &err);
    ko4drGroupIdT lib = ko4drPICreateGroup("lib", "library", &err);
    ko4drGroupCreateGroup(lib, "c", "cell", &err);
    ko4drAttrIdT values = ko4drGroupCreateAttr(lib, "values", KO4DR_COMPLEX, &err);
    ko4drGroupsIdT open_iter = ko4drGroupGetGroups(lib, &err);
    ko4drPIQuit(&err);
    // Closing with open_iter still open makes ko4drPIQuit send its warnings about unbalanced
    // iterators. They are dropped here so that the final check sees only what comes after the
    // close.
    messages().clear();

    err = KO4DR_NO_ERROR;
    EXPECT_EQ(ko4drPIGetGroups(&err), nullptr);
    EXPECT_EQ(err, KO4DR_INTERNAL_SYSTEM_ERROR);
    err = KO4DR_NO_ERROR;
    EXPECT_EQ(ko4drGroupGetAttrs(lib, &err), nullptr); // a group handle: store checked next
    EXPECT_EQ(err, KO4DR_INTERNAL_SYSTEM_ERROR);
    err = KO4DR_NO_ERROR;
    EXPECT_EQ(ko4drComplexAttrGetValues(values, &err), nullptr); // its record is gone
    EXPECT_EQ(err, KO4DR_OID_NOT_USABLE);

    // An iterator that outlived its store walks no further, and quitting it
    // still balances its counter.
    uint32_t before = dravik::session.iter_counts[DRAVIK_ITER_GROUP];
    err = KO4DR_SYNTAX_ERROR;
    EXPECT_EQ(ko4drIterNextGroup(open_iter, &err).v2, nullptr);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    // The listing raised the counter before the close, so this quit takes it down by one even
    // though the store is gone.
    ko4drIterQuit(open_iter, &err);
    EXPECT_EQ(dravik::session.iter_counts[DRAVIK_ITER_GROUP], before - 1);

    ko4drPISetNocheckMode(&err); // nocheck: an empty walk of the closed store
    ko4drGroupsIdT top = ko4drPIGetGroups(&err);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    EXPECT_EQ(ko4drIterNextGroup(top, &err).v2, nullptr);
    ko4drIterQuit(top, &err);
    ko4drPIUnSetNocheckMode(&err);
    EXPECT_TRUE(messages().empty()); // debug mode was off
}

// A null iterator and one that was already quit behave like an exhausted one: each step gives the
// end, and neither a step nor a quit reports an error.
TEST_F(Iter, NullAndFreedIteratorsAreHarmless)
{
    ko4drGroupsIdT freed = ko4drGroupGetGroups(lib, &err);
    ko4drIterQuit(freed, &err);
    uint32_t counts[DRAVIK_ITER_NOTHING];
    // The snapshot is taken after the first quit of freed, so a repeated quit that lowered the
    // counter again would show in the last loop.
    std::copy(std::begin(dravik::session.iter_counts), std::end(dravik::session.iter_counts),
              counts);
    // The cast gives both entries the same type. With a bare nullptr the element type of the
    // braced list could not be deduced.
    for (dravik_iterator *it : {static_cast<dravik_iterator *>(nullptr), freed}) {
        err = KO4DR_SYNTAX_ERROR;
        EXPECT_EQ(ko4drIterNextGroup(it, &err).v2, nullptr);
        EXPECT_EQ(err, KO4DR_NO_ERROR);
        EXPECT_EQ(ko4drIterNextAttr(it, &err).v2, nullptr);
        EXPECT_EQ(ko4drIterNextDefine(it, &err).v2, nullptr);
        EXPECT_EQ(ko4drIterNextName(it, &err), nullptr);
        Value v = next_value(it, &err);
        EXPECT_EQ(v.type, KO4DR_UNDEFINED_VALUETYPE);
        EXPECT_EQ(v.s, nullptr);
        err = KO4DR_SYNTAX_ERROR;
        ko4drIterQuit(it, &err); // a second quit touches no counter
        EXPECT_EQ(err, KO4DR_NO_ERROR);
    }
    // Even the error pointer is null here. The only expectation is that the call returns.
    ko4drIterNextComplexValue(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr); // no outputs at all
    for (int k = 0; k < DRAVIK_ITER_NOTHING; k++)
        EXPECT_EQ(dravik::session.iter_counts[k], counts[k]) << k;
}

// Six listings raise five counters: the top-level and the child group listing share
// DRAVIK_ITER_GROUP, which goes up by 2, and the others go up by 1 each.
TEST_F(Iter, CountersFollowListingsAndQuits)
{
    uint32_t counts[DRAVIK_ITER_NOTHING];
    std::copy(std::begin(dravik::session.iter_counts), std::end(dravik::session.iter_counts),
              counts);
    ko4drAttrIdT values = ko4drGroupCreateAttr(lib, "v", KO4DR_COMPLEX, &err);
    dravik_iterator *its[] = {ko4drPIGetGroups(&err),        ko4drGroupGetGroups(lib, &err),
                              ko4drGroupGetNames(lib, &err), ko4drGroupGetAttrs(lib, &err),
                              ko4drGroupGetDefines(lib, &err),
                              ko4drComplexAttrGetValues(values, &err)};
    // A pointer to the live counters and not a copy, so the same name reads the raised values
    // first and the lowered ones after the quits.
    const uint32_t *now = dravik::session.iter_counts;
    EXPECT_EQ(now[DRAVIK_ITER_GROUP], counts[DRAVIK_ITER_GROUP] + 2);
    for (int k : {DRAVIK_ITER_NAME, DRAVIK_ITER_VAL, DRAVIK_ITER_ATTR, DRAVIK_ITER_DEFINE})
        EXPECT_EQ(now[k], counts[k] + 1) << k;
    for (dravik_iterator *it : its)
        ko4drIterQuit(it, &err);
    for (int k = 0; k < DRAVIK_ITER_NOTHING; k++)
        EXPECT_EQ(now[k], counts[k]) << k;
}

// Leaves one group iterator open across two closes and quits it before a third. The first two
// closes report it and the last is silent.
TEST(IterCounters, UnbalancedUseIsReportedAtEveryQuit)
{
    uint32_t saved[DRAVIK_ITER_NOTHING]; // the report shows absolute counts
    std::copy(std::begin(dravik::session.iter_counts), std::end(dravik::session.iter_counts),
              saved);
    // Starting from zero makes the number in the text predictable. An imbalance left by an earlier
    // test in the same process would change the 1 or add further lines.
    std::fill(std::begin(dravik::session.iter_counts), std::end(dravik::session.iter_counts), 0);
    ko4drErrorT err;
    ko4drPIInit(&err);
    ko4drPISetMessageHandler(dravik_test::record_message, &err);
    ko4drGroupsIdT kept = ko4drPIGetGroups(&err);
    // Two listings and one quit leave the group counter at 2 - 1 = 1, which is the number in the
    // report.
    ko4drIterQuit(ko4drPIGetGroups(&err), &err);
    messages().clear();
    ko4drPIQuit(&err);
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_EQ(messages()[0].severity, KO4DR_SEVERITY_WARNING);
    EXPECT_EQ(messages()[0].text,
              "ko4drPIQuit: Poor Coding Practice Detected--\n"
              "            For each Iterator create, an IterQuit function must be called\n");
    EXPECT_EQ(messages()[1].text, "ko4drPIQuit: GetGroups called 1 more times than IterQuit\n");

    // The counters survive the close: the next store reports it again.
    ko4drPIInit(&err);
    ko4drPISetMessageHandler(dravik_test::record_message, &err);
    messages().clear();
    ko4drPIQuit(&err);
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_EQ(messages()[1].text, "ko4drPIQuit: GetGroups called 1 more times than IterQuit\n");

    // This iterator belongs to the first store, yet its quit still lowers the counter from 1 to 0,
    // so the third close has nothing to report.
    ko4drIterQuit(kept, &err); // balanced again
    ko4drPIInit(&err);
    ko4drPISetMessageHandler(dravik_test::record_message, &err);
    messages().clear();
    ko4drPIQuit(&err);
    EXPECT_TRUE(messages().empty());
    // Puts back what earlier tests left, so that the zeroing above has no effect on later ones.
    std::copy(std::begin(saved), std::end(saved), dravik::session.iter_counts);
}

// The iterator holds the element it will hand out next, not the one it gave last. That explains
// the cases below: the element just received can be deleted freely, while deleting the one after
// it ends the walk.
TEST_F(Iter, ListsThatChangeWhileWalked)
{
    ko4drGroupIdT a = cell("a");
    cell("b");
    ko4drGroupsIdT it = ko4drGroupGetGroups(lib, &err);
    EXPECT_EQ(name_of(ko4drIterNextGroup(it, &err)), "a");
    cell("c"); // appended before the cursor reaches the end: seen
    EXPECT_EQ(name_of(ko4drIterNextGroup(it, &err)), "b");
    EXPECT_EQ(name_of(ko4drIterNextGroup(it, &err)), "c");
    EXPECT_EQ(ko4drIterNextGroup(it, &err).v2, nullptr);
    ko4drIterQuit(it, &err);

    // Deleting each group right after receiving it empties the list.
    it = ko4drGroupGetGroups(lib, &err);
    int deleted = 0;
    // The body deletes g before the loop header asks for the next group. This works because the
    // iterator moved on to the next group when it handed out g.
    for (ko4drGroupIdT g = ko4drIterNextGroup(it, &err); g.v2; g = ko4drIterNextGroup(it, &err)) {
        ko4drObjectDelete(g, &err);
        EXPECT_EQ(err, KO4DR_NO_ERROR);
        deleted++;
    }
    ko4drIterQuit(it, &err);
    EXPECT_EQ(deleted, 3);
    EXPECT_EQ(children(lib), Names{});

    // Deleting the group under the cursor ends the walk instead of
    // following the deleted group's links.
    a = cell("a");
    ko4drGroupIdT b = cell("b");
    cell("c");
    it = ko4drGroupGetGroups(lib, &err);
    EXPECT_EQ(name_of(ko4drIterNextGroup(it, &err)), "a");
    // After "a" was handed out the cursor stands on b. Its deletion ends the walk, so c is not
    // visited even though it is still in the list.
    ko4drObjectDelete(b, &err);
    err = KO4DR_SYNTAX_ERROR;
    EXPECT_EQ(ko4drIterNextGroup(it, &err).v2, nullptr);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    EXPECT_EQ(ko4drIterNextGroup(it, &err).v2, nullptr);
    ko4drIterQuit(it, &err);
    EXPECT_EQ(children(lib), (Names{"a", "c"}));

    // Deleting the element last handed out is safe for every kind.
    ko4drGroupCreateAttr(a, "p", KO4DR_SIMPLE, &err);
    ko4drGroupCreateAttr(a, "q", KO4DR_SIMPLE, &err);
    ko4drAttrsIdT attrs = ko4drGroupGetAttrs(a, &err);
    // Handing out p moves the cursor on to q, so deleting p at once does not disturb the next
    // step.
    ko4drObjectDelete(ko4drIterNextAttr(attrs, &err), &err);
    EXPECT_STREQ(ko4drAttrGetName(ko4drIterNextAttr(attrs, &err), &err), "q");
    ko4drIterQuit(attrs, &err);
}

} // namespace
