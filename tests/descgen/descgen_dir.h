// Test support for descgen: a fresh temporary working directory with a
// desc/ folder, in which the built descgen is run and its outputs read.
#ifndef DRAVIK_TEST_DESCGEN_DIR_H
#define DRAVIK_TEST_DESCGEN_DIR_H

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace dravik_test {

/* What one run of descgen left behind. */
struct DescgenRun {
    int status = -1; /* exit status, or -1 when it did not exit normally */
    std::string out; /* standard output */
    std::string err; /* standard error */
};

inline std::string read_file(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void write_file(const std::filesystem::path &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

/* Runs command through the shell; its exit status, or -1. */
inline int run_shell(const std::string &command)
{
    int raw = std::system(command.c_str());
    return raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

/* A temporary directory holding desc/, removed with everything in it when
 * the object goes. */
class DescgenDir {
public:
    DescgenDir()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "descgen-test-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (!mkdtemp(buffer.data()))
            ADD_FAILURE() << "mkdtemp failed";
        root_ = buffer.data();
        std::filesystem::create_directory(root_ / "desc");
    }
    ~DescgenDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    DescgenDir(const DescgenDir &) = delete;
    DescgenDir &operator=(const DescgenDir &) = delete;

    const std::filesystem::path &root() const { return root_; }

    /* Writes desc/<name>. */
    void describe(const std::string &name, const std::string &text)
    {
        write_file(root_ / "desc" / name, text);
    }

    /* Runs descgen in the directory; standard output and standard error go
     * to files beside desc/. */
    DescgenRun run() const
    {
        std::string command = "cd '" + root_.string() + "' && '" DRAVIK_BINARY_DIR
                              "/descgen' >run.out 2>run.err";
        DescgenRun result;
        result.status = run_shell(command);
        result.out = read_file(root_ / "run.out");
        result.err = read_file(root_ / "run.err");
        return result;
    }

    /* The text of an output file of the run. */
    std::string output(const std::string &name) const { return read_file(root_ / name); }

private:
    std::filesystem::path root_;
};

/* The progress report of a run that read the given description paths and
 * completed. */
inline std::string completed_report(const std::vector<std::string> &paths)
{
    std::string text;
    for (const std::string &path : paths)
        text += "Processing " + path + "\n";
    return text + "Generating syntax_decls.c and syntax_decls.h...Generating attr_enum.h..."
                  "Generating group_enum.h...Generating group_lookup...Generating attr_lookup"
                  "......Done.";
}

} // namespace dravik_test

#endif
