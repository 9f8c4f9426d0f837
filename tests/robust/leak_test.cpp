// Leaks: a program that does what a caller does (tests/robust/full_cycle.c:
// read, check, extract every table, write, quit) is compiled against the
// shared library and run over a generated library with current-source
// data, over a copy of it cut in half, and over a file that includes
// itself. Under valgrind (when it is installed) nothing may be definitely
// or indirectly lost and no invalid access may happen; in the sanitizer
// build the program is built with the sanitizers and LeakSanitizer watches
// instead.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "robust_support.h"

namespace {

using namespace dravik_robust;

struct CommandResult {
    std::string output;
    int status = -1; /* exit status, -1 when the command did not exit normally */
};

CommandResult run(const std::string &command)
{
    CommandResult r;
    FILE *p = popen((command + " 2>&1").c_str(), "r");
    if (!p)
        return r;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
        r.output.append(buf, n);
    int status = pclose(p);
    if (status != -1 && WIFEXITED(status))
        r.status = WEXITSTATUS(status);
    return r;
}

std::string quoted(const std::string &s) { return "'" + s + "'"; }

/* The command that writes a generated library of 30 cells with
 * output-current vectors to out: the shared generator when present, else
 * the project's own. */
std::string generator_command(const std::string &out)
{
    const std::string shared = std::string(DRAVIK_SOURCE_DIR) + "/../shared/tools/genlib.py";
    if (std::filesystem::exists(shared))
        return "python3 " + quoted(shared) + " --cells 30 --ccs -o " + quoted(out);
    return "python3 " + quoted(std::string(DRAVIK_SOURCE_DIR) + "/bench/make_library.py") +
           " --cells 30 --ccs 4 -o " + quoted(out);
}

TEST(Leaks, FullCycleLeavesNothingBehind)
{
    const bool valgrind = !kSanitized && run("valgrind --version").status == 0;
    if (!kSanitized && !valgrind)
        GTEST_SKIP() << "valgrind is not installed (the sanitizer build checks leaks instead)";
    const std::string lib = std::string(DRAVIK_BINARY_DIR) + "/libdravik64.so";
    ASSERT_TRUE(std::filesystem::exists(lib)) << lib << " is built with the dravik64 target";
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());

    const std::string program = dir.file("full_cycle");
    std::string compile = "cc -std=c99 -g -Wall -Wextra -Werror -I" +
                          quoted(std::string(DRAVIK_SOURCE_DIR) + "/api") + " -o " + quoted(program) +
                          " " + quoted(std::string(DRAVIK_SOURCE_DIR) + "/tests/robust/full_cycle.c") +
                          " " + quoted(lib);
    if (kSanitized)
        compile += " -fsanitize=address,undefined";
    CommandResult built = run(compile);
    ASSERT_EQ(built.status, 0) << compile << "\n" << built.output;

    const std::string generated = dir.file("ccs30.lib");
    CommandResult gen = run(generator_command(generated));
    ASSERT_EQ(gen.status, 0) << gen.output;
    const std::string whole = read_file(generated);
    ASSERT_GT(whole.size(), 10000u);
    const std::string cut = dir.file("cut.lib");
    ASSERT_TRUE(write_file(cut, whole.substr(0, whole.size() / 2)));
    const std::string self = dir.file("self.lib");
    ASSERT_TRUE(write_file(self, "library (s) {\n  include_file (" + self + ");\n}\n"));

    const std::string env = "LD_LIBRARY_PATH=" + quoted(DRAVIK_BINARY_DIR) +
                            (kSanitized ? " ASAN_OPTIONS=detect_leaks=1" : "");
    const std::string checker = valgrind ? " valgrind --leak-check=full "
                                           "--errors-for-leak-kinds=definite,indirect "
                                           "--error-exitcode=9 "
                                         : " ";
    struct Input {
        std::string path;
        const char *read; /* the read's code in the summary */
    };
    for (const Input &in : {Input{generated, "read 0,"}, Input{cut, "read 2,"}, Input{self, "read 2,"}}) {
        SCOPED_TRACE(in.path);
        const std::string command =
            env + checker + quoted(program) + " " + quoted(in.path) + " " + quoted(dir.file("out.lib"));
        CommandResult r = run(command);
        EXPECT_EQ(r.status, 0) << command << "\n" << r.output;
        EXPECT_NE(r.output.find(std::string("full_cycle: ") + in.read), std::string::npos) << r.output;
        if (valgrind) {
            EXPECT_NE(r.output.find("ERROR SUMMARY: 0 errors"), std::string::npos) << r.output;
        }
    }
}

} // namespace
