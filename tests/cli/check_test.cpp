/* dravik check run as a user would: exit statuses over one and several
 * files (in turn and in worker processes), report lines and JSON lines,
 * the reader's own messages as reports, and agreement with what the
 * library's message handler says. */
#include <gtest/gtest.h>

#include <regex>

#include "cli_support.h"
#include "ko4dr_dravik.h"

using namespace clitest;

namespace {

const char kSyntaxError[] = "library (bad) {\n  cell (A) {\n    area : ;\n  }\n}\n";

TEST(CliCheck, ExitStatusIsTheWorstFileAndOutputKeepsTheOrderGiven)
{
    Scratch dir;
    const std::string clean = example("cells.lib"), broken = example("cells_broken.lib");
    const std::string missing = dir.path("missing.lib");
    const std::string syntax = dir.write("syntax.lib", kSyntaxError);
    struct Case {
        std::vector<std::string> files;
        int status;
    } cases[] = {
        {{clean}, 0},
        {{broken}, 1},
        {{missing}, 2},
        {{syntax}, 2},
        {{dir.path("")}, 2}, /* a directory */
        {{clean, broken, clean}, 1},
        {{broken, missing, clean, syntax}, 2},
    };
    for (const Case &c : cases) {
        std::vector<std::string> in_turn{"check", "-j", "1"}, parallel{"check", "-j", "3"};
        in_turn.insert(in_turn.end(), c.files.begin(), c.files.end());
        parallel.insert(parallel.end(), c.files.begin(), c.files.end());
        Result a = dravik(in_turn), b = dravik(parallel);
        EXPECT_EQ(a.status, c.status) << a.out << a.err;
        EXPECT_EQ(b.status, c.status) << b.out << b.err;
        EXPECT_EQ(a.out, b.out) << "worker processes changed the output";
        /* each file's summary, in the order given */
        size_t at = 0;
        for (const std::string &f : c.files) {
            size_t found = a.out.find("\n" + f + ": ", at);
            if (at == 0 && a.out.rfind(f + ": ", 0) == 0) {
                found = 0;
            }
            ASSERT_NE(found, std::string::npos) << f << " missing in\n" << a.out;
            at = found + 1;
        }
        if (c.files.size() > 1) {
            EXPECT_NE(a.out.find(std::to_string(c.files.size()) + " files: "), std::string::npos);
        }
    }
}

TEST(CliCheck, ReportsOfTheBrokenExampleWithPlacesAndContinuations)
{
    const std::string broken = example("cells_broken.lib");
    Result r = dravik({"check", broken});
    ASSERT_EQ(r.status, 1) << r.err;
    const std::regex report("^(.+?)(:([0-9]+))?: (error|warning|note): (.+) \\[([a-z0-9-]+)\\]$");
    std::vector<std::string> places; /* "LINE severity" of each located report */
    std::string continuation_of_83;
    std::string last;
    for (const std::string &l : lines(r.out)) {
        std::smatch m;
        if (l.rfind("    ", 0) == 0) { /* a continuation line under the report before */
            if (last == "83 warning")
                continuation_of_83 += l;
            continue;
        }
        if (l.rfind(broken + ": failed (", 0) == 0)
            continue;
        ASSERT_TRUE(std::regex_match(l, m, report)) << "not a report line: " << l;
        EXPECT_EQ(m[1].str(), broken);
        last = m[3].str() + " " + m[4].str();
        if (m[3].matched)
            places.push_back(last);
    }
    /* in line order, the reader's among the checker's; the value report
     * that the check does not count is a warning */
    const std::vector<std::string> expected = {"4 note",    "5 note",    "83 warning",
                                               "141 error", "155 error", "254 error",
                                               "323 error", "337 error", "364 warning"};
    EXPECT_EQ(places, expected) << r.out;
    /* the allowed values of the value report belong to it */
    EXPECT_NE(continuation_of_83.find("allowed: inout input"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(broken + ": failed (5 errors, 2 warnings, 3 notes; syntax tables: cmos)"),
              std::string::npos)
        << r.out;

    Result quiet = dravik({"check", "--quiet", broken});
    EXPECT_EQ(quiet.status, 1);
    EXPECT_EQ(quiet.out.find(": note: "), std::string::npos) << quiet.out;
    EXPECT_NE(quiet.out.find("3 notes"), std::string::npos) << "notes are still counted";
}

/* The JSON lines of a run: every line an object of a known kind with
 * fields of the right types; each file's counts agree with its reports
 * (but for the notes, which --quiet leaves out and still counts), an
 * error is always counted, and one summary ends the output. */
void expect_valid_check_json(const Result &r, size_t files, bool quiet)
{
    std::vector<Json> objects;
    std::string error;
    ASSERT_TRUE(parse_json_lines(r.out, objects, error)) << error;
    ASSERT_FALSE(objects.empty());
    long counted[3] = {0, 0, 0};
    size_t file_records = 0;
    for (size_t i = 0; i < objects.size(); i++) {
        const Json &o = objects[i];
        std::string kind = o.str("kind");
        if (kind == "report") {
            ASSERT_NE(o.get("file"), nullptr);
            EXPECT_EQ(o.get("file")->kind, Json::String);
            ASSERT_NE(o.get("line"), nullptr);
            EXPECT_TRUE(o.get("line")->kind == Json::Null || o.get("line")->kind == Json::Number);
            EXPECT_EQ(o.str("code").rfind("KO4DR_", 0), 0u);
            EXPECT_FALSE(o.str("text").empty());
            ASSERT_NE(o.get("counted"), nullptr);
            EXPECT_EQ(o.get("counted")->kind, Json::Bool);
            std::string s = o.str("severity");
            ASSERT_TRUE(s == "note" || s == "warning" || s == "error") << s;
            EXPECT_TRUE(s != "error" || o.get("counted")->boolean) << o.str("text");
            std::string lib = o.str("library_severity");
            EXPECT_TRUE(lib == s || (lib == "error" && s == "warning")) << lib << " " << s;
            counted[s == "note" ? 0 : s == "warning" ? 1 : 2]++;
            EXPECT_FALSE(quiet && s == "note");
        } else if (kind == "file") {
            file_records++;
            ASSERT_NE(o.get("errors"), nullptr);
            EXPECT_EQ(o.get("errors")->number, counted[2]);
            EXPECT_EQ(o.get("warnings")->number, counted[1]);
            if (!quiet) {
                EXPECT_EQ(o.get("notes")->number, counted[0]);
            }
            counted[0] = counted[1] = counted[2] = 0;
        } else {
            EXPECT_EQ(kind, "summary");
            EXPECT_EQ(i + 1, objects.size()) << "the summary comes last";
            EXPECT_EQ(o.str("command"), "check");
            EXPECT_EQ(o.get("files")->number, (double)files);
        }
    }
    EXPECT_EQ(file_records, files);
    EXPECT_EQ(objects.back().str("kind"), "summary");
}

TEST(CliCheck, JsonLinesAreValidAndHoldOnlyWhatTheyShould)
{
    Scratch dir;
    /* a file with everything the reader prints itself: an include notice
     * and error, stray bytes (a backtick, a NUL, a byte that is not UTF-8),
     * an unterminated string, a misplaced brace, a missing colon blank */
    std::string odd = "library (odd) {\n"
                      "  technology (cmos);\n"
                      "  delay_model : table_lookup;\n"
                      "  include_file (no_such_part.lib);\n"
                      "  ` \xff\n"
                      "  cell (A) {\n"
                      "    cell_footprint : \"open;\n"
                      "  }\n"
                      "  cell (B)\n"
                      "  {\n"
                      "    area: 2;\n"
                      "  }\n"
                      "}\n";
    odd.insert(odd.find('`') + 1, 1, '\0');
    const std::string path = dir.write("odd.lib", odd);
    Result r = dravik(
        {"check", "--format", "json", path, example("cells_broken.lib"), dir.path("missing.lib")});
    EXPECT_EQ(r.status, 2);
    expect_valid_check_json(r, 3, false);
    for (const char *text :
         {"including file no_such_part.lib", "include file", "stray text: \\\"`\\\\0\\\\xff",
          "unterminated string", "Opening Curly", "space must precede Colon"})
        EXPECT_NE(r.out.find(text), std::string::npos) << text << " missing in\n" << r.out;
    EXPECT_EQ(r.err, "");

    Result one = dravik({"check", "--format=json", "-q", example("cells.lib")});
    EXPECT_EQ(one.status, 0);
    expect_valid_check_json(one, 1, true);
    std::vector<Json> objects;
    std::string error;
    ASSERT_TRUE(parse_json_lines(one.out, objects, error));
    ASSERT_EQ(objects.size(), 2u) << "only the file and the summary without notes";
    for (const Json &o : objects) {
        EXPECT_EQ(o.str("status"), "passed");
        EXPECT_EQ(o.str("syntax_tables"), "cmos");
        EXPECT_EQ(o.str("delay_model"), "table_lookup");
    }
}

TEST(CliCheck, ASyntaxErrorIsReportedWithItsLineAndNotChecked)
{
    Scratch dir;
    const std::string path = dir.write("bad.lib", kSyntaxError);
    Result r = dravik({"check", path});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find(path + ":3: error: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(path + ": not checked: the read found a syntax error"), std::string::npos);

    Result missing = dravik({"check", dir.path("nope.lib")});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.out.find("No such file or directory"), std::string::npos) << missing.out;
}

/* The reader's own lines from inside an included file carry that file's
 * name and its line numbers; the including file's keep theirs. */
TEST(CliCheck, ReaderLinesFromAnIncludedFileNameThatFile)
{
    using namespace std::string_literals; /* texts holding NUL bytes */
    Scratch dir;
    const std::string sub = dir.write("sub.lib", "cell (X) {\n  area : 1 ;\n  /* a\0b */\n}\n"s);
    const std::string top = dir.write(
        "top.lib", "library (L) {\n  /* c\0d */\n  include_file("s + sub + ");\n}\n");
    Result r = dravik({"check", top});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(top + ":2: warning: 1 NUL byte(s) inside a comment dropped. "
                               "[lexer-nul-bytes]\n" +
                         top + ":3: note: including file " + sub + " [include-file]\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\n" + sub + ":3: warning: 1 NUL byte(s) inside a comment dropped. "
                                      "[lexer-nul-bytes]\n"),
              std::string::npos)
        << r.out;
}

/* What the message handler got during a read and check in this process. */
struct Handled {
    ko4drSeverityT severity;
    std::string text;
};
std::vector<Handled> handled;

/* A message handler that keeps every report in handled. */
void record(ko4drSeverityT severity, ko4drErrorT, ko4drStringT text, ko4drErrorT *)
{
    handled.push_back({severity, text ? text : ""});
}

/* A print sink that drops what the library prints. */
void ignore_print(int, const char *, void *) {}

TEST(CliCheck, ReportsAgreeWithTheLibrarysMessageHandler)
{
    const std::string broken = example("cells_broken.lib");
    handled.clear();
    ko4drErrorT err;
    ko4drPIInit(&err);
    ko4drPISetMessageHandler(record, &err);
    dravik_print_sink old_sink = dravik_set_print_sink(ignore_print, nullptr);
    ko4drReadDravikFile(broken.c_str(), &err);
    ASSERT_EQ(err, KO4DR_NO_ERROR);
    ko4drGroupsIdT tops = ko4drPIGetGroups(&err);
    ko4drGroupIdT lib = ko4drIterNextGroup(tops, &err);
    ko4drIterQuit(tops, &err);
    ko4drErrorT verdict = ko4drCheckDravikLibrary(lib, &err);
    ko4drPIQuit(&err);
    dravik_set_print_sink(old_sink, nullptr);
    EXPECT_EQ(verdict, KO4DR_SYNTAX_ERROR);

    Result r = dravik({"check", "--format", "json", broken});
    EXPECT_EQ(r.status, verdict == KO4DR_NO_ERROR ? 0 : 1);
    std::vector<Json> objects;
    std::string error;
    ASSERT_TRUE(parse_json_lines(r.out, objects, error)) << error;
    /* Each handler report that does not continue the one before (by its
     * indentation) is one report of the program (which gives them in line
     * order), with the same library severity, its text the handler's after
     * the place. */
    const char *const words[] = {"note", "warning", "error"};
    std::vector<bool> used(objects.size(), false);
    for (const Handled &h : handled) {
        if (!h.text.empty() && h.text[0] == ' ')
            continue;
        std::string first = h.text.substr(0, h.text.find('\n'));
        while (!first.empty() && first.back() == ' ')
            first.pop_back();
        bool found = false;
        for (size_t next = 0; next < objects.size() && !found; next++) {
            const Json &o = objects[next];
            std::string text = o.str("text");
            found = !used[next] && o.str("kind") == "report" &&
                    o.str("library_severity") == words[h.severity] &&
                    first.size() >= text.size() &&
                    first.compare(first.size() - text.size(), text.size(), text) == 0;
            if (found)
                used[next] = true;
        }
        EXPECT_TRUE(found) << "no report of the program for: " << h.text;
    }
}

} // namespace

