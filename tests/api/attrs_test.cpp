// Attributes: creation and repeated names, finding, type and name, the
// typed getters and setters of simple attributes, complex values, the
// variable flag, comments, nocheck behaviour and trace records.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "groups_support.h"
#include "ko4dr_dravik.h"
#include "messages.h"
#include "special_names.h"
#include "names.h"
#include "records.h"

namespace {

using dravik_test::is_null;
using dravik_test::messages;
using dravik_test::oid_name;
using dravik_test::same;

// Gives each test a library group holding one cell group, under which the attributes are created.
// The helpers report through the inherited err, so a test has to check err before the next call
// overwrites it.
class Attrs : public dravik_test::StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        lib = ko4drPICreateGroup("lib", "library", &err);
        cell = ko4drGroupCreateGroup(lib, "A", "cell", &err);
    }
    // Returns whatever the creation gives, a null handle included, so tests also use it for
    // creations they expect to be refused.
    ko4drAttrIdT simple(const char *name)
    {
        return ko4drGroupCreateAttr(cell, name, KO4DR_SIMPLE, &err);
    }
    ko4drAttrIdT complex(const char *name)
    {
        return ko4drGroupCreateAttr(cell, name, KO4DR_COMPLEX, &err);
    }
    std::vector<std::string> attr_names()
    {
        std::vector<std::string> out;
        ko4drAttrsIdT it = ko4drGroupGetAttrs(cell, &err);
        // A handle whose v2 is null ends the walk. The names come out in list order, repeated ones
        // included, and err is overwritten on the way.
        for (ko4drAttrIdT a = ko4drIterNextAttr(it, &err); a.v2; a = ko4drIterNextAttr(it, &err))
            out.push_back(ko4drAttrGetName(a, &err));
        ko4drIterQuit(it, &err);
        return out;
    }
    ko4drGroupIdT lib{}, cell{};
};

/* One value of a complex attribute as the values iterator reports it. */
struct Value {
    ko4drValueTypeT type;
    ko4drInt32T i;
    ko4drFloat64T d;
    std::string s; // "(null)" for a null text
    ko4drBooleanT b;
    ko4drExprT *e;
    // Compares the fields of the other kinds too, so an integer value equals its expected row only
    // if its number, text, flag and expression fields were reported as 0, "(null)", 0 and null.
    bool operator==(const Value &o) const
    {
        return type == o.type && i == o.i && d == o.d && s == o.s && b == o.b && e == o.e;
    }
};

std::vector<Value> values_of(ko4drAttrIdT a)
{
    // A local status keeps the fixture's err as the test left it.
    ko4drErrorT err;
    std::vector<Value> out;
    ko4drValuesIdT it = ko4drComplexAttrGetValues(a, &err);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    for (;;) {
        // Starting from a zeroed value each round keeps the fields of one entry from leaking into
        // the next.
        Value v{};
        ko4drStringT s = nullptr;
        ko4drIterNextComplexValue(it, &v.type, &v.i, &v.d, &s, &v.b, &v.e, &err);
        // The undefined type marks the end of the list and is not itself a value, so it is not
        // stored.
        if (v.type == KO4DR_UNDEFINED_VALUETYPE)
            break;
        // A std::string cannot be built from a null pointer, and the marker keeps a null text
        // distinct from an empty one.
        v.s = s ? s : "(null)";
        out.push_back(v);
    }
    ko4drIterQuit(it, &err);
    return out;
}

TEST_F(Attrs, CreatedInOrderWithTypeAndName)
{
    ko4drAttrIdT area = simple("area");
    ko4drAttrIdT idx = complex("index_1");
    simple("Area"); // names are case-sensitive
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    EXPECT_EQ(attr_names(), (std::vector<std::string>{"area", "index_1", "Area"}));
    EXPECT_EQ(ko4drAttrGetAttrType(area, &err), KO4DR_SIMPLE);
    EXPECT_EQ(ko4drAttrGetAttrType(idx, &err), KO4DR_COMPLEX);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    EXPECT_TRUE(same(ko4drObjectGetOwner(idx, &err), cell));
    EXPECT_TRUE(same(ko4drGroupFindAttrByName(cell, "index_1", &err), idx));
    EXPECT_TRUE(same(ko4drGroupFindAttrByName(cell, "area", &err), area));
    EXPECT_TRUE(is_null(ko4drGroupFindAttrByName(lib, "area", &err))); // per group
    EXPECT_EQ(err, KO4DR_OBJECT_NOT_FOUND);
}

