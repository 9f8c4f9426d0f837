/* The dravik program's command line: help and version on standard output,
 * one-line usage errors with exit status 2, the trace option, and the
 * progress line (only on a terminal). */
#include <gtest/gtest.h>

#include "cli_support.h"

using namespace clitest;

namespace {

// Asking for help is a success: status 0, the text on standard output and nothing on standard
// error, so it can be piped to a pager.
TEST(CliUsage, HelpAndVersionGoToStandardOutput)
{
    Result top = dravik({"--help"});
    EXPECT_EQ(top.status, 0);
    EXPECT_EQ(top.err, "");
    for (const char *command : {"check", "get", "diff", "tables", "stats", "write"}) {
        // The line break and two spaces in front and the space behind tie the match to the
        // command's entry in the list; the word elsewhere in the text would not do.
        EXPECT_NE(top.out.find(std::string("\n  ") + command + " "), std::string::npos) << command;
    }
    EXPECT_NE(top.out.find("Exit status"), std::string::npos);

    for (const char *command : {"check", "get", "diff", "tables", "stats", "write"}) {
        // Three ways to ask for the same help. In the second, -h comes before a stray word and an
        // unknown option, and help must win over complaints about either.
        for (const std::vector<std::string> &args : {std::vector<std::string>{command, "--help"},
                                                     {command, "-h", "extra", "--bogus"},
                                                     {"help", command}}) {
            Result r = dravik(args);
            EXPECT_EQ(r.status, 0) << command;
            // rfind with position 0 can match only at the very start, so this tests a prefix
            // without searching the whole text.
            EXPECT_EQ(r.out.rfind(std::string("usage: dravik ") + command, 0), 0u) << r.out;
            EXPECT_NE(r.out.find("Exit status"), std::string::npos) << command;
            EXPECT_EQ(r.err, "");
        }
    }
    Result v = dravik({"--version"});
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out.rfind("dravik ", 0), 0u);
}

// The wording depends on the mistake: "chek" is close enough to a command to get a suggestion,
// "frobnicate" is only pointed to the help. The format csv is known to other commands, so check
// answers it with the list of those it takes, unlike xml. Standard output must stay empty, so a
// script never reads an error as data.
TEST(CliUsage, MistakesGetOneLineNamingTheProblemAndStatus2)
{
    const std::string lib = example("cells.lib");
    struct Case {
        std::vector<std::string> args;
        const char *says; /* in the one line on standard error */
    } cases[] = {
        {{}, "no command given"},
        {{"chek", lib}, "did you mean 'dravik check'"},
        {{"frobnicate"}, "dravik --help"},
        {{"--bogus", "check"}, "unknown option '--bogus'"},
        {{"check"}, "no FILE given"},
        {{"check", "--fromat", "json", lib}, "unknown option '--fromat'"},
        {{"check", "--format", "xml", lib}, "unknown format 'xml'"},
        {{"check", "--format", "csv", lib}, "use one of text, json"},
        {{"check", lib, "--format"}, "needs a value"},
        {{"check", "-j", "0", lib}, "-j needs a whole number"},
        {{"check", "-jx", lib}, "-j needs a whole number"},
        {{"check", "--quiet=yes", lib}, "takes no value"},
        {{"get", lib}, "no PATH given"},
        {{"tables", lib, lib}, "more than one FILE"},
        {{"stats"}, "no FILE given"},
        {{"stats", "-x", lib}, "unknown option '-x'"},
        {{"stats", "--trace", "", lib}, "non-empty PREFIX"},
    };
    for (const Case &c : cases) {
        Result r = dravik(c.args);
        EXPECT_EQ(r.status, 2) << c.says;
        EXPECT_EQ(r.out, "") << c.says;
        EXPECT_EQ(lines(r.err).size(), 1u) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    /* "--" ends the options: a file named like an option is a file */
    Result dashed = dravik({"stats", "--", "--cells"});
    // Status 2 comes from the file that cannot be opened. The message names --cells as a file,
    // which shows it was not taken as the option of that name.
    EXPECT_EQ(dashed.status, 2);
    EXPECT_NE(dashed.err.find("--cells: error: cannot open the file"), std::string::npos)
        << dashed.err;
}

// The option is accepted both behind the command and in front of it. The recorded program has to
// hold the whole course of a run: init, read and quit.
TEST(CliUsage, TraceRecordsTheLibraryCalls)
{
    Scratch dir;
    const std::string prefix = dir.path("rec");
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"stats", "--trace", prefix, example("cells.lib")},
          {"--trace", prefix, "check", example("cells.lib"), example("cells.lib")}}) {
        Result r = dravik(args);
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string program = read_file(prefix + "00.c");
        EXPECT_NE(program.find("ko4drPIInit("), std::string::npos);
        EXPECT_NE(program.find("ko4drReadDravikFile("), std::string::npos);
        EXPECT_NE(program.find("ko4drPIQuit("), std::string::npos);
        EXPECT_FALSE(read_file(prefix + "_oiddecls.h").empty());
    }
    // A trace that cannot be created ends the run with status 2, although the library itself could
    // be read.
    Result bad = dravik({"stats", "--trace", dir.path("no/dir/rec"), example("cells.lib")});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("No such file or directory"), std::string::npos) << bad.err;
}

TEST(CliUsage, ProgressLineOnlyOnATerminal)
{
    /* A library of a few MB: the reader tells its progress per MB. */
    std::string text = read_file(example("cells.lib"));
    const size_t start = text.find("  /* Inverter. */"), end = text.find("  /* Two-input NAND. */");
    ASSERT_TRUE(start != std::string::npos && end != std::string::npos);
    const std::string cell = text.substr(start, end - start);
    std::string many;
    for (int i = 0; i < 700; i++)
        many += replaced(cell, "cell (INVX1)", "cell (INVX1_" + std::to_string(i) + ")");
    text.insert(end, many);
    Scratch dir;
    const std::string lib = dir.write("big.lib", text);

    Result piped = dravik({"stats", lib}, {"DRAVIK_PROGRESS=now"});
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.err, "") << "no progress when standard error is not a terminal";

    Result shown = dravik({"stats", lib}, {"DRAVIK_PROGRESS=now"}, true);
    EXPECT_EQ(shown.status, 0);
    EXPECT_NE(shown.err.find("\rreading " + lib + ": "), std::string::npos) << shown.err;
    EXPECT_NE(shown.err.find(" MiB/s"), std::string::npos);
    EXPECT_EQ(shown.err.substr(shown.err.size() - 4), "\r\033[K")
        << "the line is erased at the end";

    Result off = dravik({"stats", lib}, {"DRAVIK_PROGRESS=off"}, true);
    EXPECT_EQ(off.err, "");
}

} // namespace