namespace {

/* A library in the style of current kits checks clean by default, and
 * against the built-in syntax tables alone it does not; entries of the user's
 * own add to what is accepted, and a malformed entry file is refused. */
TEST(CliCheck, WhatIsAcceptedBeyondTheTables)
{
    Scratch dir;
    const std::string kit = fixture("kit_cells.lib");
    Result by_default = dravik({"check", "-q", kit});
    EXPECT_EQ(by_default.status, 0) << by_default.out << by_default.err;
    Result tables_only = dravik({"check", "-q", "--syntax-tables-only", kit});
    EXPECT_EQ(tables_only.status, 1);
    EXPECT_NE(tables_only.out.find(kit + ":92: error: The is_filler_cell attribute is not allowed "
                                         "in the cell group in this context."),
              std::string::npos)
        << tables_only.out;

    const std::string lib =
        dir.write("own.lib", "library (own) {\n  cell (c) {\n    corner_kind : slow;\n  }\n}\n");
    EXPECT_EQ(dravik({"check", "-q", lib}).status, 1);
    const std::string accept =
        dir.write("own.accept", "# our corners\ncell corner_kind : enum(slow, fast)\n");
    Result own = dravik({"check", "-q", "--accept", accept, lib});
    EXPECT_EQ(own.status, 0) << own.out;
    EXPECT_EQ(dravik({"check", "-q", "--syntax-tables-only", "--accept", accept, lib}).status, 0);

    const std::string bad = dir.write("bad.accept", "cell corner_kind enum(slow)\n");
    Result refused = dravik({"check", "--accept", bad, lib});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find(bad + ":1: expected ':', '(' or '+=' after corner_kind"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(refused.out, "");
}

} // namespace

namespace {

/* Waivers hide the reports they take and leave them out of the exit
 * status, count them, list them on request and tell when one took none;
 * the limit per rule cuts text output only; the rules can be listed. */
TEST(CliCheck, WaiversLimitsAndTheRuleList)
{
    Scratch dir;
    const std::string broken = example("cells_broken.lib");
    /* every counted problem of the broken example, waived by rule */
    std::vector<std::string> all{"check", "-q", broken};
    for (const char *rule : {"attr-not-allowed", "table-row-length",
                             "timing-delay-without-transition", "attr-out-of-range",
                             "table-template-missing"}) {
        all.push_back("--waive");
        all.push_back(rule);
    }
    Result waived = dravik(all);
    EXPECT_EQ(waived.status, 0) << waived.out;
    EXPECT_NE(waived.out.find("passed (0 errors, 2 warnings, 3 notes, 5 waived;"),
              std::string::npos)
        << waived.out;
    EXPECT_EQ(waived.out.find("[attr-not-allowed]"), std::string::npos);

    /* a glob over the group path: one cell's problems only */
    Result one = dravik({"check", "-q", "--waive", "attr-not-allowed:cell(NAND*)/pin(B)", broken});
    EXPECT_EQ(one.status, 1);
    EXPECT_NE(one.out.find("1 waived"), std::string::npos) << one.out;

    /* a waiver file, a stale waiver, the waived shown */
    const std::string file = dir.write("w.txt", "# waivers of the release\n"
                                                "attr-out-of-range cell(*)  # known\n"
                                                "bus-type-missing *  # matches nothing\n");
    Result from_file = dravik({"check", "-q", "--show-waived", "--waivers", file, broken});
    EXPECT_EQ(from_file.status, 1);
    EXPECT_NE(from_file.out.find("[attr-out-of-range] (waived)"), std::string::npos)
        << from_file.out;
    EXPECT_NE(from_file.out.find(file + ":3: note: the waiver bus-type-missing * matched no "
                                        "report [waiver-unused]"),
              std::string::npos)
        << from_file.out;

    /* the same in worker processes: the uses come back from the workers */
    Result parallel = dravik({"check", "-q", "-j", "2", "--waivers", file, broken, broken});
    EXPECT_NE(parallel.out.find("bus-type-missing * matched no report"), std::string::npos)
        << parallel.out;
    EXPECT_EQ(parallel.out.find("attr-out-of-range cell(*) matched no report"),
              std::string::npos);

    const std::string bad = dir.write("bad.txt", "no-such-rule cell(*)\n");
    Result refused = dravik({"check", "--waivers", bad, broken});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find(bad + ":1: no rule is named 'no-such-rule'"), std::string::npos)
        << refused.err;