// The stored numbers wait for the generated lookups (all 0 until then).
TEST_F(Attrs, NameNumberIsStoredAtCreation)
{
    ko4drAttrIdT area = simple("area");
    const auto *a = static_cast<const dravik_attr *>(area.v2);
    // Equality alone would also hold if both numbers were 0, which is why the next check demands a
    // nonzero number.
    EXPECT_EQ(a->name_number, dravik_attr_number("area", 4));
    EXPECT_NE(a->name_number, 0);
}

TEST_F(Attrs, RepeatedNamesOnlyForTheSixListedOnes)
{
    // Debug mode makes refusals show up as messages, so the test can count them as well as read
    // err.
    ko4drPISetDebugMode(&err);
    simple("area");
    EXPECT_TRUE(is_null(simple("area")));
    EXPECT_EQ(err, KO4DR_OBJECT_NAME_IN_USE);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text, "ko4drGroupCreateAttr:");
    EXPECT_TRUE(is_null(complex("area"))); // whatever the type
    messages().clear();

    // Each listed name is created twice and both creations must succeed with distinct handles. A
    // search by name then has to give the earlier of the two.
    for (const char *name : dravik::kRepeatableAttrNames) {
        ko4drAttrIdT first = complex(name);
        ko4drAttrIdT second = complex(name);
        EXPECT_EQ(err, KO4DR_NO_ERROR) << name;
        EXPECT_FALSE(same(first, second)) << name;
        EXPECT_TRUE(same(ko4drGroupFindAttrByName(cell, name, &err), first)) << name;
    }
    EXPECT_TRUE(messages().empty());
    // One "area" plus two attributes for each of the six repeatable names makes 13; the two
    // refused creations add nothing.
    EXPECT_EQ(attr_names().size(), 13u);
}

TEST_F(Attrs, CreateChecksInOrder)
{
    // The handle is kept after the deletion, so it still names a group record, but one that must
    // be refused as unusable.
    ko4drGroupIdT gone = ko4drGroupCreateGroup(lib, "gone", "cell", &err);
    ko4drObjectDelete(gone, &err);
    ko4drAttrIdT other = simple("area");
    // Type 2 is itself invalid, as the row with cell and "x" shows. Each earlier row that uses 2
    // therefore has two faults, and its expected code proves that the handle, the name and the
    // name's uniqueness are all checked before the type.
    struct {
        ko4drGroupIdT group;
        const char *name;
        int type;
        ko4drErrorT code;
    } cases[] = {
        {other, "x", 2, KO4DR_INVALID_OBJECTTYPE},
        {ko4drPIGetNullId(&err), "x", 0, KO4DR_INVALID_OBJECTTYPE},
        {gone, "x", 2, KO4DR_OID_NOT_USABLE},
        {cell, "", 2, KO4DR_INVALID_NAME}, // the name before the type
        {cell, nullptr, 0, KO4DR_INVALID_NAME},
        {cell, "area", 2, KO4DR_OBJECT_NAME_IN_USE},
        {cell, "x", 2, KO4DR_INVALID_ATTRTYPE},
        {cell, "x", -1, KO4DR_INVALID_ATTRTYPE},
    };
    ko4drPISetDebugMode(&err);
    for (auto c : cases) {
        messages().clear();
        // The type is held as an int and cast here, so that values outside the enumeration, such
        // as 2 and -1, can be passed.
        EXPECT_TRUE(is_null(ko4drGroupCreateAttr(c.group, c.name, (ko4drAttrTypeT)c.type, &err)));
        EXPECT_EQ(err, c.code);
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(messages()[0].severity, KO4DR_SEVERITY_ERROR);
        EXPECT_EQ(messages()[0].code, c.code);
        EXPECT_EQ(messages()[0].text, "ko4drGroupCreateAttr:");
    }
    // The refused calls must leave the group as it was, with just the attribute made during the
    // set-up of this test.
    EXPECT_EQ(attr_names(), (std::vector<std::string>{"area"}));
}

