// Round trips: a library read, written and read again gives the same tree
// (groups, names, attributes, values, defines), up to the written precision
// of floating values and the value forms the layout prescribes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "ko4dr_dravik.h"
#include "messages.h"
#include "rewrite_support.h"

namespace {

// Reads a library, writes it out, reads the written file and walks both trees in step, reporting a
// difference with the path of group types that leads to it. The fixture's round_trip drives this
// and compare_groups does the walk, calling itself for child groups. On the way, attributes are
// flattened into lists of Value records, and same_value decides which changes of form the writer
// may make. The tests at the end differ just in their input: a bundled example, hand-written
// awkward statements, a text built here, and the output of two generator scripts.
struct Value {
    ko4drValueTypeT type = KO4DR_UNDEFINED_VALUETYPE;
    long i = 0;
    double d = 0;
    std::string s;
};

/* One value as a comparable record. Expressions compare by text form. */
Value make_value(ko4drValueTypeT type, ko4drInt32T i, ko4drFloat64T d, ko4drStringT s,
                 ko4drBooleanT b, ko4drExprT *e)
{
    ko4drErrorT err;
    Value v;
    // The type is stored before the switch, so a type without a case of its own still gives a
    // record, with zero numbers and empty text.
    v.type = type;
    switch (type) {
    case KO4DR_INT32: v.i = i; break;
    case KO4DR_BOOLEAN: v.i = b; break;
    // Only the argument that belongs to the type is used, so values_of can pass 0 or nullptr for
    // the others.
    case KO4DR_FLOAT32: v.d = d; break;
    case KO4DR_STRING: v.s = s ? s : ""; break;
    case KO4DR_EXPR: {
        const char *t = ko4drExprToString(e, &err);
        // The text is copied into the record, and a null result becomes an empty string, because
        // std::string must not be built from a null pointer.
        v.s = t ? t : "";
        break;
    }
    default: break;
    }
    return v;
}

std::string trimmed(const char *s)
{
    std::string t = s ? s : "";
    // Only spaces are cut; tabs and line breaks stay and are compared. For " ab " a is 1 and b is
    // 2, so two characters are taken from position 1. A null or blank text leaves a at npos and
    // gives "".
    size_t a = t.find_first_not_of(' '), b = t.find_last_not_of(' ');
    return a == std::string::npos ? "" : t.substr(a, b - a + 1);
}

std::vector<std::string> names_of(ko4drGroupIdT g)
{
    ko4drErrorT err;
    std::vector<std::string> names;
    ko4drNamesIdT it = ko4drGroupGetNames(g, &err);
    // A null name ends the list. The names are copied in iteration order, so comparing two such
    // vectors checks their count and order as well as their text.
    for (const char *n = ko4drIterNextName(it, &err); n; n = ko4drIterNextName(it, &err))
        names.push_back(n);
    ko4drIterQuit(it, &err);
    return names;
}

std::vector<Value> values_of(ko4drAttrIdT a)
{
    ko4drErrorT err;
    std::vector<Value> out;
    // A simple attribute gives a list of exactly one record, even when its value type is
    // undefined, and the other attributes give one record per value. compare_groups can therefore
    // treat both kinds alike.
    if (ko4drAttrGetAttrType(a, &err) == KO4DR_SIMPLE) {
        ko4drValueTypeT t = ko4drSimpleAttrGetValueType(a, &err);
        // The type is asked first and each getter runs only for its own type; the others are
        // replaced by a placeholder that make_value ignores.
        ko4drInt32T i = t == KO4DR_INT32 ? ko4drSimpleAttrGetInt32Value(a, &err) : 0;
        // Values of type KO4DR_FLOAT32 are fetched as doubles, so the comparison sees the full
        // stored precision.
        double d = t == KO4DR_FLOAT32 ? ko4drSimpleAttrGetFloat64Value(a, &err) : 0;
        const char *s = t == KO4DR_STRING ? ko4drSimpleAttrGetStringValue(a, &err) : nullptr;
        ko4drBooleanT b = t == KO4DR_BOOLEAN ? ko4drSimpleAttrGetBooleanValue(a, &err) : 0;
        ko4drExprT *e = t == KO4DR_EXPR ? ko4drSimpleAttrGetExprValue(a, &err) : nullptr;
        out.push_back(make_value(t, i, d, s, b, e));
        return out;
    }
    ko4drValuesIdT it = ko4drComplexAttrGetValues(a, &err);
    for (;;) {
        ko4drValueTypeT t;
        ko4drInt32T i;
        ko4drFloat64T d;
        ko4drStringT s;
        ko4drBooleanT b;
        ko4drExprT *e;
        ko4drIterNextComplexValue(it, &t, &i, &d, &s, &b, &e, &err);
        // The undefined type marks the end of the values. It has to be tested before the push, or
        // each list would end with a false record.
        if (t == KO4DR_UNDEFINED_VALUETYPE)
            break;
        out.push_back(make_value(t, i, d, s, b, e));
    }
    ko4drIterQuit(it, &err);
    return out;
}

/* Whether the value read back (b) is what writing a gives: the same value,
 * or its written form (integers for booleans and truncated floats, text of
 * expressions in complex attributes, floats within the written precision). */
bool same_value(const Value &a, const Value &b)
{
    // Rounding to six decimals moves a value by at most 5e-7; the extra digits in the constant
    // leave room for binary rounding. 0.00271758 comes back as 0.002718, which is 4.2e-7 away and
    // passes. Above 1 the tolerance grows with the value.
    if (a.type == KO4DR_FLOAT32 && b.type == KO4DR_FLOAT32)
        return std::fabs(a.d - b.d) <= 5.0000001e-7 * std::max(1.0, std::fabs(a.d)); /* "%1.6f" */
    // The cast drops the fraction toward zero, so the 2.9 of curve_y in AwkwardConstructs must
    // come back as the integer 2, not 3.
    if (a.type == KO4DR_FLOAT32 && b.type == KO4DR_INT32)
        return b.i == (long)a.d;
    // make_value stores a boolean in i, so true and false match the integers 1 and 0.
    if (a.type == KO4DR_BOOLEAN && b.type == KO4DR_INT32)
        return a.i == b.i;
    if (a.type == KO4DR_EXPR && b.type == KO4DR_STRING)
        return a.s == b.s;
    // An attribute that had no value matches an empty string and no other text.
    if (a.type == KO4DR_UNDEFINED_VALUETYPE && b.type == KO4DR_STRING)
        return b.s.empty();
    // The remaining pairs need the same type. The field d can be left out because two floats were
    // handled above. The rules work in one direction only: an integer that came back as a float
    // fails here.
    return a.type == b.type && a.i == b.i && a.s == b.s;
}

/* Compares two trees; the first difference is reported through gtest with
 * the path to it. */
void compare_groups(ko4drGroupIdT a, ko4drGroupIdT b, const std::string &path)
{
    ko4drErrorT err;
    // The path is made of group types without names, such as "/library/cell/pin".
    std::string here = path + "/" + ko4drGroupGetGroupType(a, &err);
    // A failed ASSERT returns from this call. Type and names come first, since comparing the
    // contents of two unrelated groups would only add noise.
    ASSERT_STREQ(ko4drGroupGetGroupType(a, &err), ko4drGroupGetGroupType(b, &err)) << here;
    ASSERT_EQ(names_of(a), names_of(b)) << here;
    // Comments are compared without outer spaces because the writer may add one inside each
    // delimiter.
    EXPECT_EQ(trimmed(ko4drGroupGetComment(a, &err)), trimmed(ko4drGroupGetComment(b, &err)))
        << here;

    ko4drDefinesIdT da = ko4drGroupGetDefines(a, &err), db = ko4drGroupGetDefines(b, &err);
    for (;;) {
        ko4drDefineIdT x = ko4drIterNextDefine(da, &err), y = ko4drIterNextDefine(db, &err);
        // Both iterators advance together and must end in the same step. With three defines
        // against two, the third step finds one null handle and fails; testing x alone would miss
        // extra entries in the second list.
        ASSERT_EQ(x.v2 == nullptr, y.v2 == nullptr) << here << ": define lists differ";
        if (!x.v2)
            break;
        EXPECT_STREQ(ko4drDefineGetName(x, &err), ko4drDefineGetName(y, &err)) << here;
        EXPECT_STREQ(ko4drDefineGetAllowedGroupName(x, &err),
                     ko4drDefineGetAllowedGroupName(y, &err)) << here;
        EXPECT_EQ(ko4drDefineGetValueType(x, &err), ko4drDefineGetValueType(y, &err)) << here;
    }
    ko4drIterQuit(da, &err);
    ko4drIterQuit(db, &err);

    /* Held-back attributes move to the end of their group: compare as sets
     * by order of appearance of everything else, then those. */
    auto attrs_of = [&](ko4drGroupIdT g) {
        std::vector<ko4drAttrIdT> normal, held;
        ko4drAttrsIdT it = ko4drGroupGetAttrs(g, &err);
        for (ko4drAttrIdT x = ko4drIterNextAttr(it, &err); x.v2; x = ko4drIterNextAttr(it, &err)) {
            std::string n = ko4drAttrGetName(x, &err);
            // Only simple attributes with these names are moved; a complex default_wire_load keeps
            // its place.
            bool back = ko4drAttrGetAttrType(x, &err) == KO4DR_SIMPLE &&
                        (n == "default_operating_conditions" || n == "default_wire_load" ||
                         n == "default_wire_load_selection");
            (back ? held : normal).push_back(x);
        }
        ko4drIterQuit(it, &err);
        // Both trees are brought into the same order, so {default_wire_load, count, ratio} from
        // the original and {count, ratio, default_wire_load} from the written file give equal
        // lists. Order inside each part still counts.
        normal.insert(normal.end(), held.begin(), held.end());
        return normal;
    };
    std::vector<ko4drAttrIdT> aa = attrs_of(a), ab = attrs_of(b);
    // Equal sizes are required before the loop uses one index for both lists.
    ASSERT_EQ(aa.size(), ab.size()) << here;
    for (size_t k = 0; k < aa.size(); k++) {
        std::string name = ko4drAttrGetName(aa[k], &err);
        // A different name is fatal because the pairs after it would no longer belong together.
        ASSERT_EQ(name, ko4drAttrGetName(ab[k], &err)) << here;
        EXPECT_EQ(ko4drAttrGetAttrType(aa[k], &err), ko4drAttrGetAttrType(ab[k], &err))
            << here << "/" << name;
        std::vector<Value> va = values_of(aa[k]), vb = values_of(ab[k]);
        ASSERT_EQ(va.size(), vb.size()) << here << "/" << name;
        for (size_t v = 0; v < va.size(); v++)
            EXPECT_TRUE(same_value(va[v], vb[v]))
                << here << "/" << name << " value " << v << ": types " << va[v].type << " and "
                << vb[v].type << ", numbers " << va[v].d << " and " << vb[v].d << ", texts '" << va[v].s << "' and '" << vb[v].s << "'";
        // The variable flag, which tells "scale = 3" from "scale : 3", is asked only of simple
        // attributes.
        if (ko4drAttrGetAttrType(aa[k], &err) == KO4DR_SIMPLE) {
            EXPECT_EQ(ko4drSimpleAttrGetIsVar(aa[k], &err), ko4drSimpleAttrGetIsVar(ab[k], &err))
                << here << "/" << name;
        }
    }

    ko4drGroupsIdT ga = ko4drGroupGetGroups(a, &err), gb = ko4drGroupGetGroups(b, &err);
    for (;;) {
        ko4drGroupIdT x = ko4drIterNextGroup(ga, &err), y = ko4drIterNextGroup(gb, &err);
        ASSERT_EQ(x.v2 == nullptr, y.v2 == nullptr) << here << ": child lists differ";
        if (!x.v2)
            break;
        compare_groups(x, y, here);
        // A fatal failure in the nested call ends only that call. Without this test the loop would
        // go on with the next sibling and report more than the first difference.
        if (testing::Test::HasFatalFailure())
            break;
    }
    ko4drIterQuit(ga, &err);
    ko4drIterQuit(gb, &err);
}

class RoundTrip : public dravik_test::RewriteTest {
protected:
    /* Reads original, writes it, reads the written file and compares. */
    void round_trip(const std::string &original)
    {
        ko4drGroupIdT first = read(original);
        // This and the following checks are fatal, since each later step needs the result of the
        // one before.
        ASSERT_TRUE(first.v2);
        std::string written = file("written.lib");
        ko4drWriteDravikFile(written.c_str(), first, nullptr, &err);
        ASSERT_EQ(err, KO4DR_NO_ERROR);
        ko4drGroupIdT second = read(written);
        ASSERT_TRUE(second.v2);
        // If the second read gave back the first group, the tree would be compared with itself and
        // would pass whatever was written.
        ASSERT_NE(second.v2, first.v2);
        compare_groups(first, second, "");
    }
};

TEST_F(RoundTrip, BundledExample)
{
    round_trip(DRAVIK_SOURCE_DIR "/examples/small.lib");
}

/* Constructs whose written form needs care: single bare integers, booleans,
 * truncated floats, expressions, variables, held-back attributes, quoted
 * and bus-style names, defines for several groups, comments. */
TEST_F(RoundTrip, AwkwardConstructs)
{
    std::string path = file("awkward.lib");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before round_trip reads it.
    std::ofstream(path) << "/* library comment */\n"
                           "library (lib_1) {\n"
                           "  define (my_attr, cell, float);\n"
                           "  define (my_attr, pin, float);\n"
                           "  define (my_flag, pin, boolean);\n"
                           "  define_group (my_group, cell);\n"
                           "  default_wire_load : small ;\n"
                           "  count (4);\n"
                           "  negative (-3);\n"
                           "  values (7);\n"
                           "  flags (true, false);\n"
                           "  curve_y (2.9);\n"
                           "  vector (1.0, 2.0);\n"
                           "  ratio : 2 * vdd ;\n"
                           "  shifted : (1 + x) / 2 ;\n"
                           "  scale = 3 ;\n"
                           "  fvar = 1.25 ;\n"
                           "  bits : 4 ;\n"
                           "  enabled : TRUE ;\n"
                           "  mixed (1, 2.5, text, true, a:b);\n"
                           "  strings (\"1, 2\", \"3, 4\");\n"
                           "  /* a cell comment */\n"
                           "  cell (\"1X\") {\n"
                           "    my_attr : 2.5 ;\n"
                           "    pin (A[0:3], B) { my_flag : true ; }\n"
                           "    pin (data<7>) { }\n"
                           "    my_group (g1) { }\n"
                           "  }\n"
                           "  cell (2.50) { }\n"
                           "  wire_load (w) { resistance : 0.125 ; }\n"
                           "}\n";
    round_trip(path);
}

/* A library of a few hundred cells made here: templates, buses, timing and
 * power tables as rows of numbers, operating conditions, defines. */
std::string generated_library(int cells)
{
    std::ostringstream o;
    o << "library (gen) {\n  technology (cmos);\n  delay_model : table_lookup;\n"
         "  time_unit : \"1ns\";\n  capacitive_load_unit (1, pf);\n"
         "  define (drive, cell, integer);\n"
         "  operating_conditions (typ) { process : 1; temperature : 25; voltage : 1.1; }\n"
         "  default_operating_conditions : typ;\n"
         "  lu_table_template (t3) { variable_1 : input_net_transition;\n"
         "    index_1 (\"0.01, 0.1, 1\"); index_2 (\"0.001, 0.01, 0.1\"); }\n"
         "  type (bus4) { base_type : array; data_type : bit; bit_width : 4; bit_from : 3; "
         "bit_to : 0; }\n";
    // The fixed seed makes each run produce the same text, so a failure can be repeated.
    unsigned seed = 7;
    auto number = [&] {
        // Unsigned arithmetic wraps by definition, which this sequence relies on. The low eight
        // bits are dropped and the rest is cut to five decimals from 0 to 0.99999. With 32-bit
        // unsigned, seed 7 becomes 3429651764, shifted 13397077, and the first result is 0.97077.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % 100000 / 100000.0;
    };
    for (int c = 0; c < cells; c++) {
        // Name and drive both follow c % 4 + 1, so cell 5 is C5_X2 with drive 2.
        o << "  cell (C" << c << "_X" << (c % 4 + 1) << ") {\n    area : " << 1 + number()
          << ";\n    drive : " << c % 4 + 1 << ";\n    cell_leakage_power : " << number() / 1000
          << ";\n";
        for (int p = 0; p < 3; p++)
            o << "    pin (I" << p << ") { direction : input; capacitance : " << number() / 100
              << "; }\n";
        o << "    bus (Q) { bus_type : bus4; direction : output;\n      pin (Q[3:0]) {\n"
             "        function : \"I0 & I1\";\n        timing () {\n          related_pin : \"I0\";\n";
        for (const char *table : {"cell_rise", "rise_transition", "cell_fall"}) {
            o << "          " << table << " (t3) {\n            values (";
            // Each table has three quoted rows of three numbers; rows after the first are preceded
            // by a comma, a backslash and a line break, which also exercises continued lines.
            for (int r = 0; r < 3; r++)
                o << (r ? ", \\\n              " : "") << '"' << number() << ", " << number()
                  << ", " << number() << '"';
            o << ");\n          }\n";
        }
        o << "        }\n      }\n    }\n  }\n";
    }
    o << "}\n";
    return o.str();
}

TEST_F(RoundTrip, GeneratedHere)
{
    std::string path = file("generated_here.lib");
    std::ofstream(path) << generated_library(300);
    round_trip(path);
}

/* A realistic library from the benchmark's generator, small enough to
 * stay fast: every cell kind, buses and bundles, sequential groups, two-
 * and three-axis tables with their own axes, output-current vectors. */
TEST_F(RoundTrip, GeneratedLibrary)
{
    std::string path = generate(DRAVIK_SOURCE_DIR "/bench/make_library.py",
                                "--cells 22 --table 4 --ccs 4 --samples 8", "generated.lib");
    // An empty path means no library was produced. That is a failure here, while the next test
    // skips in the same case.
    ASSERT_FALSE(path.empty());
    round_trip(path);
}

/* The same with the independent generator, as a cross-check, when it is at
 * hand (GENLIB names it; by default it is looked for beside the checkout). */
TEST_F(RoundTrip, LibraryOfTheIndependentGenerator)
{
    std::string path =
        generate(dravik_test::independent_generator(), "--cells 40 --ccs", "independent.lib");
    if (path.empty())
        GTEST_SKIP() << "no independent library generator at "
                     << dravik_test::independent_generator();
    round_trip(path);
}

} // namespace
