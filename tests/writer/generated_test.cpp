// The benchmark's library generator (bench/make_library.py) against the
// reader and the checker: what it writes reads without a message, checks
// with nothing but notes, holds the constructs it promises, follows its
// options and gives the same bytes for the same options.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "ko4dr_dravik.h"
#include "messages.h"

namespace {

const char *const generator = DRAVIK_SOURCE_DIR "/bench/make_library.py";

/* Collects what the library prints by itself (reader warnings, stray
 * bytes, table-extraction problems), which the message handler never sees. */
void collect_print(int stream, const char *text, void *context)
{
    *static_cast<std::string *>(context) += (stream == 2 ? "[stderr] " : "[stdout] ");
    *static_cast<std::string *>(context) += text ? text : "(null)";
}

std::string file_contents(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

/* The first lines of a long text, for failure messages. */
std::string head(const std::string &text, int lines = 10)
{
    size_t end = 0;
    for (int n = 0; n < lines; n++) {
        end = text.find('\n', end);
        if (end == std::string::npos)
            return text;
        end++;
    }
    return end < text.size() ? text.substr(0, end) + "  ...\n" : text;
}

std::string reports(const std::vector<dravik_test::Message> &all)
{
    std::string text;
    for (const dravik_test::Message &m : all)
        text += "  [" + std::to_string(m.severity) + "/" + std::to_string(m.code) + "] " + m.text +
                "\n";
    return head(text);
}

/* Counts group types and attribute names below (and including) g. */
void count_tree(ko4drGroupIdT g, std::map<std::string, int> &groups,
                std::map<std::string, int> &attrs)
{
    ko4drErrorT err;
    groups[ko4drGroupGetGroupType(g, &err)]++;
    ko4drAttrsIdT ai = ko4drGroupGetAttrs(g, &err);
    for (ko4drAttrIdT a = ko4drIterNextAttr(ai, &err); a.v2; a = ko4drIterNextAttr(ai, &err))
        attrs[ko4drAttrGetName(a, &err)]++;
    ko4drIterQuit(ai, &err);
    ko4drGroupsIdT gi = ko4drGroupGetGroups(g, &err);
    for (ko4drGroupIdT c = ko4drIterNextGroup(gi, &err); c.v2; c = ko4drIterNextGroup(gi, &err))
        count_tree(c, groups, attrs);
    ko4drIterQuit(gi, &err);
}

/* The first group of the given type below g, depth first; null handle when none. */
ko4drGroupIdT first_of_type(ko4drGroupIdT g, const std::string &type)
{
    ko4drErrorT err;
    ko4drGroupIdT found = ko4drPIGetNullId(&err);
    ko4drGroupsIdT gi = ko4drGroupGetGroups(g, &err);
    for (ko4drGroupIdT c = ko4drIterNextGroup(gi, &err); c.v2 && !found.v2;
         c = ko4drIterNextGroup(gi, &err))
        found = type == ko4drGroupGetGroupType(c, &err) ? c : first_of_type(c, type);
    ko4drIterQuit(gi, &err);
    return found;
}

std::vector<int> table_shape(ko4drGroupIdT table)
{
    std::vector<int> sizes;
    dravik_value_data *d = dravik_get_values_data(table);
    if (!d)
        return sizes;
    for (int k = 0; k < d->dim_count; k++)
        sizes.push_back(d->dim_sizes[k]);
    dravik_destroy_value_data(d);
    return sizes;
}

class Generated : public dravik_test::StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        char tmpl[] = "/tmp/dravik-generated-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        dravik_set_print_sink(collect_print, &printed);
    }
    void TearDown() override
    {
        dravik_set_print_sink(nullptr, nullptr);
        for (const std::string &f : files)
            std::remove(f.c_str());
        rmdir(dir.c_str());
        StoreTest::TearDown();
    }
    /* Runs the generator with the options into a new file of the test's
     * directory and returns its path; the test fails when the run does. */
    std::string generate(const std::string &options, const std::string &name = "gen.lib")
    {
        files.push_back(dir + "/" + name);
        std::string cmd = "python3 '" + std::string(generator) + "' " + options + " -o '" +
                          files.back() + "' 2>/dev/null";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return files.back();
    }
    std::string dir;
    std::vector<std::string> files;
    std::string printed;
};

/* One set of generator options and what the library must then hold. */
struct Case {
    const char *label;
    const char *options;
    int cells;
    int table;   /* breakpoints per axis of the two-axis templates */
    int vectors; /* per output_current group; 0 for none */
};

const Case cases[] = {
    {"VectorsOnARectangularGrid", "--cells 30 --table 5 --ccs 6", 30, 5, 6},
    {"VectorsOnTheFullTableGrid", "--cells 22 --table 3 --ccs --samples 4", 22, 3, 9},
    {"TwoBreakpointTablesNoVectors", "--cells 24 --table 2 --seed 9", 24, 2, 0},
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.options;
}

class GeneratedCase : public Generated, public testing::WithParamInterface<Case> {};

