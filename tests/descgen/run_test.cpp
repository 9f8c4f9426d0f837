// descgen runs: which description files it reads and in what order, its
// exit statuses and messages, the parser's and scanner's reports, and the
// enumeration and keyword files it writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "descgen_dir.h"

namespace {

using dravik_test::completed_report;
using dravik_test::DescgenDir;
using dravik_test::DescgenRun;
namespace fs = std::filesystem;

// Smallest description the tests use where content does not matter: one group with one float
// attribute. It parses without a message, so whatever a test then sees comes from the file's name,
// its place in the order or the blocked output.
const char minimal[] = "library ( l ) {\n  a : float ;\n}\n";

// Listed in the order in which a run finishes them. The failure cases below rely on the same
// order: when one output cannot be opened, those before it are already written.
const std::vector<std::string> all_outputs = {"syntax_decls.c", "syntax_decls.h", "attr_enum.h",
                                              "group_enum.h",   "group_lookup",   "attr_lookup"};

/* A library whose body nests depth groups, the innermost with one
 * attribute. */
std::string nested(int depth)
{
    std::string text = "library ( l ) {\n";
    for (int i = 1; i < depth; i++)
        text += "g ( n ) {\n";
    text += "a : float ;\n";
    // Starts at 0, unlike the opening loop, because the library's own brace has to be closed too.
    for (int i = 0; i < depth; i++)
        text += "}\n";
    return text;
}

/* A library with one enumeration attribute of count values. */
std::string value_list(int count)
{
    std::string text = "library ( l ) {\n  e : enum ( ";
    // The comma goes before each value but the first, since the grammar takes no comma after the
    // last one.
    for (int i = 0; i < count; i++)
        text += (i ? ", v" : "v") + std::to_string(i);
    return text + " ) ;\n}\n";
}

TEST(DescgenRun, CompleteRunReportsProgressAndWritesEveryOutput)
{
    DescgenDir dir;
    dir.describe("syntax.xx", minimal);
    DescgenRun run = dir.run();
    EXPECT_EQ(run.status, 0);
    // Compared as a whole, so an extra or missing progress line fails as surely as a wrong one.
    EXPECT_EQ(run.out, completed_report({"desc/syntax.xx"}));
    EXPECT_EQ(run.err, "");
    for (const std::string &name : all_outputs)
        EXPECT_TRUE(fs::is_regular_file(dir.root() / name)) << name;
}

// The files that qualify are created in ascending order and expected back in descending order, so
// neither creation order nor a plain ascending sort can pass.
TEST(DescgenRun, ReadsDescriptionFilesInDescendingNameOrder)
{
    DescgenDir dir;
    dir.describe("syntax.a", minimal);       // one character after "syntax.": skipped
    dir.describe("notes.txt", minimal);      // not a description
    dir.describe("syntax.ab", minimal);      // two characters: read
    // Only the part between the two dots names the technology; the progress line still shows the
    // whole file name.
    dir.describe("syntax.cmos.v2", minimal); // technology "cmos"
    dir.describe("syntax.fpga", minimal);
    DescgenRun run = dir.run();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              completed_report({"desc/syntax.fpga", "desc/syntax.cmos.v2", "desc/syntax.ab"}));