TEST_F(Attrs, NocheckCreatesEveryAttribute)
{
    // The first "area" is made with checks on; its twin below would then be refused, but nocheck
    // mode lets it through.
    ko4drAttrIdT first = simple("area");
    ko4drPISetNocheckMode(&err);
    ko4drAttrIdT second = simple("area");
    ko4drAttrIdT odd = ko4drGroupCreateAttr(cell, "odd", (ko4drAttrTypeT)7, &err);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    EXPECT_EQ(ko4drAttrGetAttrType(odd, &err), KO4DR_SIMPLE); // unknown type: simple
    EXPECT_FALSE(is_null(second));
    // With two attributes of one name, the search still gives the one created first.
    EXPECT_TRUE(same(ko4drGroupFindAttrByName(cell, "area", &err), first));
    EXPECT_EQ(attr_names(), (std::vector<std::string>{"area", "area", "odd"}));
    // Even without checks a null handle is refused, since there is no group record to hang the
    // attribute on.
    EXPECT_TRUE(is_null(ko4drGroupCreateAttr(ko4drPIGetNullId(&err), "x", KO4DR_SIMPLE, &err)));
    EXPECT_EQ(err, KO4DR_INVALID_OBJECTTYPE);
}

TEST_F(Attrs, ManyAttributesInOneGroupStayFindable)
{
    ko4drPISetNocheckMode(&err);
    std::vector<ko4drAttrIdT> made;
    for (int i = 0; i < 5000; i++)
        made.push_back(simple(("a" + std::to_string(i)).c_str()));
    // Checks are turned on again before the searches, because the last step needs the duplicate
    // name check to refuse "a4999".
    ko4drPIUnSetNocheckMode(&err);
    // Steps of 499 probe eleven names spread over the whole range, from a0 and a499 up to a4990.
    // The very last name is covered by the refused creation after the loop.
    for (int i = 0; i < 5000; i += 499)
        EXPECT_TRUE(same(ko4drGroupFindAttrByName(cell, ("a" + std::to_string(i)).c_str(), &err),
                         made[i]));
    EXPECT_TRUE(is_null(simple("a4999")));
    EXPECT_EQ(err, KO4DR_OBJECT_NAME_IN_USE);
}

TEST_F(Attrs, FindChecksAndMessages)
{
    ko4drAttrIdT area = simple("area");
    ko4drPISetDebugMode(&err);
    // A missing name is reported as a note with an explanatory text, while a bad name or a wrong
    // kind of handle is an error with the bare function name. In all four cases err is set and the
    // result is null.
    struct {
        ko4drGroupIdT group;
        const char *name;
        ko4drErrorT code;
        ko4drSeverityT severity;
        const char *text;
    } cases[] = {
        {cell, "missing", KO4DR_OBJECT_NOT_FOUND, KO4DR_SEVERITY_NOTE,
         "ko4drGroupFindAttrByName: Attr Not Found"},
        {cell, "", KO4DR_INVALID_NAME, KO4DR_SEVERITY_ERROR, "ko4drGroupFindAttrByName:"},
        {cell, nullptr, KO4DR_INVALID_NAME, KO4DR_SEVERITY_ERROR, "ko4drGroupFindAttrByName:"},
        {area, "area", KO4DR_INVALID_OBJECTTYPE, KO4DR_SEVERITY_ERROR,
         "ko4drGroupFindAttrByName:"},
    };
    for (auto c : cases) {
        // Emptying the list each round lets the size check prove that this one call produced
        // exactly one message.
        messages().clear();
        EXPECT_TRUE(is_null(ko4drGroupFindAttrByName(c.group, c.name, &err)));
        EXPECT_EQ(err, c.code);
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(messages()[0].severity, c.severity);
        EXPECT_EQ(messages()[0].text, c.text);
    }
}

