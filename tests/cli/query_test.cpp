/* dravik get, tables and stats on the bundled example: path queries with
 * wildcards, the table listing as numbers, the counts, and the JSON and
 * CSV forms of each. */
#include <gtest/gtest.h>

#include "cli_support.h"

using namespace clitest;

namespace {

// A printed line is the full path of the attribute, a tab and its value. Wildcards are replaced by
// the real names, and groups without a name get a selector such as [when=A], which tells two
// leakage_power groups of one cell apart.
TEST(CliGet, PathsSelectTheValuesTheyName)
{
    const std::string lib = example("cells.lib");
    // A path without a group step, such as nom_voltage, is looked up in the library itself. "*"
    // stands for a run of characters and "?" for one, so pin(?) fits A, B and Y of NAND2X1, yet Y
    // is not printed because it yields no capacitance. Both "timing" and "timing()" reach the
    // unnamed groups. The last two cases select nothing: one names an absent cell, the other a pin
    // without a matching arc.
    struct Case {
        std::vector<std::string> paths;
        std::vector<std::string> expected; /* the lines printed, in order */
    } cases[] = {
        {{"cell(*)/area"},
         {"cell(INVX1)/area\t1.08", "cell(NAND2X1)/area\t1.62", "cell(MUX2X1)/area\t3.24",
          "cell(DFFRX1)/area\t5.94", "cell(LATHX1)/area\t4.32", "cell(REG4X1)/area\t21.6"}},
        {{"cell(INV*)/pin(A)/capacitance"}, {"cell(INVX1)/pin(A)/capacitance\t0.0012"}},
        {{"cell(?AND2X1)/pin(?)/capacitance"},
         {"cell(NAND2X1)/pin(A)/capacitance\t0.0014", "cell(NAND2X1)/pin(B)/capacitance\t0.0013"}},
        {{"nom_voltage", "capacitive_load_unit"},
         {"nom_voltage\t0.9", "capacitive_load_unit\t1, pf"}},
        {{"library(demo_*)/revision"}, {"library(demo_cells)/revision\t2.1"}},
        {{"cell(DFFRX1)/pin(D)/timing/timing_type"},
         {"cell(DFFRX1)/pin(D)/timing[related_pin=CK,timing_type=setup_rising]/timing_type\t"
          "setup_rising",
          "cell(DFFRX1)/pin(D)/timing[related_pin=CK,timing_type=hold_rising]/timing_type\t"
          "hold_rising"}},
        {{"cell(REG4X1)/bus(*)/pin(*)/timing()/related_pin"},
         {"cell(REG4X1)/bus(D)/pin(D[3:0])/timing[related_pin=CK,timing_type=setup_rising]/"
          "related_pin\tCK",
          "cell(REG4X1)/bus(Q)/pin(Q[3:0])/timing[related_pin=CK,timing_type=rising_edge]/"
          "related_pin\tCK"}},
        {{"cell(INVX1)/leakage_power/value"},
         {"cell(INVX1)/leakage_power[when=A]/value\t0.81",
          "cell(INVX1)/leakage_power[when=!A]/value\t0.63"}},
        {{"cell(INVX1)/*_footprint", "cell(MUX2X1)/pin(Y)/function"},
         {"cell(INVX1)/cell_footprint\tinv", "cell(MUX2X1)/pin(Y)/function\t(A !S) + (B S)"}},
        {{"cell(NOPE)/area"}, {}},
        {{"cell(INVX1)/pin(A)/timing/related_pin"}, {}},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args{"get", lib};
        // Several paths go into one run, and the expected lines follow the order in which the
        // paths were given.
        args.insert(args.end(), c.paths.begin(), c.paths.end());
        Result r = dravik(args);
        EXPECT_EQ(lines(r.out), c.expected) << c.paths[0];
        // Finding nothing is status 1 and not a usage error; the message about it goes to standard
        // error, so standard output stays empty.
        EXPECT_EQ(r.status, c.expected.empty() ? 1 : 0) << c.paths[0] << r.err;
        if (c.expected.empty()) {
            EXPECT_NE(r.err.find("matches"), std::string::npos) << r.err;
        }
    }
}

// The four paths break the syntax in different ways: a parenthesis left open, a group with no
// attribute after it, an empty step between two slashes, and text behind a closing parenthesis.
// They get status 2, while a well-formed path that finds nothing gets 1.
TEST(CliGet, MalformedPathsAndUnreadableFilesAreUsageErrors)
{
    const std::string lib = example("cells.lib");
    for (const char *path : {"cell(INV", "cell(INVX1)", "cell(*)//area", "cell(A)x/area"}) {
        Result r = dravik({"get", lib, path});
        EXPECT_EQ(r.status, 2) << path;
        EXPECT_EQ(lines(r.err).size(), 1u) << r.err;
        // The message has to quote the path, so a user who gave several can tell which one was
        // meant.
        EXPECT_NE(r.err.find(path), std::string::npos) << r.err;
    }
    Result missing = dravik({"get", "/nonexistent/x.lib", "area"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("No such file or directory"), std::string::npos) << missing.err;
}

TEST(CliGet, JsonAndCsvFormsAreValidAndTyped)
{
    const std::string lib = example("cells.lib");
    const std::vector<std::string> paths = {"cell(NAND2X1)/area", "capacitive_load_unit",
                                            "cell(MUX2X1)/pin(Y)/function",
                                            "cell(*)/pin(CK)/clock"};
    std::vector<std::string> args{"get", "--format", "json", lib};
    args.insert(args.end(), paths.begin(), paths.end());
    Result r = dravik(args);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<Json> objects;
    std::string error;
    ASSERT_TRUE(parse_json_lines(r.out, objects, error)) << error;
    ASSERT_EQ(objects.size(), 6u) << r.out;
    EXPECT_EQ(objects[5].str("kind"), "summary");
    EXPECT_EQ(objects[5].get("matches")->number, 5);
    EXPECT_EQ(objects[0].str("kind"), "match");
    EXPECT_EQ(objects[0].get("value")->kind, Json::Number);
    EXPECT_EQ(objects[0].get("value")->number, 1.62);
    EXPECT_EQ(objects[0].get("line")->kind, Json::Number);
    const Json *unit = objects[1].get("value");
    ASSERT_EQ(unit->kind, Json::Array);
    ASSERT_EQ(unit->items.size(), 2u);
    EXPECT_EQ(unit->items[0].number, 1);
    EXPECT_EQ(unit->items[1].text, "pf");
    EXPECT_EQ(objects[2].get("value")->text, "(A !S) + (B S)");
    EXPECT_EQ(objects[3].get("value")->kind, Json::Bool);
    EXPECT_EQ(objects[3].str("group"), "cell(DFFRX1)/pin(CK)");

    args[2] = "csv";
    Result c = dravik(args);
    ASSERT_EQ(c.status, 0) << c.err;
    std::vector<std::vector<std::string>> rows;
    ASSERT_TRUE(parse_csv(c.out, rows, error)) << error << "\n" << c.out;
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"group", "attribute", "value", "file", "line"}));
    EXPECT_EQ(rows[2][1], "capacitive_load_unit");
    EXPECT_EQ(rows[2][2], "1, pf"); /* a comma inside a field */
    EXPECT_EQ(rows[3][2], "(A !S) + (B S)");
}