    std::string c = dir.output("syntax_decls.c");
    // The hexadecimal part of the object names differs from run to run, so it is matched by
    // pattern. The order of the three rows and the array size are matched literally.
    std::regex array("dravsynt_technology dravsynt_techs\\[3\\] = \\{\n"
                     "\\{\"fpga\", &group_[0-9a-f]+, &ht_[0-9a-f]+ \\},\n"
                     "\\{\"cmos\", &group_[0-9a-f]+, &ht_[0-9a-f]+ \\},\n"
                     "\\{\"ab\", &group_[0-9a-f]+, &ht_[0-9a-f]+ \\},\n"
                     "\\};\n"
                     "int dravsynt_tech_num = 3;\n$");
    EXPECT_TRUE(std::regex_search(c, array)) << c.substr(c.size() - 300);
    // The technologies' sections come in the same order.
    size_t fpga = c.find("\n\n/* Technology: fpga       */\n\n");
    size_t cmos = c.find("\n\n/* Technology: cmos       */\n\n");
    size_t ab = c.find("\n\n/* Technology: ab       */\n\n");
    ASSERT_NE(fpga, std::string::npos);
    EXPECT_LT(fpga, cmos);
    EXPECT_LT(cmos, ab);
    // find gives npos, the largest size_t, for a missing section, and that would satisfy the "less
    // than" checks above. If ab were missing, cmos < ab would still hold, so presence needs its
    // own check.
    EXPECT_NE(cmos, std::string::npos);
    EXPECT_NE(ab, std::string::npos);
    EXPECT_NE(dir.output("syntax_decls.h").find("\n\n/* Technology: fpga       */\n\n"),
              std::string::npos);
}

TEST(DescgenRun, NoDescriptionGivesAnEmptyTechnologyArray)
{
    DescgenDir dir;
    // A directory with a file that does not qualify is treated like an empty one: the run succeeds
    // and still writes its outputs.
    dir.describe("README", minimal);
    DescgenRun run = dir.run();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, completed_report({}));
    EXPECT_EQ(dir.output("syntax_decls.c"),
              "#include \"syntax.h\"\n#include \"syntax_decls.h\"\n"
              "dravsynt_technology dravsynt_techs[0] = {\n};\nint dravsynt_tech_num = 0;\n");
    // The header exists to declare objects ahead of use, and without a technology there are none.
    // The C file includes it all the same.
    EXPECT_EQ(dir.output("syntax_decls.h"), "");
}

TEST(DescgenRun, HoldsAtMostNineteenDescriptions)
{
    for (int files : {19, 20}) {
        DescgenDir dir;
        // Counting from 100 keeps the numbers at three digits, t100 to t118 or t119, so the names
        // sort the same way as text and as numbers.
        for (int i = 0; i < files; i++)
            dir.describe("syntax.t" + std::to_string(100 + i), minimal);
        DescgenRun run = dir.run();
        if (files == 19) {
            EXPECT_EQ(run.status, 0);
            EXPECT_NE(dir.output("syntax_decls.c").find("int dravsynt_tech_num = 19;\n"),
                      std::string::npos);
        } else {
            // The total is checked before a file is read: the expected output has no "Processing"
            // line, and the tables file is not even created.
            EXPECT_EQ(run.status, 24);
            EXPECT_EQ(run.out, "Error: ./desc holds 20 description files; at most 19 can be "
                               "processed\n");
            EXPECT_FALSE(fs::exists(dir.root() / "syntax_decls.c"));
        }
    }
}

// One way to make a run fail, with what must be seen afterwards. Each case is run in a directory
// of its own.
struct FailureCase {
    const char *what;
    // Called once on the new directory, before descgen runs.
    std::function<void(DescgenDir &)> setup;
    int status;
    std::string out; /* the whole of standard output */
    std::vector<std::string> written; /* outputs complete before the failure; when none,
                                         syntax_decls.c must hold nothing */
};