TEST_F(Attrs, SimpleValueTypeFollowsTheLastSetAndReusesOneEntry)
{
    ko4drAttrIdT a = simple("v");
    // An attribute without a value is not an error: its type reads as undefined and the status is
    // clean.
    EXPECT_EQ(ko4drSimpleAttrGetValueType(a, &err), KO4DR_UNDEFINED_VALUETYPE);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    ko4drExprT *e = ko4drCreateStringValExpr("vdd", &err);
    // The test looks into the record behind the handle, because entry reuse cannot be seen through
    // the API.
    const auto *rec = static_cast<const dravik_attr *>(a.v2);

    // The kinds change at each step, so an entry left over from the previous kind would show. A
    // 64-bit float reads back as KO4DR_FLOAT32, the type reported for floating values.
    struct {
        std::function<void()> set;
        ko4drValueTypeT type;
    } steps[] = {
        {[&] { ko4drSimpleAttrSetStringValue(a, "x", &err); }, KO4DR_STRING},
        {[&] { ko4drSimpleAttrSetInt32Value(a, 7, &err); }, KO4DR_INT32},
        {[&] { ko4drSimpleAttrSetFloat64Value(a, 2.5, &err); }, KO4DR_FLOAT32},
        {[&] { ko4drSimpleAttrSetBooleanValue(a, 1, &err); }, KO4DR_BOOLEAN},
        {[&] { ko4drSimpleAttrSetExprValue(a, e, &err); }, KO4DR_EXPR},
    };
    const dravik_value_entry *entry = nullptr;
    for (auto &s : steps) {
        // A leftover error code is planted first, so the check after the call proves that the
        // setter itself writes the success status.
        err = KO4DR_SYNTAX_ERROR;
        s.set();
        EXPECT_EQ(err, KO4DR_NO_ERROR);
        EXPECT_EQ(ko4drSimpleAttrGetValueType(a, &err), s.type);
        // The entry is remembered after the first set; the four later sets must find it in place
        // with no successor.
        if (!entry)
            entry = rec->first_value;
        EXPECT_EQ(rec->first_value, entry); // the same entry, rewritten
        EXPECT_EQ(rec->first_value->next, nullptr);
    }
    // The very same pointer comes back: the attribute refers to the caller's expression, which is
    // why the test destroys it itself.
    EXPECT_EQ(ko4drSimpleAttrGetExprValue(a, &err), e);
    ko4drExprDestroy(e, &err);
}

TEST_F(Attrs, TypedGettersNeverConvert)
{
    ko4drAttrIdT i = simple("i"), d = simple("d"), s = simple("s"), b = simple("b"),
                 x = simple("x"), none = simple("none");
    ko4drExprT *e = ko4drCreateIntValExpr(3, &err);
    // All stored values are nonzero, so a zero or null result can only come from a getter that
    // refused.
    ko4drSimpleAttrSetInt32Value(i, -42, &err);
    ko4drSimpleAttrSetFloat64Value(d, 2.5, &err);
    ko4drSimpleAttrSetStringValue(s, "text", &err);
    ko4drSimpleAttrSetBooleanValue(b, 1, &err);
    ko4drSimpleAttrSetExprValue(x, e, &err);

    // the getter that matches each attribute; every other one must fail
    struct Getter {
        const char *name;
        std::function<bool(ko4drAttrIdT)> got_zero; // true when the result is 0/null
    } getters[] = {
        {"int", [&](ko4drAttrIdT a) { return ko4drSimpleAttrGetInt32Value(a, &err) == 0; }},
        {"float", [&](ko4drAttrIdT a) { return ko4drSimpleAttrGetFloat64Value(a, &err) == 0.0; }},
        {"string", [&](ko4drAttrIdT a) { return !ko4drSimpleAttrGetStringValue(a, &err); }},
        {"bool", [&](ko4drAttrIdT a) { return ko4drSimpleAttrGetBooleanValue(a, &err) == 0; }},
        {"expr", [&](ko4drAttrIdT a) { return !ko4drSimpleAttrGetExprValue(a, &err); }},
    };
    // The order must match that of getters, because equal indexes are taken as the matching pair.
    // Of the 25 combinations 5 succeed and 20 must fail.
    ko4drAttrIdT holders[] = {i, d, s, b, x};
    for (int g = 0; g < 5; g++) {
        for (int h = 0; h < 5; h++) {
            bool zero = getters[g].got_zero(holders[h]);
            if (g == h) {
                EXPECT_EQ(err, KO4DR_NO_ERROR) << getters[g].name;
                EXPECT_FALSE(zero) << getters[g].name;
            } else {
                EXPECT_EQ(err, KO4DR_INVALID_VALUE) << getters[g].name << " on " << h;
                EXPECT_TRUE(zero) << getters[g].name << " on " << h;
            }
        }
        EXPECT_TRUE(getters[g].got_zero(none)); // no value yet
        EXPECT_EQ(err, KO4DR_INVALID_VALUE);
    }
    EXPECT_EQ(ko4drSimpleAttrGetInt32Value(i, &err), -42);
    EXPECT_EQ(ko4drSimpleAttrGetFloat64Value(d, &err), 2.5);
    EXPECT_STREQ(ko4drSimpleAttrGetStringValue(s, &err), "text");
    EXPECT_EQ(ko4drSimpleAttrGetBooleanValue(b, &err), 1);
    EXPECT_EQ(ko4drSimpleAttrGetExprValue(x, &err), e);

    ko4drPISetDebugMode(&err);
    // One mismatched read in debug mode yields one message, which names the getter that was
    // called.
    ko4drSimpleAttrGetInt32Value(d, &err);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text, "ko4drSimpleAttrGetInt32Value:");
    EXPECT_EQ(messages()[0].code, KO4DR_INVALID_VALUE);

    // nocheck: no checks, and a value of another kind is not misread
    ko4drPISetNocheckMode(&err);
    // The mismatch gives zero rather than a conversion: the attribute holding 2.5 reads as integer
    // 0, not 2, and err reports success. A caller in this mode cannot tell that from a stored 0.
    EXPECT_EQ(ko4drSimpleAttrGetInt32Value(i, &err), -42);
    EXPECT_EQ(ko4drSimpleAttrGetInt32Value(d, &err), 0);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    EXPECT_EQ(ko4drSimpleAttrGetStringValue(i, &err), nullptr);
    EXPECT_EQ(ko4drSimpleAttrGetFloat64Value(none, &err), 0.0);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    ko4drExprDestroy(e, &err);
}

