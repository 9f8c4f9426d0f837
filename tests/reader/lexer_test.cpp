// The lexer: longest-match rules and their priorities, numbers, bus-style
// names and the values( split, colons, semicolons and curlies, quoted
// strings, comments, continuation lines, echoed bytes, the token queue and
// reads across block boundaries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lex_support.h"
#include "messages.h"
#include "reader_lexer.h"

namespace {

using dravik_test::lex;
using dravik_test::Lexed;
using namespace dravik::reader;

// Runs short texts through the lexer and compares the spelled tokens, and what was printed, with
// exact expected strings. Tables of cases go through expect_cases, which calls lex once per block
// size; tests that must act between two tokens call lexer_start, lexer_next and lexer_finish
// themselves. The lexer keeps its state in the single global object lexer, so a test can read
// pending, deferred and statement_started after lex has returned, but only until the next scan
// starts. Flags and queued tokens have to be set after lexer_start, because it clears them.
class Lexer : public dravik_test::StoreTest {};

// The pointers are borrowed, so whatever they point to must live until expect_cases returns.
// Temporaries written inside the braced list do, since they last to the end of the full call
// expression.
struct Case {
    const char *text;
    const char *tokens;
    const char *out; /* standard output */
};

/* Every case is scanned with several block sizes, so that each token is
 * also seen cut at every position by a refill. */
const size_t kBlocks[] = {1, 2, 3, 7, size_t(1) << 20};

// With lines set, the expected tokens need the "@n" suffix as well. The checks are EXPECT, so one
// failing block size does not hide the results of the others.
void expect_cases(const std::vector<Case> &cases, bool lines = false)
{
    for (const Case &c : cases) {
        for (size_t block : kBlocks) {
            // The conversion from const char * stops at the first NUL, so a text with an embedded
            // NUL cannot be tested through this table.
            Lexed r = lex(c.text, block, lines);
            EXPECT_EQ(r.tokens, c.tokens) << "text: [" << c.text << "] block " << block;
            EXPECT_EQ(r.out, c.out) << "text: [" << c.text << "] block " << block;
        }
    }
}

TEST_F(Lexer, NumbersAndIdentifiersTakeTheLongerMatch)
{
    // The longest match wins: in "1-2" a number would take one byte but an identifier takes three.
    // On a tie the number wins, so "12" is INT although identifiers may also start with a digit,
    // as "3ns" shows. An exponent without digits is no number, hence IDENT(1e+). "-." must give
    // plain zero, because a negative zero would be spelled "-0" by the %.17g format.
    expect_cases({
        {"12", "INT(12)", ""},
        {"1-2", "IDENT(1-2)", ""},
        {"3ns", "IDENT(3ns)", ""},
        {"1.2.3", "IDENT(1.2.3)", ""},
        {"a+b", "IDENT(a+b)", ""},
        {"-1", "INT(-1)", ""},
        {"+5", "INT(5)", ""},
        {"-.5e-3", "FLT(-0.00050000000000000001)", ""},
        {".", "FLT(0)", ""},
        {"-.", "FLT(0)", ""},
        {"5.", "FLT(5)", ""},
        {".5", "FLT(0.5)", ""},
        {"12.0", "FLT(12)", ""},
        {"1E2", "FLT(100)", ""},
        {"1e+5", "FLT(100000)", ""},
        {"1e", "IDENT(1e)", ""},
        {"1e+", "IDENT(1e+)", ""},
        {"1e5x", "IDENT(1e5x)", ""},
        {"+.5x", "IDENT(+.5x)", ""},
        {"-x", "IDENT(-x)", ""},
        {"..", "IDENT(..)", ""},
        {"+", "PLUS", ""},
        {"-", "MINUS", ""},
        {"a - b", "IDENT(a) MINUS IDENT(b)", ""},
        {"a*b/c", "IDENT(a) MULT IDENT(b) DIV IDENT(c)", ""},
        {"x=1,y", "IDENT(x) EQ INT(1) COMMA IDENT(y)", ""},
        {"1e999", "FLT(inf)", ""},
    });
}

/* An integer that fits in 32 bits is an integer; one that does not is
 * kept as written, as a floating value, with a warning naming its line.
 * 2147483648 (2^31) is the first positive integer that does not fit,
 * -2147483648 the last negative one that does. */
TEST_F(Lexer, IntegersBeyond32BitsAreKeptAsFloatingValues)
{
    auto warned = [](int line) {
        return "Warning: line " + std::to_string(line) +
               ": An integer does not fit in 32 bits; it is kept as a floating value.\n";
    };
    const std::string w1 = warned(1);
    const std::string w2 = warned(2);
    expect_cases({
        {"2147483647", "INT(2147483647)", ""},
        {"2147483648", "FLT(2147483648)", w1.c_str()},
        {"3000000000", "FLT(3000000000)", w1.c_str()},
        {"99999999999999999999999999", "FLT(1e+26)", w1.c_str()},
        {"-2147483648", "INT(-2147483648)", ""},
        {"-2147483649", "FLT(-2147483649)", w1.c_str()},
        {"\n+2147483648", "FLT(2147483648)", w2.c_str()},
        {"000000000000000000000042", "INT(42)", ""},
        {"0002147483647", "INT(2147483647)", ""},
        {"0002147483648", "FLT(2147483648)", w1.c_str()},
    });
}

TEST_F(Lexer, KeywordsOnlyAsWholeTokens)
{
    // The define keywords match in lower case only, while true and false match in any case. A
    // longer identifier beats a keyword, so "defined" is one IDENT and not DEFINE followed by "d".
    expect_cases({
        {"define", "DEFINE", ""},
        {"define_group", "DEFINE_GROUP", ""},
        {"defined", "IDENT(defined)", ""},
        {"Define", "IDENT(Define)", ""},
        {"DEFINE_GROUP", "IDENT(DEFINE_GROUP)", ""},
        {"true TRUE True tRuE", "TRUE TRUE TRUE TRUE", ""},
        {"false FALSE fAlSe", "FALSE FALSE FALSE", ""},
        {"true_value falsey", "IDENT(true_value) IDENT(falsey)", ""},
        {"define(a, b, c)", "DEFINE LPAR IDENT(a) COMMA IDENT(b) COMMA IDENT(c) RPAR", ""},
        {"include_filex", "IDENT(include_filex)", ""},
    });
}

TEST_F(Lexer, BusStyleNames)
{
    // A bus-style name comes back as STRING, and its closing bracket need not pair with the
    // opening one, as in "b(1:4]". Angle brackets may also occur in plain identifiers, so
    // "data<7>x" is a single longer IDENT, while "A[0:3]x" breaks after the bracket because "["
    // may not. Where the rule fails, as in "a.b[1]" or "A[a]", the square brackets match nothing
    // and are echoed.
    expect_cases({
        {"A[0:3]", "STRING(A[0:3])", ""},
        {"data<7>", "STRING(data<7>)", ""},
        {"data<7>x", "IDENT(data<7>x)", ""},
        {"x{2}", "STRING(x{2})", ""},
        {"b(1:4]", "STRING(b(1:4])", ""},
        {"a<3>b", "IDENT(a<3>b)", ""},
        {"<x>", "IDENT(<x>)", ""},
        {":a[1]", "STRING(:a[1])", ""},
        {"+a[1]", "STRING(+a[1])", ""},
        {"a:b[1]", "STRING(a:b[1])", ""},
        {"A[0:3]x", "STRING(A[0:3]) IDENT(x)", ""},
        {"include_file(3)", "STRING(include_file(3))", ""},
        {"index_1(1)", "STRING(index_1(1))", ""},
        {"1[2]", "INT(1) INT(2)", "[]"},
        {"x[]", "IDENT(x)", "[]"},
        {"A[a]", "IDENT(A) IDENT(a)", "[]"},
        {"a.b[1]", "IDENT(a.b) INT(1)", "[]"},
    });
}

TEST_F(Lexer, ValuesNameIsSplitIntoAComplexAttribute)
{
    // One match yields four tokens: the name is returned at once and the other three follow from
    // the queue. The index arrives as STRING even when it is a plain number, and a closing "]"
    // still becomes RPAR. A blank before the parenthesis turns the split off, so "values (1)"
    // gives INT(1).
    expect_cases({
        {"values(1)", "IDENT(values) LPAR STRING(1) RPAR", ""},
        {"values(0:3)", "IDENT(values) LPAR STRING(0:3) RPAR", ""},
        {"values(-1:3]", "IDENT(values) LPAR STRING(-1:3) RPAR", ""},
        {"values(1);x", "IDENT(values) LPAR STRING(1) RPAR SEMI IDENT(x)", ""},
        {"values (1)", "IDENT(values) LPAR INT(1) RPAR", ""},
        {"xvalues(1)", "STRING(xvalues(1))", ""},
    });
}

TEST_F(Lexer, ColonsAndTheirSpacing)
{
    // A blank or a tab before the colon is enough. Without one the error is printed but COLON is
    // still returned, so the token stream is the same either way.
    expect_cases({
        {"a : b", "IDENT(a) COLON IDENT(b)", ""},
        {"a\t: b", "IDENT(a) COLON IDENT(b)", ""},
        {"a  :b", "IDENT(a) COLON IDENT(b)", ""},
        {"cell_rise:1.0;", "IDENT(cell_rise) COLON FLT(1) SEMI",
         "Error: space must precede Colon (:) at line 1\n"},
        {"\n\na:b", "IDENT(a) COLON IDENT(b)", "Error: space must precede Colon (:) at line 3\n"},
        {":x", "COLON IDENT(x)", "Error: space must precede Colon (:) at line 1\n"},
    });
}

TEST_F(Lexer, HeadArgumentFlagSilencesTheColonError)
{
    // This loop is written out because lex offers no chance to set a flag between lexer_start and
    // the first lexer_next.
    for (size_t block : kBlocks) {
        FILE *f = dravik_test::text_file("A:B");
        lexer_set_block_size(block);
        testing::internal::CaptureStdout();
        lexer_start(f, "t.lib");
        // Has to follow lexer_start, which would reset it to false.
        lexer.head_args = true;
        TokenValue v{};
        std::string tokens;
        for (int k; (k = lexer_next(&v)) != kEnd;)
            tokens += dravik_test::spell_token(k, v) + " ";
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(tokens, "IDENT(A) COLON IDENT(B) ");
        lexer_finish();
        std::fclose(f);
    }
    // The block size outlives a scan, so it is put back for tests that call lexer_start without
    // setting one.
    lexer_set_block_size(size_t(1) << 20);
}

TEST_F(Lexer, SemicolonsAndClosingCurlies)
{
    // Semicolons separated only by blanks and tabs collapse into one SEMI; a newline ends the run,
    // so ";\n;" gives two. A closing curly swallows at most one following semicolon on its line,
    // which is why "}  ;;" still leaves a SEMI.
    expect_cases({
        {"; ;;", "SEMI", ""},
        {";\t ; x", "SEMI IDENT(x)", ""},
        {";\n;", "SEMI SEMI", ""},
        {"} ;", "RCURLY", ""},
        {"}\t \t;x", "RCURLY IDENT(x)", ""},
        {"}  ;;", "RCURLY SEMI", ""},
        {"}  x", "RCURLY IDENT(x)", ""},
        {"}\n;", "RCURLY SEMI", ""},
        {"}}", "RCURLY RCURLY", ""},
    });
}

TEST_F(Lexer, OpeningCurlyOnALaterLineIsWarned)
{
    expect_cases({
        {"cell (X) {", "IDENT(cell) LPAR IDENT(X) RPAR LCURLY", ""},
        {"cell (X)\n\n{", "IDENT(cell) LPAR IDENT(X) RPAR LCURLY",
         "Warning: line 3: Opening Curly must be on same line as group declaration!\n"},
        /* "{" does not record its line; quoted strings do not either */
        {"x {\n{", "IDENT(x) LCURLY LCURLY",
         "Warning: line 2: Opening Curly must be on same line as group declaration!\n"},
        {"x\n\"s\" {", "IDENT(x) STRING(s) LCURLY",
         "Warning: line 2: Opening Curly must be on same line as group declaration!\n"},
    });
}

TEST_F(Lexer, QuotedStringsAreKeptVerbatim)
{
    expect_cases({
        {"\"abc\"", "STRING(abc)@1", ""},
        {"\"\"", "STRING()@1", ""},
        {"\"a\\\"b\"", "STRING(a\\\"b)@1", ""},
        {"\"a\\\\\"x", "STRING(a\\\\)@1 IDENT(x)@1", ""},
        {"\"a, b /* c */\"", "STRING(a, b /* c */)@1", ""},
        {"\"a\\\nb\" x", "STRING(a\\\nb)@2 IDENT(x)@2", ""},
        {"\"abc\nx", "STRING(abc)@2 IDENT(x)@2",
         "Error, line 1: unterminated string constant-- use a back-slash to continue a string to "
         "the next line.\n"},
        {"\"a\\\nb\nx", "STRING(a\\\nb)@3 IDENT(x)@3",
         "Error, line 2: unterminated string constant-- use a back-slash to continue a string to "
         "the next line.\n"},
        /* a backslash before a carriage return and a line feed continues the
         * string, which keeps the backslash and the line feed only */
        {"\"a\\\r\nb\" x", "STRING(a\\\nb)@2 IDENT(x)@2", ""},
        /* a carriage return elsewhere stays in the string */
        {"\"a\rb\\\r\"", "STRING(a\rb\\\r)@1", ""},
        /* unterminated at the end of the input: dropped */
        {"x \"abc", "IDENT(x)@1", ""},
        {"x \"abc\\", "IDENT(x)@1", "\\"},
    },
                 true);
}

/* A text with carriage-return line ends scans exactly as its line-feed
 * copy: the same tokens and texts (strings and comments keep line feeds
 * only), the same lines, the same messages, also when a carriage return
 * and its line feed fall into different blocks. */
TEST_F(Lexer, CarriageReturnLineEndsScanAsLineFeeds)
{
    const char *texts[] = {
        "library (x) {\n  a : 1 ;\n}\n",
        "values (\"1, 2\", \\\n        \"3, 4\") ;\n",
        "s : \"first \\\nsecond\" ;\n",
        "/* one\n   two */ x\n/* three */\n",
        "a \\  \nb\n",
        "\"open\nx\n",
        "x {\n\n{\n",
        "a\\\n\\\nb\n\n",
        "t : \"a\\\\\" ;\n",
    };
    auto crlf = [](const std::string &lf) {
        std::string out;
        for (char c : lf)
            out += c == '\n' ? std::string("\r\n") : std::string(1, c);
        return out;
    };
    for (const char *text : texts) {
        for (size_t block : kBlocks) {
            Lexed lf = lex(text, block, true);
            Lexed cr = lex(crlf(text), block, true);
            EXPECT_EQ(cr.tokens, lf.tokens) << "text: [" << text << "] block " << block;
            EXPECT_EQ(cr.out, lf.out) << "text: [" << text << "] block " << block;
        }
    }
}

TEST_F(Lexer, LinesAndContinuations)
{
    expect_cases({
        {"a\nb\n\nc", "IDENT(a)@1 IDENT(b)@2 IDENT(c)@4", ""},
        {"a \\\nb", "IDENT(a)@1 IDENT(b)@2", ""},
        {"a\r\nb\r\n", "IDENT(a)@1 IDENT(b)@2", ""},
        {"a \\  \t\nb", "IDENT(a)@1 IDENT(b)@2",
         "ERROR-- t.lib:1 -- Continuation char followed by spaces or tabs!\n\n"},
        {"a \\ b", "IDENT(a)@1 IDENT(b)@1", "\\"},
        {"a\\\r\nb", "IDENT(a)@1 IDENT(b)@2", ""},
        {"a \\ \r\nb", "IDENT(a)@1 IDENT(b)@2",
         "ERROR-- t.lib:1 -- Continuation char followed by spaces or tabs!\n\n"},
        {"a\rb\r\r\nc", "IDENT(a)@1 IDENT(b)@1 IDENT(c)@2", ""}, /* a lone CR ends no line */
    },
                 true);
}

TEST_F(Lexer, BytesNoRuleAcceptsAreEchoed)
{
    expect_cases({
        {"a ['`] b", "IDENT(a) IDENT(b)", "['`]"},
        {"\x80x\xff", "IDENT(x)", "\x80\xff"},
        {"a\x01\x7f", "IDENT(a)", "\x01\x7f"},
        {"\\x", "IDENT(x)", "\\"},
        {std::string("a\0b", 3).c_str(), "IDENT(a)", ""}, /* c_str() ends at the NUL */
    });
    // Passing a std::string keeps the length of 3, so the lexer really meets the NUL byte. It
    // separates the two identifiers and is echoed.
    Lexed r = lex(std::string("a\0b", 3));
    EXPECT_EQ(r.tokens, "IDENT(a) IDENT(b)");
    // The length is given explicitly because "\0" as a plain C string would compare as empty.
    EXPECT_EQ(r.out, std::string("\0", 1));
}

TEST_F(Lexer, IncludeFileNeedsItsParenthesis)
{
    /* the directive itself is covered with real files in include_test.cpp;
     * here only the rule priorities that decide whether it is one */
    expect_cases({
        {"include_file", "IDENT(include_file)", ""},
        {"include_file x", "IDENT(include_file) IDENT(x)", ""},
    });
}

/* ---- Comments -------------------------------------------------------------- */

struct CommentCase {
    const char *text;
    const char *tokens;
    const char *pending;
    // Comments met after that token, joined by newlines like the pending ones: with " a " pending,
    // x moves the later " b " and " c " here as " b \n c ".
    const char *deferred;
};

TEST_F(Lexer, CommentsGoToPendingThenDeferredText)
{
    const CommentCase cases[] = {
        {"/* a */ x", "IDENT(x)", " a ", ""},
        {"/* a *//* b */x", "IDENT(x)", " a \n b ", ""},
        {"/* a */\n/* b */ x", "IDENT(x)", " a \n b ", ""},
        {"/* a */ x /* b */ y", "IDENT(x) IDENT(y)", " a ", " b "},
        {"/* a */ x /* b */ y /* c */", "IDENT(x) IDENT(y)", " a ", " b \n c "},
        {"x /* a */ y", "IDENT(x) IDENT(y)", " a ", ""},
        {"/* ** x **/", "", " ** x ", ""},
        {"/***/", "", "", ""},
        {"/**/", "", "", ""},
        {"/* a * b / c */", "", " a * b / c ", ""},
        {"/* a *\n b */", "", " a *\n b ", ""},
        {"/* a */b*/", "IDENT(b) MULT DIV", " a ", ""},
        {"/* a /* b */", "", " a /* b ", ""},
        {"/*\n*\n**\n*/", "", "\n*\n**\n", ""},
        {"a/b", "IDENT(a) DIV IDENT(b)", "", ""},
        {"x /* open to the end", "IDENT(x)", " open to the end", ""},
        {"/* star at the end *", "", " star at the end *", ""},
    };
    for (const CommentCase &c : cases) {
        for (size_t block : kBlocks) {
            Lexed r = lex(c.text, block);
            EXPECT_EQ(r.tokens, c.tokens) << c.text << " block " << block;
            // Read after lex has called lexer_finish, so finishing must leave both texts in place.
            EXPECT_EQ(lexer.pending, c.pending) << c.text << " block " << block;
            EXPECT_EQ(lexer.deferred, c.deferred) << c.text << " block " << block;
            EXPECT_EQ(r.out, "") << c.text;
        }
    }
}

TEST_F(Lexer, CommentsCountLines)
{
    // Newlines inside a comment advance the counter, and a quote there opens no string.
    expect_cases({
        {"/*\n\n*/x", "IDENT(x)@3", ""},
        {"/* \"\n*/ \"s\" x", "STRING(s)@2 IDENT(x)@2", ""},
    },
                 true);
}

TEST_F(Lexer, StatementStartedIsSetByATokenAfterPendingText)
{
    // No comment text is pending here, so neither x nor y sets the flag; below, a comment alone
    // does not set it either. It takes both, in that order.
    Lexed r = lex("x y");
    EXPECT_FALSE(lexer.statement_started);
    r = lex("/* a */");
    EXPECT_FALSE(lexer.statement_started);
    r = lex("/* a */ x");
    EXPECT_TRUE(lexer.statement_started);
}

TEST_F(Lexer, CommentOfTheLimitIsKeptOneMoreByteIsDropped)
{
    const std::string fits(kCommentLimit, 'c');
    Lexed r = lex("/*" + fits + "*/ x");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(lexer.pending.size(), kCommentLimit);
    EXPECT_EQ(r.tokens, "IDENT(x)");

    r = lex("/* a */\n/*" + fits + "\n*/ x", 4096);
    EXPECT_EQ(r.out,
              "\nWarning: line 3: Comment exceed max size allowed(1M), it will be discards!\n");
    EXPECT_EQ(lexer.pending, "");
    EXPECT_EQ(r.tokens, "IDENT(x)");

    /* a full buffer sets the overflow flag at the next comment's start */
    r = lex("/*" + fits + "*/ /* b */ /* c */");
    EXPECT_EQ(r.out,
              "\nWarning: line 1: Comment exceed max size allowed(1M), it will be discards!\n");
    // The drop took the full buffer and " b " together, and " c " then started on an empty buffer.
    EXPECT_EQ(lexer.pending, " c ");
}

TEST_F(Lexer, VeryLongCommentIsDroppedWithoutHoldingItInMemory)
{
    // The comment is eight times the limit but is warned about just once, with the line of its
    // end. Its long run of stars matters because each star could be the start of the closing mark.
    std::string big = "x /*" + std::string(5 * kCommentLimit, '*') + " a\n" +
                      std::string(3 * kCommentLimit, 'b') + "*/ y";
    Lexed r = lex(big);
    EXPECT_EQ(r.tokens, "IDENT(x) IDENT(y)");
    EXPECT_EQ(r.out,
              "\nWarning: line 2: Comment exceed max size allowed(1M), it will be discards!\n");
    EXPECT_EQ(lexer.pending, "");
}

/* ---- Long tokens and block boundaries ------------------------------------------ */

TEST_F(Lexer, TokensLongerThanABlock)
{
    // Three times 1048576 bytes, so with the block size used below the identifier and the string
    // each span several blocks.
    const std::string ident(3 << 20, 'i');
    const std::string str(3 << 20, 's');
    // Up to the "[" this reads as a plain identifier, so the choice between IDENT and STRING falls
    // only after more than two million bytes.
    const std::string bus = "A" + std::string(2 << 20, '1') + "[0]";
    struct {
        std::string text;
        size_t block;
        std::vector<std::string> tokens;
    } cases[] = {
        {ident + " \"" + str + "\" 7", 1 << 20,
         {"IDENT(" + ident + ")", "STRING(" + str + ")", "INT(7)"}},
        {bus, 1000, {"STRING(" + bus + ")"}},
    };
    for (const auto &c : cases) {
        Lexed r = lex(c.text, c.block);
        std::string expect;
        for (const std::string &t : c.tokens)
            expect += (expect.empty() ? "" : " ") + t;
        /* compared without printing megabytes on a failure */
        EXPECT_TRUE(r.tokens == expect) << "got " << r.tokens.size() << " bytes of tokens, "
                                        << r.tokens.substr(0, 40) << "...";
    }
}

TEST_F(Lexer, ManyTokensAcrossBlocks)
{
    std::string text, expect;
    // The numbers grow from one digit to four, so line lengths change and block ends fall at
    // varying places within the tokens.
    for (int i = 0; i < 3000; i++) {
        text += "pin_" + std::to_string(i) + " : " + std::to_string(i) + " ;\n";
        expect += "IDENT(pin_" + std::to_string(i) + ") COLON INT(" + std::to_string(i) +
                  ") SEMI ";
    }
    // Removes the trailing blank, since lex puts blanks only between tokens.
    expect.pop_back();
    for (size_t block : {size_t(7), size_t(64), size_t(4096)})
        EXPECT_EQ(lex(text, block).tokens, expect) << block;
}

/* ---- Token queue -------------------------------------------------------------- */

TEST_F(Lexer, QueueHoldsNineTokensAndReportsTheTenth)
{
    FILE *f = dravik_test::text_file("x");
    // Must come before the pushes, because starting empties the queue.
    lexer_start(f, "t.lib");
    testing::internal::CaptureStdout();
    for (int i = 0; i < 9; i++) {
        TokenValue v{0, i, 0.0, nullptr};
        EXPECT_TRUE(lexer_queue_push(kNum, v));
    }
    TokenValue extra{0, 99, 0.0, nullptr};
    // The refused token is not stored: the loop below gets 0 to 8 in the order they were pushed,
    // and then x from the file, never 99.
    EXPECT_FALSE(lexer_queue_push(kNum, extra));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Token Queue Stack Overflow-- notify program maintainers!\n");
    TokenValue v{};
    for (int i = 0; i < 9; i++) {
        ASSERT_EQ(lexer_next(&v), kNum);
        EXPECT_EQ(v.i, i);
    }
    ASSERT_EQ(lexer_next(&v), kIdent);
    EXPECT_STREQ(v.text, "x");
    EXPECT_EQ(lexer_next(&v), kEnd);
    lexer_finish();
    std::fclose(f);
}

TEST_F(Lexer, QueuedTokensDoNotStartAStatement)
{
    FILE *f = dravik_test::text_file("/* c */ values(1)");
    lexer_start(f, "t.lib");
    TokenValue v{};
    ASSERT_EQ(lexer_next(&v), kIdent);
    EXPECT_TRUE(lexer.statement_started);
    // Cleared by hand after values has set it. The pending " c " is still there, so a token read
    // from the file would set it again; the three queued ones must not.
    lexer.statement_started = false;
    EXPECT_EQ(lexer_next(&v), kLpar);
    EXPECT_EQ(lexer_next(&v), kString);
    EXPECT_EQ(lexer_next(&v), kRpar);
    EXPECT_FALSE(lexer.statement_started);
    lexer_finish();
    std::fclose(f);
}

TEST_F(Lexer, StartResetsEveryState)
{
    /* leave the lexer inside a comment, a string and with queued tokens */
    for (const char *left : {"/* open", "\"open", "values(1)", "include_file(x"}) {
        FILE *f = dravik_test::text_file(left);
        lexer_start(f, "t.lib");
        lexer.head_args = true;
        TokenValue v{};
        // A single call is enough to leave something behind: for "values(1)" it returns the name
        // and keeps three tokens queued.
        lexer_next(&v);
        std::fclose(f);
        // No lexer_finish was called in between, so lexer_start alone has to clear the leftovers.
        Lexed r = lex("a:b");
        EXPECT_EQ(r.tokens, "IDENT(a) COLON IDENT(b)") << left;
        // The message also proves that head_args was reset, as the flag would have silenced it.
        EXPECT_EQ(r.out, "Error: space must precede Colon (:) at line 1\n") << left;
        EXPECT_EQ(lexer.pending, "") << left;
    }
}

} // namespace
