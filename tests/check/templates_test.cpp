// The template rules: table groups against the templates they name (delay
// and power variants), the breakpoint scan of lu_table_template groups with
// its listing of references, and both run from the whole check.
#include "check_support.h"

#include "rules.h"

namespace dravik_test {
namespace {

using Reports = std::vector<Message>;

// It must stay above kReferenceCases: objects with dynamic initialization in one source file are
// set up in the order they are defined, and that table builds its texts from this string.
const std::string I18(18, ' '); // the blanks that open a continuation line

// ---- Table groups against their templates --------------------------------

// The delay rule and the power rule with the template types each looks up.
struct Variant {
    // Shown in the trace of a failing case, since the same case runs once for each variant and its
    // own label would not tell which rule failed.
    const char *label;
    // Both rules take a group and return nothing; the tests get the number of problems from
    // run_rule.
    void (*rule)(ko4drGroupIdT);
    const char *checked;  // template type whose axes the table must fit
    const char *accepted; // template type accepted without checks
};

// These two objects are also told apart by address in the test below, so they have to be used in
// place and not copied.
const Variant kDelay = {"delay", dravik::check_table_template_reference, "lu_table_template",
                        "poly_template"};
const Variant kPower = {"power", dravik::check_power_template_reference, "power_lut_template",
                        "power_poly_template"};

// The templates every reference case can name, in the types of one variant,
// so that lines are the same for both. The case's table group follows at
// line 24.
std::string reference_library(const Variant &v, const std::string &table)
{
    // Five of the six templates use the checked type, so changing the variant changes type names
    // and leaves each line number as it is. That is what allows one list of expected texts for
    // both rules.
    const std::string t = v.checked;
    // The names give the shape: t3x2 has 3 and 2 breakpoints, t2x2x3 has 2, 2 and 3, and t3 has 3.
    // The template only2 has index_2 without index_1, bare has no index at all, and poly is of the
    // type accepted without checks. The table comes last in the library's content so that its
    // length cannot move a template line such as 14, which one report quotes.
    return "library (L) {\n" // 1
           "  " +
           t +
           " (t3x2) {\n"                  // 2
           "    index_1 (\"1, 2, 3\");\n" // 3
           "    index_2 (\"1, 2\");\n"    // 4
           "  }\n"                        // 5
           "  " +
           t +
           " (t2x2x3) {\n"                // 6
           "    index_1 (\"1, 2\");\n"    // 7
           "    index_2 (\"1, 2\");\n"    // 8
           "    index_3 (\"1, 2, 3\");\n" // 9
           "  }\n"                        // 10
           "  " +
           t +
           " (t3) {\n"                    // 11
           "    index_1 (\"1, 2, 3\");\n" // 12
           "  }\n"                        // 13
           "  " +
           t +
           " (only2) {\n"              // 14
           "    index_2 (\"1, 2\");\n" // 15
           "  }\n"                     // 16
           "  " +
           t +
           " (bare) {\n" // 17
           "  }\n"       // 18
           "  " +
           v.accepted +
           " (poly) {\n"         // 19
           "  }\n"               // 20
           "  cell (C) {\n"      // 21
           "    pin (Z) {\n"     // 22
           "      timing () {\n" // 23
           + table +             // 24
           "      }\n    }\n  }\n}\n";
}

// One case serves both rules. The texts are the same for them, and what differs is the error code,
// kept here once for each rule.
struct ReferenceCase {
    const char *label;
    std::string table;              // a cell_rise group, from line 24
    // One entry is one message, and a problem usually takes two or three of them, so the length of
    // this list is not the count.
    std::vector<std::string> texts; // every report, in order
    // The same problem can have different codes: a template that is not found is a syntax error to
    // the delay rule and a semantic error to the power rule. In cases with an empty list of texts
    // both codes go unused.
    ko4drErrorT delay_code;         // the code of all of them, delay rule
    ko4drErrorT power_code;         // the same, power rule
    // Counts problems: two bad strings in one table give six messages and a count of 2.
    int count;
};

const ko4drErrorT SEM = KO4DR_SEMANTIC_ERROR;
const ko4drErrorT SYN = KO4DR_SYNTAX_ERROR;

// Like the blanks above, this has to be defined before kReferenceCases, which copies it into a
// table and into the expected text. Its length shows that the name is not cut in the report.
const std::string kLongName(300, 'n');

// The last index gives the numbers in a string and the product of the ones before it the number of
// strings: t3x2 wants 3 strings of 2, t2x2x3 wants 2 x 2 = 4 strings of 3. Indices of the table
// take precedence, so index_1 ("1, 2") on t3x2 wants 2 strings, and an own index_3 makes it a
// three-axis table. Each attribute line put before values moves it down, from 25 to 26. The word
// scalar is matched exactly and needs no template, while Scalar is looked up and not found.
const ReferenceCase kReferenceCases[] = {
    // Two axes: index_1 strings of index_2 numbers.
    {"two axes: fitting values pass",
     "cell_rise (t3x2) {\n values (\"1, 2\", \"3, 4\", \"5, 6\");\n}\n",
     {},
     SEM,
     SEM,
     0},
    {"two axes: too few strings",
     "cell_rise (t3x2) {\n values (\"1, 2\", \"3, 4\");\n}\n",
     {"t.lib:24, cell_rise references template t3x2,",
      I18 + "which says there should be 3 strings, each with 2 numbers in it in the values table,",
      I18 + "but the group's values attribute (line 25) has 2 strings."},
     SEM,
     SEM,
     1},
    {"two axes: a short string",
     "cell_rise (t3x2) {\n values (\"1, 2\", \"3\", \"5, 6\");\n}\n",
     {"t.lib:24, cell_rise references template t3x2,",
      I18 + "which says there should be 3 strings, each with 2 numbers in it in the values table,",
      I18 + "but in the group's values attribute (ending at line 25) value #2 has 1 numbers."},
     SEM,
     SEM,
     1},
    {"two axes: every bad string is a problem, in order; the line is where values ends",
     "cell_rise (t3x2) {\n values (\"1, 2\", 7, \\\n \"5, 6, 7\");\n}\n",
     {"t.lib:24, cell_rise references template t3x2,",
      I18 + "which says there should be 3 strings, each with 2 numbers in it in the values table,",
      I18 + "but in the group's values attribute (ending at line 26) value #2 is not a string.",
      "t.lib:24, cell_rise references template t3x2,",
      I18 + "which says there should be 3 strings, each with 2 numbers in it in the values table,",
      I18 + "but in the group's values attribute (ending at line 26) value #3 has 3 numbers."},
     SEM,
     SEM,
     2},
    {"two axes: the table's own index_1 replaces the template's",
     "cell_rise (t3x2) {\n index_1 (\"1, 2\");\n values (\"1, 2\", \"3, 4\", \"5, 6\");\n}\n",
     {"t.lib:24, cell_rise references template t3x2,",
      I18 + "which says there should be 2 strings, each with 2 numbers in it in the values table,",
      I18 + "but the group's values attribute (line 26) has 3 strings."},
     SEM,
     SEM,
     1},
    {"two axes: a simple values attribute has no strings",
     "cell_rise (t3x2) {\n values : \"1, 2\";\n}\n",
     {"t.lib:24, cell_rise references template t3x2,",
      I18 + "which says there should be 3 strings, each with 2 numbers in it in the values table,",
      I18 + "but the group's values attribute (line 25) has 0 strings."},
     SEM,
     SEM,
     1},
    {"two axes: no values attribute",
     "cell_rise (t3x2) {\n}\n",
     {"t.lib:24, cell_rise references template t3x2, but",
      I18 + "the group does not have a values attribute."},
     SEM,
     SEM,
     1},
    // Three axes: index_1 x index_2 strings of index_3 numbers.
    {"three axes: fitting values pass",
     "cell_rise (t2x2x3) {\n values (\"1, 2, 3\", \"1, 2, 3\", \"1, 2, 3\", \"1, 2, 3\");\n}\n",
     {},
     SEM,
     SEM,
     0},
    {"three axes: the product of index_1 and index_2 strings",
     "cell_rise (t2x2x3) {\n values (\"1, 2, 3\", \"1, 2, 3\");\n}\n",
     {"t.lib:24, cell_rise references template t2x2x3,",
      I18 + "which says there should be 4 strings, each with 3 numbers in it in the values table,",
      I18 + "but the group's values attribute (line 25) has 2 strings."},
     SEM,
     SEM,
     1},
    {"three axes: no values attribute",
     "cell_rise (t2x2x3) {\n}\n",
     {"t.lib:24, cell_rise references template t2x2x3, but",
      I18 + "the group does not have a values attribute."},
     SEM,
     SYN,
     1},
    {"three axes: the table's own index_3 is no string, at its own line",
     "cell_rise (t3x2) {\n index_3 (0.5);\n values (\"1, 2\");\n}\n",
     {"t.lib:24, cell_rise references template t3x2, but",
      I18 + "the template's index_3 attribute (line 25) does not have a string as a value."},
     SEM,
     SYN,
     1},
    // One axis: one string of index_1 numbers.
    {"one axis: a fitting string passes",
     "cell_rise (t3) {\n values (\"1, 2, 3\");\n}\n",
     {},
     SEM,
     SEM,
     0},
    {"one axis: more than one string",
     "cell_rise (t3) {\n values (\"1, 2, 3\", \"4\");\n}\n",
     {"t.lib:24, cell_rise references template t3, and only index_1 is defined, but",
      I18 + "the group has more than one value item...."},
     SEM,
     SEM,
     1},
    {"one axis: wrong number count",
     "cell_rise (t3) {\n values (\"1, 2\");\n}\n",
     {"t.lib:24, cell_rise references template t3,",
      I18 + "which says there should be 1 string, with 3 numbers in it in the values table,",
      I18 + "but in the group's values attribute (ending at line 25) has 2 numbers."},
     SEM,
     SEM,
     1},
    {"one axis: the value is no string, even where no numbers are wanted",
     "cell_rise (t3) {\n index_1 (\"\");\n values (1.5);\n}\n",
     {"t.lib:24, cell_rise references template t3,",
      I18 + "which says there should be 1 string, with 0 numbers in it in the values table,",
      I18 + "but in the group's values attribute (ending at line 26) is not a string."},
     SEM,
     SEM,
     1},
    {"one axis: a simple index_1 of the table has no string",
     "cell_rise (t3) {\n index_1 : \"1, 2\";\n values (\"1, 2\");\n}\n",
     {"t.lib:24, cell_rise references template t3, but",
      I18 + "the template's index_1 attribute (line 25) does not have a string as a value."},
     SEM,
     SYN,
     1},
    {"one axis: no values attribute",
     "cell_rise (t3) {\n}\n",
     {"t.lib:24, cell_rise references template t3, but",
      I18 + "the group does not have a values attribute."},
     SEM,
     SEM,
     1},
    // Other shapes and lookups.
    {"index_2 without index_1: the template's line, 17 blanks",
     "cell_rise (only2) {\n values (\"1, 2\");\n}\n",
     {"t.lib:24, cell_rise references template only2, and index_2 was defined, but index_1 "
      "could not be found",
      std::string(17, ' ') + "in the group or the template (line 14)."},
     SEM,
     SEM,
     1},
    {"no index attributes: nothing to check",
     "cell_rise (bare) {\n values (\"1\", \"x\");\n}\n",
     {},
     SEM,
     SEM,
     0},
    {"the accepted template type is not checked",
     "cell_rise (poly) {\n values (1, 2);\n}\n",
     {},
     SEM,
     SEM,
     0},
    {"no template of that name",
     "cell_rise (nosuch) {\n values (\"1\");\n}\n",
     {"t.lib:24, cell_rise's reference to template nosuch: the referenced group could not be "
      "found"},
     SYN,
     SEM,
     1},
    {"a long template name is reported whole",
     "cell_rise (" + kLongName + ") {\n values (\"1\");\n}\n",
     {"t.lib:24, cell_rise's reference to template " + kLongName +
      ": the referenced group could not be found"},
     SYN,
     SEM,
     1},
    {"a table without a name is not checked",
     "cell_rise () {\n values (1, 2);\n}\n",
     {},
     SEM,
     SEM,
     0},
    // scalar: one string with one number, no template.
    {"scalar: one number passes", "cell_rise (scalar) {\n values (\"0.5\");\n}\n", {}, SEM, SEM, 0},
    {"scalar: two numbers in the string",
     "cell_rise (scalar) {\n values (\"0.5, 0.6\");\n}\n",
     {"t.lib:24, cell_rise references template scalar, but",
      I18 + "the values attribute has more than one value or string specified."},
     SEM,
     SEM,
     1},
    {"scalar: two strings",
     "cell_rise (scalar) {\n values (\"0.5\", \"0.6\");\n}\n",
     {"t.lib:24, cell_rise references template scalar, but",
      I18 + "the values attribute has more than one value or string specified."},
     SEM,
     SEM,
     1},
    {"scalar: a float instead of a string",
     "cell_rise (scalar) {\n values (0.5);\n}\n",
     {"t.lib:24, cell_rise references template scalar, so",
      I18 + "the values attribute should have one string specified\n" + I18 +
          "with a number in it, but what is there is not a string."},
     SEM,
     SEM,
     1},
    {"scalar: values without values",
     "cell_rise (scalar) {\n values ();\n}\n",
     {"t.lib:24, cell_rise references template scalar, so",
      I18 + "the values attribute should have one string specified\n" + I18 +
          "with a number in it, but does not."},
     SEM,
     SEM,
     1},
    {"scalar: no values attribute",
     "cell_rise (scalar) {\n}\n",
     {"t.lib:24, cell_rise references template scalar, but",
      I18 + "the group does not have a values attribute."},
     SEM,
     SEM,
     1},
    {"Scalar is a template name like any other",
     "cell_rise (Scalar) {\n values (\"0.5\");\n}\n",
     {"t.lib:24, cell_rise's reference to template Scalar: the referenced group could not be "
      "found"},
     SYN,
     SEM,
     1},
};

// The loops of this fixture's tests need a new library for each case within a single test, which
// is why the earlier one is replaced here and not by the fixture's own setup.
class TemplateReferenceTest : public CheckTest {
protected:
    /* Replaces the library read before (if any) by the one in text. */
    void reread(const std::string &text)
    {
        ko4drGroupIdT old = library();
        // Before the first case no library has been read and the handle is empty, so v2 is tested
        // before deleting. Later cases have one, and it is removed so that paths and template
        // lookups meet the new library alone.
        if (old.v2)
            ko4drObjectDelete(old, &err);
        // ASSERT_EQ leaves the function by a plain return, so a helper that uses it has to return
        // void.
        ASSERT_EQ(read(text), KO4DR_NO_ERROR);
    }
};

TEST_F(TemplateReferenceTest, TablesAgainstTheirTemplates)
{
    // The variant is the outer loop, so the full table runs for the delay rule first and then for
    // the power rule.
    for (const Variant *v : {&kDelay, &kPower}) {
        // Each pass builds its own library, since the template types in the text depend on the
        // variant and the table on the case.
        for (const ReferenceCase &c : kReferenceCases) {
            SCOPED_TRACE(std::string(v->label) + ": " + c.label);
            reread(reference_library(*v, c.table));
            // The variant is recognised by its address. This holds because the loop goes over
            // pointers to the two constants; with copies the comparison would fail for both and
            // the power codes would be expected throughout.
            ko4drErrorT code = v == &kDelay ? c.delay_code : c.power_code;
            Reports expected;
            // All messages of a case get the same severity and code, continuation lines included,
            // so the case stores just the texts. With no texts the expected list stays empty.
            for (const std::string &text : c.texts)
                expected.push_back({KO4DR_SEVERITY_ERROR, code, text});
            // The rule is called directly on a cell_rise group for both variants. Which tables get
            // which rule is decided by the group walk, and that is tested further down.
            EXPECT_EQ(run_rule(v->rule, group("cell(C)/pin(Z)/timing/cell_rise")), c.count);
            EXPECT_EQ(messages(), expected);
        }
    }
}

// Each rule looks up its own template types only.
TEST_F(TemplateReferenceTest, EachRuleKnowsItsTemplateTypes)
{
    // All four template types are present at the same time, so a failed lookup means that the rule
    // passed over an existing template of a foreign type. The indices and values fit, one string
    // with one number, so a found template gives no report.
    ASSERT_EQ(read("library (L) {\n"
                   "  lu_table_template (lu) { index_1 (\"1\"); }\n"
                   "  poly_template (poly) { }\n"
                   "  power_lut_template (plut) { index_1 (\"1\"); }\n"
                   "  power_poly_template (ppoly) { }\n"
                   "  cell (C) {\n"
                   "    pin (Z) {\n"
                   "      timing () {\n"
                   "        cell_rise (lu) { values (\"1\"); }\n"    // 9
                   "        cell_rise (poly) { values (\"1\"); }\n"  // 10
                   "        cell_rise (plut) { values (\"1\"); }\n"  // 11
                   "        cell_rise (ppoly) { values (\"1\"); }\n" // 12
                   "      }\n    }\n  }\n}\n"),
              KO4DR_NO_ERROR);
    // A failed lookup is a single message, so the list built here has one entry. The code is a
    // parameter because the two rules use different ones for it.
    auto not_found = [](int line, const char *name, ko4drErrorT code) {
        return Reports{{KO4DR_SEVERITY_ERROR, code,
                        "t.lib:" + std::to_string(line) + ", cell_rise's reference to template " +
                            name + ": the referenced group could not be found"}};
    };
    const struct {
        const char *table;
        Reports delay, power;
    } cases[] = {
        {"cell_rise#1", {}, not_found(9, "lu", SEM)},
        {"cell_rise#2", {}, not_found(10, "poly", SEM)},
        {"cell_rise#3", not_found(11, "plut", SYN), {}},
        {"cell_rise#4", not_found(12, "ppoly", SYN), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        ko4drGroupIdT table = group(std::string("cell(C)/pin(Z)/timing/") + c.table);
        // The size of the list can stand for the count here, because each expected problem is
        // exactly one message. This would not hold for reports with continuation lines.
        EXPECT_EQ(run_rule(kDelay.rule, table), (int)c.delay.size());
        EXPECT_EQ(messages(), c.delay);
        EXPECT_EQ(run_rule(kPower.rule, table), (int)c.power.size());
        EXPECT_EQ(messages(), c.power);
    }
}

// Groups built through the interface have no file name and line 0; a table
// outside any library finds no template. In debug mode a handle that the
// interface refuses adds an error report of its own (lookups that find
// nothing add notes), so the problems show that none was passed.
TEST_F(TemplateReferenceTest, GroupsBuiltThroughTheInterface)
{
    ko4drPISetDebugMode(&err);
    ko4drGroupIdT lib = ko4drPICreateGroup("L", "library", &err);
    // The template and the table below have the same name t in the same library. The lookup has to
    // go by the template type as well, or it could meet the table itself.
    ko4drGroupIdT tmpl = ko4drGroupCreateGroup(lib, "t", "lu_table_template", &err);
    ko4drAttrIdT index_1 = ko4drGroupCreateAttr(tmpl, "index_1", KO4DR_COMPLEX, &err);
    // Two breakpoints in index_1 ask for one string with 2 numbers, and the values attribute gets
    // "1", which has 1.
    ko4drComplexAttrAddStringValue(index_1, "1, 2", &err);
    ko4drGroupIdT table = ko4drGroupCreateGroup(lib, "t", "cell_rise", &err);
    ko4drAttrIdT values = ko4drGroupCreateAttr(table, "values", KO4DR_COMPLEX, &err);
    ko4drComplexAttrAddStringValue(values, "1", &err);
    ASSERT_EQ(err, KO4DR_NO_ERROR);

    // The table sits directly in the library, without a cell or timing group around it, and its
    // template is still found, so the rule does not depend on the usual depth.
    EXPECT_EQ(run_rule(dravik::check_table_template_reference, table), 1);
    EXPECT_EQ(problems(),
              (Reports{semantic_error(":0, cell_rise references template t,"),
                       semantic_error(I18 + "which says there should be 1 string, with 2 numbers "
                                            "in it in the values table,"),
                       semantic_error(I18 + "but in the group's values attribute (ending at line "
                                            "0) has 1 numbers.")}));

    const std::string name(5000, 'q');
    // This group has no parent at all, so there is no library in which to look for a template. The
    // result is the normal not-found report, with the semantic code of the power rule and the name
    // of 5000 characters in full.
    ko4drGroupIdT loose = ko4drPICreateGroup(name.c_str(), "cell_rise", &err);
    ASSERT_EQ(err, KO4DR_NO_ERROR);
    EXPECT_EQ(run_rule(dravik::check_power_template_reference, loose), 1);
    EXPECT_EQ(problems(), Reports{semantic_error(":0, cell_rise's reference to template " + name +
                                                 ": the referenced group could not be found")});
}

// ---- Breakpoints of lu_table_template groups --------------------------------

// A library whose template neg has the index lines of a case at lines 3 and
// 4, and groups that name neg in every kind of place.
std::string index_library(const char *index_lines)
{
    return std::string("library (L) {\n"                  // 1
                       "  lu_table_template (neg) {\n") + // 2
           index_lines +                                  // 3, 4
           "  }\n"                                        // 5
           "  lu_table_template (other) {\n"              // 6
           "    cell_rise (neg) { }\n"                    // 7: inside a template: not listed
           "  }\n"                                        // 8
           "  power_lut_template (neg) { }\n"             // 9: listed
           "  cell (C) {\n"                               // 10
           "    pin (Z) {\n"                              // 11
           "      timing () {\n"                          // 12
           "        cell_rise (neg) { }\n"                // 13: listed
           "        cell_fall (x, neg) { }\n"             // 14: listed by its second name
           "        rise_transition (x) { }\n"            // 15
           "      }\n"                                    // 16
           "    }\n"                                      // 17
           "  }\n"                                        // 18
           "  cell (neg) { }\n"                           // 19: listed
           "}\n";
}

const Reports kListing = {
    note("         Here is a list of references to this invalid template:", KO4DR_SEMANTIC_ERROR),
    note("           t.lib:9, group 'power_lut_template'", KO4DR_SEMANTIC_ERROR),
    note("           t.lib:13, group 'cell_rise'", KO4DR_SEMANTIC_ERROR),
    note("           t.lib:14, group 'cell_fall'", KO4DR_SEMANTIC_ERROR),
    note("           t.lib:19, group 'cell'", KO4DR_SEMANTIC_ERROR),
};

// The value is the number as the rule prints it and not the text of the library: "-2.5e-1" appears
// as '-0.25'. The template name is fixed because index_library gives the examined template that
// name.
Message negative(int line, const char *attr, const char *value)
{
    return semantic_error("t.lib:" + std::to_string(line) + ", The '" + attr +
                          "' attribute contains the negative value '" + value +
                          "'. The template 'neg' is therefore invalid.");
}

// Lets a case be written as its reports followed by the listing, in the order they are expected.
// The left list is taken by value, so it can be extended and returned while kListing, used by
// several cases, stays unchanged.
Reports operator+(Reports a, const Reports &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct IndexCase {
    const char *label;
    const char *index_lines; // lines 3 and 4 of the library
    Reports reports;
    // The listing consists of notes and adds nothing, so two negative numbers followed by one
    // listing of five messages give 2.
    int count;
};

// The scan reads a number, steps over one character and goes on. "1;-2" therefore reaches -2,
// while in "1,,-2" a second comma stands where a number should begin and the scan ends before it.
// A minus alone is no problem: "-0" is not below 0. An attribute that has no values, no string or
// an empty string is itself one problem, and the other index is still scanned. A listing follows
// the negative values of its attribute, so two bad attributes give two listings.
const IndexCase kIndexCases[] = {
    {"breakpoints not below 0 pass",
     "    index_1 (\"-0, 1e-3, 0\");\n    index_2 (\"0.5\");\n",
     {},
     0},
    {"each negative number, then one listing",
     "    index_1 (\"0, -1, 2, -3\");\n    index_2 (\"1, 2\");\n",
     Reports{negative(3, "index_1", "-1"), negative(3, "index_1", "-3")} + kListing, 2},
    {"a listing per attribute, index_1 first",
     "    index_1 (\"-2.5e-1\");\n    index_2 (\"1, -4\");\n",
     Reports{negative(3, "index_1", "-0.25")} + kListing + Reports{negative(4, "index_2", "-4")} +
         kListing,
     2},
    {"one separator of any kind is stepped over", "    index_1 (\"1;-2\");\n    index_2 (\"1\");\n",
     Reports{negative(3, "index_1", "-2")} + kListing, 1},
    {"an empty field ends the scan", "    index_1 (\"1,,-2\");\n    index_2 (\"1\");\n", {}, 0},
    {"only the first string is scanned",
     "    index_1 (\"1\", \"-2\");\n    index_2 (\"1\");\n",
     {},
     0},
    {"index_3 is not scanned", "    index_1 (\"1\");\n    index_3 (\"-1\");\n", {}, 0},
    {"a simple index is not examined", "    index_1 : \"-1\";\n    index_2 : -1;\n", {}, 0},
    {"no values, then index_2 is still scanned", "    index_1 ();\n    index_2 (\"-1\");\n",
     Reports{syntax_error("t.lib:3, The 'index_1' attribute has no values."),
             negative(4, "index_2", "-1")} +
         kListing,
     2},
    {"a number instead of a string is not scanned",
     "    index_1 (-1);\n    index_2 (\"\");\n",
     {syntax_error("t.lib:3, The 'index_1' attribute should be a string."),
      syntax_error("t.lib:4, The 'index_2' attribute is an empty string.")},
     2},
};

class TemplateIndexTest : public CheckTest {};

TEST_F(TemplateIndexTest, NegativeBreakpointsAndTheirReferences)
{
    for (const IndexCase &c : kIndexCases) {
        SCOPED_TRACE(c.label);
        // The library of the previous case has to go first, as it holds a template neg of its own
        // that the path below could also name. In the first round there is none and v2 is empty.
        ko4drGroupIdT old = library();
        if (old.v2)
            ko4drObjectDelete(old, &err);
        ASSERT_EQ(read(index_library(c.index_lines)), KO4DR_NO_ERROR);
        // The path names the template as well as its type, since the library also has the template
        // other and a power template called neg.
        EXPECT_EQ(run_rule(dravik::check_template_indices, group("lu_table_template(neg)")),
                  c.count);
        EXPECT_EQ(messages(), c.reports);
    }
}

// A template outside any library, built through the interface: the
// negative value is reported and there is nothing to list (in debug mode,
// as above, without a refused handle).
TEST_F(TemplateIndexTest, TemplateOutsideALibrary)
{
    // Debug mode is switched on before the group is built, so a handle refused at any later step
    // of the test would show up among the problems.
    ko4drPISetDebugMode(&err);
    ko4drGroupIdT tmpl = ko4drPICreateGroup("neg", "lu_table_template", &err);
    ko4drAttrIdT index_1 = ko4drGroupCreateAttr(tmpl, "index_1", KO4DR_COMPLEX, &err);
    // The blank in front of the number is skipped by the scan and is not repeated in the report,
    // which has '-7'.
    ko4drComplexAttrAddStringValue(index_1, " -7", &err);
    ASSERT_EQ(err, KO4DR_NO_ERROR);
    EXPECT_EQ(run_rule(dravik::check_template_indices, tmpl), 1);
    EXPECT_EQ(problems(), Reports{semantic_error(":0, The 'index_1' attribute contains the "
                                                 "negative value '-7'. The template 'neg' is "
                                                 "therefore invalid.")});
}

// ---- In the whole check ---------------------------------------------------

class TemplateWholeCheckTest : public CheckTest {};

// The rules run from the group walk: a template's rule when its group is
// done, each table's after the tables before it; power templates are not
// scanned, and internal_power is held to its template only with values.
TEST_F(TemplateWholeCheckTest, RulesRunFromTheGroupWalk)
{
    ASSERT_EQ(read("library (L) {\n"                           // 1
                   "  technology (cmos);\n"                    // 2
                   "  delay_model : table_lookup;\n"           // 3
                   "  lu_table_template (d2) {\n"              // 4
                   "    variable_1 : input_net_transition;\n"  // 5
                   "    index_1 (\"-1, 2\");\n"                // 6
                   "  }\n"                                     // 7
                   "  power_lut_template (p2) {\n"             // 8
                   "    variable_1 : input_transition_time;\n" // 9
                   "    index_1 (\"-1, 2\");\n"                // 10
                   "  }\n"                                     // 11
                   "  cell (C) {\n"                            // 12
                   "    pin (A) {\n"                           // 13
                   "      direction : input;\n"                // 14
                   "    }\n"                                   // 15
                   "    pin (Z) {\n"                           // 16
                   "      direction : output;\n"               // 17
                   "      timing () {\n"                       // 18
                   "        related_pin : \"A\";\n"            // 19
                   "        cell_rise (d2) {\n"                // 20
                   "          values (\"1\");\n"               // 21
                   "        }\n"                               // 22
                   "        rise_transition (d2) {\n"          // 23
                   "          values (\"1, 2\", \"3, 4\");\n"  // 24
                   "        }\n"                               // 25
                   "      }\n"                                 // 26
                   "      internal_power (p2) {\n"             // 27
                   "        related_pin : \"A\";\n"            // 28
                   "        rise_power (p2) {\n"               // 29
                   "          values (\"1\");\n"               // 30
                   "        }\n"                               // 31
                   "      }\n"                                 // 32
                   "      internal_power (p2) {\n"             // 33
                   "        related_pin : \"A\";\n"            // 34
                   "        values (\"1, 2, 3\");\n"           // 35
                   "      }\n"                                 // 36
                   "    }\n"                                   // 37
                   "  }\n"                                     // 38
                   "}\n"),
              KO4DR_NO_ERROR);
    // The expected reports are all semantic errors, yet the result of the whole check is the
    // syntax error code, as in the other tests that run it.
    EXPECT_EQ(check(), KO4DR_SYNTAX_ERROR);
    // Shared by three reports, because d2 and p2 both have two breakpoints and so ask for the same
    // shape. The rise_transition table with two strings is stopped earlier by the message about
    // more than one value item.
    const std::string one_string =
        I18 + "which says there should be 1 string, with 2 numbers in it in the values table,";
    EXPECT_EQ(problems(),
              (Reports{
                  semantic_error("t.lib:6, The 'index_1' attribute contains the negative value "
                                 "'-1'. The template 'd2' is therefore invalid."),
                  semantic_error("t.lib:20, cell_rise references template d2,"),
                  semantic_error(one_string),
                  semantic_error(I18 + "but in the group's values attribute (ending at line 21) "
                                       "has 1 numbers."),
                  semantic_error("t.lib:23, rise_transition references template d2, and only "
                                 "index_1 is defined, but"),
                  semantic_error(I18 + "the group has more than one value item...."),
                  semantic_error("t.lib:29, rise_power references template p2,"),
                  semantic_error(one_string),
                  semantic_error(I18 + "but in the group's values attribute (ending at line 30) "
                                       "has 1 numbers."),
                  semantic_error("t.lib:33, internal_power references template p2,"),
                  semantic_error(one_string),
                  semantic_error(I18 + "but in the group's values attribute (ending at line 35) "
                                       "has 3 numbers."),
              }));
    // The listing of the invalid template follows its negative value.
    Reports listing;
    // The check may add notes of other kinds, so the listing is picked out by note severity
    // together with the semantic error code. The messages are still available after the problems
    // were read.
    for (const Message &m : messages())
        if (m.severity == KO4DR_SEVERITY_NOTE && m.code == KO4DR_SEMANTIC_ERROR)
            listing.push_back(m);
    EXPECT_EQ(
        listing,
        (Reports{note("         Here is a list of references to this invalid template:",
                      KO4DR_SEMANTIC_ERROR),
                 note("           t.lib:20, group 'cell_rise'", KO4DR_SEMANTIC_ERROR),
                 note("           t.lib:23, group 'rise_transition'", KO4DR_SEMANTIC_ERROR)}));
}

} // namespace
} // namespace dravik_test
