// Hostile input, small: empty and binary files, stray bytes, files cut off
// in every lexer state, carriage-return line ends, NUL bytes and include
// directives that name a directory, the including file itself, a missing
// file. Each input goes through the whole cycle a caller runs (read, write,
// check, extract the tables, read again, quit) in a child process; each must
// end with the code and the messages listed, no crash, no exit, no leak, and
// leave a store that reads the next file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "robust_child.h"

namespace {

using namespace dravik_robust;

/* Seconds a small input may take in its child before it counts as a hang. */
constexpr unsigned kSmallLimit = 30;

/* A library that checks clean and holds every construct the lexer has a
 * state for: comments, quoted strings (one continued over two lines),
 * group heads, expressions, an include directive (of @D/sub.lib, @D being
 * the scratch directory), a define and table values continued with
 * backslashes. */
const char kCutBase[] = R"(/* A small library for cutting */
library (cut) {
  technology (cmos);
  delay_model : table_lookup;
  comment : "first line \
second line";
  time_unit : "1ns";
  capacitive_load_unit (1, pf);
  nom_voltage : 1.1;
  include_file (@D/sub.lib);
  define (my_flag, cell, boolean);
  lu_table_template (t2x2) {
    variable_1 : input_net_transition;
    variable_2 : total_output_net_capacitance;
    index_1 ("0.1, 0.2");
    index_2 ("0.01, 0.02");
  }
  cell (INV) {
    area : 1.5;
    my_flag : true;
    pin (A) {
      direction : input;
      capacitance : 0.002;
    }
    pin (Z) {
      direction : output;
      function : "!A";
      max_capacitance : 0.5 * 2 - 0.25;
      timing () {
        related_pin : "A";
        cell_rise (t2x2) {
          values ( "0.1, 0.2", \
                   "0.3, 0.4" );
        }
        rise_transition (t2x2) {
          values ( "0.1, 0.2", "0.3, 0.4" );
        }
        cell_fall (t2x2) {
          values ( "0.1, 0.2", "0.3, 0.4" );
        }
        fall_transition (t2x2) {
          values ( "0.1, 0.2", "0.3, 0.4" );
        }
      }
    }
  }
}
)";

const char kSubText[] = "  default_max_transition : 0.5;\n";

/* 4096 bytes that no lexer rule accepts (bytes 128 to 255 and control
 * characters other than tab, line feed and carriage return), each to be
 * echoed on standard output. */
std::string unaccepted_bytes()
{
    std::string s;
    static const char controls[] = "\x01\x02\x03\x04\x05\x06\x07\x08\x0b\x0c\x0e\x0f\x10\x1b\x1f\x7f";
    for (int i = 0; i < 4096; i++)
        s += i % 5 == 4 ? controls[(i / 5) % (sizeof controls - 1)] : (char)(0x80 + (i * 37) % 128);
    return s;
}

/* The scratch directory of a test with the files every case needs: the
 * clean library read after each input and the included sub.lib. */
class HostileFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir_.path().empty());
        next_ = dir_.file("next.lib");
        ASSERT_TRUE(write_file(next_, next_library_text()));
        ASSERT_TRUE(write_file(dir_.file("sub.lib"), kSubText));
    }

    /* The text with @D (the scratch directory) and @F (path) filled in. */
    std::string fill(const std::string &text, const std::string &path = "") const
    {
        return replace_all(replace_all(text, "@F", path), "@D", dir_.path());
    }

    /* Runs the cycle over text written as name, in a child. */
    ChildCycle cycle_over(const std::string &text, const std::string &name = "in.lib")
    {
        const std::string path = dir_.file(name);
        EXPECT_TRUE(write_file(path, text));
        return run_cycle_in_child(path.c_str(), dir_.file("written.lib"), next_, kSmallLimit);
    }

    ScratchDir dir_;
    std::string next_;
};

/* ---- A table of small inputs ------------------------------------------------ */

