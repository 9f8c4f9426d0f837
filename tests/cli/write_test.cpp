/* dravik write: the round trip, the cell filter with patterns, exact and
 * fixed floating values, and the reasons of failures. */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "cli_support.h"

using namespace clitest;

namespace {

// The round trip is judged by diff with tolerance 0, so even a last digit lost in writing shows
// up, and then by check on the written file.
TEST(CliWrite, WrittenLibraryReadsBackEqual)
{
    Scratch dir;
    const std::string lib = example("cells.lib"), out = dir.path("out.lib");
    Result w = dravik({"write", lib, "-o", out});
    ASSERT_EQ(w.status, 0) << w.err;
    EXPECT_EQ(w.out, "");
    Result d = dravik({"diff", "--tolerance", "0", lib, out});
    EXPECT_EQ(d.status, 0) << d.out << d.err;
    Result c = dravik({"check", "-q", out});
    EXPECT_EQ(c.status, 0) << c.out;
}

TEST(CliWrite, CellPatternsKeepTheCellsTheyMatch)
{
    Scratch dir;
    const std::string lib = example("cells.lib");
    struct Case {
        std::vector<std::string> patterns;
        int status;
        std::vector<std::string> cells; /* in the written file */
    } cases[] = {
        {{"NAND*"}, 0, {"NAND2X1"}},
        {{"*X1", "REG?X1"}, 0, {"INVX1", "NAND2X1", "MUX2X1", "DFFRX1", "LATHX1", "REG4X1"}},
        {{"DFFRX1", "LATHX1"}, 0, {"DFFRX1", "LATHX1"}},
        {{"NOPE"}, 1, {}},
        {{"INVX1", "NOPE*"}, 1, {}},
        {{"invx1"}, 0, {"INVX1"}}, /* letter case is ignored, as the library's filter does */
    };
    for (const Case &c : cases) {
        const std::string out = dir.path("cells.lib");
        std::remove(out.c_str());
        std::vector<std::string> args{"write", lib, "--output", out};
        for (const auto &p : c.patterns) {
            args.push_back("--cell");
            args.push_back(p);
        }
        Result w = dravik(args);
        EXPECT_EQ(w.status, c.status) << c.patterns[0] << w.err;
        struct stat st;
        if (c.status != 0) {
            EXPECT_NE(stat(out.c_str(), &st), 0) << "nothing may be written";
            EXPECT_NE(w.err.find("no cell"), std::string::npos) << w.err;
            continue;
        }
        Result s = dravik({"stats", "--cells", "--format", "csv", out});
        std::vector<std::vector<std::string>> rows;
        std::string error;
        ASSERT_TRUE(parse_csv(s.out, rows, error)) << error;
        std::vector<std::string> cells;
        for (size_t i = 1; i < rows.size(); i++)
            cells.push_back(rows[i][1]);
        EXPECT_EQ(cells, c.cells) << c.patterns[0];
        /* the rest of the library stays: templates and the define */
        Result g = dravik({"get", out, "lu_table_template(delay_3x3)/variable_1"});
        EXPECT_EQ(g.status, 0);
    }
}

// The area 1.0812345678 has more digits than the fixed form keeps. Written exactly it comes back
// unchanged; with --fixed-floats it is rounded to six decimals, 1.081235.
TEST(CliWrite, FloatsAreExactUnlessFixedFormsAreAsked)
{
    Scratch dir;
    std::string text =
        replaced(read_file(example("cells.lib")), "area : 1.08;", "area : 1.0812345678;");
    const std::string lib = dir.write("in.lib", text);
    const std::string exact = dir.path("exact.lib"), fixed = dir.path("fixed.lib");
    // Both files must exist before get reads them, so a failed write stops the test here.
    ASSERT_EQ(dravik({"write", lib, "-o", exact}).status, 0);
    ASSERT_EQ(dravik({"write", lib, "-o", fixed, "--fixed-floats"}).status, 0);
    EXPECT_EQ(dravik({"get", exact, "cell(INVX1)/area"}).out, "cell(INVX1)/area\t1.0812345678\n");
    EXPECT_EQ(dravik({"get", fixed, "cell(INVX1)/area"}).out, "cell(INVX1)/area\t1.081235\n");
}

// Files that cannot be read or written and mistakes in the options share status 2, apart from the
// 1 given when no cell matches. The path made from an empty name is the scratch directory itself,
// hence "Is a directory".
TEST(CliWrite, FailuresSayWhy)
{
    Scratch dir;
    const std::string lib = example("cells.lib");
    struct Case {
        std::vector<std::string> args;
        const char *err;
    } cases[] = {
        {{"write", lib, "-o", dir.path("no/such/dir.lib")}, "No such file or directory"},
        {{"write", lib, "-o", dir.path("")}, "Is a directory"},
        {{"write", dir.path("missing.lib"), "-o", dir.path("x.lib")}, "No such file or directory"},
        {{"write", lib}, "-o OUT"},
        {{"write", lib, lib, "-o", dir.path("x.lib")}, "more than one FILE"},
        {{"write", lib, "-o", dir.path("x.lib"), "--cell", ""}, "empty --cell"},
    };
    for (const Case &c : cases) {
        Result r = dravik(c.args);
        EXPECT_EQ(r.status, 2) << c.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
}

} // namespace
