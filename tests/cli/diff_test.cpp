/* dravik diff on edited copies of the bundled example: an attribute
 * changed, table entries changed within and beyond the tolerance, a cell
 * removed, an arc moved to another pin, a define changed. */
#include <gtest/gtest.h>

#include "cli_support.h"

using namespace clitest;

namespace {

/* The NAND2X1 cell_rise row of its arc from A that the cases edit. */
const char kRow[] = "\"0.033, 0.055, 0.125\"";

// The original is passed first and the edited copy second, so "-" marks what the edit took away
// and "+" what it brought in. Exit status 0 stands for no difference and 1 for at least one.
TEST(CliDiff, EditedCopiesShowTheirDifferences)
{
    Scratch dir;
    const std::string lib = example("cells.lib");
    const std::string text = read_file(lib);
    // Both comments serve as cut marks: dropping the text from the first up to the second takes
    // out LATHX1 and leaves its neighbours whole.
    const size_t latch = text.find("  /* Transparent-high latch. */");
    const size_t reg = text.find("  /* Four-bit register");
    // This must stop the test before the cut, since substr throws when it is given npos as its
    // start.
    ASSERT_TRUE(latch != std::string::npos && reg != std::string::npos);
    std::string without_latch = text.substr(0, latch) + text.substr(reg);
    const std::string table = "cell(NAND2X1)/pin(Y)/timing[related_pin=A]/cell_rise(delay_3x3)";
    // The numbers sit on either side of the limits. 0.05500000001 is about 2e-10 of the value away
    // from 0.055 and passes by default. 0.056 is 0.001 away, about 1.8 percent: too far by
    // default, but inside --tolerance 0.05 and inside --abs 0.002. With two entries changed, 0.033
    // to 0.034 is a step of 0.001 and 0.055 to 0.059 one of 0.004, so the second is named as the
    // largest.
    struct Case {
        const char *name;
        std::string edited;
        std::vector<std::string> options;
        int status;
        std::vector<std::string> expected; /* the difference lines, without the count */
    } cases[] = {
        {"same", text, {}, 0, {}},
        {"area",
         replaced(text, "area : 1.62;", "area : 1.7;"),
         {},
         1,
         {"~ cell(NAND2X1)/area: 1.62 -> 1.7"}},
        {"entry within the tolerance",
         replaced(text, kRow, "\"0.033, 0.05500000001, 0.125\""),
         {},
         0,
         {}},
        {"entry beyond the tolerance",
         replaced(text, kRow, "\"0.033, 0.056, 0.125\""),
         {},
         1,
         {"~ " + table + ": 1 of 9 values differ; the largest at [1,1]: 0.055 -> 0.056"}},
        {"entry within a wider tolerance",
         replaced(text, kRow, "\"0.033, 0.056, 0.125\""),
         {"--tolerance", "0.05"},
         0,
         {}},
        {"entry within an absolute tolerance",
         replaced(text, kRow, "\"0.033, 0.056, 0.125\""),
         {"--abs", "0.002"},
         0,
         {}},
        {"two entries",
         replaced(text, kRow, "\"0.034, 0.059, 0.125\""),
         {},
         1,
         {"~ " + table + ": 2 of 9 values differ; the largest at [1,1]: 0.055 -> 0.059"}},
        {"a number written another way",
         replaced(text, "area : 1.62;", "area : 1.620e0;"),
         {},
         0,
         {}},
        {"cell removed", without_latch, {}, 1, {"- cell(LATHX1)"}},
        {"define changed",
         replaced(text, "define (drive_strength, cell, integer);",
                  "define (drive_strength, cell, float);"),
         {},
         1,
         {"~ define(drive_strength): cell, integer -> cell, float"}},
        {"arc moved to a related pin that has an arc already",
         replaced(text, "        related_pin : \"S\";\n", "        related_pin : \"B\";\n"),
         {},
         1,
         {"- cell(MUX2X1)/pin(Y)/timing[related_pin=S]",
          "+ cell(MUX2X1)/pin(Y)/timing[related_pin=B]#2"}},
    };
    for (const Case &c : cases) {
        // The same file name is used again for each case, so a case sees its own edit and none of
        // the earlier ones.
        const std::string edited = dir.write("edited.lib", c.edited);
        std::vector<std::string> args{"diff", lib, edited};
        // The options land after the two file names, so these cases also need the parser to accept
        // options behind files.
        args.insert(args.end(), c.options.begin(), c.options.end());
        Result r = dravik(args);
        EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.out << r.err;
        std::vector<std::string> got = lines(r.out);
        // A run that finds differences ends with a count line, which is checked loosely and taken
        // off. Equal libraries print nothing at all, and pop_back on an empty vector would be
        // undefined.
        if (!got.empty()) {
            EXPECT_NE(got.back().find(" difference"), std::string::npos) << c.name;
            got.pop_back();
        }
        // Comparing whole vectors makes an extra line, a lost line or a changed order fail too.
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

/* A library is equal to itself and to its own rewrite, also when a group
 * repeats an attribute (voltage_map, fanout_length, wire_load_from_area);
 * a change in the second of repeated attributes names that one. */
TEST(CliDiff, RepeatedAttributesAreMatchedByOccurrence)
{
    Scratch dir;
    const std::string kit = fixture("kit_cells.lib");
    const std::string rewrite = dir.path("rewrite.lib");
    ASSERT_EQ(dravik({"write", kit, "-o", rewrite}).status, 0);
    for (const std::string &other : {kit, rewrite}) {
        Result r = dravik({"diff", kit, other});
        EXPECT_EQ(r.status, 0) << other << "\n" << r.out << r.err;
        EXPECT_EQ(r.out.find("~ "), std::string::npos) << r.out;
    }
    const std::string edited = dir.write(
        "edited.lib", replaced(read_file(kit), "fanout_length (2, 1.0);", "fanout_length (2, 1.25);"));
    Result r = dravik({"diff", kit, edited});
    EXPECT_EQ(r.status, 1);
    std::vector<std::string> got = lines(r.out);
    ASSERT_FALSE(got.empty()) << r.err;
    EXPECT_EQ(got[0], "~ wire_load(small)/fanout_length#2: 2, 1 -> 2, 1.25");
    EXPECT_EQ(got.size(), 2u) << r.out;
}

TEST(CliDiff, AdditionsAreShownFromTheSecondLibraryAndJsonIsValid)
{
    Scratch dir;
    const std::string lib = example("cells.lib");
    std::string text = read_file(lib);
    text = replaced(text, "area : 1.08;", "area : 1.1;");
    text = replaced(text, "    pin (S) {\n",
                    "    pin (S2) {\n      direction : input;\n    }\n"
                    "    pin (S) {\n");
    const std::string edited = dir.write("edited.lib", text);
    Result r = dravik({"diff", "--format", "json", edited, lib});
    EXPECT_EQ(r.status, 1) << r.err;
    std::vector<Json> objects;
    std::string error;
    ASSERT_TRUE(parse_json_lines(r.out, objects, error)) << error;
    ASSERT_EQ(objects.size(), 3u) << r.out;
    EXPECT_EQ(objects[2].str("kind"), "summary");
    EXPECT_EQ(objects[2].get("differences")->number, 2);
    EXPECT_EQ(objects[0].str("kind"), "difference");
    EXPECT_EQ(objects[0].str("change"), "changed");
    EXPECT_EQ(objects[0].str("attribute"), "area");
    EXPECT_EQ(objects[0].get("old")->number, 1.1);
    EXPECT_EQ(objects[0].get("new")->number, 1.08);
    EXPECT_EQ(objects[1].str("change"), "removed");
    EXPECT_EQ(objects[1].str("what"), "group");
    EXPECT_EQ(objects[1].str("path"), "cell(MUX2X1)/pin(S2)");

    Result reverse = dravik({"diff", lib, edited});
    EXPECT_NE(reverse.out.find("+ cell(MUX2X1)/pin(S2)\n"), std::string::npos) << reverse.out;
}

TEST(CliDiff, UnreadableFilesAndBadOptions)
{
    const std::string lib = example("cells.lib");
    struct Case {
        std::vector<std::string> args;
        const char *err; /* in the one line on standard error */
    } cases[] = {
        {{"diff", lib, "/nonexistent.lib"}, "No such file or directory"},
        {{"diff", lib}, "two files"},
        {{"diff", lib, lib, lib}, "more than two"},
        {{"diff", "--tolerance", "-1", lib, lib}, "--tolerance"},
        {{"diff", "--abs", "x", lib, lib}, "--abs"},
    };
    // Status 2 keeps these failures apart from status 1, which a script would take as "the
    // libraries differ".
    for (const Case &c : cases) {
        Result r = dravik(c.args);
        EXPECT_EQ(r.status, 2) << c.err;
        EXPECT_EQ(lines(r.err).size(), 1u) << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
}

} // namespace