struct Case {
    const char *name;
    std::string text;   /* the file's content (@D: the scratch directory) */
    ko4drErrorT read;   /* the read's code */
    std::vector<std::string> reports; /* the read's reports (@F: the file read) */
    std::string out;    /* printed for standard output during the read */
    std::string err;    /* printed for standard error during the read */
    const char *top;    /* type of the group read, "" for none */
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

std::string syntax_at(int line) { return syntax_error_text("@F", line); }

const std::string kIncludeNote = "       ... including file ";
const std::string kNotFound = "******Error: Couldn't find the include file: ";
const std::string kIgnoring = "; ignoring the Include directive!\n";
const std::string kNested =
    "******Error: Includes nested too deeply! An included file cannot include another file!\n\n";

std::vector<Case> small_cases()
{
    return {
        {"EmptyFile", "", KO4DR_SYNTAX_ERROR, {syntax_at(1)}, "", "", ""},
        {"OnlyLayout", " \t\r\n\n  ", KO4DR_SYNTAX_ERROR, {syntax_at(3)}, "", "", ""},
        {"OnlyAComment", "/* nothing here */\n", KO4DR_SYNTAX_ERROR, {syntax_at(2)}, "", "", ""},
        {"UnclosedCommentOnly", "/* never closed\n\n", KO4DR_SYNTAX_ERROR, {syntax_at(3)}, "",
         "", ""},
        {"UnacceptedBytesOnly", unaccepted_bytes(), KO4DR_SYNTAX_ERROR, {syntax_at(1)},
         unaccepted_bytes(), "", ""},
        {"StrayPunctuation", "['`]\\", KO4DR_SYNTAX_ERROR, {syntax_at(1)}, "['`]\\", "", ""},
        {"LoneClosingBrace", "}\n", KO4DR_SYNTAX_ERROR, {syntax_at(1)}, "", "", ""},
        {"SecondTopLevelGroup", "library (a) {\n}\nlibrary (b) {\n}\n", KO4DR_SYNTAX_ERROR,
         {syntax_at(3)}, "", "", "library"},
        {"NumberAsGroupType", "3 (x) {\n}\n", KO4DR_SYNTAX_ERROR, {syntax_at(1)}, "", "", ""},
        {"StringEndsAtLineEnd", "library (x) {\n  comment : \"open\n}\n", KO4DR_NO_ERROR, {},
         "Error, line 2: unterminated string constant-- use a back-slash to continue a string "
         "to the next line.\n",
         "", "library"},
        {"ColonWithoutBlank", "library (x) {\n  comment: \"c\";\n}\n", KO4DR_NO_ERROR, {},
         "Error: space must precede Colon (:) at line 2\n", "", "library"},
        {"BlanksAfterContinuation", "library (x) {\n  comment : \"c\"; \\  \n}\n",
         KO4DR_NO_ERROR, {}, "ERROR-- @F:2 -- Continuation char followed by spaces or tabs!\n\n",
         "", "library"},
        {"CurlyOnNextLine", "library (x)\n{\n}\n", KO4DR_NO_ERROR, {},
         "Warning: line 2: Opening Curly must be on same line as group declaration!\n", "",
         "library"},
        {"TrailingBackslash", "library (x) {\n}\n\\", KO4DR_NO_ERROR, {}, "\\", "", "library"},
        {"DuplicateCellNames", "library (x) {\n  cell (A) {\n  }\n  cell (A) {\n  }\n}\n",
         KO4DR_NO_ERROR, {"@F:5: The group name A is already being used in this context."}, "",
         "", "library"},
        {"IncludeOfADirectory",
         "library (x) {\n  include_file (@D);\n  comment : \"after\";\n}\n", KO4DR_NO_ERROR, {},
         kIncludeNote + "@D\n", kNotFound + "@D" + kIgnoring, "library"},
        {"IncludeOfAMissingFile",
         "library (x) {\n  include_file (@D/missing.lib);\n  comment : \"after\";\n}\n",
         KO4DR_NO_ERROR, {}, kIncludeNote + "@D/missing.lib\n",
         kNotFound + "@D/missing.lib" + kIgnoring, "library"},
        {"IncludeOfItself", "library (x) {\n  include_file (@D/in.lib);\n}\n", KO4DR_SYNTAX_ERROR,
         {}, kIncludeNote + "@D/in.lib\n", kNested, "library"},
        {"IncludeWithoutAName", "library (x) {\n  include_file ();\n}\n", KO4DR_NO_ERROR, {},
         kIncludeNote + "\n", kNotFound + kIgnoring, "library"},
        {"IncludeOfAVeryLongPath",
         "library (x) {\n  include_file (@D/" + std::string(70000, 'p') + ");\n}\n",
         KO4DR_NO_ERROR, {}, kIncludeNote + "@D/" + std::string(70000, 'p') + "\n",
         kNotFound + "@D/" + std::string(70000, 'p') + kIgnoring, "library"},
        {"IncludeAtTheEndWithoutSemicolon", "library (x) {\n  include_file (@D/sub.lib)",
         KO4DR_SYNTAX_ERROR, {syntax_at(2)}, "", "", "library"},
    };
}

class SmallInput : public HostileFiles, public ::testing::WithParamInterface<Case> {};

TEST_P(SmallInput, EndsWithItsCodeAndMessages)
{
    const Case &k = GetParam();
    const std::string path = dir_.file("in.lib");
    ChildCycle c = cycle_over(fill(k.text));
    ASSERT_TRUE(c.child.exited) << "the child " << c.child.how();
    const CycleResult &r = c.cycle;
    EXPECT_EQ(r.read, k.read);
    std::vector<std::string> reports;
    for (const Report &rep : r.said.of(kRead)) {
        EXPECT_EQ(rep.severity, KO4DR_SEVERITY_ERROR) << rep.text;
        EXPECT_EQ(rep.code, KO4DR_SYNTAX_ERROR) << rep.text;
        reports.push_back(rep.text);
    }
    std::vector<std::string> expected;
    for (const std::string &t : k.reports)
        expected.push_back(fill(t, path));
    EXPECT_EQ(reports, expected);
    EXPECT_EQ(r.said.printed[kRead][1], fill(k.out, path));
    EXPECT_EQ(r.said.printed[kRead][2], fill(k.err, path));
    EXPECT_EQ(r.top_type, k.top);
    if (r.top_type.empty()) { /* the check refuses the null handle with its one report */
        std::vector<Report> check = r.said.of(kCheck);
        ASSERT_EQ(check.size(), 1u) << describe(r.said, kCheck);
        EXPECT_EQ(check[0].text, not_a_library_text());
        EXPECT_EQ(check[0].code, KO4DR_SYNTAX_ERROR);
    }
    expect_sound_child(c);
}

INSTANTIATE_TEST_SUITE_P(Hostile, SmallInput, ::testing::ValuesIn(small_cases()),
                         [](const ::testing::TestParamInfo<Case> &p) { return p.param.name; });

/* ---- Files that cannot be read ---------------------------------------------- */

struct Unreadable {
    const char *name;
    const char *path; /* @D: the scratch directory; null: a null path */
    const char *err;  /* printed for standard error */
};

void PrintTo(const Unreadable &u, std::ostream *os) { *os << u.name; }

class UnreadableFile : public HostileFiles, public ::testing::WithParamInterface<Unreadable> {};

TEST_P(UnreadableFile, IsAnInvalidNameAndLeavesTheStoreUnchanged)
{
    const Unreadable &k = GetParam();
    std::string path = k.path ? fill(k.path) : "";
    ChildCycle c = run_cycle_in_child(k.path ? path.c_str() : nullptr, dir_.file("written.lib"),
                                      next_, kSmallLimit);
    ASSERT_TRUE(c.child.exited) << "the child " << c.child.how();
    EXPECT_EQ(c.cycle.read, KO4DR_INVALID_NAME);
    EXPECT_EQ(c.cycle.said.report_count[kRead], 0u) << describe(c.cycle.said, kRead);
    EXPECT_EQ(c.cycle.said.printed[kRead][1], "");
    EXPECT_EQ(c.cycle.said.printed[kRead][2], k.err);
    EXPECT_EQ(c.cycle.top_type, "");
    expect_sound_child(c);
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, UnreadableFile,
    ::testing::Values(Unreadable{"Missing", "@D/none.lib", "dravik_parse: No such file or directory\n"},
                      Unreadable{"Directory", "@D", "dravik_parse: Is a directory\n"},
                      Unreadable{"EmptyPath", "", "dravik_parse: No such file or directory\n"},
                      Unreadable{"NullPath", nullptr, "dravik_parse: Invalid argument\n"}),
    [](const ::testing::TestParamInfo<Unreadable> &p) { return p.param.name; });

/* ---- Cut off ---------------------------------------------------------------- */

/* What a read of the first n bytes of text must print on standard output:
 * the include notice once the include directive is complete, and a
 * backslash left as the last character (outside a string, a backslash
 * followed only by blanks) is echoed. */
std::string expected_cut_output(const std::string &text, size_t n, const std::string &dir)
{
    const std::string prefix = text.substr(0, n);
    std::string out;
    const std::string directive = "include_file (" + dir + "/sub.lib);";
    if (prefix.find(directive) != std::string::npos)
        out += kIncludeNote + dir + "/sub.lib\n";
    size_t last = prefix.find_last_not_of(" \t");
    if (last != std::string::npos && prefix[last] == '\\')
        out += "\\";
    return out;
}

/* Reads of the first n bytes of the base library, for every n: each is a
 * syntax error at the line where the text stops (each line feed counted),
 * with nothing else reported, until the text is complete; whatever was
 * read is written, checked and extracted, the written text reads back, and
 * the store takes the next file. Run in this process, one cut after the
 * other, so a state left behind by a cut read shows in the next one. */
TEST_F(HostileFiles, EveryCutOfALibraryEndsWithASyntaxErrorAtItsEnd)
{
    const std::string text = fill(kCutBase);
    const size_t complete = text.rfind('}') + 1; /* from here on the text is whole */
    const std::string path = dir_.file("cut.lib");
    const std::string written = dir_.file("written.lib");
    /* Under the sanitizers every third cut, so that the sweep stays fast;
     * the states are all met anyway. */
    const size_t step = kSanitized ? 3 : 1;
    for (size_t n = 0; n <= text.size(); n += step) {
        SCOPED_TRACE("the first " + std::to_string(n) + " bytes: ..." +
                     text.substr(n > 40 ? n - 40 : 0, std::min<size_t>(n, 40)));
        ASSERT_TRUE(write_file(path, text.substr(0, n)));
        CycleResult r = run_cycle(path.c_str(), written, next_);
        std::vector<Report> reports = r.said.of(kRead);
        if (n < complete) {
            EXPECT_EQ(r.read, KO4DR_SYNTAX_ERROR);
            const int line = 1 + (int)std::count(text.begin(), text.begin() + (long)n, '\n');
            ASSERT_EQ(reports.size(), 1u) << describe(r.said, kRead);
            EXPECT_EQ(reports[0].text, syntax_error_text(path, line));
        } else {
            EXPECT_EQ(r.read, KO4DR_NO_ERROR);
            EXPECT_EQ(reports.size(), 0u) << describe(r.said, kRead);
            EXPECT_EQ(r.check, KO4DR_NO_ERROR) << describe(r.said, kCheck);
            EXPECT_EQ(r.tables.size(), 4u);
        }
        EXPECT_EQ(r.said.printed[kRead][1], expected_cut_output(text, n, dir_.path()));
        EXPECT_EQ(r.said.printed[kRead][2], "");
        expect_sound_cycle(r);
        if (::testing::Test::HasFailure())
            break; /* one cut's failure is enough to read */
    }
}

/* The states of the lexer named one by one, each cut in a child: inside a
 * comment, a group head, a quoted string, right after a string's
 * continuation backslash, inside an include directive, right after it,
 * inside a define, an expression and a table's values, and inside a
 * comment after the top-level group (which is no error). */
struct Cut {
    const char *name;
    const char *after; /* the text is cut right after the first occurrence of this */
};

void PrintTo(const Cut &c, std::ostream *os) { *os << c.name; }

class CutInState : public HostileFiles, public ::testing::WithParamInterface<Cut> {};

TEST_P(CutInState, EndsWithASyntaxErrorAtTheCut)
{
    const std::string text = fill(kCutBase) + "/* a comment after the library, never closed";
    const std::string after = fill(GetParam().after);
    const size_t at = text.find(after);
    ASSERT_NE(at, std::string::npos) << after;
    const size_t n = at + after.size();
    const std::string path = dir_.file("in.lib");
    ChildCycle c = cycle_over(text.substr(0, n));
    ASSERT_TRUE(c.child.exited) << "the child " << c.child.how();
    const CycleResult &r = c.cycle;
    const bool whole = n > text.rfind('}');
    EXPECT_EQ(r.read, whole ? KO4DR_NO_ERROR : KO4DR_SYNTAX_ERROR);
    std::vector<std::string> reports;
    for (const Report &rep : r.said.of(kRead))
        reports.push_back(rep.text);
    const int line = 1 + (int)std::count(text.begin(), text.begin() + (long)n, '\n');
    EXPECT_EQ(reports, whole ? std::vector<std::string>{}
                             : std::vector<std::string>{syntax_error_text(path, line)});
    EXPECT_EQ(r.said.printed[kRead][1], expected_cut_output(text, n, dir_.path()));
    EXPECT_EQ(r.top_type, n > text.find("technology") ? "library" : "");
    expect_sound_child(c);
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, CutInState,
    ::testing::Values(Cut{"InTheLeadingComment", "/* A small"},
                      Cut{"InAGroupHead", "library (cu"},
                      Cut{"InAQuotedString", "comment : \"first li"},
                      Cut{"AfterAContinuationInAString", "\"first line \\"},
                      Cut{"InAnIncludeDirective", "include_file (@D/su"},
                      Cut{"AfterAnIncludeDirective", "include_file (@D/sub.lib);"},
                      Cut{"InADefine", "define (my_flag, ce"},
                      Cut{"InAnExpression", "0.5 * 2 -"},
                      Cut{"InTableValues", "values ( \"0.1, 0.2\", \\"},
                      Cut{"InAGroupBody", "pin (A) {\n      direction"},
                      Cut{"InACommentAfterTheLibrary", "/* a comment after"}),
    [](const ::testing::TestParamInfo<Cut> &p) { return p.param.name; });

/* ---- Line ends and NUL bytes ---------------------------------------------- */

/* Carriage-return line ends read exactly as line feeds do: the same tree
 * (the same written text, comments and the continued string included),
 * the same check reports at the same lines, and the reader says nothing
 * more (a backslash before a carriage return continues a line or a
 * string as before a line feed). */
TEST_F(HostileFiles, CarriageReturnLineEndsReadAsLineFeeds)
{
    const std::string lf = replace_all(kCutBase, "@D", dir_.path());
    const std::string crlf = replace_all(lf, "\n", "\r\n");
    ChildCycle a = cycle_over(lf, "lf.lib");
    const std::string written_lf = read_file(dir_.file("written.lib"));
    ChildCycle b = cycle_over(crlf, "crlf.lib");
    const std::string written_crlf = read_file(dir_.file("written.lib"));
    expect_sound_child(a);
    expect_sound_child(b);
    EXPECT_EQ(a.cycle.read, KO4DR_NO_ERROR);
    EXPECT_EQ(b.cycle.read, KO4DR_NO_ERROR);
    EXPECT_NE(written_lf.find("first line \\\nsecond line"), std::string::npos);
    EXPECT_EQ(written_crlf, written_lf);
    auto check_texts = [](const CycleResult &r, const std::string &file) {
        std::vector<std::string> out;
        for (const Report &rep : r.said.of(kCheck))
            out.push_back(replace_all(rep.text, file, "FILE"));
        return out;
    };
    EXPECT_EQ(check_texts(b.cycle, dir_.file("crlf.lib")), check_texts(a.cycle, dir_.file("lf.lib")));
    EXPECT_EQ(a.cycle.said.printed[kRead][1], kIncludeNote + dir_.path() + "/sub.lib\n");
    EXPECT_EQ(b.cycle.said.printed[kRead][1], a.cycle.said.printed[kRead][1]);
    EXPECT_EQ(b.cycle.said.printed[kRead][2], a.cycle.said.printed[kRead][2]);
}

/* A string continued with a backslash before a carriage return and a line
 * feed goes on on the next line, as in the line-feed copy; a carriage
 * return that ends no line stays in the string. */
TEST_F(HostileFiles, ContinuedStringWithCarriageReturnGoesOn)
{
    const std::string crlf = "library (x) {\r\n  comment : \"first \\\r\nsecond\";\r\n"
                             "  date : \"a\rb\";\r\n  nom_voltage : 1;\r\n}\r\n";
    ChildCycle c = cycle_over(crlf);
    expect_sound_child(c);
    EXPECT_EQ(c.cycle.read, KO4DR_NO_ERROR);
    EXPECT_EQ(c.cycle.said.printed[kRead][1], "");
    EXPECT_TRUE(c.cycle.said.of(kRead).empty());
    const std::string written = read_file(dir_.file("written.lib"));
    EXPECT_NE(written.find("\"first \\\nsecond\""), std::string::npos) << written;
    EXPECT_NE(written.find("\"a\rb\""), std::string::npos) << written;
}

/* NUL bytes between tokens are echoed (each reaches the print sink as an
 * empty text, the one way a C text can carry it) and skipped: the tree is
 * the one read without them. */
TEST_F(HostileFiles, NulBytesBetweenTokensAreSkipped)
{
    const std::string clean = fill(kCutBase);
    std::string with_nuls = replace_all(clean, "  cell (INV)", std::string("\0\0cell\0(INV)", 12));
    with_nuls = replace_all(with_nuls, "area : 1.5;", std::string("area :\0 1.5;\0", 13));
    ChildCycle a = cycle_over(clean, "clean.lib");
    const std::string written_clean = read_file(dir_.file("written.lib"));
    ChildCycle b = cycle_over(with_nuls, "nuls.lib");
    const std::string written_nuls = read_file(dir_.file("written.lib"));
    expect_sound_child(a);
    expect_sound_child(b);
    EXPECT_EQ(b.cycle.read, KO4DR_NO_ERROR) << describe(b.cycle.said, kRead);
    EXPECT_EQ(written_nuls, written_clean);
    EXPECT_EQ(b.cycle.said.empty_texts[kRead][1], 5u);
}

/* A NUL byte inside a quoted string or a comment: the C interface cannot
 * hand out a text with a NUL in it, so the text must not silently become
 * the part before it; the bytes after it are kept (the NUL dropped) or the
 * read says what happened. */
TEST_F(HostileFiles, NulByteInsideAStringIsNotSilentlyTruncated)
{
    static const char bytes[] = "library (x) {\n  /* note\0s */\n  comment : \"ab\0cd\";\n}\n";
    const std::string text(bytes, sizeof bytes - 1);
    ChildCycle c = cycle_over(text);
    expect_sound_child(c);
    const std::string written = read_file(dir_.file("written.lib"));
    const bool kept = written.find("abcd") != std::string::npos &&
                      written.find("notes") != std::string::npos;
    const bool said = c.cycle.said.report_count[kRead] > 0 ||
                      c.cycle.said.printed_bytes[kRead][1] + c.cycle.said.printed_bytes[kRead][2] > 0;
    EXPECT_TRUE(kept || said) << written;
}

/* ---- Bytes at random ------------------------------------------------------ */

/* A small deterministic generator, so that every run sees the same bytes. */
struct Random {
    uint64_t state;
    uint32_t next()
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return (uint32_t)(state >> 33);
    }
};