TEST(CliTables, ListsEveryTableWithItsPlaceAxesAndEntries)
{
    const std::string lib = example("cells.lib");
    Result stats = dravik({"stats", "--format", "json", lib});
    ASSERT_EQ(stats.status, 0) << stats.err;
    std::vector<Json> stats_objects;
    std::string error;
    ASSERT_TRUE(parse_json_lines(stats.out, stats_objects, error)) << error;
    ASSERT_EQ(stats_objects.size(), 2u);
    const Json &s = stats_objects[0];

    Result r = dravik({"tables", "--format", "json", lib});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<Json> tables;
    ASSERT_TRUE(parse_json_lines(r.out, tables, error)) << error;
    ASSERT_FALSE(tables.empty());
    EXPECT_EQ(tables.back().str("kind"), "summary");
    tables.pop_back();
    EXPECT_EQ((double)tables.size(), s.get("tables")->number);
    size_t entries = 0;
    for (const Json &t : tables) {
        const Json *index = t.get("index"), *values = t.get("values");
        ASSERT_TRUE(index && values && index->kind == Json::Array);
        /* the values nest one array per axis, each as long as its axis */
        const Json *level = values;
        for (const Json &axis : index->items) {
            ASSERT_EQ(level->kind, Json::Array) << t.str("path");
            ASSERT_EQ(level->items.size(), axis.items.size()) << t.str("path");
            level = &level->items[0];
        }
        EXPECT_EQ(level->kind, Json::Number);
        size_t n = 1;
        for (const Json &axis : index->items)
            n *= axis.items.size();
        entries += n;
    }

    Result csv = dravik({"tables", "--format", "csv", lib});
    std::vector<std::vector<std::string>> rows;
    ASSERT_TRUE(parse_csv(csv.out, rows, error)) << error;
    EXPECT_EQ(rows.size(), entries + 1) << "one row per entry and the header";
    /* NAND2X1, arc from A, cell_rise at index_1 0.08 and index_2 0.012 */
    bool found = false;
    for (const auto &row : rows)
        found = found || (row[2] == "NAND2X1" && row[3] == "Y" && row[4] == "A" &&
                          row[7] == "cell_rise" && row[8] == "delay_3x3" && row[9] == "0.08" &&
                          row[10] == "0.012" && row[16] == "0.055");
    EXPECT_TRUE(found) << csv.out.substr(0, 600);
}