// Exit statuses tell the stages apart: 25 for listing the directory, 23 for opening a description,
// 26 to 28 for what a description says, 130 for opening an output.
TEST(DescgenRun, FailuresExitWithTheirStatusAndMessage)
{
    // The expected texts are built from the pieces a run prints before it stops, so a case also
    // proves how far the run got.
    const std::string processed = "Processing desc/syntax.xx\n";
    // Has no newline at its end: the progress messages follow each other on one line, and an error
    // is attached directly to the last of them.
    const std::string decls = "Generating syntax_decls.c and syntax_decls.h...";
    // Returns a setup function that puts a directory where the output file should go. The inner
    // lambda captures name by value because it is called long after this one has returned; the
    // pointer stays valid since the callers pass string literals.
    auto blocked = [](const char *name) {
        return [name](DescgenDir &dir) {
            dir.describe("syntax.xx", minimal);
            fs::create_directory(dir.root() / name); // cannot be opened for writing
        };
    };
    // Takes the text by value and copies it into the returned function, which must own it: the
    // argument is a temporary string that is gone by the time the case runs.
    auto describe = [](std::string text) {
        return [text](DescgenDir &dir) { dir.describe("syntax.xx", text); };
    };
    // The two tables files are opened together and share one message, so blocking either leaves no
    // finished output. For each later output, the written list grows by the one before it. The
    // limit and argument cases fail while a description is being read, hence their empty lists and
    // the absence of any "Generating" text.
    const std::vector<FailureCase> cases = {
        {"no desc directory", [](DescgenDir &dir) { fs::remove(dir.root() / "desc"); }, 25,
         "Error: can't list the directory ./desc (No such file or directory); run descgen "
         "where desc/ holds the description files\n",
         {}},
        {"description cannot be opened",
         [](DescgenDir &dir) {
             // A link to a missing target shows up when the directory is listed but cannot be
             // opened. The run therefore gets past the listing and the "Processing" line and fails
             // at the open.
             fs::create_symlink(dir.root() / "nowhere", dir.root() / "desc" / "syntax.xx");
         },
         23, processed + "Had trouble opening desc/syntax.xx. Fix the problem and re-run\n", {}},
        {"description is a directory",
         [](DescgenDir &dir) { fs::create_directory(dir.root() / "desc" / "syntax.xx"); }, 23,
         processed + "Had trouble opening desc/syntax.xx. Fix the problem and re-run\n", {}},
        {"syntax_decls.c blocked", blocked("syntax_decls.c"), 130,
         processed + decls +
             "Couldn't open 'syntax_decls.c' or 'syntax_decls.h'; Solve the problem and re-run.",
         {}},
        {"syntax_decls.h blocked", blocked("syntax_decls.h"), 130,
         processed + decls +
             "Couldn't open 'syntax_decls.c' or 'syntax_decls.h'; Solve the problem and re-run.",
         {}},
        {"attr_enum.h blocked", blocked("attr_enum.h"), 130,
         processed + decls +
             "Generating attr_enum.h...Couldn't open attr_enum.h. Fix the problem and rerun.",
         {"syntax_decls.c", "syntax_decls.h"}},
        {"group_enum.h blocked", blocked("group_enum.h"), 130,
         processed + decls +
             "Generating attr_enum.h...Generating group_enum.h...Couldn't open group_enum.h. "
             "Fix the problem and rerun.",
         {"syntax_decls.c", "syntax_decls.h", "attr_enum.h"}},
        {"group_lookup blocked", blocked("group_lookup"), 130,
         processed + decls +
             "Generating attr_enum.h...Generating group_enum.h...Generating group_lookup..."
             "Couldn't open group_lookup. Fix the problem and rerun.",
         {"syntax_decls.c", "syntax_decls.h", "attr_enum.h", "group_enum.h"}},
        {"attr_lookup blocked", blocked("attr_lookup"), 130,
         processed + decls +
             "Generating attr_enum.h...Generating group_enum.h...Generating group_lookup..."
             "Generating attr_lookup...Couldn't open attr_lookup. Fix the problem and rerun.",
         {"syntax_decls.c", "syntax_decls.h", "attr_enum.h", "group_enum.h", "group_lookup"}},
        {"groups nested 101 deep", describe(nested(101)), 26,
         processed + "Error: line 101: group g is nested more than 100 groups deep\n", {}},
        {"101 values", describe(value_list(101)), 27,
         processed + "Error: line 2: value list has more than 100 values\n", {}},
        {"complex attribute with empty parentheses", describe("library ( l ) {\n c ( ) ;\n}\n"),
         28,
         processed + "Error: line 2: complex attribute c has a name pattern where its argument "
                     "types belong\n",
         {}},
        {"complex attribute with a placeholder name",
         describe("library ( l ) {\n\n c ( n ) ;\n}\n"), 28,
         processed + "Error: line 3: complex attribute c has a name pattern where its argument "
                     "types belong\n",
         {}},
    };
    for (const FailureCase &fc : cases) {
        SCOPED_TRACE(fc.what);
        // Made anew for each case, so an output left by one case cannot satisfy the next.
        DescgenDir dir;
        fc.setup(dir);
        DescgenRun run = dir.run();
        EXPECT_EQ(run.status, fc.status);
        EXPECT_EQ(run.out, fc.out);
        // Only asks that the earlier outputs hold something; what they must contain is the
        // business of other tests.
        for (const std::string &name : fc.written)
            EXPECT_FALSE(dir.output(name).empty()) << name;
        if (fc.written.empty()) {
            EXPECT_EQ(dir.output("syntax_decls.c"), "");
        }
    }
}