/* Random bytes after a library head, and random bytes mixed with the
 * punctuation and words of the format: each read ends with at most one
 * report of why the parse stopped (a nested include stops it without one),
 * never a crash; the rest of the cycle stays sound. */
TEST_F(HostileFiles, RandomBytesEndWithOneReport)
{
    static const char *const words[] = {"library", "cell", "pin", "(", ")", "{", "}", ";",
                                        ":", "\"", "/*", "*/", ",", "values", "\\\n", "\n",
                                        "include_file", "define", "1.5", "-", "=", "A[0:3]"};
    const int runs = kSanitized ? 12 : 40;
    for (int seed = 1; seed <= runs; seed++) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Random rnd{(uint64_t)seed};
        std::string text = "library (x) {\n";
        for (int i = 0; i < 3000; i++) {
            if (seed % 2)
                text += (char)(rnd.next() & 0xff);
            else
                text += rnd.next() % 3 ? std::string(words[rnd.next() % (sizeof words / sizeof *words)]) + " "
                                       : std::string(1, (char)(rnd.next() & 0xff));
        }
        ChildCycle c = cycle_over(text);
        expect_sound_child(c);
        int stops = 0; /* reports of why the parse stopped */
        for (const Report &rep : c.cycle.said.of(kRead))
            stops += rep.text.rfind("===\nERROR === ", 0) == 0;
        if (c.cycle.read == KO4DR_SYNTAX_ERROR) {
            EXPECT_LE(stops, 1) << describe(c.cycle.said, kRead);
        } else {
            EXPECT_EQ(c.cycle.read, KO4DR_NO_ERROR);
            EXPECT_EQ(stops, 0) << describe(c.cycle.said, kRead);
        }
        if (::testing::Test::HasFailure())
            break;
    }
}

} // namespace