TEST_P(GeneratedCase, ReadsAndChecksCleanAndHoldsEveryConstruct)
{
    const Case &c = GetParam();
    std::string path = generate(c.options);
    ASSERT_FALSE(HasFailure());

    ko4drReadDravikFile(path.c_str(), &err);
    ASSERT_EQ(err, KO4DR_NO_ERROR);
    EXPECT_TRUE(dravik_test::messages().empty()) << reports(dravik_test::messages());
    EXPECT_TRUE(printed.empty()) << "printed while reading:\n" << head(printed);
    printed.clear();
    ko4drGroupsIdT tops = ko4drPIGetGroups(&err);
    ko4drGroupIdT lib = ko4drIterNextGroup(tops, &err);
    ko4drIterQuit(tops, &err);
    ASSERT_TRUE(lib.v2);

    dravik_test::messages().clear();
    EXPECT_EQ(ko4drCheckDravikLibrary(lib, &err), KO4DR_NO_ERROR);
    std::vector<dravik_test::Message> not_notes;
    for (const dravik_test::Message &m : dravik_test::messages())
        if (m.severity != KO4DR_SEVERITY_NOTE)
            not_notes.push_back(m);
    EXPECT_TRUE(not_notes.empty()) << reports(not_notes);
    EXPECT_TRUE(printed.empty()) << "printed while checking:\n" << head(printed);
    printed.clear();

    /* A clean check means something only if the library holds what the
     * checker's rules look at. */
    std::map<std::string, int> groups, attrs;
    count_tree(lib, groups, attrs);
    EXPECT_EQ(groups["cell"], c.cells);
    for (const char *type :
         {"operating_conditions", "wire_load", "lu_table_template", "power_lut_template", "type",
          "pg_pin", "leakage_power", "ff", "ff_bank", "latch", "bus", "bundle", "timing",
          "cell_rise", "cell_fall", "rise_transition", "fall_transition", "rise_constraint",
          "fall_constraint", "internal_power", "rise_power", "fall_power"})
        EXPECT_GT(groups[type], 0) << "no " << type << " group";
    for (const char *name : {"clear", "preset", "clear_preset_var1", "three_state", "members",
                             "bus_type", "related_output_pin", "equal_or_opposite_output", "when",
                             "drive_strength", "vt_class"})
        EXPECT_GT(attrs[name], 0) << "no " << name << " attribute";
    int current_groups = groups["output_current_rise"] + groups["output_current_fall"];
    if (c.vectors) {
        EXPECT_GT(groups["output_current_rise"], 0);
        EXPECT_GT(groups["output_current_fall"], 0);
        EXPECT_EQ(groups["output_current_template"], 1);
        EXPECT_EQ(groups["vector"], c.vectors * current_groups);
        EXPECT_EQ(attrs["reference_time"], groups["vector"]);
    } else {
        EXPECT_EQ(current_groups + groups["vector"] + groups["output_current_template"], 0);
    }

    /* --table: a combinational delay table has two axes of that size (a
     * strong cell's states its own loads), a flip-flop's clock-to-output
     * table a third, smaller one. */
    ko4drGroupIdT inv = ko4drGroupFindGroupByName(lib, "INV_X1", "cell", &err);
    ko4drGroupIdT nand = ko4drGroupFindGroupByName(lib, "NAND2_X4", "cell", &err);
    ko4drGroupIdT dff = ko4drGroupFindGroupByName(lib, "DFF_X1", "cell", &err);
    ASSERT_TRUE(inv.v2 && nand.v2 && dff.v2);
    ko4drGroupIdT q = ko4drGroupFindGroupByName(dff, "Q", "pin", &err);
    ASSERT_TRUE(q.v2);
    int third = std::max(2, (c.table + 1) / 2);
    EXPECT_EQ(table_shape(first_of_type(inv, "cell_rise")), (std::vector<int>{c.table, c.table}));
    ko4drGroupIdT own = first_of_type(nand, "cell_rise");
    EXPECT_TRUE(ko4drGroupFindAttrByName(own, "index_2", &err).v2);
    EXPECT_EQ(table_shape(own), (std::vector<int>{c.table, c.table}));
    EXPECT_EQ(table_shape(first_of_type(q, "cell_rise")),
              (std::vector<int>{c.table, c.table, third}));
    EXPECT_TRUE(printed.empty()) << "printed while extracting tables:\n" << head(printed);
}

INSTANTIATE_TEST_SUITE_P(Options, GeneratedCase, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case> &info) {
                             return std::string(info.param.label);
                         });

TEST_F(Generated, SameOptionsGiveTheSameBytesAndTheSeedChangesThem)
{
    std::string a = file_contents(generate("--cells 22 --table 3 --ccs 4", "a.lib"));
    std::string b = file_contents(generate("--cells 22 --table 3 --ccs 4", "b.lib"));
    std::string c = file_contents(generate("--cells 22 --table 3 --ccs 4 --seed 2", "c.lib"));
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(a == b) << "two runs with the same options differ";
    /* The opening comment names the options; what follows must differ too. */
    size_t after_a = a.find("*/"), after_c = c.find("*/");
    ASSERT_TRUE(after_a != std::string::npos && after_c != std::string::npos);
    EXPECT_TRUE(a.substr(after_a) != c.substr(after_c)) << "the seed changed nothing";
}

/* Cells are written until the size is reached; no cell of the default
 * table size is as large as 60 KB. */
TEST_F(Generated, SizeIsReachedWithinOneCell)
{
    std::string path = generate("--size 0.5");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_GE(st.st_size, 500000);
    EXPECT_LT(st.st_size, 560000);
}

} // namespace