TEST_F(Attrs, TextValuesAreInternedCopiesAndNullReadsAsEmpty)
{
    ko4drAttrIdT a = simple("a");
    // The array has seven bytes, which is exactly enough for the later six-letter texts and their
    // terminators.
    char buffer[] = "before";
    ko4drSimpleAttrSetStringValue(a, buffer, &err);
    std::strcpy(buffer, "after!");
    EXPECT_STREQ(ko4drSimpleAttrGetStringValue(a, &err), "before");
    // A null text counts as a value: it reads back as an empty string, not as null.
    ko4drSimpleAttrSetStringValue(a, nullptr, &err);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    EXPECT_STREQ(ko4drSimpleAttrGetStringValue(a, &err), "");

    ko4drAttrIdT c = complex("c");
    ko4drComplexAttrAddStringValue(c, buffer, &err);
    std::strcpy(buffer, "later!");
    ko4drComplexAttrAddStringValue(c, nullptr, &err);
    std::vector<Value> v = values_of(c);
    ASSERT_EQ(v.size(), 2u);
    // The buffer held "after!" when it was added, so overwriting it with "later!" afterwards must
    // not show.
    EXPECT_EQ(v[0].s, "after!");
    EXPECT_EQ(v[1].s, "");
}

TEST_F(Attrs, ComplexValuesKeepTheirOrderAndTypes)
{
    // Integers stand at both ends with other kinds between them, so a list grouped by type would
    // fail the comparison.
    ko4drAttrIdT a = complex("v");
    ko4drExprT *e = ko4drCreateStringValExpr("vdd", &err);
    ko4drComplexAttrAddInt32Value(a, 1, &err);
    ko4drComplexAttrAddFloat64Value(a, 2.5, &err);
    ko4drComplexAttrAddStringValue(a, "x", &err);
    ko4drComplexAttrAddBooleanValue(a, 1, &err);
    ko4drComplexAttrAddExprValue(a, e, &err);
    ko4drComplexAttrAddInt32Value(a, -3, &err);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    std::vector<Value> expected = {
        {KO4DR_INT32, 1, 0.0, "(null)", 0, nullptr},
        {KO4DR_FLOAT32, 0, 2.5, "(null)", 0, nullptr},
        {KO4DR_STRING, 0, 0.0, "x", 0, nullptr},
        {KO4DR_BOOLEAN, 0, 0.0, "(null)", 1, nullptr},
        {KO4DR_EXPR, 0, 0.0, "(null)", 0, e},
        {KO4DR_INT32, -3, 0.0, "(null)", 0, nullptr},
    };
    EXPECT_EQ(values_of(a), expected);
    // With no values the iterator reports the undefined type at once, and the result is an empty
    // vector.
    EXPECT_TRUE(values_of(complex("empty")).empty());
    ko4drExprDestroy(e, &err);
}