// The counterpart of the 101 cases above: one level or one value fewer must pass. nested(100) is
// the library with 99 groups inside it.
TEST(DescgenRun, LimitsThemselvesAreAccepted)
{
    for (const std::string &text : {nested(100), value_list(100)}) {
        DescgenDir dir;
        dir.describe("syntax.xx", text);
        DescgenRun run = dir.run();
        // Error messages about limits go to standard output, so that is what a failure here
        // prints.
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(run.err, "");
        // Status 0 alone would prove little, because a description with a syntax error also ends
        // in status 0. A count of 1 shows that the library was really accepted.
        EXPECT_NE(dir.output("syntax_decls.c").find("int dravsynt_tech_num = 1;\n"),
                  std::string::npos);
    }
}

struct ParseCase {
    const char *text;
    std::string err;  /* standard error of the run */
    // 1 if the top group was closed before the error or there was none, otherwise 0.
    int technologies; /* technologies counted */
};

// A syntax error does not stop the run. It is reported on standard error, the file's technology is
// dropped unless its top group was already complete, and the outputs are still generated.
TEST(DescgenRun, SyntaxErrorsAreReportedWithTheLine)
{
    const std::vector<ParseCase> cases = {
        {"library ( l ) {\n  ;\n}\n",
         "syntax error, unexpected SEMI, expecting KW_SHORT or IDENT line number 2\n", 0},
        {"library ( l ) { a : float ; ; }",
         "syntax error, unexpected SEMI, expecting RCURLY or KW_SHORT or IDENT line number 1\n",
         0},
        // Seven kinds of value would be expected: only the unexpected token is named.
        {"library ( l ) { a : ; }", "syntax error, unexpected SEMI line number 1\n", 0},
        {"library ( l ) { a : float ( > 1 ) x ; }",
         "syntax error, unexpected IDENT, expecting SEMI line number 1\n", 0},
        {"library ( l ) { a : float ( > 1 ) := 2 := 3 ; }",
         "syntax error, unexpected COLONEQ, expecting SEMI line number 1\n", 0},
        {"library ( l ) { e : enum ( \"x\" , or ) ; }",
         "syntax error, unexpected RPAR, expecting STRING or IDENT line number 1\n", 0},
        {"library ( l ) { e : enum ( 1 ) ; }",
         "syntax error, unexpected NUM, expecting STRING or IDENT line number 1\n", 0},
        // An exponent without mantissa is a number, not a name.
        {"library ( l ) { e1 : float ; }",
         "syntax error, unexpected NUM, expecting KW_SHORT or IDENT line number 1\n", 0},
        {"library ( l ) { i : int ( < 1 and > 0 ) ; }",
         "syntax error, unexpected KW_AND, expecting RPAR line number 1\n", 0},
        {"library ( l ) {\n  a : float ;\n", 
         "syntax error, unexpected $end, expecting RCURLY or KW_SHORT or IDENT line number 3\n",
         0},
        // A semicolon on the line after a brace is not part of the brace token.
        {"library ( l ) { g ( ) { a : float ; }\n; }",
         "syntax error, unexpected SEMI, expecting RCURLY or KW_SHORT or IDENT line number 2\n",
         0},
        // The top group is complete before the extra text is read.
        {"library ( l ) { a : float ; }\nextra",
         "syntax error, unexpected IDENT, expecting $end line number 2\n", 1},
        // Accepted: the brace takes blanks and one semicolon after it.
        {"library ( l ) { g ( ) { a : float ; } \t ; b : float ; } ;", "", 1},
        {"short ( ) { short ( string , string ) ; s : short ; }", "", 1},
    };
    for (const ParseCase &pc : cases) {
        SCOPED_TRACE(pc.text);
        DescgenDir dir;
        dir.describe("syntax.xx", pc.text);
        DescgenRun run = dir.run();
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, pc.err);
        // Standard output is the same as for a faultless run, so a script has to look at standard
        // error to notice the problem.
        EXPECT_EQ(run.out, completed_report({"desc/syntax.xx"}));
        EXPECT_NE(dir.output("syntax_decls.c")
                      .find("int dravsynt_tech_num = " + std::to_string(pc.technologies) + ";\n"),
                  std::string::npos);
    }
}

