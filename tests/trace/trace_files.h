// Test support for trace mode: a scratch directory per test, reading the
// files a trace wrote, and counting what they hold.
#ifndef DRAVIK_TEST_TRACE_FILES_H
#define DRAVIK_TEST_TRACE_FILES_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ko4dr_dravik.h"

namespace dravik_test {

/* A fresh directory under the build tree, removed again unless the test
 * failed (so that its files can be inspected). */
class ScratchDir {
public:
    ScratchDir()
    {
        std::string tmpl = std::string(DRAVIK_BINARY_DIR) + "/tests/trace_XXXXXX";
        if (mkdtemp(tmpl.data()))
            path_ = tmpl;
    }
    ~ScratchDir()
    {
        if (!path_.empty() && !::testing::Test::HasFailure())
            std::filesystem::remove_all(path_);
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    const std::string &path() const { return path_; }

private:
    std::string path_;
};

inline bool file_exists(const std::string &path)
{
    return std::filesystem::exists(path);
}

/* The whole content of a file, "" when it cannot be read. */
inline std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

/* How often needle occurs in hay (non-overlapping). */
inline int occurrences(const std::string &hay, const std::string &needle)
{
    int n = 0;
    for (size_t at = hay.find(needle); at != std::string::npos;
         at = hay.find(needle, at + needle.size()))
        n++;
    return n;
}

/* Turns trace mode on with prefix, failing the test if it cannot. */
inline void start_trace(const std::string &prefix)
{
    ko4drErrorT err = KO4DR_INTERNAL_SYSTEM_ERROR;
    ko4drPISetTraceMode(prefix.c_str(), &err);
    ASSERT_EQ(err, KO4DR_NO_ERROR) << prefix;
    ASSERT_EQ(ko4drPIGetTraceMode(&err), 1);
}

inline void stop_trace()
{
    ko4drErrorT err;
    ko4drPIUnSetTraceMode(&err);
}

} // namespace dravik_test

#endif
