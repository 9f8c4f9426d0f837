// The read entry: its results, the modes around a read, tracing, the
// reset of the reader between reads and the fatal read error.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "messages.h"
#include "read_support.h"
#include "reader_lexer.h"

namespace {

using dravik_test::ReadTest;
namespace reader = dravik::reader;

// Drives the read entry from outside: a test puts a small library text in a file, reads it into
// the store, then compares the error code, the captured output and a one-line dump. In the dump,
// top-level groups are separated by bars, newest first, and the number after each @ is the line
// where the item was read. Tests that follow one read with another check that nothing of the first
// leaks into the second. Tests that change process-wide settings, such as tracing, hooks or block
// size, must put them back before they end.
class Read : public ReadTest {};

TEST_F(Read, MissingFileIsAnInvalidName)
{
    // Set first, so that the 0 read back below proves the failed read turned the mode off.
    ko4drPISetNocheckMode(&err);
    testing::internal::CaptureStderr();
    ko4drReadDravikFile((dir_ + "/absent.lib").c_str(), &err);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "dravik_parse: No such file or directory\n");
    EXPECT_EQ(err, KO4DR_INVALID_NAME);
    EXPECT_EQ(ko4drPIGetNocheckMode(&err), 0);
    EXPECT_EQ(dump(), "");

    testing::internal::CaptureStderr();
    ko4drReadDravikFile(nullptr, &err);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "dravik_parse: Invalid argument\n");
    EXPECT_EQ(err, KO4DR_INVALID_NAME);
}

TEST_F(Read, NocheckModeIsOffAfterEveryRead)
{
    ko4drPISetNocheckMode(&err);
    EXPECT_EQ(read("library (L) { }"), KO4DR_NO_ERROR);
    EXPECT_EQ(ko4drPIGetNocheckMode(&err), 0);
    // The read above has cleared the mode, so it is set again to cover the exit through a syntax
    // error as well.
    ko4drPISetNocheckMode(&err);
    EXPECT_EQ(read("library (L) { ; }", "bad.lib"), KO4DR_SYNTAX_ERROR);
    EXPECT_EQ(ko4drPIGetNocheckMode(&err), 0);
}

TEST_F(Read, ReadsAddTopLevelGroupsNewestFirst)
{
    EXPECT_EQ(read("library (a) { }", "a.lib"), KO4DR_NO_ERROR);
    EXPECT_EQ(read("library (b) {\r\n  x : 1 ;\r\n}\r\n", "b.lib"), KO4DR_NO_ERROR);
    EXPECT_EQ(dump(), "library(b)@1{x:int(1)@2} | library(a)@1{}");
}

TEST_F(Read, SyntaxErrorKeepsThePartReadAndTheNextReadStartsAtTopLevel)
{
    EXPECT_EQ(read("library (L) {\n cell (A) { a : 1 ; }\n cell (B) { }\n"
                   " cell (C) {\n  pin (P) {\n   area : 2 ;\n   ;\n  }\n }\n}\n",
                   "bad.lib"),
              KO4DR_SYNTAX_ERROR);
    EXPECT_EQ(dump(), "library(L)@1{cell(A)@2{a:int(1)@2} cell(B)@3{} "
                      "cell(C)@4{pin(P)@5{area:int(2)@6}}}");
    EXPECT_EQ(read("library (next) {\n b : 1 ;\n}\n", "good.lib"), KO4DR_NO_ERROR);
    EXPECT_EQ(dump().substr(0, 26), "library(next)@1{b:int(1)@2");
}

TEST_F(Read, FileEndingInACommentThenAFreshRead)
{
    // The library is complete before the comment opens, so reaching the end of the file inside it
    // is no error.
    EXPECT_EQ(read("library (L) { }\n/* not closed\n", "a.lib"), KO4DR_NO_ERROR);
    /* the next read does not start inside that comment */
    EXPECT_EQ(read("library (M) { x : 1 ; } /* c */", "b.lib"), KO4DR_NO_ERROR);
    EXPECT_EQ(dump(), "library(M)@1{x:int(1)@1} | library(L)@1{}");
}

