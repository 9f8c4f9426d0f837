// Table extraction: the records built from small library texts (axes from
// the table or its template, scalar tables, entries in row-major order),
// every standard-error message, and indexing with NaN for indexes outside
// the table.
#include "check_support.h"
#include "value_data.h"

#include <cmath>
#include <functional>
#include <memory>

namespace dravik_test {
namespace {

using Axes = std::vector<std::vector<double>>;

// Plain copy of a dravik_value_data, so that a whole table can be written as a literal and
// compared in one step. No axes at all means one entry, while one empty axis means no entries.
struct Record {
    Axes axes;                   // the breakpoints of each axis
    std::vector<double> entries; // all entries, row-major
};

// Doubles are compared with ==, so an expected -0.0 also matches 0.0, and a NaN would match
// nothing.
bool operator==(const Record &a, const Record &b)
{
    return a.axes == b.axes && a.entries == b.entries;
}

// GoogleTest finds this function through the argument's namespace and uses it to show both records
// when a comparison fails.
void PrintTo(const Record &r, std::ostream *os)
{
    *os << "axes {";
    for (const auto &axis : r.axes) {
        *os << " {";
        for (double v : axis)
            *os << " " << v;
        *os << " }";
    }
    *os << " } entries {";
    for (double v : r.entries)
        *os << " " << v;
    *os << " }";
}

// Lets unique_ptr release records through the library's own destroy function, also when an ASSERT
// leaves the test early.
struct DataDeleter {
    void operator()(dravik_value_data *d) const { dravik_destroy_value_data(d); }
};
using Data = std::unique_ptr<dravik_value_data, DataDeleter>;

// The record as plain vectors; fails the test when an axis array is
// missing for a non-empty axis or the entries are missing.
Record contents(const dravik_value_data *d)
{
    Record r;
    // The product starts at 1 so that a record without axes still has its single entry.
    size_t count = 1;
    for (int32_t k = 0; k < d->dim_count; k++) {
        int32_t size = d->dim_sizes[k];
        // ADD_FAILURE records the failure and goes on, which is why the loop below tests the array
        // pointer again before reading from it.
        if (size > 0 && !d->index_values[k])
            ADD_FAILURE() << "axis " << k + 1 << " of size " << size << " has no array";
        r.axes.emplace_back();
        for (int32_t i = 0; i < size && d->index_values[k]; i++)
            r.axes.back().push_back(d->index_values[k][i]);
        // Axes of 3 and 4 breakpoints give 12 entries; an axis of size 0 makes the product 0, and
        // then the entries pointer may be null.
        count *= (size_t)size;
    }
    if (count > 0 && !d->entries)
        ADD_FAILURE() << "no entries for " << count << " expected";
    for (size_t i = 0; i < count && d->entries; i++)
        r.entries.push_back(d->entries[i]);
    return r;
}

// Fixture for the extraction tests. extract() leaves the captured messages in stderr_text, so a
// test has to check them before its next call to extract().
class ValueDataTest : public CheckTest {
protected:
    // Builds the record of the group at path, keeping what went to standard
    // error in stderr_text.
    Data extract(const std::string &path)
    {
        ko4drGroupIdT g = group(path);
        // Capturing starts after the group lookup, so the text holds only what the extraction
        // itself wrote.
        testing::internal::CaptureStderr();
        Data d(dravik_get_values_data(g));
        stderr_text = testing::internal::GetCapturedStderr();
        // EXPECT_NE does not end the test, so callers assert again that the record is not null
        // before they read it.
        EXPECT_NE(d, nullptr);
        return d;
    }
    std::string stderr_text;
};

// Templates of every case; tables sit in cell(c)/pin(z)/timing.
const char *const kTemplates = "library (x) {\n"
                               "  lu_table_template (t34) {\n"
                               "    index_1 (\"1, 2, 3\");\n"
                               "    index_2 (\"10, 20, 30, 40\");\n"
                               "  }\n"
                               "  lu_table_template (t1) {\n"
                               "    index_1 (\"5\");\n"
                               "  }\n"
                               "  lu_table_template (t3) {\n"
                               "    index_1 (\"1, 2, 3\");\n"
                               "  }\n"
                               "  cell (c) {\n    pin (z) {\n      timing () {\n";

struct ExtractCase {
    const char *label;
    const char *table; // the cell_rise group
    Record record;
    const char *stderr_text;
    dravik_table_problem problem = DRAVIK_TABLE_CLEAN; // the status it leaves
    int32_t at = 0; // the axis of a BAD_AXIS problem, the row of a row problem
};

const ExtractCase kExtractCases[] = {
    {"axes from the template, rows in order",
     "cell_rise (t34) { values (\"1, 2, 3, 4\", \"5, 6, 7, 8\", \"9, 10, 11, 12\"); }",
     {{{1, 2, 3}, {10, 20, 30, 40}}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
     ""},
    {"the table's own index_1 wins over the template's",
     "cell_rise (t34) { index_1 (\"7, 8\"); values (\"1, 2, 3, 4\", \"5, 6, 7, 8\"); }",
     {{{7, 8}, {10, 20, 30, 40}}, {1, 2, 3, 4, 5, 6, 7, 8}},
     ""},
    {"a missing index_2 ends the axes",
     "cell_rise (t1) { index_3 (\"1, 2\"); values (\"9\"); }",
     {{{5}}, {9}},
     "",
     DRAVIK_TABLE_BAD_AXIS,
     3},
    {"index_2 without index_1 gives no axes and one entry",
     "cell_rise (nope) { index_2 (\"1, 2\"); values (\"4\"); }",
     {{}, {4}},
     "Could not find the template_var 'nope' for the table 'cell_rise'. Sorry!\n",
     DRAVIK_TABLE_NO_TEMPLATE,
     0},
    {"template not found: the table's axes alone",
     "cell_rise (nope) { index_1 (\"1, 2\"); values (\"3, 4\"); }",
     {{{1, 2}}, {3, 4}},
     "Could not find the template_var 'nope' for the table 'cell_rise'. Sorry!\n",
     DRAVIK_TABLE_NO_TEMPLATE,
     0},
    {"scalar in any case ignores the table's axes",
     "cell_rise (ScAlAr) { index_1 (\"1, 2\"); values (\"3.5\"); }",
     {{{0}}, {3.5}},
     ""},
    {"no name is scalar", "cell_rise () { values (\"2.5\"); }", {{{0}}, {2.5}}, ""},
    {"scalar with two numbers",
     "cell_rise (scalar) { values (\"2.5, 3\"); }",
     {{{0}}, {2.5}},
     "The table 'values' attribute has 2 vs. 1 expected values\n",
     DRAVIK_TABLE_COUNT,
     0},
    {"eleven numbers for twelve entries",
     "cell_rise (t34) { values (\"1, 2, 3, 4\", \"5, 6, 7, 8\", \"9, 10, 11\"); }",
     {{{1, 2, 3}, {10, 20, 30, 40}}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0}},
     "The table 'values' attribute has 11 vs. 12 expected values\n",
     DRAVIK_TABLE_ROW_LENGTH,
     3},
    {"thirteen numbers for twelve entries",
     "cell_rise (t34) { values (\"1, 2, 3, 4\", \"5, 6, 7, 8\", \"9, 10, 11, 12, 13\"); }",
     {{{1, 2, 3}, {10, 20, 30, 40}}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
     "The table 'values' attribute has 13 vs. 12 expected values\n",
     DRAVIK_TABLE_ROW_LENGTH,
     3},
    {"numbers spread over strings, blanks, tabs and continued lines",
     "cell_rise (t34) { values (\"1, 2, 3, \\\n  4, 5\", \"6 7\t8\", \\\n  \"9,10,,11 , 12\"); }",
     {{{1, 2, 3}, {10, 20, 30, 40}}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
     "",
     DRAVIK_TABLE_ROW_LENGTH,
     1},
    {"an unreadable number ends its string",
     "cell_rise (t3) { values (\"1, x, 3\", \"4\"); }",
     {{{1, 2, 3}}, {1, 4, 0}},
     "The table 'values' attribute has 2 vs. 3 expected values\n",
     DRAVIK_TABLE_NOT_A_NUMBER,
     1},
    {"signs, fractions and exponents",
     "cell_rise (t3) { index_1 (\" -1.5e-3, +.25, 2E2\"); values (\"-0, 1e+1, -7.\"); }",
     {{{-1.5e-3, 0.25, 200}}, {-0.0, 10, -7}},
     ""},
    {"an axis without numbers is empty, without a message",
     "cell_rise (t34) { index_1 (\"a, b\"); values (\"1\"); }",
     {{{}, {10, 20, 30, 40}}, {}},
     "The table 'values' attribute has 1 vs. 0 expected values\n",
     DRAVIK_TABLE_BAD_AXIS,
     1},
    {"a float index without quotes",
     "cell_rise (t1) { index_1 (0.5); values (\"3\"); }",
     {{{0.5}}, {3}},
     ""},
    {"only an index's first value counts",
     "cell_rise (t1) { index_1 (\"1, 2\", \"3\"); values (\"3, 4\"); }",
     {{{1, 2}}, {3, 4}},
     ""},

    // Axis messages: only the last one ends its line.
    {"simple index",
     "cell_rise (t1) { index_1 : \"1, 2\"; values (\"3\"); }",
     {{{}}, {}},
     "The 'index_1' attribute is not a complex attribute."
     "The table 'values' attribute has 1 vs. 0 expected values\n",
     DRAVIK_TABLE_BAD_AXIS,
     1},
    {"index without values",
     "cell_rise (t1) { index_2 (); values (\"3\"); }",
     {{{5}, {}}, {}},
     "The 'index_2' attribute has no values."
     "The table 'values' attribute has 1 vs. 0 expected values\n",
     DRAVIK_TABLE_BAD_AXIS,
     2},
    {"empty index string",
     "cell_rise (t1) { index_1 (\"\"); values (\"3\"); }",
     {{{}}, {}},
     "The 'index_1' attribute is an empty string."
     "The table 'values' attribute has 1 vs. 0 expected values\n",
     DRAVIK_TABLE_BAD_AXIS,
     1},
    {"integer index",
     "cell_rise (t1) { index_1 (1); values (\"3\"); }",
     {{{}}, {}},
     "The 'index_1' attribute should be a string or float.\n"
     "The table 'values' attribute has 1 vs. 0 expected values\n",
     DRAVIK_TABLE_BAD_AXIS,
     1},
    {"a later axis reported under its own number",
     "cell_rise (t1) { index_1 (\"1\"); index_2 (true); index_3 (\"4, 5\"); values (\"3\"); }",
     {{{1}, {}, {4, 5}}, {}},
     "The 'index_2' attribute should be a string or float.\n"
     "The table 'values' attribute has 1 vs. 0 expected values\n",
     DRAVIK_TABLE_BAD_AXIS,
     2},

    // Entry messages.
    {"no values",
     "cell_rise (t1) { }",
     {{{5}}, {0}},
     "The group contains no 'values' attribute.\n",
     DRAVIK_TABLE_NO_VALUES,
     0},
    {"simple values",
     "cell_rise (t1) { values : \"1\"; }",
     {{{5}}, {0}},
     "The 'values' attribute is not a complex attribute.\n",
     DRAVIK_TABLE_NO_VALUES,
     0},
    {"values without values",
     "cell_rise (t1) { values (); }",
     {{{5}}, {0}},
     "The 'values' attribute has no values.\n"
     "The table 'values' attribute has 0 vs. 1 expected values\n",
     DRAVIK_TABLE_NO_VALUES,
     0},
    {"a value that is no string stops the walk",
     "cell_rise (t3) { values (\"1, 2\", 5, \"3\"); }",
     {{{1, 2, 3}}, {1, 2, 0}},
     "The 'values' attribute should be a string.\n"
     "The table 'values' attribute has 2 vs. 3 expected values\n",
     DRAVIK_TABLE_NOT_A_STRING,
     2},
    {"an empty string stops the walk",
     "cell_rise (t3) { values (\"1\", \"\", \"2\"); }",
     {{{1, 2, 3}}, {1, 0, 0}},
     "The 'values' attribute is an empty string.\n"
     "The table 'values' attribute has 1 vs. 3 expected values\n",
     DRAVIK_TABLE_NOT_A_STRING,
     2},
};

TEST_F(ValueDataTest, BuildsRecordsAndReportsOnStandardError)
{
    for (const ExtractCase &c : kExtractCases) {
        SCOPED_TRACE(c.label);
        ko4drPIQuit(&err);
        ko4drPIInit(&err);
        ASSERT_EQ(
            read(std::string(kTemplates) + "        " + c.table + "\n      }\n    }\n  }\n}\n"),
            KO4DR_NO_ERROR);
        Data d = extract("cell(c)/pin(z)/timing/cell_rise");
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(contents(d.get()), c.record);
        EXPECT_EQ(stderr_text, c.stderr_text);
        dravik_table_status status;
        EXPECT_EQ(dravik_get_values_status(d.get(), &status), c.problem == DRAVIK_TABLE_CLEAN);
        EXPECT_EQ(status.problem, c.problem) << status.text;
        EXPECT_EQ(c.problem == DRAVIK_TABLE_BAD_AXIS ? status.axis : status.row, c.at);
        EXPECT_EQ(std::string(status.text).empty(), c.problem == DRAVIK_TABLE_CLEAN);
    }
}

// Each group type finds its template among the template types of its row,
// in the order given: with templates of the row's types from position i
// on (all named t, the one at position j with j + 1 breakpoints), every
// table of the row takes the one at position i.
TEST_F(ValueDataTest, FindsTemplatesByGroupTypeInOrder)
{
    for (const dravik::TemplateRow &full : dravik::template_rows()) {
        // The tables are taken by reference from the full row, while the templates are copied to
        // leave out its null places. Positions below therefore count only the real template types.
        struct {
            std::vector<const char *> templates;
            const std::vector<const char *> &tables;
        } row{{}, full.tables};
        for (const char *t : full.templates)
            if (t)
                row.templates.push_back(t);
        // Each round leaves out the first i template types, which makes the one at position i the
        // first that can be found.
        for (size_t i = 0; i < row.templates.size(); i++) {
            SCOPED_TRACE(std::string(row.tables[0]) + " with " + row.templates[i]);
            std::string text = "library (x) {\n";
            // The opening quote stays in the string and the closing one is added on use. The list
            // grows by one number per position: "0", then "0, 1", then "0, 1, 2".
            std::string index = "\"0";
            for (size_t j = 0; j < row.templates.size(); j++) {
                // The list also grows for the templates left out, so the length of an axis shows
                // which position it came from.
                if (j >= i)
                    text += std::string("  ") + row.templates[j] + " (t) { index_1 (" + index +
                            "\"); }\n";
                index += ", " + std::to_string(j + 1);
            }
            text += "  cell (c) {\n";
            for (const char *table : row.tables)
                text += std::string("    ") + table + " (t) { values (\"7\"); }\n";
            text += "  }\n}\n";
            ko4drPIQuit(&err);
            ko4drPIInit(&err);
            ASSERT_EQ(read(text), KO4DR_NO_ERROR);
            // The template at position i has the breakpoints 0 to i. With i = 2 the axis is 0, 1,
            // 2.
            std::vector<double> axis(i + 1);
            for (size_t j = 0; j <= i; j++)
                axis[j] = (double)j;
            // Each table holds the single number 7, so the entries after the first stay 0.
            std::vector<double> entries(i + 1, 0.0);
            entries[0] = 7;
            for (const char *table : row.tables) {
                SCOPED_TRACE(table);
                Data d = extract(std::string("cell(c)/") + table);
                ASSERT_NE(d, nullptr);
                EXPECT_EQ(contents(d.get()), (Record{{axis}, entries}));
                // One number fills the table only when the axis has one breakpoint. With i = 2 the
                // message says 1 vs. 3.
                if (i == 0)
                    EXPECT_EQ(stderr_text, "");
                else
                    EXPECT_EQ(stderr_text, "The table 'values' attribute has 1 vs. " +
                                               std::to_string(i + 1) + " expected values\n");
            }
        }
    }
}

// Axis texts are remembered between calls; a new store whose template
// text differs (likely at the same address) must read its own numbers.
TEST_F(ValueDataTest, AxesFollowTheirTextAcrossStores)
{
    struct Axis {
        const char *text;
        std::vector<double> numbers;
    };
    // The first two texts have the same length, so neither the address nor the length is enough to
    // recognise a remembered text. The last one brings back an earlier text after a different one
    // was read.
    const Axis axes[] = {
        {"1, 2, 3", {1, 2, 3}}, {"4, 5, 6", {4, 5, 6}}, {"7, 8", {7, 8}}, {"4, 5, 6", {4, 5, 6}}};
    for (const Axis &axis : axes) {
        SCOPED_TRACE(axis.text);
        ko4drPIQuit(&err);
        ko4drPIInit(&err);
        const std::string text = axis.text;
        // The same text serves as axis and as values, so the counts always agree and no message is
        // due.
        ASSERT_EQ(read("library (x) {\n  lu_table_template (t) { index_1 (\"" + text +
                       "\"); }\n  cell (c) {\n    cell_rise (t) { values (\"" + text +
                       "\"); }\n    cell_fall (t) { values (\"" + text + "\"); }\n  }\n}\n"),
                  KO4DR_NO_ERROR);
        // Two tables share the template, so its axis text is read a second time within the same
        // store.
        for (const char *table : {"cell(c)/cell_rise", "cell(c)/cell_fall"}) {
            Data d = extract(table);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(contents(d.get()), (Record{{axis.numbers}, axis.numbers}));
            EXPECT_EQ(stderr_text, "");
        }
    }
}

// Templates and their axes found for one table are remembered between
// calls: every edit of which template or axis a search finds must show in
// the next extraction.
TEST_F(ValueDataTest, EachEditOfTemplatesShowsInTheNextExtraction)
{
    ASSERT_EQ(read("library (x) {\n  poly_template (t) { index_1 (\"1, 2\"); }\n"
                   "  cell (c) {\n    cell_rise (t) { values (\"5, 6\"); }\n  }\n}\n"),
              KO4DR_NO_ERROR);
    const ko4drGroupIdT lib = library();
    ko4drGroupIdT lu = {};
    ko4drAttrIdT index_2 = {};
    struct Step {
        const char *label;
        std::function<void()> edit;
        Record record;
    } steps[] = {
        {"the poly template", [] {}, {{{1, 2}}, {5, 6}}},
        {"a lookup-table template of that name comes first",
         [&] {
             lu = ko4drGroupCreateGroup(lib, "t", "lu_table_template", &err);
             ko4drAttrIdT a = ko4drGroupCreateAttr(lu, "index_1", KO4DR_COMPLEX, &err);
             ko4drComplexAttrAddStringValue(a, "3, 4", &err);
         },
         {{{3, 4}}, {5, 6}}},
        {"an index_2 added to it",
         [&] {
             index_2 = ko4drGroupCreateAttr(lu, "index_2", KO4DR_COMPLEX, &err);
             ko4drComplexAttrAddStringValue(index_2, "9", &err);
         },
         {{{3, 4}, {9}}, {5, 6}}},
        {"that index_2 deleted", [&] { ko4drObjectDelete(index_2, &err); }, {{{3, 4}}, {5, 6}}},
        {"the lookup-table template deleted",
         [&] { ko4drObjectDelete(lu, &err); },
         {{{1, 2}}, {5, 6}}},
        {"the poly template's name deleted",
         [&] { ko4drGroupDeleteName(group("poly_template(t)"), "t", &err); },
         {{}, {5}}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.label);
        step.edit();
        Data d = extract("cell(c)/cell_rise");
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(contents(d.get()), step.record);
    }
}

TEST_F(ValueDataTest, TemplatesOfOtherTypesAreNotUsed)
{
    // The template has the right name but a type that neither table group looks for, so the name
    // alone must not be enough.
    ASSERT_EQ(read("library (x) {\n  lu_table_template (t) { index_1 (\"1, 2\"); }\n"
                   "  cell (c) {\n    cell_degradation (t) { values (\"4\"); }\n"
                   "    rise_power (t) { values (\"4\"); }\n  }\n}\n"),
              KO4DR_NO_ERROR);
    for (const char *type : {"cell_degradation", "rise_power"}) {
        SCOPED_TRACE(type);
        Data d = extract(std::string("cell(c)/") + type);
        ASSERT_NE(d, nullptr);
        // Without a template and without an index of its own the table has no axes, which leaves
        // one entry, and the single value 4 fills it without a count message.
        EXPECT_EQ(contents(d.get()), (Record{{}, {4}}));
        EXPECT_EQ(stderr_text, std::string("Could not find the template_var 't' for the table '") +
                                   type + "'. Sorry!\n");
    }
}

TEST_F(ValueDataTest, TableOutsideALibraryFindsNoTemplate)
{
    ASSERT_EQ(read("cell (c) {\n  cell_rise (t) { index_1 (\"1\"); values (\"2\"); }\n}\n"),
              KO4DR_NO_ERROR);
    ko4drGroupIdT cell = library(); // the top group is the cell here
    // The lookup takes the group's name first and its type second.
    ko4drGroupIdT table = ko4drGroupFindGroupByName(cell, "t", "cell_rise", &err);
    testing::internal::CaptureStderr();
    Data d(dravik_get_values_data(table));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Could not find the template_var 't' for the table 'cell_rise'. Sorry!\n");
    ASSERT_NE(d, nullptr);
    // The failed template search costs only the message; the table's own index_1 is still used.
    EXPECT_EQ(contents(d.get()), (Record{{{1}}, {2}}));
}

TEST_F(ValueDataTest, TooManyEntriesGiveOneEntryInstead)
{
    // Seven axes of twenty breakpoints: 20^7 entries cannot be held.
    std::string twenty = "\"1";
    // Builds the quoted list of 1 to 20 that all seven index attributes share.
    for (int i = 2; i <= 20; i++)
        twenty += ", " + std::to_string(i);
    twenty += "\"";
    std::string text = "library (x) {\n  cell (c) {\n    cell_rise (nope) {\n";
    for (int k = 1; k <= 7; k++)
        text += "      index_" + std::to_string(k) + " (" + twenty + ");\n";
    text += "      values (\"5, 6\");\n    }\n  }\n}\n";
    // The axes ask for 20^7 = 1,280,000,000 entries, which as doubles would take about 10 GB,
    // although the text itself is short.
    ASSERT_EQ(read(text), KO4DR_NO_ERROR);
    Data d = extract("cell(c)/cell_rise");
    ASSERT_NE(d, nullptr);
    // The axes are dropped together with the entries, so the record stays consistent: no axes and
    // one entry. The values 5 and 6 are not read, and no count message appears for them.
    EXPECT_EQ(d->dim_count, 0);
    EXPECT_EQ(contents(d.get()), (Record{{}, {0.0}}));
    // A record without axes is read with no indexes at all.
    EXPECT_EQ(dravik_get_element(d.get()), 0.0);
    EXPECT_EQ(stderr_text,
              "Could not find the template_var 'nope' for the table 'cell_rise'. Sorry!\n"
              "The table's axes give more entries than can be held; it is read as one entry "
              "0.0.\n");
}

// Entries that the values text cannot hold are not made, however many the
// axes give: a table's record costs what its text does.
TEST_F(ValueDataTest, EntriesTheFileDoesNotHoldAreNotMade)
{
    auto axis = [](int points) {
        std::string text = "\"1";
        for (int i = 2; i <= points; i++)
            text += ", " + std::to_string(i);
        return text + "\"";
    };
    struct Case {
        const char *label;
        int axes, points;
        const char *values;
        int64_t expected, numbers;
    } cases[] = {
        {"seven axes of fifteen points, one number", 7, 15, "\"1\"", 170859375, 1},
        {"three axes of six hundred points, two numbers", 3, 600, "\"1, 2\"", 216000000, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        ko4drPIQuit(&err);
        ko4drPIInit(&err);
        std::string text = "library (x) {\n  lu_table_template (big) {\n";
        for (int k = 1; k <= c.axes; k++)
            text += "    index_" + std::to_string(k) + " (" + axis(c.points) + ");\n";
        text += "  }\n  cell (c) {\n    cell_rise (big) {\n      values (" + std::string(c.values) +
                ");\n    }\n  }\n}\n";
        ASSERT_EQ(read(text), KO4DR_NO_ERROR);
        Data d = extract("cell(c)/cell_rise");
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(contents(d.get()), (Record{{}, {0.0}}));
        EXPECT_EQ(stderr_text, "The table's axes give " + std::to_string(c.expected) +
                                   " entries, more than its values can hold; it is read as one "
                                   "entry 0.0.\n");
        dravik_table_status status;
        EXPECT_EQ(dravik_get_values_status(d.get(), &status), 0);
        EXPECT_EQ(status.problem, DRAVIK_TABLE_TOO_LARGE);
        EXPECT_EQ(status.expected, c.expected);
        EXPECT_EQ(status.numbers, c.numbers);
    }
}

// A record holds small tables in storage of its own and takes more for
// larger ones, also while it reads numbers beyond the ones its axes give:
// the axes and every number come out the same whatever their size.
TEST_F(ValueDataTest, LargeTablesAndSurplusNumbersComeOutWhole)
{
    auto numbers = [](int from, int count) {
        std::vector<double> v;
        for (int i = 0; i < count; i++)
            v.push_back(from + i);
        return v;
    };
    auto list = [](const std::vector<double> &v) {
        std::string text = "\"";
        for (size_t i = 0; i < v.size(); i++)
            text += (i ? ", " : "") + std::to_string((int)v[i]);
        return text + "\"";
    };
    const struct {
        int points_1, points_2, values;
    } cases[] = {
        {2, 3, 6},    // all inside the record
        {2, 3, 100},  // surplus numbers outgrow it
        {12, 9, 108}, // entries beyond it
        {12, 9, 300}, // and a surplus beyond those
        {40, 40, 1600},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.points_1) + "x" + std::to_string(c.points_2) + ", " +
                     std::to_string(c.values));
        ko4drPIQuit(&err);
        ko4drPIInit(&err);
        const std::vector<double> a1 = numbers(1, c.points_1), a2 = numbers(100, c.points_2),
                                  values = numbers(1000, c.values);
        ASSERT_EQ(
            read("library (x) {\n  cell (c) {\n    cell_rise (scalar_not) {\n      index_1 (" +
                 list(a1) + ");\n      index_2 (" + list(a2) + ");\n      values (" + list(values) +
                 ");\n    }\n  }\n}\n"),
            KO4DR_NO_ERROR);
        Data d = extract("cell(c)/cell_rise");
        ASSERT_NE(d, nullptr);
        const size_t expected = (size_t)c.points_1 * (size_t)c.points_2;
        EXPECT_EQ(
            contents(d.get()),
            (Record{{a1, a2}, std::vector<double>(values.begin(), values.begin() + expected)}));
        dravik_table_status status;
        dravik_get_values_status(d.get(), &status);
        EXPECT_EQ(status.numbers, c.values);
        EXPECT_EQ(status.kept, c.values); /* the surplus is kept too */
        for (int i = 0; i < c.values; i++)
            EXPECT_EQ(d->entries[i], values[(size_t)i]) << i;
    }
}

// The listings in one call: every table group below a group in walk order,
// the template a table takes its axes from, a group's children.
TEST_F(ValueDataTest, TablesTemplatesAndChildrenInOneCall)
{
    ASSERT_EQ(read(std::string(kTemplates) +
                   "        cell_rise (t34) { values (\"1, 2, 3, 4\"); }\n"
                   "        cell_fall (scalar) { values (\"1\"); }\n"
                   "        rise_transition (gone) { values (\"1\"); }\n"
                   "      }\n    }\n  }\n}\n"),
              KO4DR_NO_ERROR);
    ko4drGroupIdT lib = library();
    EXPECT_EQ(dravik_table_groups(lib, nullptr, 0), 3);
    ko4drGroupIdT tables[3];
    ASSERT_EQ(dravik_table_groups(lib, tables, 3), 3);
    ko4drGroupIdT one;
    EXPECT_EQ(dravik_table_groups(lib, &one, 1), 3) << "the count, whatever the room";
    EXPECT_TRUE(ko4drObjectIsSame(one, tables[0], &err));
    EXPECT_STREQ(ko4drGroupGetGroupType(tables[2], &err), "rise_transition");

    ko4drGroupIdT tmpl = dravik_table_template(tables[0]);
    EXPECT_STREQ(dravik_group_first_name(tmpl), "t34");
    EXPECT_TRUE(ko4drObjectIsNull(dravik_table_template(tables[1]), &err)) << "scalar";
    EXPECT_TRUE(ko4drObjectIsNull(dravik_table_template(tables[2]), &err)) << "missing";

    ko4drGroupIdT children[8];
    int32_t n = dravik_group_children(lib, children, 8);
    EXPECT_EQ(n, 4); /* three templates and the cell */
    EXPECT_STREQ(dravik_group_first_name(children[3]), "c");
    ko4drObjectDelete(tables[0], &err);
    EXPECT_EQ(dravik_object_is_live(tables[0]), 0);
    EXPECT_EQ(dravik_object_is_live(tables[1]), 1);
    EXPECT_EQ(dravik_table_groups(tables[0], nullptr, 0), -1);
    EXPECT_EQ(dravik_group_children(tables[0], nullptr, 0), -1);
    EXPECT_EQ(dravik_group_first_name(tables[0]), nullptr);
}

TEST_F(ValueDataTest, ElementsByIndexes)
{
    ASSERT_EQ(read(std::string(kTemplates) +
                   "        cell_rise (t34) { values (\"1, 2, 3, 4\", \"5, 6, 7, 8\", "
                   "\"9, 10, 11, 12\"); }\n      }\n    }\n  }\n}\n"),
              KO4DR_NO_ERROR);
    Data d = extract("cell(c)/pin(z)/timing/cell_rise");
    ASSERT_NE(d, nullptr);
    struct Case {
        int32_t i, j;
        double expected; // NaN: outside the table
    };
    const double nan = std::nan("");
    // In row-major order the entry is at i * 4 + j, so (1, 2) is at 6 and holds 7. For (0, 4) the
    // sum is 4, which lies inside the twelve entries, so each index has to be checked against its
    // own axis and not just the sum.
    const Case cases[] = {{0, 0, 1},    {2, 3, 12},   {1, 2, 7},   {2, 0, 9},
                          {-1, 0, nan}, {0, -1, nan}, {3, 0, nan}, {0, 4, nan}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.i << ", " << c.j);
        const int32_t at[] = {c.i, c.j};
        // Both ways of passing the indexes must give the same answer for each case.
        double by_list = dravik_get_element(d.get(), c.i, c.j);
        double by_array = dravik_get_element_at(d.get(), at, 2);
        // NaN is not equal to itself, so EXPECT_EQ could not confirm it.
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(by_list)) << by_list;
            EXPECT_TRUE(std::isnan(by_array)) << by_array;
        } else {
            EXPECT_EQ(by_list, c.expected);
            EXPECT_EQ(by_array, c.expected);
        }
    }
    // The zeros would be valid indexes, so here it is the count alone, 3 or 1 against two axes,
    // that must give NaN.
    const int32_t three[] = {0, 0, 0};
    EXPECT_TRUE(std::isnan(dravik_get_element_at(d.get(), three, 3)));
    EXPECT_TRUE(std::isnan(dravik_get_element_at(d.get(), three, 1)));
    // A missing index list and a missing record also answer NaN instead of being read.
    EXPECT_TRUE(std::isnan(dravik_get_element_at(d.get(), nullptr, 2)));
    EXPECT_TRUE(std::isnan(dravik_get_element_at(nullptr, three, 2)));
    EXPECT_TRUE(std::isnan(dravik_get_element(nullptr, 0, 0)));
    dravik_destroy_value_data(nullptr); // nothing happens
}