    /* the limit per rule */
    std::string many = "library (m) {\n";
    for (int i = 0; i < 14; i++)
        many += "  cell (c" + std::to_string(i) + ") {\n    bogus_" + std::to_string(i) +
                " : 1;\n  }\n";
    const std::string lib = dir.write("many.lib", many + "}\n");
    Result limited = dravik({"check", "-q", lib});
    EXPECT_EQ(limited.status, 1);
    size_t shown = 0;
    for (size_t at = limited.out.find("[attr-not-allowed]"); at != std::string::npos;
         at = limited.out.find("[attr-not-allowed]", at + 1))
        shown++;
    EXPECT_EQ(shown, 11u) << limited.out; /* ten reports and the line that counts the rest */
    EXPECT_NE(limited.out.find("... and 4 more [attr-not-allowed]\n"), std::string::npos);
    EXPECT_NE(limited.out.find("failed (14 errors"), std::string::npos) << "counts stay whole";
    Result unlimited = dravik({"check", "-q", "--max-per-rule", "0", lib});
    EXPECT_EQ(unlimited.out.find("... and"), std::string::npos);
    Result json = dravik({"check", "--format", "json", "--max-per-rule", "2", lib});
    EXPECT_EQ(std::count(json.out.begin(), json.out.end(), '\n'), 14 + 3 + 2)
        << "JSON is complete: 14 reports, 3 notes, the file and the summary";

