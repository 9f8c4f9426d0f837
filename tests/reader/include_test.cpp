// The include_file directive: the search for the file, reading it in
// place of the directive with its own file name and lines, the messages
// for a missing file or one that is no regular file, and the stopped read for a nested include.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "lexer_input.h"
#include "messages.h"
#include "read_support.h"

namespace {

using dravik::reader::resolve_include_path;
using dravik_test::ReadTest;

/* Runs each test without DRAVIK_PARSER_SEARCH_PATH, restoring it after. */
class Include : public ReadTest {
protected:
    void SetUp() override
    {
        ReadTest::SetUp();
        const char *old = std::getenv(kVar);
        had_ = old != nullptr;
        if (old)
            saved_ = old;
        unsetenv(kVar);
    }
    void TearDown() override
    {
        if (had_)
            setenv(kVar, saved_.c_str(), 1);
        else
            unsetenv(kVar);
        ReadTest::TearDown();
    }
    void search(const std::string &path) { setenv(kVar, path.c_str(), 1); }

    /* File name and line of the attribute named name in the first group. */
    std::string position(const char *name)
    {
        ko4drAttrIdT a = ko4drGroupFindAttrByName(top(), name, &err);
        const char *file = ko4drObjectGetFileName(a, &err);
        std::string f = file ? file : "(none)";
        if (f.compare(0, dir_.size(), dir_) == 0)
            f = "DIR" + f.substr(dir_.size());
        return f + ":" + std::to_string(ko4drObjectGetLineNo(a, &err));
    }

    static constexpr const char *kVar = "DRAVIK_PARSER_SEARCH_PATH";
    bool had_ = false;
    std::string saved_;
};

TEST_F(Include, FileFromTheSecondSearchDirectoryIsReadInPlace)
{
    make_dir("one");
    make_dir("two");
    write_file(dir_ + "/two/sub.lib", "a : 1 ;\nb : 2 ;\n");
    search(dir_ + "/one:" + dir_ + "/two");
    testing::internal::CaptureStdout();
    ASSERT_EQ(read("library (L) {\n include_file(sub.lib);\n c : 3 ;\n}\n"), KO4DR_NO_ERROR);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "       ... including file " + dir_ + "/two/sub.lib\n");
    EXPECT_EQ(position("a"), "DIR/two/sub.lib:1");
    EXPECT_EQ(position("b"), "DIR/two/sub.lib:2");
    EXPECT_EQ(position("c"), "DIR/t.lib:3");
    EXPECT_EQ(dump(), "library(L)@1{a:int(1)@1 b:int(2)@2 c:int(3)@3}");
}

TEST_F(Include, QuotesAndBlanksAroundTheName)
{
    write_file("sub.lib", "a : 1 ;\n");
    testing::internal::CaptureStdout();
    ASSERT_EQ(read("library (L) {\n include_file ( \"" + dir_ + "/sub.lib\" ) ;\n}\n"),
              KO4DR_NO_ERROR);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(position("a"), "DIR/sub.lib:1");
}

TEST_F(Include, NewlinesInsideTheDirectiveAreEchoedNotCounted)
{
    write_file("sub.lib", "a : 1 ;\n");
    testing::internal::CaptureStdout();
    ASSERT_EQ(read("library (L) {\n include_file(\n" + dir_ + "/sub.lib\n);\n c : 3 ;\n}\n"),
              KO4DR_NO_ERROR);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\n\n       ... including file " + dir_ + "/sub.lib\n");
    EXPECT_EQ(position("c"), "DIR/t.lib:3"); /* written on line 5 */
}

TEST_F(Include, MissingFileIsReportedAndTheReadGoesOn)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ASSERT_EQ(read("library (L) {\n include_file(nothere.lib);\n c : 3 ;\n}\n"), KO4DR_NO_ERROR);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "******Error: Couldn't find the include file: nothere.lib; ignoring the Include "
              "directive!\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "       ... including file nothere.lib\n");
    EXPECT_EQ(dump(), "library(L)@1{c:int(3)@3}");
}

/* What the reader prints while inside an included file is told with that
 * file's name: the print sink sees it through dravik_read_file_name. */
TEST_F(Include, ReadFileNameIsTheIncludedFileWhileItIsRead)
{
    using Seen = std::vector<std::pair<std::string, std::string>>; /* file, text */
    Seen seen;
    auto sink = [](int, const char *text, void *context) {
        const char *file = dravik_read_file_name();
        static_cast<Seen *>(context)->emplace_back(file ? file : "(none)", text);
    };
    using namespace std::string_literals; /* texts holding NUL bytes */
    const std::string &sub = write_file("sub.lib", "a : 1 ; /* x\0 */\n"s);
    dravik_set_print_sink(sink, &seen);
    const ko4drErrorT e = read("library (L) {\n include_file(" + sub + ");\n /* y\0 */ c : 3 ;\n}\n"s);
    dravik_set_print_sink(nullptr, nullptr);
    EXPECT_EQ(e, KO4DR_NO_ERROR);
    const std::string top = dir_ + "/t.lib";
    EXPECT_EQ(seen, (Seen{{top, "       ... including file " + sub + "\n"},
                          {sub, "Warning: line 1: 1 NUL byte(s) inside a comment dropped.\n"},
                          {top, "Warning: line 3: 1 NUL byte(s) inside a comment dropped.\n"}}));
    EXPECT_EQ(dravik_read_file_name(), nullptr);
}