TEST_F(Read, StateLeftByAnInterruptedReadIsReset)
{
    /* stopped with a string open, the head-argument flag set and a group open */
    EXPECT_EQ(read("library (L) { cell (A) { pin (x \"open", "a.lib"), KO4DR_SYNTAX_ERROR);
    // Capturing starts after the interrupted read, so only the output of the second read is
    // compared.
    testing::internal::CaptureStdout();
    EXPECT_EQ(read("library (M) {\n a:1 ;\n}\n", "b.lib"), KO4DR_NO_ERROR);
    /* the colon error shows the flag was cleared */
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error: space must precede Colon (:) at line 2\n");
    EXPECT_EQ(dump().substr(0, 13), "library(M)@1{");
}

/* An integer beyond 32 bits is read as a floating value with the number
 * it was written with (and a warning at its line), so the check sees the
 * real area and a rewrite keeps it: nothing is lost without a word. */
TEST_F(Read, IntegerBeyond32BitsSurvivesCheckAndRewrite)
{
    std::ifstream in(DRAVIK_SOURCE_DIR "/examples/small.lib");
    std::stringstream text;
    text << in.rdbuf();
    std::string library = text.str();
    const size_t at = library.find("area : 1.2;");
    ASSERT_NE(at, std::string::npos);
    library.replace(at, 11, "area : 99999999999;");
    const int line = 1 + (int)std::count(library.begin(), library.begin() + (long)at, '\n');
    const std::string &path = write_file("big.lib", library);
    const std::string &written = write_file("written.lib", ""); /* replaced by the write */

    auto area = [](ko4drGroupIdT lib) {
        ko4drErrorT e;
        ko4drGroupsIdT cells = ko4drGroupGetGroups(lib, &e);
        ko4drGroupIdT g;
        ko4drAttrIdT a{nullptr, nullptr};
        while (!a.v2 && (g = ko4drIterNextGroup(cells, &e)).v2)
            a = ko4drGroupFindAttrByName(g, "area", &e);
        ko4drIterQuit(cells, &e);
        EXPECT_EQ(ko4drSimpleAttrGetValueType(a, &e), KO4DR_FLOAT32);
        return ko4drSimpleAttrGetFloat64Value(a, &e);
    };
    auto library_group = []() {
        ko4drErrorT e;
        ko4drGroupsIdT tops = ko4drPIGetGroups(&e);
        ko4drGroupIdT lib = ko4drIterNextGroup(tops, &e);
        ko4drIterQuit(tops, &e);
        return lib;
    };

    testing::internal::CaptureStdout();
    ko4drReadDravikFile(path.c_str(), &err);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Warning: line " + std::to_string(line) +
                  ": An integer does not fit in 32 bits; it is kept as a floating value.\n");
    ASSERT_EQ(err, KO4DR_NO_ERROR);
    ko4drGroupIdT lib = library_group();
    EXPECT_EQ(area(lib), 99999999999.0);
    EXPECT_EQ(ko4drCheckDravikLibrary(lib, &err), KO4DR_NO_ERROR);
    ko4drWriteDravikFile(written.c_str(), lib, nullptr, &err);
    ASSERT_EQ(err, KO4DR_NO_ERROR);

    ko4drPIQuit(&err);
    ko4drPIInit(&err);
    testing::internal::CaptureStdout();
    ko4drReadDravikFile(written.c_str(), &err);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(err, KO4DR_NO_ERROR);
    EXPECT_EQ(area(library_group()), 99999999999.0);
}

TEST_F(Read, NullErrorPointerIsAccepted)
{
    const std::string &path = write_file("t.lib", "library (L) { }");
    ko4drReadDravikFile(path.c_str(), nullptr);
    EXPECT_EQ(dump(), "library(L)@1{}");
}

TEST_F(Read, ClosedStoreReadsNothing)
{
    const std::string &path = write_file("t.lib", "library (L) { }");
    ko4drPIQuit(&err);
    ko4drReadDravikFile(path.c_str(), &err);
    // Checked before the next call, which is handed the same err.
    EXPECT_EQ(err, KO4DR_PIINIT_NOT_CALLED);
    EXPECT_EQ(ko4drPIGetNocheckMode(&err), 0);
    // Leaves a store open again, as the test found it.
    ko4drPIInit(&err);
}