TEST_F(Attrs, SimpleAndComplexFunctionsRefuseTheOtherType)
{
    ko4drAttrIdT s = simple("s");
    ko4drAttrIdT c = complex("c");
    // Each attribute gets one value up front, so that the checks at the end can tell whether a
    // refused call changed or added anything.
    ko4drSimpleAttrSetInt32Value(s, 5, &err);
    ko4drComplexAttrAddInt32Value(c, 9, &err);
    struct {
        const char *fn; // the function's debug text
        std::function<void()> call;
    } on_complex[] = {
        {"ko4drSimpleAttrGetValueType:", [&] { ko4drSimpleAttrGetValueType(c, &err); }},
        {"ko4drSimpleAttrGetInt32Value:", [&] { ko4drSimpleAttrGetInt32Value(c, &err); }},
        {"ko4drSimpleAttrGetFloat64Value:", [&] { ko4drSimpleAttrGetFloat64Value(c, &err); }},
        {"ko4drSimpleAttrGetStringValue:", [&] { ko4drSimpleAttrGetStringValue(c, &err); }},
        {"ko4drSimpleAttrGetBooleanValue:", [&] { ko4drSimpleAttrGetBooleanValue(c, &err); }},
        {"ko4drSimpleAttrGetExprValue:", [&] { ko4drSimpleAttrGetExprValue(c, &err); }},
        {"ko4drSimpleAttrSetInt32Value:", [&] { ko4drSimpleAttrSetInt32Value(c, 1, &err); }},
        {"ko4drSimpleAttrSetFloat64Value:", [&] { ko4drSimpleAttrSetFloat64Value(c, 1, &err); }},
        {"ko4drSimpleAttrSetStringValue:", [&] { ko4drSimpleAttrSetStringValue(c, "1", &err); }},
        {"ko4drSimpleAttrSetBooleanValue:", [&] { ko4drSimpleAttrSetBooleanValue(c, 1, &err); }},
        {"ko4drSimpleAttrSetExprValue:", [&] { ko4drSimpleAttrSetExprValue(c, nullptr, &err); }},
        {"ko4drSimpleAttrGetIsVar:", [&] { ko4drSimpleAttrGetIsVar(c, &err); }},
        {"ko4drSimpleAttrSetIsVar:", [&] { ko4drSimpleAttrSetIsVar(c, &err); }},
    };
    // Same layout as the table above, for the adders called on the simple attribute. The text has
    // to match the whole message, colon included.
    struct {
        const char *fn;
        std::function<void()> call;
    } on_simple[] = {
        {"ko4drComplexAttrAddInt32Value:", [&] { ko4drComplexAttrAddInt32Value(s, 1, &err); }},
        {"ko4drComplexAttrAddFloat64Value:", [&] { ko4drComplexAttrAddFloat64Value(s, 1, &err); }},
        {"ko4drComplexAttrAddStringValue:", [&] { ko4drComplexAttrAddStringValue(s, "1", &err); }},
        {"ko4drComplexAttrAddBooleanValue:", [&] { ko4drComplexAttrAddBooleanValue(s, 1, &err); }},
        {"ko4drComplexAttrAddExprValue:", [&] { ko4drComplexAttrAddExprValue(s, nullptr, &err); }},
    };
    ko4drPISetDebugMode(&err);
    // Clearing both the messages and err first ties the result to this one call. The ASSERT leaves
    // just the lambda, so the remaining functions are still tried after a failure.
    auto expect_refused = [&](const char *fn, const std::function<void()> &call) {
        messages().clear();
        err = KO4DR_NO_ERROR;
        call();
        EXPECT_EQ(err, KO4DR_INVALID_ATTRTYPE) << fn;
        ASSERT_EQ(messages().size(), 1u) << fn;
        EXPECT_EQ(messages()[0].text, fn);
    };
    // The loop variable c hides the attribute c, but the stored calls captured the attribute by
    // reference and still act on it.
    for (auto &c : on_complex)
        expect_refused(c.fn, c.call);
    for (auto &c : on_simple)
        expect_refused(c.fn, c.call);

    // nothing changed
    EXPECT_EQ(values_of(c).size(), 1u);
    ko4drPIUnSetDebugMode(&err);
    EXPECT_EQ(ko4drSimpleAttrGetInt32Value(s, &err), 5);
    // A refused add must not have appended a second entry behind the value 5.
    EXPECT_EQ(static_cast<const dravik_attr *>(s.v2)->first_value->next, nullptr);
    EXPECT_EQ(ko4drSimpleAttrGetIsVar(s, &err), 0);
}

