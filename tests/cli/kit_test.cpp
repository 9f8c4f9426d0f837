/* dravik kit run as a user would: generated kits with one fault of each
 * kind injected (each reported once, in its corner, on its path, and
 * nothing else), differences between two corners made by editing the
 * bundled example, the order across corners (also on axes that differ),
 * corners that cannot be read, waivers shared with dravik check, and the
 * command line. */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "cli_support.h"

using namespace clitest;

namespace {

/* The kit that bench/make_kit.py writes into dir with the options given:
 * its manifest, and its corner files slowest first. */
struct Kit {
    Json manifest;
    std::vector<std::string> files;
};

Kit make_kit(const Scratch &dir, const std::string &options)
{
    Kit kit;
    std::string cmd = "python3 '" DRAVIK_SOURCE_DIR "/bench/make_kit.py' " + options + " -o '" +
                      dir.path("") + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::string error;
    EXPECT_TRUE(parse_json(read_file(dir.path("kit.json")), kit.manifest, error)) << error;
    if (const Json *corners = kit.manifest.get("corners"))
        for (const Json &c : corners->items)
            kit.files.push_back(dir.path(c.text));
    return kit;
}

/* The objects of a JSON run, and those of one kind. */
std::vector<Json> objects(const Result &r)
{
    std::vector<Json> all;
    std::string error;
    EXPECT_TRUE(parse_json_lines(r.out, all, error)) << error << "\n" << r.out;
    return all;
}

std::vector<Json> of_kind(const std::vector<Json> &all, const std::string &kind)
{
    std::vector<Json> out;
    for (const Json &o : all)
        if (o.str("kind") == kind)
            out.push_back(o);
    return out;
}

/* dravik kit ARGS FILES... in JSON. */
Result kit_json(std::vector<std::string> args, const std::vector<std::string> &files)
{
    args.insert(args.begin(), {"kit", "--format", "json"});
    args.insert(args.end(), files.begin(), files.end());
    return dravik(args);
}

/* (rule, file, path) of each report. */
using Place = std::tuple<std::string, std::string, std::string>;
std::multiset<Place> places(const std::vector<Json> &all)
{
    std::multiset<Place> out;
    for (const Json &r : of_kind(all, "report"))
        out.insert({r.str("rule"), r.str("file"), r.str("path")});
    return out;
}

TEST(CliKit, EachInjectedFaultIsReportedOnceInItsCornerAndNothingElse)
{
    Scratch dir;
    Kit kit = make_kit(dir, "--corners 3 --cells 8 --fault missing-cell --fault missing-arc "
                            "--fault area --fault falling-row --fault spike --fault order");
    ASSERT_EQ(kit.files.size(), 3u);
    std::multiset<Place> expected;
    for (const Json &f : kit.manifest.get("faults")->items)
        expected.insert({f.str("rule"), dir.path(f.str("corner")), f.str("path")});
    ASSERT_EQ(expected.size(), 6u);

    const std::string order = "--order=" + kit.files[0] + "," + kit.files[1] + "," + kit.files[2];
    Result r = kit_json({order, "-j", "3"}, kit.files);
    EXPECT_EQ(r.status, 1) << r.err;
    std::vector<Json> all = objects(r);
    EXPECT_EQ(places(all), expected) << r.out;
    ASSERT_FALSE(all.empty());
    const Json &summary = all.back();
    EXPECT_EQ(summary.str("kind"), "summary");
    EXPECT_EQ(summary.str("command"), "kit");
    EXPECT_EQ(summary.get("errors")->number, 5); /* the spike is a warning */
    EXPECT_EQ(summary.get("warnings")->number, 1);
    for (const char *rule : {"kit-cell-missing", "kit-arc-missing", "kit-area-differs",
                             "kit-table-falls", "kit-table-spike", "kit-order"})
        EXPECT_EQ(summary.get("rules")->get(rule) ? summary.get("rules")->get(rule)->number : 0, 1)
            << rule;
    EXPECT_EQ(of_kind(all, "corner").size(), 3u);

    /* every report of a table names a line of its corner; the order names both corners */
    for (const Json &rep : of_kind(all, "report")) {
        if (rep.str("rule") == "kit-cell-missing")
            continue; /* the corner that lacks it has no line for it */
        EXPECT_GT(rep.get("line")->number, 0) << rep.str("rule");
        if (rep.str("rule") == "kit-order") {
            EXPECT_EQ(rep.get("related")->str("file"), kit.files[0]);
            ASSERT_EQ(rep.get("more")->items.size(), 2u);
            EXPECT_NE(rep.get("more")->items[1].text.find("nom_temperature 125"), std::string::npos);
        }
    }

    /* one worker or several, and the text form, give the same reports */
    Result one = kit_json({order, "-j", "1"}, kit.files);
    EXPECT_EQ(one.out, r.out);
    std::vector<std::string> text_args{"kit", order, "--max-per-rule", "0"};
    text_args.insert(text_args.end(), kit.files.begin(), kit.files.end());
    Result text = dravik(text_args);
    EXPECT_EQ(text.status, 1);
    for (const Place &p : expected)
        EXPECT_NE(text.out.find(std::get<1>(p) + ":"), std::string::npos) << std::get<1>(p);
    EXPECT_NE(text.out.find("kit of 3 corners: failed (5 errors, 1 warning, 0 notes)"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("  kit-order: 1\n"), std::string::npos) << text.out;

    /* without --order no order report; a tolerance above the fall hides it */
    Result unordered = kit_json({"--tolerance", "0.05"}, kit.files);
    std::multiset<Place> left = expected;
    for (auto it = left.begin(); it != left.end();)
        it = std::get<0>(*it) == "kit-order" || std::get<0>(*it) == "kit-table-falls" ? left.erase(it)
                                                                                       : std::next(it);
    EXPECT_EQ(places(objects(unordered)), left) << unordered.out;
}

TEST(CliKit, CleanKitsPassAlsoInTheirOrderAndNotAgainstIt)
{
    Scratch dir;
    Kit kit = make_kit(dir, "--corners 4 --cells 6");
    ASSERT_EQ(kit.files.size(), 4u);
    /* the order by file names, slowest first */
    Result clean = kit_json({"--order", "kit_1.lib,kit_2.lib,kit_3.lib,kit_4.lib"}, kit.files);
    EXPECT_EQ(clean.status, 0) << clean.out << clean.err;
    std::vector<Json> all = objects(clean);
    EXPECT_TRUE(of_kind(all, "report").empty()) << clean.out;
    for (const Json &c : of_kind(all, "corner"))
        EXPECT_EQ(c.str("status"), "read");
    EXPECT_EQ(all.back().str("status"), "passed");

    /* the fastest corner said to be the slowest: each of its delay and
     * transition tables is out of order, once, against the corner after it */
    Result wrong = kit_json({"--order", "kit_4.lib,kit_1.lib,kit_2.lib,kit_3.lib"}, kit.files);
    EXPECT_EQ(wrong.status, 1);
    std::vector<Json> reports = of_kind(objects(wrong), "report");
    ASSERT_FALSE(reports.empty());
    std::set<std::string> tables;
    for (const Json &rep : reports) {
        EXPECT_EQ(rep.str("rule"), "kit-order");
        EXPECT_EQ(rep.str("file"), kit.files[0]);
        EXPECT_EQ(rep.get("related")->str("file"), kit.files[3]);
        tables.insert(rep.str("path"));
    }
    EXPECT_EQ(tables.size(), reports.size()) << "a table reported twice";
    Result listed = dravik({"tables", "--format", "json", kit.files[0]});
    long delays = 0;
    for (const Json &t : of_kind(objects(listed), "table"))
        for (const char *type : {"cell_rise", "cell_fall", "rise_transition", "fall_transition"})
            delays += t.str("table") == type;
    EXPECT_EQ((long)reports.size(), delays);
}

TEST(CliKit, DifferencesBetweenTwoCornersAreReportedInTheOddOne)
{
    const std::string base = read_file(example("cells.lib"));
    struct Case {
        const char *from, *to;
        const char *rule, *path;
    } cases[] = {
        {"pin (A) {\n      direction : input;\n      capacitance : 0.0012;",
         "pin (A) {\n      direction : output;\n      capacitance : 0.0012;", "kit-pin-direction",
         "cell(INVX1)/pin(A)"},
        {"function : \"!A\";", "function : \"A\";", "kit-pin-function", "cell(INVX1)/pin(Y)"},
        {"cell_footprint : \"inv\";", "cell_footprint : \"buf\";", "kit-footprint-differs",
         "cell(INVX1)"},
        {"area : 1.08;", "area : 1.18;", "kit-area-differs", "cell(INVX1)"},
        {"time_unit : \"1ns\";", "time_unit : \"1ps\";", "kit-units-differ", ""},
        {"timing_sense : negative_unate;\n        cell_rise (delay_3x3) {\n          values (\"0.019",
         "timing_sense : positive_unate;\n        cell_rise (delay_3x3) {\n          values (\"0.019",
         "kit-arc-sense", "cell(INVX1)/pin(Y)/timing[related_pin=A]"},
        {"    pin (A) {\n      direction : input;\n      capacitance : 0.0012;\n    }\n", "",
         "kit-pin-missing", "cell(INVX1)/pin(A)"},
        {"pin (A) {\n      direction : input;\n      capacitance : 0.0012;",
         "pin (A) {\n      direction : input;\n      capacitance : 0.0036;", "kit-capacitance",
         "cell(INVX1)/pin(A)"},
        /* a falling row in one corner is that corner's own fault; an entry
         * more than twice off the line through its neighbours is a spike */
        {"values (\"0.019, 0.036, 0.095\"", "values (\"0.019, 0.018, 0.095\"", "kit-table-falls",
         "cell(INVX1)/pin(Y)/timing[related_pin=A]/cell_rise(delay_3x3)"},
        {"values (\"0.019, 0.036, 0.095\"", "values (\"0.019, 0.016, 0.095\"", "kit-table-spike",
         "cell(INVX1)/pin(Y)/timing[related_pin=A]/cell_rise(delay_3x3)"},
        {"values (\"0.019, 0.036, 0.095\"", "values (\"-0.019, 0.036, 0.095\"",
         "kit-table-negative", "cell(INVX1)/pin(Y)/timing[related_pin=A]/cell_rise(delay_3x3)"},
        {"\"0.028, 0.047, 0.108\"", "\"0.018, 0.047, 0.108\"", "kit-table-falls-transition",
         "cell(INVX1)/pin(Y)/timing[related_pin=A]/cell_rise(delay_3x3)"},
        {"delay_model : table_lookup;", "delay_model : polynomial;", "kit-delay-model", ""},
        {"        fall_power (power_3x3) {\n          values (\"0.0008, 0.0009, 0.0012\", \\\n"
         "                  \"0.0009, 0.0010, 0.0013\", \\\n"
         "                  \"0.0013, 0.0014, 0.0016\");\n        }\n",
         "", "kit-table-missing", "cell(INVX1)/pin(Y)/internal_power[related_pin=A]/fall_power(power_3x3)"},
        {"cell_rise (delay_3x3) {\n          values (\"0.019, 0.036, 0.095\", \\\n"
         "                  \"0.028, 0.047, 0.108\", \\\n                  \"0.051, 0.074, 0.139\");",
         "cell_rise (delay_3x3) {\n          index_2 (\"0.001, 0.012\");\n"
         "          values (\"0.019, 0.036\", \"0.028, 0.047\", \"0.051, 0.074\");",
         "kit-table-shape", "cell(INVX1)/pin(Y)/timing[related_pin=A]/cell_rise(delay_3x3)"},
    };
    Scratch dir;
    const std::string a = dir.write("a.lib", base);
    for (const Case &c : cases) {
        const std::string b = dir.write("b.lib", replaced(base, c.from, c.to));
        Result r = kit_json({}, {a, b});
        std::multiset<Place> expected{{c.rule, b, c.path}};
        EXPECT_EQ(places(objects(r)), expected) << c.rule << "\n" << r.out;
        const std::string rule = c.rule;
        const bool warning = rule == "kit-capacitance" || rule == "kit-table-spike" ||
                             rule == "kit-table-falls-transition";
        EXPECT_EQ(r.status, warning ? 0 : 1) << c.rule;
    }

    /* a cell only one corner of three has: reported there, naming the others */
    const std::string extra =
        replaced(base, "  /* Inverter. */\n", "  cell (EXTRA) {\n    area : 1;\n  }\n  /* Inverter. */\n");
    const std::string c3 = dir.write("c.lib", extra);
    Result only = kit_json({}, {a, c3, dir.write("d.lib", base)});
    std::vector<Json> reports = of_kind(objects(only), "report");
    ASSERT_EQ(reports.size(), 1u) << only.out;
    EXPECT_EQ(reports[0].str("file"), c3);
    EXPECT_EQ(reports[0].str("path"), "cell(EXTRA)");
    EXPECT_NE(reports[0].str("text").find("missing in " + a + " and " + dir.path("d.lib")),
              std::string::npos)
        << reports[0].str("text");
}

TEST(CliKit, OrderOnAxesThatDifferIsJudgedAtTheSlowerCornersBreakpoints)
{
    /* the same entries on a load axis whose middle breakpoint moves: where
     * it moves down, the corner reaches its middle entry at a smaller load,
     * and so is slower than the other between the two */
    const std::string base = read_file(example("cells.lib"));
    Scratch dir;
    const std::string slow = dir.write("slow.lib", base);
    const std::string fast = dir.write(
        "fast.lib", replaced(base, "lu_table_template (delay_3x3) {\n    variable_1 : input_net_transition;\n"
                                   "    variable_2 : total_output_net_capacitance;\n"
                                   "    index_1 (\"0.01, 0.08, 0.3\");\n    index_2 (\"0.001, 0.012, 0.06\");",
                             "lu_table_template (delay_3x3) {\n    variable_1 : input_net_transition;\n"
                             "    variable_2 : total_output_net_capacitance;\n"
                             "    index_1 (\"0.01, 0.08, 0.3\");\n    index_2 (\"0.001, 0.006, 0.06\");"));
    Result r = kit_json({"--order", "slow.lib,fast.lib"}, {slow, fast});
    EXPECT_EQ(r.status, 1);
    std::vector<Json> reports = of_kind(objects(r), "report");
    ASSERT_FALSE(reports.empty()) << r.out;
    for (const Json &rep : reports) {
        EXPECT_EQ(rep.str("rule"), "kit-order");
        EXPECT_EQ(rep.str("file"), fast);
        EXPECT_NE(rep.str("text").find("the axes differ"), std::string::npos) << rep.str("text");
    }
    Result reversed = kit_json({"--order", "fast.lib,slow.lib"}, {slow, fast});
    EXPECT_EQ(reversed.status, 0) << reversed.out;
}

TEST(CliKit, CornersThatCannotBeReadFailTheKitAndTheOthersAreCompared)
{
    Scratch dir;
    const std::string good = example("cells.lib");
    const std::string syntax = dir.write("syntax.lib", "library (bad) {\n  cell (A) {\n    area : ;\n");
    const std::string missing = dir.path("missing.lib");
    const std::string other = dir.write("other.lib", replaced(read_file(good), "area : 1.08;", "area : 2;"));
    Result r = kit_json({"-j", "2"}, {good, syntax, missing, other});
    EXPECT_EQ(r.status, 2);
    std::vector<Json> all = objects(r);
    std::vector<Json> corners = of_kind(all, "corner");
    ASSERT_EQ(corners.size(), 4u);
    EXPECT_EQ(corners[0].str("status"), "read");
    EXPECT_EQ(corners[1].str("status"), "unreadable");
    EXPECT_EQ(corners[2].str("status"), "unreadable");
    EXPECT_NE(corners[2].str("reason").find("No such file"), std::string::npos)
        << corners[2].str("reason");
    std::set<std::string> files_reported;
    for (const Json &rep : of_kind(all, "report"))
        files_reported.insert(rep.str("file"));
    EXPECT_TRUE(files_reported.count(syntax)) << r.out;
    EXPECT_TRUE(files_reported.count(missing)) << r.out;
    EXPECT_EQ(places(all).count({"kit-area-differs", other, "cell(INVX1)"}), 1u) << r.out;
    EXPECT_EQ(all.back().str("status"), "unreadable");
    EXPECT_EQ(all.back().get("exit")->number, 2);
}

TEST(CliKit, WaiversAreSharedWithCheck)
{
    Scratch dir;
    Kit kit = make_kit(dir, "--corners 2 --cells 6 --fault missing-cell:2");
    const std::string waivers = dir.write(
        "waivers.txt", "# both commands read this file\n"
                       "kit-cell-missing cell(NOR2*)   # dropped from the fast corner\n"
                       "attr-not-allowed cell(*)/pin(*)\n"
                       "kit-table-spike *   # matches nothing here\n");
    Result r = kit_json({"--waivers", waivers}, kit.files);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::vector<Json> all = objects(r);
    EXPECT_EQ(all.back().get("waived")->number, 1);
    std::vector<Json> reports = of_kind(all, "report");
    ASSERT_EQ(reports.size(), 1u) << r.out; /* the stale kit waiver, as a note */
    EXPECT_EQ(reports[0].str("rule"), "waiver-unused");
    EXPECT_EQ(reports[0].str("file"), waivers + ":4");

    Result shown = kit_json({"--waivers", waivers, "--show-waived"}, kit.files);
    EXPECT_EQ(of_kind(objects(shown), "report").size(), 2u);
    Result by_option = kit_json({"--waive", "kit-cell-missing:cell(NOR2_X1)"}, kit.files);
    EXPECT_EQ(by_option.status, 0) << by_option.out;

    Result check = dravik({"check", "-q", "--waivers", waivers, kit.files[0]});
    EXPECT_NE(check.status, 2) << check.err;
    /* each command judges the waivers of its own rules only */
    EXPECT_EQ(check.out.find("kit-table-spike * matched no report"), std::string::npos)
        << check.out;
    EXPECT_NE(check.out.find("attr-not-allowed cell(*)/pin(*) matched no report"),
              std::string::npos)
        << check.out;
    Result bad = dravik({"kit", "--waive", "kit-no-such-rule", kit.files[0]});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("no rule is named 'kit-no-such-rule'"), std::string::npos) << bad.err;
}

TEST(CliKit, CommandLineAndRuleList)
{
    const std::string lib = example("cells.lib");
    struct Case {
        std::vector<std::string> args;
        const char *says;
    } cases[] = {
        {{"kit"}, "no FILE given"},
        {{"kit", "--order", "x.lib,cells.lib", lib}, "--order names 'x.lib'"},
        {{"kit", "--order", "cells.lib", lib}, "two corners or more"},
        {{"kit", "--order", "cells.lib,cells.lib", lib}, "twice"},
        {{"kit", "--tolerance", "-1", lib}, "--tolerance needs a number"},
        {{"kit", "--spike", "1", lib}, "--spike needs a number above 1"},
        {{"kit", "-j", "0", lib}, "-j needs a whole number"},
        {{"kit", "--format", "csv", lib}, "use one of text, json"},
    };
    for (const Case &c : cases) {
        Result r = dravik(c.args);
        EXPECT_EQ(r.status, 2) << c.says;
        EXPECT_EQ(r.out, "") << c.says;
        EXPECT_EQ(lines(r.err).size(), 1u) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    Result rules = dravik({"kit", "--format", "json", "--list-rules"});
    EXPECT_EQ(rules.status, 0);
    std::vector<Json> all = objects(rules);
    std::vector<Json> listed = of_kind(all, "rule");
    EXPECT_GE(listed.size(), 15u);
    for (const Json &rule : listed) {
        EXPECT_EQ(rule.str("rule").rfind("kit-", 0), 0u) << rule.str("rule");
        EXPECT_FALSE(rule.str("description").empty());
    }
    EXPECT_EQ(all.back().get("rules")->number, (double)listed.size());
    Result text = dravik({"kit", "--list-rules"});
    EXPECT_EQ(lines(text.out).size(), listed.size());

    /* the bundled examples as kits of one corner */
    Result clean = dravik({"kit", lib});
    EXPECT_EQ(clean.status, 0) << clean.out;
    EXPECT_NE(clean.out.find("kit of 1 corner: passed"), std::string::npos) << clean.out;
    Result broken = kit_json({}, {example("cells_broken.lib")});
    EXPECT_EQ(broken.status, 1);
    std::vector<Json> reports = of_kind(objects(broken), "report");
    ASSERT_EQ(reports.size(), 2u) << broken.out;
    for (const Json &rep : reports)
        EXPECT_EQ(rep.str("rule"), "kit-table-invalid");
}

} // namespace