// syntax.zz is read first because of the descending order, so its failure comes before the good
// file and would leave a gap at the front of the array if its slot were kept.
TEST(DescgenRun, AFailedFileLeavesItsSlotToTheNextFile)
{
    DescgenDir dir;
    dir.describe("syntax.zz", "library ( l ) { bad : ; }\n");
    dir.describe("syntax.yy", minimal);
    DescgenRun run = dir.run();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "syntax error, unexpected SEMI line number 1\n");
    std::string c = dir.output("syntax_decls.c");
    // The array has size 1 and begins with yy, which shows that the slot was reused rather than
    // skipped.
    EXPECT_NE(c.find("dravsynt_technology dravsynt_techs[1] = {\n{\"yy\", "), std::string::npos);
    EXPECT_EQ(c.find("/* Technology: zz"), std::string::npos);
    // The names read before the error stay in the enumerations.
    std::string groups = dir.output("group_enum.h");
    EXPECT_NE(groups.find("DRAVIK_GROUPENUM_library\t\t\t\t\t= 1,\n"), std::string::npos);
}

// A description with what the scanner itself prints about it, apart from the fixed progress lines.
struct ScanCase {
    const char *text;
    std::string out; /* standard output between "Processing" and "Generating" */
    std::string err;
};

// Some findings go to standard output and some to standard error, so both are checked. A stray
// character is copied to standard output and skipped, and parsing goes on.
TEST(DescgenRun, ScannerReportsStringsAndEchoesStrayCharacters)
{
    // A plain newline in a string warns with the line it leads to, here 2; a backslash before the
    // newline silences that. An unclosed string names the line where it began, 2, while the syntax
    // error that follows names the line where input ended, 4. A comment left open at the end of
    // the file draws no message.
    const std::vector<ScanCase> cases = {
        {"library ( l ) { e : enum ( \"a\nb\" ) ; }",
         "Warning: line 2: String constant spanning input lines does not use continuation "
         "character.\n",
         ""},
        {"library ( l ) { e : enum ( \"a\\\nb\" ) ; }", "", ""},
        {"library ( l ) {\n e : enum ( \"a\n\n) ; }",
         "", "No closing quote for quoted string begun in line 2\n"
             "syntax error, unexpected $end, expecting STRING or IDENT line number 4\n"},
        {"library ( l ) { ' a : float ; * `\x01 }", "'*`\x01", ""},
        {"library ( l ) { /* a : float ; */ b : float ; }", "", ""},
        {"library ( l ) { b : float ; } /* open comment", "", ""},
    };
    for (const ScanCase &sc : cases) {
        SCOPED_TRACE(sc.text);
        DescgenDir dir;
        dir.describe("syntax.xx", sc.text);
        DescgenRun run = dir.run();
        EXPECT_EQ(run.status, 0);
        const std::string processing = "Processing desc/syntax.xx\n";
        // Built without files, so it has no "Processing" line and its length is that of the
        // closing part alone.
        const std::string report = completed_report({});
        // Must be an ASSERT: the lengths are unsigned, and on a shorter output the subtraction
        // below would wrap to a huge count.
        ASSERT_GE(run.out.size(), processing.size() + report.size());
        // Cuts out what lies between the first line and the closing report, which is where the
        // scanner's own output appears.
        EXPECT_EQ(run.out.substr(processing.size(),
                                 run.out.size() - processing.size() - report.size()),
                  sc.out);
        EXPECT_EQ(run.err, sc.err);
    }
}

