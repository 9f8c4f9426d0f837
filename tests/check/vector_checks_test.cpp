// The output-current vector rules: samples, axes and peak of one vector;
// reference times of the vectors of one output_current group; duplicate
// vectors and the coverage of the index_1 by index_2 grid. Each case pins
// every report (severity, code, text with its place, order) and the count.
#include "check_support.h"

#include "rules.h"

namespace dravik_test {
namespace {

using Reports = std::vector<Message>;

class VectorCheckTest : public CheckTest {
protected:
    // Reads text afresh (a new store) and runs rule on the group at path;
    // returns the count.
    template <typename Rule> int run_on(const std::string &text, const char *path, Rule rule)
    {
        ko4drPIQuit(&err);
        ko4drPIInit(&err);
        ko4drPISetMessageHandler(record_message, &err);
        EXPECT_EQ(read(text), KO4DR_NO_ERROR);
        return run_rule(rule, group(path));
    }
};

// ---- One vector: samples, axes, peak -------------------------------------

// Lines 1-9; the vector is line 10, its body starts at line 11.
std::string one_vector(const char *owner, const std::vector<std::string> &body)
{
    std::string text = "library (x) {\n"
                       "  output_current_template (oc) {\n"
                       "    variable_1 : input_net_transition;\n"
                       "    variable_2 : total_output_net_capacitance;\n"
                       "    variable_3 : time;\n"
                       "  }\n"
                       "  cell (c) {\n"
                       "    pin (z) {\n"
                       "      " +
                       std::string(owner) + " () {\n        vector (oc) {\n";
    for (const std::string &line : body)
        text += "          " + line + "\n";
    return text + "        }\n      }\n    }\n  }\n}\n";
}

struct VectorCase {
    const char *label;
    const char *owner;
    std::vector<std::string> body; // from line 11
    Reports reports;
    int count;
};

const char *const kI1 = "index_1 (\"0.1\");";
const char *const kI2 = "index_2 (\"0.5\");";
const char *const kI3 = "index_3 (\"1, 2, 3, 4\");";

const VectorCase kVectorCases[] = {
    {"rise: a zero takes its digits from the next number",
     "output_current_rise",
     {kI1, kI2, kI3, "values (\"0.0, 0.01234, 0.04567, 0.02345\");"},
     {semantic_error("t.lib:14, The vector 'values' attribute contains one or more zero values.")},
     0},
    {"fall: positive samples and the peak at the beginning",
     "output_current_fall",
     {kI1, kI2, kI3, "values (\"0.0, 0.01234, 0.04567, 0.02345\");"},
     {semantic_error("t.lib:14, The vector 'values' attribute contains one or more zero values."),
      semantic_error("t.lib:14, The 'values' attribute contains the positive value '0.01234'."),
      semantic_error("t.lib:14, The 'values' attribute contains the positive value '0.04567'."),
      semantic_error("t.lib:14, The 'values' attribute contains the positive value '0.02345'."),
      semantic_error("t.lib:10, The vector has its peak value (0) at the beginning")},
     4},
    {"fall passes",
     "output_current_fall",
     {kI1, kI2, kI3, "values (\"-0.1000, -0.2000, -0.3000, -0.1500\");"},
     {},
     0},
    {"rise: negative samples",
     "output_current_rise",
     {kI1, kI2, kI3, "values (\"0.1000, -0.2000, 0.3000, -1e-20\");"},
     {semantic_error("t.lib:14, The 'values' attribute contains the negative value '-0.2'."),
      semantic_error("t.lib:14, The 'values' attribute contains the negative value '-1e-20'."),
      semantic_error("t.lib:14, The vector 'values' attribute contains one or more zero values."),
      semantic_error("t.lib:14, The vector 'values' attribute contains -1e-20, which has less "
                     "than 4 digits of precision.")},
     2},
    {"precision: significant digits, not decimals",
     "output_current_rise",
     {kI1, kI2, kI3, "values (\"1e-05, 100, 0.001500, 1.5\");"},
     {semantic_error("t.lib:14, The vector 'values' attribute contains 1e-05, which has less than "
                     "4 digits of precision."),
      semantic_error("t.lib:14, The vector 'values' attribute contains 100, which has less than 4 "
                     "digits of precision."),
      semantic_error("t.lib:14, The vector 'values' attribute contains 1.5, which has less than 4 "
                     "digits of precision.")},
     0},
    {"rise: the peak at the beginning",
     "output_current_rise",
     {kI1, kI2, kI3, "values (\"0.9000, 0.1000, 0.2000, 0.3000\");"},
     {semantic_error("t.lib:10, The vector has its peak value (0.9) at the beginning")},
     1},
    {"only the first index_3 row is looked at",
     "output_current_rise",
     {"index_1 (\"0.1, 0.2\");", kI2, "index_3 (\"1, 2\");",
      "values (\"0.9000, 0.1000\", \"1.000, 2.000\");"},
     {semantic_error("t.lib:10, The vector has its peak value (0.9) at the beginning")},
     1},
    {"two axes never peak", "output_current_rise", {kI1, kI2, "values (\"0.9000\");"}, {}, 0},
    {"rise: above the first only at the last sample",
     "output_current_rise",
     {kI1, kI2, kI3, "values (\"0.5000, 0.1000, 0.2000, 0.6000\");"},
     {},
     0},
    {"rise: two samples, the second above the first",
     "output_current_rise",
     {kI1, kI2, "index_3 (\"1, 2\");", "values (\"0.1000, 0.2000\");"},
     {},
     0},
    {"rise: two samples, the second below the first",
     "output_current_rise",
     {kI1, kI2, "index_3 (\"1, 2\");", "values (\"0.2000, 0.1000\");"},
     {semantic_error("t.lib:10, The vector has its peak value (0.2) at the beginning")},
     1},
    {"four axes: the samples lie on the last one",
     "output_current_rise",
     {kI1, kI2, "index_3 (\"0.05\");", "index_4 (\"1, 2, 3, 4\");",
      "values (\"0.1000, 0.3000, 0.2000, 0.1500\");"},
     {},
     0},
    {"four axes: a peak at the beginning of the last axis",
     "output_current_fall",
     {kI1, kI2, "index_3 (\"0.05\");", "index_4 (\"1, 2, 3, 4\");",
      "values (\"-0.3000, -0.1000, -0.2000, -0.1500\");"},
     {semantic_error("t.lib:10, The vector has its peak value (-0.3) at the beginning")},
     1},
    {"a falling voltage starts at its maximum",
     "output_voltage_fall",
     {kI1, kI2, kI3, "values (\"0.9000, 0.6000, 0.3000, 0.1000\");"},
     {},
     0},
    {"a noise vector with one point on index_3",
     "propagated_noise_high",
     {kI1, kI2, "index_3 (\"0.05\");", "index_4 (\"1, 2, 3, 4\");",
      "values (\"0.1234, 0.3456, 0.2345, 0.1234\");"},
     {},
     0},
    {"a ground current is negative",
     "pg_current",
     {kI1, kI2, kI3, "values (\"-0.1000, -0.3000, -0.2000, -0.1000\");"},
     {},
     0},

    {"simple values: no sample reports, the axes still read",
     "output_current_rise",
     {kI1, kI2, "index_3 (\"-1, 2\");", "values : \"0.9000\";"},
     {semantic_error("t.lib:13, The 'index_3' attribute contains the negative value '-1'.")},
     1},
    {"no values",
     "output_current_rise",
     {kI1, kI2, kI3},
     {syntax_error("t.lib:10, The vector contains no 'values' attribute.")},
     1},
    {"values without values",
     "output_current_rise",
     {kI1, kI2, kI3, "values ();"},
     {syntax_error("t.lib:14, The 'values' attribute has no values."),
      semantic_error("t.lib:10, The vector 'values' attribute with 0 vs. 4 expected values"),
      semantic_error("t.lib:10, The vector has its peak value (0) at the beginning")},
     3},
    {"a value that is no string stops the samples",
     "output_current_rise",
     {kI1, kI2, kI3, "values (\"0.1000\", 5, \"0.2000\");"},
     {syntax_error("t.lib:14, The 'values' attribute should be a string."),
      semantic_error("t.lib:10, The vector 'values' attribute with 1 vs. 4 expected values"),
      semantic_error("t.lib:10, The vector has its peak value (0.1) at the beginning")},
     3},
    {"an empty string stops the samples",
     "output_current_rise",
     {kI1, kI2, kI3, "values (\"\", \"0.1000\");"},
     {syntax_error("t.lib:14, The 'values' attribute is an empty string."),
      semantic_error("t.lib:10, The vector 'values' attribute with 0 vs. 4 expected values"),
      semantic_error("t.lib:10, The vector has its peak value (0) at the beginning")},
     3},
    {"too many samples",
     "output_current_rise",
     {kI1, kI2, kI3, "values (\"0.1000, 0.2000, 0.3000\", \"0.4000, 0.5000\");"},
     {semantic_error("t.lib:10, The vector 'values' attribute with 5 vs. 4 expected values")},
     1},
    {"negative breakpoints of each kind",
     "output_current_rise",
     {"index_1 (-0.5);", "index_2 (-2);", "index_3 (\"-1, 2, -3e-3\");",
      "values (\"0.1000, 0.2000, 0.3000\");"},
     {semantic_error("t.lib:11, The 'index_1' attribute contains the negative value "
                     "'-5.000000e-01'."),
      semantic_error("t.lib:12, The 'index_2' attribute contains the negative value "
                     "'-2.000000e+00'."),
      semantic_error("t.lib:13, The 'index_3' attribute contains the negative value '-1'."),
      semantic_error("t.lib:13, The 'index_3' attribute contains the negative value '-0.003'.")},
     4},
    {"unreadable breakpoints",
     "output_current_rise",
     {"index_1 ();", "index_2 (\"\");", "index_3 (true);", "values (\"0.1000\");"},
     {syntax_error("t.lib:11, The 'index_1' attribute has no values."),
      syntax_error("t.lib:12, The 'index_2' attribute is an empty string."),
      syntax_error("t.lib:13, The 'index_3' attribute should be a string,a double or an "
                   "integer."),
      semantic_error("t.lib:10, The vector 'values' attribute with 1 vs. 0 expected values")},
     4},
    {"a simple index is empty without a report",
     "output_current_rise",
     {"index_1 : 0.1;", kI2, kI3, "values (\"0.1000, 0.2000, 0.3000, 0.4000\");"},
     {semantic_error("t.lib:10, The vector 'values' attribute with 4 vs. 0 expected values")},
     1},
};

TEST_F(VectorCheckTest, VectorSamplesAxesAndPeak)
{
    for (const VectorCase &c : kVectorCases) {
        SCOPED_TRACE(c.label);
        int count = run_on(one_vector(c.owner, c.body),
                           (std::string("cell(c)/pin(z)/") + c.owner + "/vector").c_str(),
                           dravik::check_vector_peak);
        EXPECT_EQ(messages(), c.reports);
        EXPECT_EQ(count, c.count);
    }
}

// ---- Reference times ------------------------------------------------------

// Lines 1-15; the output_current_rise group is line 15, its vectors start
// at line 16. Template oc takes the transition from index_1, OC from
// index_2 (variable_2 wins), bad has no usable variables.
const char *const kReferenceHead = "library (x) {\n"
                                   "  output_current_template (oc) {\n"
                                   "    variable_1 : input_net_transition;\n"
                                   "    variable_2 : total_output_net_capacitance;\n"
                                   "  }\n"
                                   "  output_current_template (OC) {\n"
                                   "    variable_1 : input_net_transition;\n"
                                   "    variable_2 : input_slew;\n"
                                   "  }\n"
                                   "  output_current_template (bad) {\n"
                                   "    variable_2 : 5;\n"
                                   "  }\n"
                                   "  cell (c) {\n"
                                   "    pin (z) {\n"
                                   "      output_current_rise () {\n";
const char *const kTail = "      }\n    }\n  }\n}\n";

struct GroupCase {
    const char *label;
    const char *vectors; // from line 16
    Reports reports;
    int count;
};

const GroupCase kReferenceCases[] = {
    {"the vector that differs from the first of its template and transition",
     "vector (oc) { reference_time : 1.0; index_1 (\"0.1\"); }\n"
     "vector (oc) { reference_time : 1.0; index_1 (\"0.1\"); }\n"
     "vector (oc) { reference_time : 2.0; index_1 (\"0.1\"); }\n",
     {semantic_error("t.lib:18, The reference_time attribute value (2) differs from that used in "
                     "the vector (1) at line 16.")},
     1},
    {"every differing vector against the first",
     "vector (oc) { reference_time : 1.0; index_1 (\"0.1\"); }\n"
     "vector (oc) { reference_time : 2.0; index_1 (\"0.1\"); }\n"
     "vector (oc) { reference_time : 3.0; index_1 (\"0.1\"); }\n",
     {semantic_error("t.lib:17, The reference_time attribute value (2) differs from that used in "
                     "the vector (1) at line 16."),
      semantic_error("t.lib:18, The reference_time attribute value (3) differs from that used in "
                     "the vector (1) at line 16.")},
     2},
    {"other transition values and other children are not compared",
     "vector (oc) { reference_time : 1.0; index_1 (\"0.1, 0.3\"); }\n"
     "vector (oc) { reference_time : 2.0; index_1 (\"0.2, 0.3\"); }\n"
     "foo (oc) { reference_time : 3.0; index_1 (\"0.1\"); }\n",
     {},
     0},
    {"integer reference times take no part",
     "vector (oc) { reference_time : 1.0; index_1 (\"0.1\"); }\n"
     "vector (oc) { reference_time : 0; index_1 (\"0.1\"); }\n"
     "vector (oc) { reference_time : -1; index_1 (\"0.1\"); }\n"
     "vector (oc) { reference_time (2.0); index_1 (\"0.1\"); }\n",
     {},
     0},
    {"a negative reference time, reported at the attribute",
     "vector (oc) {\n"
     "  index_1 (\"0.1\");\n"
     "  reference_time : -1.0;\n"
     "}\n"
     "vector (oc) { reference_time : 1.0; index_1 (\"0.1\"); }\n",
     {semantic_error("t.lib:18, The reference_time attribute should not be negative."),
      semantic_error("t.lib:20, The reference_time attribute value (1) differs from that used in "
                     "the vector (-1) at line 16.")},
     2},
    {"variable_2 names the transition axis",
     "vector (OC) { reference_time : 1.0; index_1 (\"0.1\"); index_2 (\"0.5\"); }\n"
     "vector (OC) { reference_time : 2.0; index_1 (\"0.2\"); index_2 (\"0.5\"); }\n",
     {semantic_error("t.lib:17, The reference_time attribute value (2) differs from that used in "
                     "the vector (1) at line 16.")},
     1},
    {"template names compared ignoring case",
     "vector (oc) { reference_time : 1.0; index_1 (\"0.5\"); index_2 (\"9\"); }\n"
     "vector (OC) { reference_time : 2.0; index_1 (\"7\"); index_2 (\"0.5\"); }\n",
     {semantic_error("t.lib:17, The reference_time attribute value (2) differs from that used in "
                     "the vector (1) at line 16.")},
     1},
    {"template without usable variables",
     "vector (bad) { reference_time : 1.0; index_1 (\"0.1\"); }\n",
     {semantic_error("t.lib:10, The output_current_template has a problem with the variable_1 "
                     "attribute."),
      semantic_error("t.lib:10, The output_current_template has a problem with the variable_2 "
                     "attribute."),
      semantic_error("t.lib:15, Could not determine whether index_1 or index_2 holds the "
                     "transition/slew value")},
     3},
    {"no template",
     "vector (none) { reference_time : 1.0; index_1 (\"0.1\"); }\n",
     {semantic_error("t.lib:15, Could not determine whether index_1 or index_2 holds the "
                     "transition/slew value")},
     1},
    {"an unreadable transition keeps the previous vector's",
     "vector (oc) { reference_time : 1.0; index_1 (\"0.3\"); }\n"
     "vector (oc) { reference_time : 2.0; }\n"
     "vector (oc) {\n"
     "  reference_time : 3.0;\n"
     "  index_1 (0.3);\n"
     "}\n"
     "vector (oc) { reference_time : 4.0; index_1 : \"0.9\"; }\n"
     "vector (oc) { reference_time : 5.0; index_1 (\"x\"); }\n",
     {semantic_error("t.lib:17, Could not find the index_1 or index_2 value."),
      semantic_error("t.lib:20, This index value should be a string, but is not."),
      semantic_error("t.lib:17, The reference_time attribute value (2) differs from that used in "
                     "the vector (1) at line 16."),
      semantic_error("t.lib:18, The reference_time attribute value (3) differs from that used in "
                     "the vector (1) at line 16."),
      semantic_error("t.lib:22, The reference_time attribute value (4) differs from that used in "
                     "the vector (1) at line 16."),
      semantic_error("t.lib:23, The reference_time attribute value (5) differs from that used in "
                     "the vector (1) at line 16.")},
     6},
};

TEST_F(VectorCheckTest, ReferenceTimes)
{
    for (const GroupCase &c : kReferenceCases) {
        SCOPED_TRACE(c.label);
        int count = run_on(std::string(kReferenceHead) + c.vectors + kTail,
                           "cell(c)/pin(z)/output_current_rise",
                           dravik::check_output_current_reference_time);
        EXPECT_EQ(messages(), c.reports);
        EXPECT_EQ(count, c.count);
    }
}

TEST_F(VectorCheckTest, ReferenceTimesCompareTwoHundredVectorsAndNameCharacters)
{
    struct Case {
        const char *label;
        int distinct;    // vectors of distinct transition values first
        size_t name_cut; // where the two templates' names start to differ
        int count;
    };
    const Case cases[] = {
        {"the 201st vector is ignored", 200, 300, 0},
        {"the 200th vector is compared", 199, 300, 1},
        {"names agreeing on 200 characters are one", 1, 200, 1},
        {"names differing within 200 characters are two", 1, 199, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        std::string common(c.name_cut, 'n');
        std::string first = common + "a", second = common + "b";
        std::string text = "library (x) {\n";
        for (const std::string &name : {first, second})
            text += "  output_current_template (" + name +
                    ") {\n    variable_1 : input_transition;\n    variable_2 : load;\n  }\n";
        text += "  cell (c) {\n    pin (z) {\n      output_current_rise () {\n";
        for (int i = 0; i < c.distinct; i++)
            text += "vector (" + first + ") { reference_time : 1.0; index_1 (\"" +
                    std::to_string(i) + "\"); }\n";
        text += "vector (" + second + ") { reference_time : 2.0; index_1 (\"0\"); }\n";
        int count = run_on(text + kTail, "cell(c)/pin(z)/output_current_rise",
                           dravik::check_output_current_reference_time);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(messages().size(), (size_t)c.count);
    }
}

// ---- Duplicates and coverage ---------------------------------------------

// Lines 1-8; the output_current_rise group is line 8, its vectors start at
// line 9.
const char *const kCoverageHead = "library (x) {\n"
                                  "  output_current_template (oc) {\n"
                                  "    variable_1 : input_net_transition;\n"
                                  "    variable_2 : total_output_net_capacitance;\n"
                                  "  }\n"
                                  "  cell (c) {\n"
                                  "    pin (z) {\n"
                                  "      output_current_rise () {\n";

// A vector at index_1 x and index_2 y with one sample.
std::string at(const char *x, const char *y)
{
    return std::string("vector (oc) { index_1 (") + x + "); index_2 (" + y +
           "); index_3 (\"1\"); values (\"0.1000\"); }\n";
}

struct CoverageCase {
    const char *label;
    std::string vectors; // from line 9
    Reports reports;
    int count;
    const char *stderr_text;
};

const CoverageCase kCoverageCases[] = {
    {"full grid",
     at("\"0.1\"", "\"0.5\"") + at("\"0.2\"", "\"0.5\"") + at("\"0.1\"", "\"1.0\"") +
         at("\"0.2\"", "\"1.0\""),
     {},
     0,
     ""},
    {"one cell left uncovered",
     at("\"0.1\"", "\"0.5\"") + at("\"0.1\"", "\"1.0\"") + at("\"0.2\"", "\"0.5\""),
     {semantic_error("t.lib:8, There is no vector describing the current values for index_1 = "
                     "0.2 and index_2 = 1 for this output_current group.")},
     1,
     ""},
    {"duplicates name the first vector of their pair",
     at("\"0.1, 0.9\"", "\"0.5\"") + at("\"0.2\"", "\"0.5\"") + at("\"0.1\"", "\"0.5, 0.7\"") +
         at("\"0.1\"", "\"0.5\""),
     {semantic_error("t.lib:11, The index_1 (0.1) and index_2 (0.5) values in this vector already "
                     "appear in a previous vector group (line 9)."),
      semantic_error("t.lib:12, The index_1 (0.1) and index_2 (0.5) values in this vector already "
                     "appear in a previous vector group (line 9).")},
     2,
     "The table 'values' attribute has 1 vs. 2 expected values\n"
     "The table 'values' attribute has 1 vs. 2 expected values\n"},
    {"a duplicate is not in the grid; the rest is judged on its own",
     at("\"0.1\"", "\"0.5\"") + at("\"0.1\"", "\"0.5\"") + at("\"0.2\"", "\"0.7\""),
     {semantic_error("t.lib:10, The index_1 (0.1) and index_2 (0.5) values in this vector already "
                     "appear in a previous vector group (line 9)."),
      semantic_error("t.lib:8, There is no vector describing the current values for index_1 = "
                     "0.1 and index_2 = 0.7 for this output_current group."),
      semantic_error("t.lib:8, There is no vector describing the current values for index_1 = "
                     "0.2 and index_2 = 0.5 for this output_current group.")},
     3,
     ""},
    {"vectors without a first breakpoint on either axis are left out",
     at("\"0.1\"", "\"0.5\"") + at("0.3", "\"0.5\"") + at("\"0.2\"", "\"\"") +
         "vector (oc) { index_1 (\"0.4\"); values (\"0.1000\"); }\n",
     {},
     0,
     "The 'index_2' attribute is an empty string."
     "The table 'values' attribute has 1 vs. 0 expected values\n"},
};

TEST_F(VectorCheckTest, DuplicatesAndCoverage)
{
    for (const CoverageCase &c : kCoverageCases) {
        SCOPED_TRACE(c.label);
        testing::internal::CaptureStderr();
        int count = run_on(std::string(kCoverageHead) + c.vectors + kTail,
                           "cell(c)/pin(z)/output_current_rise",
                           dravik::check_output_current_vector_coverage);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.stderr_text);
        EXPECT_EQ(messages(), c.reports);
        EXPECT_EQ(count, c.count);
    }
}

} // namespace
} // namespace dravik_test