TEST_F(Attrs, FunctionsOnOtherHandlesGiveInvalidObjectType)
{
    // One handle of a real object of the wrong kind and one with no object at all; both must be
    // refused in the same way.
    ko4drObjectIdT handles[] = {cell, ko4drPIGetNullId(&err)};
    for (ko4drObjectIdT h : handles) {
        ko4drPISetDebugMode(&err);
        messages().clear();
        EXPECT_EQ(ko4drAttrGetName(h, &err), nullptr);
        EXPECT_EQ(err, KO4DR_INVALID_OBJECTTYPE);
        // The fallback result is itself a valid type, so a caller can tell the failure only from
        // err.
        EXPECT_EQ(ko4drAttrGetAttrType(h, &err), KO4DR_SIMPLE);
        EXPECT_EQ(err, KO4DR_INVALID_OBJECTTYPE);
        EXPECT_EQ(ko4drSimpleAttrGetValueType(h, &err), KO4DR_UNDEFINED_VALUETYPE);
        EXPECT_EQ(err, KO4DR_INVALID_OBJECTTYPE);
        ko4drSimpleAttrSetInt32Value(h, 1, &err);
        EXPECT_EQ(err, KO4DR_INVALID_OBJECTTYPE);
        ko4drComplexAttrAddInt32Value(h, 1, &err);
        EXPECT_EQ(err, KO4DR_INVALID_OBJECTTYPE);
        // The five refused calls leave one message each, in the order of the calls.
        ASSERT_EQ(messages().size(), 5u);
        EXPECT_EQ(messages()[0].text, "ko4drAttrGetName:");
        EXPECT_EQ(messages()[1].text, "ko4drAttrGetAttrType:");
    }
    // The setter and the adder were given the group itself, and must not have attached anything to
    // it.
    EXPECT_EQ(static_cast<const dravik_group *>(cell.v2)->first_attr, nullptr);

    // nocheck trusts the kind but still refuses a handle without a record
    ko4drPISetNocheckMode(&err);
    ko4drSimpleAttrSetInt32Value(ko4drPIGetNullId(&err), 1, &err);
    EXPECT_EQ(err, KO4DR_INVALID_OBJECTTYPE);
    EXPECT_EQ(ko4drAttrGetName(ko4drPIGetNullId(&err), &err), nullptr);
}

TEST_F(Attrs, VariableFlagIsSetOnceAndNeverCleared)
{
    ko4drAttrIdT a = simple("b");
    EXPECT_EQ(ko4drSimpleAttrGetIsVar(a, &err), 0);
    // The attribute has no value yet, so marking it does not depend on a value being set.
    ko4drSimpleAttrSetIsVar(a, &err);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    ko4drSimpleAttrSetInt32Value(a, 4, &err); // a later set keeps the mark
    EXPECT_EQ(ko4drSimpleAttrGetIsVar(a, &err), 1);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
}

TEST_F(Attrs, CommentsWithoutChecks)
{
    ko4drAttrIdT a = simple("a");
    // The planted code must survive until the check below, which shows that the comment functions
    // do not write err at all.
    err = KO4DR_SYNTAX_ERROR;
    EXPECT_EQ(ko4drAttrGetComment(a, &err), nullptr);
    ko4drAttrSetComment(a, "note", &err);
    EXPECT_STREQ(ko4drAttrGetComment(a, &err), "note");
    // Null removes the comment and reads back as null, unlike a string value, where null becomes
    // the empty text.
    ko4drAttrSetComment(a, nullptr, &err);
    EXPECT_EQ(ko4drAttrGetComment(a, &err), nullptr);
    EXPECT_EQ(err, KO4DR_SYNTAX_ERROR); // left alone
    ko4drAttrSetComment(cell, "x", &err); // not an attribute: ignored
    EXPECT_EQ(ko4drAttrGetComment(cell, &err), nullptr);
    // The call on the group must not have set the group's own comment either.
    EXPECT_EQ(ko4drGroupGetComment(cell, &err), nullptr);
}