TEST(DescgenRun, NamesAreNumberedNewestFirstOverAllFiles)
{
    DescgenDir dir;
    // Read first (descending order): a, b, then c; the second file adds d
    // and repeats b.
    dir.describe("syntax.t2", "library ( l ) {\n a : float ;\n g ( n ) { b : int ; }\n c : string ;\n}\n");
    // b was met in the first file and keeps its place, so the only new names here are the group h
    // and the attribute d.
    dir.describe("syntax.t1", "library ( l ) {\n h ( n ) { b : float ; d ( string ) ; }\n}\n");
    DescgenRun run = dir.run();
    ASSERT_EQ(run.status, 0);
    // Attributes were met as a, b, c, d, and numbering starts from the newest: d is 1 and a is 4.
    // A name added to a description therefore shifts the numbers of those met before it.
    EXPECT_EQ(dir.output("attr_enum.h"), "\n\ntypedef enum\n{\n"
                                         "DRAVIK_ATTRENUM_d\t\t\t\t\t= 1,\n"
                                         "DRAVIK_ATTRENUM_c\t\t\t\t\t= 2,\n"
                                         "DRAVIK_ATTRENUM_b\t\t\t\t\t= 3,\n"
                                         "DRAVIK_ATTRENUM_a\t\t\t\t\t= 4,\n"
                                         "} attr_enum;\n\n");
    // Groups were met as library, g, h. The library of the second file adds no entry, so library
    // stays the oldest and gets the highest number, 3.
    EXPECT_EQ(dir.output("group_enum.h"), "\n\ntypedef enum\n{\n"
                                          "DRAVIK_GROUPENUM_h\t\t\t\t\t= 1,\n"
                                          "DRAVIK_GROUPENUM_g\t\t\t\t\t= 2,\n"
                                          "DRAVIK_GROUPENUM_library\t\t\t\t\t= 3,\n"
                                          "} group_enum;\n\n");
    // The keyword files list names in the same order as the enumerations and map each to its
    // member, so the pair must come from the same run.
    EXPECT_EQ(dir.output("group_lookup"), "%{\n#include \"group_enum.h\"\n%}\n"
                                          "struct dravGroupMap { char *name; group_enum type; };\n"
                                          "%%\n"
                                          "h,\tDRAVIK_GROUPENUM_h\n"
                                          "g,\tDRAVIK_GROUPENUM_g\n"
                                          "library,\tDRAVIK_GROUPENUM_library\n"
                                          "%%\n");
    EXPECT_EQ(dir.output("attr_lookup"), "%{\n#include \"attr_enum.h\"\n%}\n"
                                         "struct dravGroupMap { char *name; attr_enum type; };\n"
                                         "%%\n"
                                         "d,\tDRAVIK_ATTRENUM_d\n"
                                         "c,\tDRAVIK_ATTRENUM_c\n"
                                         "b,\tDRAVIK_ATTRENUM_b\n"
                                         "a,\tDRAVIK_ATTRENUM_a\n"
                                         "%%\n");
}

} // namespace