namespace dravik_test {
namespace {

// Within the whole check the coverage rule runs after the peak rule has
// read every vector; it must still see each vector as the table reading
// does: through a template that adds an axis, or one that is missing,
// with the table reading's messages on standard error.
struct WholeCheckCoverageCase {
    const char *label;
    const char *template_extra; // inside output_current_template (oc)
    const char *vector_name;
    const char *stderr_text;
};

TEST_F(VectorCheckTest, CoverageInTheWholeCheckReadsVectorsAsTablesAre)
{
    const WholeCheckCoverageCase cases[] = {
        {"the vectors' own axes", "", "oc", ""},
        {"a template that adds index_4", "    index_4 (\"1, 2\");\n", "oc",
         "The table 'values' attribute has 2 vs. 4 expected values\n"
         "The table 'values' attribute has 2 vs. 4 expected values\n"},
        {"a template that is missing", "", "nope",
         "Could not find the template_var 'nope' for the table 'vector'. Sorry!\n"
         "Could not find the template_var 'nope' for the table 'vector'. Sorry!\n"},
    };
    for (const WholeCheckCoverageCase &c : cases) {
        SCOPED_TRACE(c.label);
        const std::string vector = std::string("          vector (") + c.vector_name +
                                   ") { index_1 (\"0.1\"); index_2 (\"0.5\"); index_3 (\"1, 2\"); "
                                   "values (\"0.1000, 0.2000\"); }\n";
        const std::string text = std::string("library (x) {\n"
                                             "  output_current_template (oc) {\n"
                                             "    variable_1 : input_net_transition;\n"
                                             "    variable_2 : total_output_net_capacitance;\n"
                                             "    variable_3 : time;\n") +
                                 c.template_extra +
                                 "  }\n"
                                 "  cell (c) {\n"
                                 "    pin (z) {\n"
                                 "      direction : output;\n"
                                 "      timing () {\n"
                                 "        related_pin : \"a\";\n"
                                 "        output_current_rise () {\n" +
                                 vector + vector + "        }\n" + kTail;
        reopen();
        ASSERT_EQ(read(text), KO4DR_NO_ERROR);
        testing::internal::CaptureStderr();
        check();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.stderr_text);
        const int line = *c.template_extra ? 15 : 14; // the second vector
        int duplicates = 0;
        for (const Message &m : messages())
            if (m.text.find("already appear") != std::string::npos) {
                duplicates++;
                EXPECT_EQ(m, semantic_error("t.lib:" + std::to_string(line) +
                                            ", The index_1 (0.1) and index_2 (0.5) values in this "
                                            "vector already appear in a previous vector group "
                                            "(line " + std::to_string(line - 1) + ")."));
            }
        EXPECT_EQ(duplicates, 1);
    }
}

} // namespace
} // namespace dravik_test