TEST(CliTables, SelectionByCellAndPin)
{
    const std::string lib = example("cells.lib");
    struct Case {
        std::vector<std::string> options;
        size_t tables;
        std::string cell, pin; /* every table's, when not empty */
    } cases[] = {
        {{"--cell", "NAND*", "--pin", "Y"}, 8, "NAND2X1", "Y"},
        {{"--cell", "DFFRX1", "--pin", "D"}, 4, "DFFRX1", "D"},
        {{"--cell", "REG4X1", "--pin", "Q*"}, 4, "REG4X1", "Q[3:0]"},
        {{"--cell", "MUX2X1"}, 12, "MUX2X1", "Y"},
        {{"--cell", "INVX1", "--pin", "A"}, 0, "", ""},
        {{"--cell", "NOPE"}, 0, "", ""},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args{"tables", "--format", "json", lib};
        args.insert(args.end(), c.options.begin(), c.options.end());
        Result r = dravik(args);
        EXPECT_EQ(r.status, c.tables ? 0 : 1) << c.options[1];
        std::vector<Json> tables;
        std::string error;
        ASSERT_TRUE(parse_json_lines(r.out, tables, error)) << error;
        ASSERT_FALSE(tables.empty());
        tables.pop_back(); /* the summary */
        EXPECT_EQ(tables.size(), c.tables) << c.options[1];
        for (const Json &t : tables) {
            EXPECT_EQ(t.str("cell"), c.cell);
            EXPECT_EQ(t.str("pin"), c.pin);
        }
    }
}

TEST(CliTables, ATableProblemGoesToStandardErrorWithItsPlace)
{
    /* the broken example's rise_transition at line 155 has 8 of 9 numbers */
    const std::string lib = example("cells_broken.lib");
    Result r = dravik({"tables", "--format", "csv", "--cell", "NAND2X1", lib});
    EXPECT_EQ(r.status, 1);
    std::vector<std::vector<std::string>> rows;
    std::string error;
    EXPECT_TRUE(parse_csv(r.out, rows, error)) << error;
    EXPECT_NE(r.err.find(lib + ":155: error: invalid table "), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("vs. 9 expected"), std::string::npos) << "told once, by the command";
}

/* Tables that do not read cleanly are marked with their problem, their
 * numbers given as read and never shaped into rows; the exit status says
 * so, and --valid-only leaves them out. */
