// Stable rewrites: a library read, written, read again and written again
// gives the same bytes twice, and every comment comes back on its object
// without growing, for the bundled examples, generated libraries and texts
// made here with comments, strings, expressions, defines and odd values in
// every place.
#include <gtest/gtest.h>

#include <cstring>
#include <dirent.h>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "rewrite_support.h"

namespace {

using dravik_test::Tree;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

/* A comment as it reads back after a write: the writer adds a blank after
 * the opening and before the closing only where the text has none. */
std::string as_written(const std::string &text)
{
    return (is_blank(text.front()) ? "" : " ") + text + (is_blank(text.back()) ? "" : " ");
}

struct Case {
    const char *name;
    const char *text;
    bool same_values; /* with exact floats, the values read back are those read */
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

const Case kCases[] = {
    {"CommentsBeforeEveryKindOfStatement",
     "/* the library */\n"
     "library (l) {\n"
     "  /* a define */\n"
     "  define (d1, cell, float);\n"
     "  /* a define group */\n"
     "  define_group (g1, cell);\n"
     "  /* a simple attribute */\n"
     "  nom_voltage : 1.1;\n"
     "  /* a complex attribute */\n"
     "  capacitive_load_unit (1, pf);\n"
     "  /* a variable */\n"
     "  k = 3;\n"
     "  /* held back */\n"
     "  default_operating_conditions : typ;\n"
     "  /* a group */\n"
     "  cell (A) { area : 1; }\n"
     "}\n",
     true},
    {"FirstStatementCommentsInGroupsWithoutOne",
     "library (l) {\n"
     "  /* first of the library, a define */\n"
     "  define (d1, cell, float);\n"
     "  cell (A) {\n    /* a simple attribute */\n    area : 1;\n  }\n"
     "  cell (B) {\n    /* a complex attribute */\n    pins (\"x\");\n  }\n"
     "  cell (C) {\n    /* a group */\n    pin (P) { direction : input; }\n  }\n"
     "  cell (D) {\n    /* a define group */\n    define_group (g, pin);\n  }\n"
     "  cell (E) {\n    /* only a held-back attribute */\n    default_wire_load : w;\n  }\n"
     "  cell (F) {\n    pin (Q) {\n      /* two levels down */\n      direction : output;\n"
     "    }\n  }\n"
     "  cell (G) {\n    /* one value */\n    x (4);\n  }\n"
     "}\n",
     true},
    {"CommentsInsideStatements",
     "library (l) {\n"
     "  nom_voltage /* after the name */ : /* before the value */ 1.1 /* after it */ ;\n"
     "  unit (/* inside the arguments */ 1, pf) /* after them */ ;\n"
     "  cell (A) /* between head and brace */ {\n    area : 1;\n  }\n"
     "  cell (B) {\n    area : /* inner */ 1;\n    pin (Z) { }\n  }\n"
     "  cell (C) {\n    area : 1 /* before the semicolon */ ;\n  }\n"
     "  cell (D) /* d1 */ { /* d2 */ area : 4; }\n"
     "  cell (E) {\n    x : 1; /* after the semicolon */ y : 2;\n"
     "    /* before the closing brace */\n  }\n"
     "  define (/* in a define */ d, cell, float);\n"
     "}\n",
     true},
    {"ConsecutiveAndMultiLineComments",
     "/* one */ /* two */\n"
     "library (l) {\n"
     "  /*\n   * a block\n   * of lines\n   */\n"
     "  cell (A) { }\n"
     "  /* a star at a line end *\n  */\n"
     "  cell (B) { }\n"
     "  /*\ttabs\t*/\n"
     "  cell (C) { }\n"
     "  /*no blanks*/\n"
     "  cell (D) { }\n"
     "  /*** stars ***/\n"
     "  cell (E) { }\n"
     "  /* */\n"
     "  cell (F) { }\n"
     "  /* a slash / and a star * inside */\n"
     "  cell (G) { }\n"
     "  /*/ starts with a slash */\n"
     "  cell (H) { }\n"
     "}\n",
     true},
    {"StringsWithEscapesAndContinuations",
     "library (l) {\n"
     "  quote : \"a \\\" b\";\n"
     "  backslashes : \"c:\\\\dir\\\\\";\n"
     "  continued : \"first \\\nsecond\";\n"
     "  table (\"1, 2\", \"3, \\\"4\\\"\", \\\n    \"5, 6\");\n"
     "  word : vdd;\n"
     "  bus : A[0:3];\n"
     "  dashed : 1-2;\n"
     "  cell (\"with \\\" quote\") { }\n"
     "  cell (\"line \\\nbreak\") { }\n"
     "  cell (\"/* not a comment */\") { }\n"
     "}\n",
     true},
    {"Expressions",
     "library (l) {\n"
     "  times : 2 * vdd;\n"
     "  minus : - vdd;\n"
     "  plus : + vdd;\n"
     "  twice : - - vdd;\n"
     "  group : - (a + b);\n"
     "  inner : x * - 2;\n"
     "  nested : (1 + x) / 2 - y * (z - 1);\n"
     "  digits = 0.1234567890123 * x;\n"
     "  whole : 3.0 * x;\n"
     "  huge : x * 1e999;\n"
     "  paren : (5);\n"
     "}\n",
     true},
    {"Defines",
     "library (l) {\n"
     "  define (\"odd name\", cell, float);\n"
     "  define (a.b, \"pin group\", string);\n"
     "  define (x, cell|pin, integer);\n"
     "  define (\"12\", cell, float);\n"
     "  define (\"true\", cell, boolean);\n"
     "  define (\"define\", cell, string);\n"
     "  define (\"-\", cell, string);\n"
     "  define (unknown_type, cell, real);\n"
     "  define_group (g, cell);\n"
     "}\n",
     true},
    {"NamesThatAreWordsOfTheFormat",
     "library (l) {\n"
     "  cell (\"define\") { }\n"
     "  cell (TRUE) { }\n"
     "  cell (\"FALSE\") { }\n"
     "  cell (False) { }\n"
     "  cell (2.50) { }\n"
     "  cell (\"1e5\") { }\n"
     "  pin (A[0:3], B) { }\n"
     "  pin (\"a,b\", \"c d\") { }\n"
     "  pin (x:y) { }\n"
     "}\n",
     true},
    {"ComplexAttributesWithMixedValues",
     "library (l) {\n"
     "  mixed (1, 2.5, text, a:b, -3, 1e-7, \"q, r\", 0.00271758);\n"
     "  values (7);\n"
     "  negative (-5);\n"
     "  values(0:3);\n"
     "  curve_y (2.9);\n"
     "  vector (1.5, -2.5);\n"
     "  va_values (0.123456789, 2);\n"
     "  empty ();\n"
     "  strings_after_numbers (1, \"x\", 2, \"y\");\n"
     "}\n",
     true},
    {"BooleansInComplexAttributes", /* written as 1 and 0, read back as integers */
     "library (l) {\n  flags (true, false);\n  one (TRUE);\n}\n", false},
    {"NumbersAtTheEdges",
     "library (l) {\n"
     "  huge : 1e300;\n"
     "  beyond : 1e999;\n"
     "  below : -1e999;\n"
     "  smallest : 5e-324;\n"
     "  subnormal : 1.5e-320;\n"
     "  negative_zero : -0.0;\n"
     "  digits : 3.14159265358979;\n"
     "  point : .;\n"
     "  most : 2147483647;\n"
     "  beyond_int : 3000000000;\n"
     "  cell (C) {\n"
     "    MAXX : 3.0;\n    MAXY : 1234567.0;\n    bit_width : 8.9;\n    tracks : -0.0;\n"
     "    cell_leakage_power : 0.00123456789;\n  }\n"
     "  wire_load (w) { resistance : 1e999; }\n"
     "}\n",
     true},
};

class Stability : public dravik_test::RewriteTest {
protected:
    /* Reads path, writes it, reads what was written and writes that: the
     * two writes must be the same bytes, and every comment must be on the
     * same object as it was read, with the writer's blanks only where it
     * had none; with same_values, every value must be the same too. */
    void expect_stable(const std::string &path, bool same_values)
    {
        ko4drGroupIdT first = read(path);
        ASSERT_TRUE(first.v2) << path;
        std::string once = write(first, "once.lib");
        ko4drGroupIdT second = read(files.back());
        ASSERT_TRUE(second.v2) << once;
        std::string twice = write(second, "twice.lib");
        EXPECT_EQ(once, twice) << "rewriting " << path << " changed its text";

        Tree before(first, as_written), after(second);
        dravik_test::expect_same_lines(before.comments, after.comments, path + ", comments");
        if (same_values)
            dravik_test::expect_same_lines(before.lines, after.lines, path + ", whole tree");
    }
};

class HandMade : public Stability, public testing::WithParamInterface<std::tuple<Case, bool>> {};

TEST_P(HandMade, RewritesAreStable)
{
    const Case &c = std::get<0>(GetParam());
    bool exact = std::get<1>(GetParam());
    dravik_set_exact_floats(exact);
    expect_stable(text_file("case.lib", c.text), c.same_values && exact);
}

INSTANTIATE_TEST_SUITE_P(Texts, HandMade,
                         testing::Combine(testing::ValuesIn(kCases), testing::Bool()),
                         [](const testing::TestParamInfo<HandMade::ParamType> &info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_Exact" : "_Fixed");
                         });

/* Every library of the examples folder that reads without a syntax error
 * (a deliberately broken example may hold one). */
TEST_F(Stability, Examples)
{
    std::string folder = DRAVIK_SOURCE_DIR "/examples";
    DIR *d = opendir(folder.c_str());
    ASSERT_NE(d, nullptr) << folder;
    int seen = 0;
    for (dirent *e; (e = readdir(d)) != nullptr;) {
        std::string name = e->d_name;
        if (name.size() < 5 || name.substr(name.size() - 4) != ".lib")
            continue;
        ko4drReadDravikFile((folder + "/" + name).c_str(), &err);
        bool readable = err == KO4DR_NO_ERROR;
        fresh_store();
        if (!readable)
            continue;
        seen++;
        for (int exact : {0, 1}) {
            SCOPED_TRACE(name + (exact ? " with exact floats" : ""));
            dravik_set_exact_floats(exact);
            expect_stable(folder + "/" + name, exact);
        }
    }
    closedir(d);
    EXPECT_GT(seen, 0) << "no example libraries in " << folder;
}

/* Generated libraries with current-source vectors, in both number modes. */
TEST_F(Stability, GeneratedLibraries)
{
    std::string independent = generate(dravik_test::independent_generator(),
                                       "--cells 12 --table 4 --ccs", "independent.lib");
    std::string own = generate(DRAVIK_SOURCE_DIR "/bench/make_library.py",
                               "--cells 22 --table 3 --ccs 2 --samples 4", "own.lib");
    if (independent.empty() && own.empty())
        GTEST_SKIP() << "no library generator at hand";
    for (const std::string &path : {independent, own}) {
        if (path.empty())
            continue;
        for (int exact : {0, 1}) {
            SCOPED_TRACE(path + (exact ? " with exact floats" : ""));
            dravik_set_exact_floats(exact);
            expect_stable(path, exact);
        }
    }
}

/* A comment as long as the reader keeps, without blanks of its own: the
 * writer adds only the blanks that still fit, so the comment survives. */
TEST_F(Stability, LongestCommentSurvives)
{
    const size_t limit = 1048575; /* the longest comment text the reader keeps */
    for (size_t length : {limit - 2, limit - 1, limit}) {
        SCOPED_TRACE(length);
        std::string text(length, 'x');
        ko4drGroupIdT first =
            read(text_file("long.lib", "library (l) {\n/*" + text + "*/\n a : 1;\n}\n"));
        ASSERT_TRUE(first.v2);
        ASSERT_STREQ(ko4drGroupGetComment(first, &err), text.c_str());
        std::string once = write(first, "long_once.lib");
        ko4drGroupIdT again = read(files.back());
        ASSERT_TRUE(again.v2);
        std::string want = (length < limit ? " " : "") + text + (length + 2 <= limit ? " " : "");
        const char *comment = ko4drGroupGetComment(again, &err);
        EXPECT_TRUE(comment && comment == want)
            << "the comment came back with " << (comment ? std::strlen(comment) : 0) << " bytes";
        EXPECT_EQ(write(again, "long_twice.lib"), once);
        fresh_store();
    }
}

} // namespace