    Result rules = dravik({"check", "--list-rules"});
    EXPECT_EQ(rules.status, 0);
    EXPECT_NE(rules.out.find("attr-not-allowed"), std::string::npos);
    EXPECT_NE(rules.out.find("vector-peak-at-start"), std::string::npos);
    EXPECT_EQ((long)std::count(rules.out.begin(), rules.out.end(), '\n'), (long)dravik_rule_count());
}

/* Short options combine; - is standard input; a truncated gzip file is
 * reported with the library's reason. */
TEST(CliCheck, CombinedOptionsStandardInputAndDamagedInput)
{
    Scratch dir;
    const std::string clean = example("cells.lib");
    Result combined = dravik({"check", "-qj2", clean, clean});
    EXPECT_EQ(combined.status, 0) << combined.err;
    EXPECT_EQ(combined.out.find(": note: "), std::string::npos) << combined.out;

    Result piped = dravik_with_input({"check", "-q", "-"}, read_file(clean));
    EXPECT_EQ(piped.status, 0) << piped.out << piped.err;
    EXPECT_NE(piped.out.find("-: passed"), std::string::npos) << piped.out;
    Result twice = dravik({"check", "-", "-"});
    EXPECT_EQ(twice.status, 2);

    const std::string gz = dir.path("cells.lib.gz");
    ASSERT_EQ(dravik({"write", clean, "-o", gz}).status, 0);
    std::string packed = read_file(gz);
    ASSERT_EQ(packed.substr(0, 2), "\x1f\x8b") << "written compressed";
    EXPECT_EQ(dravik({"diff", clean, gz}).status, 0);
    const std::string cut = dir.write("cut.lib.gz", packed.substr(0, packed.size() / 2));
    Result damaged = dravik({"check", cut});
    EXPECT_EQ(damaged.status, 2);
    EXPECT_NE(damaged.out.find("not checked: compressed file is truncated"), std::string::npos)
        << damaged.out;
}

} // namespace