TEST(CliTables, InvalidTablesAreMarkedNotReshaped)
{
    Scratch dir;
    const std::string lib = dir.write("t.lib", "library (t) {\n"
                                               "  lu_table_template (t33) {\n"
                                               "    index_1 (\"1, 2, 3\");\n"
                                               "    index_2 (\"10, 20, 30\");\n"
                                               "  }\n"
                                               "  cell (c) {\n"
                                               "    pin (z) {\n"
                                               "      timing () {\n"
                                               "        cell_rise (t33) {\n"
                                               "          values (\"1, 2, 3\", \"4, 5\", \"6, 7, 8\");\n"
                                               "        }\n"
                                               "        cell_fall (scalar) {\n"
                                               "          values (1.5);\n"
                                               "        }\n"
                                               "        rise_transition (gone) {\n"
                                               "          values (\"1, 2\");\n"
                                               "        }\n"
                                               "        fall_transition (t33) {\n"
                                               "          values (\"1, 2, 3\", \"4, 5, 6\", \"7, 8, 9\");\n"
                                               "        }\n"
                                               "      }\n"
                                               "    }\n"
                                               "  }\n"
                                               "}\n");
    struct Expected {
        const char *table;
        bool valid;
        const char *problem; /* the start of it */
        std::vector<double> numbers;
        int line;
    } expected[] = {
        {"cell_rise", false, "string 2 of values holds 2 numbers", {1, 2, 3, 4, 5, 6, 7, 8}, 9},
        {"cell_fall", false, "value 1 of values is not a string", {}, 12},
        {"rise_transition", false, "the template 'gone' is not in the library", {1, 2}, 15},
        {"fall_transition", true, "", {1, 2, 3, 4, 5, 6, 7, 8, 9}, 18},
    };
    Result r = dravik({"tables", "--format", "json", lib});
    EXPECT_EQ(r.status, 1);
    std::vector<Json> objects;
    std::string error;
    ASSERT_TRUE(parse_json_lines(r.out, objects, error)) << error;
    ASSERT_EQ(objects.size(), 5u) << r.out;
    for (size_t i = 0; i < 4; i++) {
        const Json &t = objects[i];
        const Expected &e = expected[i];
        SCOPED_TRACE(e.table);
        EXPECT_EQ(t.str("kind"), "table");
        EXPECT_EQ(t.str("table"), e.table);
        ASSERT_TRUE(t.get("valid"));
        EXPECT_EQ(t.get("valid")->boolean, e.valid);
        EXPECT_EQ(t.str("problem").rfind(e.problem, 0), 0u) << t.str("problem");
        std::vector<double> numbers;
        const Json *values = t.get("values");
        ASSERT_TRUE(values && values->kind == Json::Array);
        for (const Json &v : values->items) {
            if (v.kind == Json::Array) { /* a clean table nests its rows */
                EXPECT_TRUE(e.valid);
                for (const Json &x : v.items)
                    numbers.push_back(x.number);
            } else {
                EXPECT_FALSE(e.valid) << "an invalid table comes in one list";
                numbers.push_back(v.number);
            }
        }
        EXPECT_EQ(numbers, e.numbers);
        if (!e.valid) {
            EXPECT_NE(r.err.find(lib + ":" + std::to_string(e.line) + ": error: invalid table"),
                      std::string::npos)
                << r.err;
        }
    }
    EXPECT_EQ(objects[4].str("kind"), "summary");
    EXPECT_EQ(objects[4].get("invalid")->number, 3);

    Result csv = dravik({"tables", "--format", "csv", lib});
    std::vector<std::vector<std::string>> rows;
    ASSERT_TRUE(parse_csv(csv.out, rows, error)) << error;
    ASSERT_EQ(rows[0][17], "valid");
    EXPECT_EQ(rows[1][7], "cell_rise");
    EXPECT_EQ(rows[1][9], "") << "no breakpoints for the numbers of an invalid table";
    EXPECT_EQ(rows[1][17], "false");
    EXPECT_EQ(rows.back()[17], "true");
    EXPECT_EQ(rows.back()[9], "3");

    Result text = dravik({"tables", lib});
    EXPECT_NE(text.out.find("  invalid: string 2 of values holds 2 numbers; index_2 has 3\n"
                            "  index_1: 1, 2, 3\n  index_2: 10, 20, 30\n"
                            "  values as read: 1, 2, 3, 4, 5, 6, 7, 8\n"),
              std::string::npos)
        << text.out;

    Result valid = dravik({"tables", "--valid-only", "--format", "json", lib});
    EXPECT_EQ(valid.status, 0) << valid.err;
    objects.clear();
    ASSERT_TRUE(parse_json_lines(valid.out, objects, error)) << error;
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0].str("table"), "fall_transition");
}