TEST_F(ValueDataTest, EmptyAxisHasNoElements)
{
    // The table's empty index_2 takes precedence over the four breakpoints of the template, so the
    // second axis exists but has size 0.
    ASSERT_EQ(read(std::string(kTemplates) +
                   "        cell_rise (t34) { index_2 (\"\"); values (\"1\"); }\n"
                   "      }\n    }\n  }\n}\n"),
              KO4DR_NO_ERROR);
    Data d = extract("cell(c)/pin(z)/timing/cell_rise");
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->dim_count, 2);
    EXPECT_EQ(d->dim_sizes[1], 0);
    // Even the lowest indexes are outside the table, since an axis of size 0 has no valid index.
    const int32_t at[] = {0, 0};
    EXPECT_TRUE(std::isnan(dravik_get_element(d.get(), 0, 0)));
    EXPECT_TRUE(std::isnan(dravik_get_element_at(d.get(), at, 2)));
}

TEST_F(ValueDataTest, GroupsThatAreNotLiveReadAsScalarsWithoutValues)
{
    ASSERT_EQ(read(std::string(kTemplates) + "      }\n    }\n  }\n}\n"), KO4DR_NO_ERROR);
    // The handle is taken while the cell still exists, because the test needs the id of a group
    // that is deleted afterwards.
    ko4drGroupIdT cell = group("cell(c)");
    ko4drObjectDelete(cell, &err);
    // Gives the made-up handle below an address that can be read but does not hold a group. It
    // must outlive both rounds of the loop.
    const int word = 0;
    // The null id, the id of the deleted cell, and an id that claims the group type but points to
    // a plain integer.
    const ko4drGroupIdT handles[] = {
        ko4drPIGetNullId(&err), cell, {(void *)KO4DR_GROUP, (void *)&word}};
    // The first round runs before this test turns on nocheck mode and the second with it on; the
    // results must not differ.
    for (bool nocheck : {false, true}) {
        if (nocheck)
            ko4drPISetNocheckMode(&err);
        for (const ko4drGroupIdT &h : handles) {
            testing::internal::CaptureStderr();
            Data d(dravik_get_values_data(h));
            EXPECT_EQ(testing::internal::GetCapturedStderr(),
                      "The group contains no 'values' attribute.\n");
            ASSERT_NE(d, nullptr);
            // The fallback is the scalar form: one axis with the single breakpoint 0 and one entry
            // 0.0, so a caller always has a record to read and to destroy.
            ASSERT_EQ(d->dim_count, 1);
            EXPECT_EQ(d->dim_sizes[0], 1);
            EXPECT_EQ(d->index_values[0][0], 0.0);
            EXPECT_EQ(d->entries[0], 0.0);
        }
    }
}

} // namespace
} // namespace dravik_test