TEST_F(Include, SyntaxErrorInAnIncludedFileNamesItAndClosesIt)
{
    auto open_descriptors = [] {
        int n = 0;
        if (DIR *d = opendir("/proc/self/fd")) {
            while (readdir(d))
                n++;
            closedir(d);
        }
        return n;
    };
    write_file("sub.lib", "a : 1 ;\n ; \n");
    int before = open_descriptors();
    testing::internal::CaptureStdout();
    EXPECT_EQ(read("library (L) {\n include_file(" + dir_ + "/sub.lib);\n}\n"), KO4DR_SYNTAX_ERROR);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(open_descriptors(), before);
    EXPECT_EQ(reports(), std::vector<std::string>{"===\nERROR === syntax error file: "
                                                  "DIR/sub.lib, line number 2\nERROR ==="});
    /* the next read is back in its own file */
    ASSERT_EQ(read("library (M) {\n m : 1 ;\n}\n", "m.lib"), KO4DR_NO_ERROR);
    EXPECT_EQ(position("m"), "DIR/m.lib:2");
}

TEST_F(Include, StringOpenAtTheEndOfAnIncludedFileGoesOnAfterTheDirective)
{
    write_file("sub.lib", "a : \"x");
    testing::internal::CaptureStdout();
    ASSERT_EQ(read("library (L) {\n include_file(" + dir_ + "/sub.lib);y\" ;\n}\n"),
              KO4DR_NO_ERROR);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(dump(), "library(L)@1{a:string(xy)@2}");
}

TEST_F(Include, IncludeInsideAnIncludedFileStopsTheReadAndTheNextReadWorks)
{
    write_file("inner.lib", "x : 1 ;\n");
    write_file("sub.lib", "a : 1 ;\ninclude_file(" + dir_ + "/inner.lib);\nb : 2 ;\n");
    write_file("empty.lib", "include_file();\n");
    const struct {
        const char *sub; /* the included file that includes again */
        const char *tree; /* what the read kept */
    } cases[] = {
        {"sub.lib", "library(L)@1{a:int(1)@1}"},
        /* a directive without a file name inside an included file is nested too;
         * the group is created only once the token after its "{" is known */
        {"empty.lib", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sub);
        ko4drPIQuit(&err);
        ko4drPIInit(&err);
        ko4drPISetMessageHandler(dravik_test::record_message, &err);
        testing::internal::CaptureStdout(); /* the "including file" lines */
        testing::internal::CaptureStderr();
        EXPECT_EQ(read("library (L) {\n include_file(" + dir_ + "/" + c.sub + ");\n c : 3 ;\n}\n"),
                  KO4DR_SYNTAX_ERROR);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "******Error: Includes nested too deeply! An included file cannot include "
                  "another file!\n\n");
        EXPECT_EQ(reports(), std::vector<std::string>{}); /* no syntax-error report of its own */
        EXPECT_EQ(dump(), c.tree);
        ASSERT_EQ(read("library (M) {\n m : 1 ;\n}\n", "m.lib"), KO4DR_NO_ERROR);
        EXPECT_EQ(position("m"), "DIR/m.lib:2");
    }
}

/* Anything but a regular file: a directory cannot be read as text, a pipe
 * without a writer would block the open and a device may never end. */
TEST_F(Include, IncludeOfWhatIsNoRegularFileIsAnIncludeThatCannotBeFound)
{
    const std::string pipe = dir_ + "/pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string &target : {make_dir("sub"), pipe, std::string("/dev/zero")}) {
        SCOPED_TRACE(target);
        ko4drPIInit(&err); /* a fresh store for each */
        ko4drPISetMessageHandler(dravik_test::record_message, &err);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        ASSERT_EQ(read("library (L) {\n include_file(" + target + ");\n c : 3 ;\n}\n"),
                  KO4DR_NO_ERROR);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "******Error: Couldn't find the include file: " + target +
                      "; ignoring the Include directive!\n");
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "       ... including file " + target + "\n");
        EXPECT_EQ(dump(), "library(L)@1{c:int(3)@3}");
    }
}

/* ---- Resolving names ---------------------------------------------------------- */

TEST_F(Include, NamesResolveAgainstTheSearchPath)
{
    make_dir("one");
    make_dir("two");
    const std::string two = dir_ + "/two/sub.lib";
    write_file(two, "");
    const std::string relative_root = two.substr(1); /* exists only under "/" */
    struct {
        const char *search; /* null: variable unset */
        std::string name;
        std::string resolved;
    } cases[] = {
        {nullptr, "\"" + two + "\"", two},
        {nullptr, " \t\"" + two + "\"\t ", two},
        {nullptr, "sub.lib", "sub.lib"},
        {"", "sub.lib", "sub.lib"},
        {"ONE:TWO", "sub.lib", two},
        {"ONE/:TWO/", "sub.lib", two},
        {"TWO\\", "sub.lib", two},
        {"ONE", "sub.lib", "sub.lib"},
        /* the empty element is the root (unless run from "/" itself) */
        {"ONE::TWO", relative_root, access(relative_root.c_str(), F_OK) == 0 ? relative_root : two},
        {nullptr, "\"\"", ""},
        {nullptr, "", ""},
    };
    for (const auto &c : cases) {
        if (c.search) {
            std::string s = c.search;
            for (size_t at; (at = s.find("ONE")) != std::string::npos;)
                s.replace(at, 3, dir_ + "/one");
            for (size_t at; (at = s.find("TWO")) != std::string::npos;)
                s.replace(at, 3, dir_ + "/two");
            search(s);
        } else {
            unsetenv(kVar);
        }
        EXPECT_EQ(resolve_include_path(c.name), c.resolved)
            << "[" << c.name << "] with " << (c.search ? c.search : "(unset)");
    }
}

} // namespace