/* The tables of a library in the style of current kits all read cleanly,
 * number for number as the file writes them. */
TEST(CliTables, KitLibraryTablesMatchTheirText)
{
    const std::string kit = fixture("kit_cells.lib");
    Result r = dravik({"tables", "--format", "json", "--cell", "AOBUF", "--pin", "Y", kit});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<Json> objects;
    std::string error;
    ASSERT_TRUE(parse_json_lines(r.out, objects, error)) << error;
    ASSERT_GE(objects.size(), 2u);
    const Json &first = objects[0]; /* the cell_rise of the arc from A */
    EXPECT_EQ(first.str("table"), "cell_rise");
    const Json *values = first.get("values");
    ASSERT_TRUE(values && values->items.size() == 2);
    EXPECT_EQ(values->items[1].items[0].number, 0.030);
    EXPECT_EQ(values->items[1].items[1].number, 0.045);
    for (const Json &t : objects) {
        if (t.str("kind") == "table") {
            EXPECT_TRUE(t.get("valid")->boolean) << t.str("path") << ": " << t.str("problem");
        }
    }
}

TEST(CliStats, CountsAndPerCellLines)
{
    const std::string lib = example("cells.lib");
    Result r = dravik({"stats", lib});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char *line : {"cells        6", "pins         19", "buses        2",
                             "timing arcs  15", "templates    3", "library      demo_cells"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << " in\n" << r.out;

    Result cells = dravik({"stats", "--cells", "--format", "csv", lib});
    ASSERT_EQ(cells.status, 0);
    std::vector<std::vector<std::string>> rows;
    std::string error;
    ASSERT_TRUE(parse_csv(cells.out, rows, error)) << error;
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"library", "cell", "area", "pins", "arcs"}));
    EXPECT_EQ(rows[6], (std::vector<std::string>{"demo_cells", "REG4X1", "21.6", "3", "2"}));
    EXPECT_EQ(rows[4], (std::vector<std::string>{"demo_cells", "DFFRX1", "5.94", "4", "4"}));

    Result json = dravik({"stats", "--cells", "--format", "json", lib});
    std::vector<Json> objects;
    ASSERT_TRUE(parse_json_lines(json.out, objects, error)) << error;
    ASSERT_EQ(objects.size(), 8u);
    EXPECT_EQ(objects[6].str("kind"), "stats");
    EXPECT_EQ(objects[6].get("size")->number, (double)read_file(lib).size());
    EXPECT_EQ(objects[7].str("kind"), "summary");

    Result csv = dravik({"stats", "--format", "csv", lib});
    rows.clear();
    ASSERT_TRUE(parse_csv(csv.out, rows, error)) << error;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][1], "library");
    EXPECT_EQ(rows[1][1], "demo_cells");
}

/* The pins of a cell's test_cell group are not pins of the cell; the
 * per-cell columns stay aligned under long names. */
TEST(CliStats, TestCellPinsAndLongNames)
{
    Scratch dir;
    const std::string lib = dir.write(
        "t.lib", "library (t) {\n"
                 "  cell (A_CELL_WITH_A_VERY_LONG_NAME_INDEED_X1) {\n"
                 "    area : 1;\n"
                 "    pin (D) { direction : input; }\n"
                 "    test_cell () {\n"
                 "      pin (D) { direction : input; }\n"
                 "      pin (Q) { direction : output; }\n"
                 "    }\n"
                 "  }\n"
                 "  cell (B) {\n    area : 123.25;\n  }\n"
                 "}\n");
    Result r = dravik({"stats", "--cells", lib});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> got = lines(r.out);
    ASSERT_EQ(got.size(), 3u) << r.out;
    EXPECT_EQ(got[1].substr(got[1].size() - 17), "1       1       0") << got[1];
    EXPECT_EQ(got[0].size(), got[1].size()) << r.out;
    EXPECT_EQ(got[1].size(), got[2].size()) << r.out;
    Result totals = dravik({"stats", lib});
    EXPECT_NE(totals.out.find("pins         1\n"), std::string::npos) << totals.out;
}

} // namespace