// Gives an empty string when the file cannot be opened. A missing trace then fails the checks that
// expect one occurrence, but would pass those that expect none.
std::string file_text(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

size_t occurrences(const std::string &text, const std::string &what)
{
    size_t n = 0;
    // The search resumes one character after each match, so overlapping matches count: "aa" occurs
    // twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

TEST_F(Read, TraceRecordsTheReadButNotTheObjectsItCreates)
{
    const std::string &path = write_file("t.lib", "library (L) {\n a : 1 ;\n cell (C) { }\n}\n");
    const std::string prefix = dir_ + "/trace";
    ko4drPISetTraceMode(prefix.c_str(), &err);
    ASSERT_EQ(err, KO4DR_NO_ERROR);
    ko4drReadDravikFile(path.c_str(), &err);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    EXPECT_EQ(ko4drPIGetTraceMode(&err), 1);
    ko4drPIGetDebugMode(&err); /* recorded: tracing is on again */
    ko4drPIUnSetTraceMode(&err);
    std::string program = file_text(prefix + "00.c");
    // The text is already in memory, so both trace files can go before the checks.
    std::remove((prefix + "00.c").c_str());
    std::remove((prefix + "_oiddecls.h").c_str());
    EXPECT_EQ(occurrences(program, "\n\tko4drReadDravikFile(\"" + path + "\",&err);\n\n"), 1u);
    // This read creates two groups and one attribute, so calls made by the reader itself would
    // show up in these counts.
    EXPECT_EQ(occurrences(program, "ko4drPICreateGroup"), 0u);
    EXPECT_EQ(occurrences(program, "ko4drGroupCreateAttr"), 0u);
    // The test never sets this mode, so a recorded call could only come from the read.
    EXPECT_EQ(occurrences(program, "ko4drPISetNocheckMode"), 0u);
    EXPECT_EQ(occurrences(program, "\n\tko4drPIGetDebugMode(&err);\n\n"), 1u);
}

TEST_F(Read, TraceRecordsAFailedReadAndStaysOn)
{
    const std::string prefix = dir_ + "/trace";
    const std::string missing = dir_ + "/absent.lib";
    ko4drPISetTraceMode(prefix.c_str(), &err);
    ASSERT_EQ(err, KO4DR_NO_ERROR);
    testing::internal::CaptureStderr();
    ko4drReadDravikFile(missing.c_str(), &err);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, KO4DR_INVALID_NAME);
    EXPECT_EQ(ko4drPIGetTraceMode(&err), 1);
    ko4drPIUnSetTraceMode(&err);
    std::string program = file_text(prefix + "00.c");
    std::remove((prefix + "00.c").c_str());
    std::remove((prefix + "_oiddecls.h").c_str());
    EXPECT_EQ(occurrences(program, "\n\tko4drReadDravikFile(\"" + missing + "\",&err);\n\n"), 1u);
    EXPECT_EQ(occurrences(program, "Nocheck"), 0u);
}

TEST_F(Read, ExpressionsStayWithTheirStoreAcrossReads)
{
    ASSERT_EQ(read("library (a) { v : x * 2 ; }", "a.lib"), KO4DR_NO_ERROR);
    // This pointer leads into a tree that belongs to the store, so it must not be used once the
    // store is closed below.
    ko4drExprT *first =
        ko4drSimpleAttrGetExprValue(ko4drGroupFindAttrByName(top(), "v", &err), &err);
    ASSERT_NE(first, nullptr);
    /* another read into the same store leaves the first tree alone */
    ASSERT_EQ(read("library (b) { w : y + 1 ; }", "b.lib"), KO4DR_NO_ERROR);
    EXPECT_EQ(first->type, KO4DR_EXPR_OP_MUL);
    EXPECT_STREQ(first->left->value.s, "x");
    /* after the store is closed, a read into a new store releases the old
     * trees (the sanitizer build checks that nothing leaks or is freed twice) */
    ko4drPIQuit(&err);
    ko4drPIInit(&err);
    ASSERT_EQ(read("library (c) { u : - z ; }", "c.lib"), KO4DR_NO_ERROR);
    EXPECT_EQ(dump(), "library(c)@1{u:[- string(z)]@1}");
}

TEST_F(Read, PrintSinkAndProgressHookReceiveWhatTheReaderTells)
{
    // Both hooks reach this local through their context pointer, so they must be unset before the
    // test returns.
    struct Seen {
        std::vector<std::pair<int, std::string>> texts;
        std::vector<uint64_t> bytes;
        uint64_t total = 0;
    } seen;
    auto sink = [](int stream, const char *text, void *context) {
        static_cast<Seen *>(context)->texts.emplace_back(stream, text);
    };
    auto progress = [](const char *, uint64_t bytes, uint64_t total, void *context) {
        static_cast<Seen *>(context)->bytes.push_back(bytes);
        static_cast<Seen *>(context)->total = total;
    };
    // Each setter returns the hook it replaces; null here means none was set.
    EXPECT_EQ(dravik_set_print_sink(sink, &seen), nullptr);
    EXPECT_EQ(dravik_set_read_progress(progress, &seen), nullptr);
    // Small blocks make the short text span several. It is 254 bytes long, so the running counts
    // are 64, 128, 192 and 254.
    reader::lexer_set_block_size(64);
    std::string text = "library (a) {\n include_file(missing.lib);\n";
    for (int i = 0; i < 20; i++)
        text += " v" + std::to_string(i) + " : 1 ;\n";
    text += "}\n";
    ko4drErrorT e = read(text, "p.lib");
    // Block size and hooks are put back before the first ASSERT, which could leave the test early.
    reader::lexer_set_block_size(1 << 20);
    EXPECT_EQ(dravik_set_print_sink(nullptr, nullptr), sink);
    EXPECT_EQ(dravik_set_read_progress(nullptr, nullptr), progress);
    EXPECT_EQ(e, KO4DR_NO_ERROR);
    ASSERT_EQ(seen.texts.size(), 2u);
    // The notice goes to stream 1 and the error to stream 2. A missing include file does not fail
    // the read.
    EXPECT_EQ(seen.texts[0],
              (std::pair<int, std::string>{1, "       ... including file missing.lib\n"}));
    EXPECT_EQ(seen.texts[1].first, 2);
    EXPECT_EQ(seen.texts[1].second,
              "******Error: Couldn't find the include file: missing.lib; ignoring the Include "
              "directive!\n");
    ASSERT_GT(seen.bytes.size(), 3u); /* one call per block */
    EXPECT_EQ(seen.bytes.back(), text.size());
    EXPECT_EQ(seen.total, text.size());
    // The counts are running totals, so each call must report more than the one before.
    for (size_t i = 1; i < seen.bytes.size(); i++)
        EXPECT_GT(seen.bytes[i], seen.bytes[i - 1]);
}

TEST_F(Read, DirectoriesAndFailingReadsEndTheReadNotTheProcess)
{
    testing::internal::CaptureStderr();
    ko4drReadDravikFile(dir_.c_str(), &err);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "dravik_parse: Is a directory\n");
    EXPECT_EQ(err, KO4DR_INVALID_NAME);

    /* a file that opens but cannot be read: this process's memory image
     * fails with an input error at its first, unmapped, page */
    testing::internal::CaptureStderr();
    // Unlike the directory, this path passes the opening step, so the failure comes from the
    // scanner and has a different code.
    ko4drReadDravikFile("/proc/self/mem", &err);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "input in flex scanner failed\n");
    EXPECT_EQ(err, KO4DR_INTERNAL_SYSTEM_ERROR);
    EXPECT_EQ(ko4drPIGetNocheckMode(&err), 0);

    // An ordinary read must still work after both failures, and the dump shows that they left no
    // group behind.
    ASSERT_EQ(read("library (a) { v : 1 ; }", "a.lib"), KO4DR_NO_ERROR);
    EXPECT_EQ(dump(), "library(a)@1{v:int(1)@1}");
}

} // namespace