TEST_F(Attrs, TraceRecordsEveryCallButRefusedCreations)
{
    // The attribute and the expression are made before recording starts, so their creation is
    // absent from the trace and does not disturb the counts below.
    ko4drAttrIdT c = complex("c");
    ko4drExprT *e = ko4drCreateBinaryOpExpr(ko4drCreateStringValExpr("vdd", &err),
                                            KO4DR_EXPR_OP_MUL, ko4drCreateDoubleValExpr(0.5, &err),
                                            &err);
    dravik_test::Trace trace;
    trace.start();
    ko4drAttrIdT a = simple("a");
    simple("a");   // refused: not recorded
    simple("");    // refused: not recorded
    ko4drSimpleAttrSetFloat64Value(a, 0.25, &err);
    // The value holds a quote, a backslash and a newline, the characters that need escaping when
    // the trace writes the call as source code.
    ko4drSimpleAttrSetStringValue(a, "q\"\\\n", &err);
    ko4drSimpleAttrSetExprValue(a, e, &err);
    ko4drSimpleAttrGetValueType(a, &err);
    ko4drComplexAttrAddInt32Value(a, 3, &err); // refused but recorded
    ko4drComplexAttrAddExprValue(c, e, &err);
    ko4drGroupFindAttrByName(cell, "a", &err);
    ko4drGroupFindAttrByName(cell, "zz", &err);
    ko4drAttrSetComment(a, "c", &err); // never recorded
    trace.stop();
    ko4drExprDestroy(e, &err);

    // The trace is plain text by now, so the expression could be destroyed before these checks.
    const std::string &p = trace.program();
    std::string an = oid_name(a), cn = oid_name(cell);
    EXPECT_NE(p.find(dravik_test::with_check("\n\t" + an + " = ko4drGroupCreateAttr(" + cn +
                                                 ",\"a\", KO4DR_SIMPLE, &err);\n\n",
                                             an)),
              std::string::npos)
        << p;
    // Three creations were attempted while recording, and the two refused ones must have left
    // nothing.
    EXPECT_EQ(dravik_test::occurrences(p, "ko4drGroupCreateAttr("), 1);
    EXPECT_NE(p.find("\n\tko4drSimpleAttrSetFloat64Value(" + an + ",0.25,&err);\n\n"),
              std::string::npos);
    EXPECT_NE(p.find("\n\tko4drSimpleAttrSetStringValue(" + an + ",\"q\\\"\\\\\\n\",&err);\n\n"),
              std::string::npos);
    // An expression is recorded as the nested calls that build it again, with the operator written
    // as a cast number. Both calls that were given e must show this same text.
    const std::string rebuilt =
        "ko4drCreateBinaryOpExpr(ko4drCreateStringValExpr(\"vdd\", &err), (ko4drExprTypeT)3, "
        "ko4drCreateDoubleValExpr(0.5, &err), &err)";
    EXPECT_NE(p.find("\n\tko4drSimpleAttrSetExprValue(" + an + "," + rebuilt + ",&err);\n\n"),
              std::string::npos);
    EXPECT_NE(p.find("\n\tko4drComplexAttrAddExprValue(" + oid_name(c) + "," + rebuilt +
                     ",&err);\n\n"),
              std::string::npos);
    // The blank before the parenthesis is part of the expected text for this function; the other
    // calls here have none.
    EXPECT_NE(p.find("\n\tko4drSimpleAttrGetValueType (" + an + ",&err);\n\n"), std::string::npos);
    EXPECT_NE(p.find("\n\tko4drComplexAttrAddInt32Value(" + an + ",3,&err);\n\n"),
              std::string::npos);
    EXPECT_NE(p.find(dravik_test::with_check(
                  "\n\t" + an + " = ko4drGroupFindAttrByName(" + cn + ", \"a\", &err);\n\n", an)),
              std::string::npos);
    // A search that finds nothing is recorded without an assignment, and its check is made against
    // nulloid instead of a variable.
    EXPECT_NE(p.find(dravik_test::with_check(
                  "\n\tko4drGroupFindAttrByName(" + cn + ", \"zz\", &err);\n\n", "nulloid")),
              std::string::npos);
    EXPECT_EQ(p.find("Comment"), std::string::npos);
    // Two recorded calls assign this variable, the creation and the successful search, and its
    // declaration is expected twice.
    EXPECT_EQ(dravik_test::occurrences(trace.decls(), "ko4drAttrIdT " + an + ";\n"), 2);
}

} // namespace
