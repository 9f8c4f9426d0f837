// Helpers for the group, attribute, define and expression tests: listing a
// tree through the interface, handle names as the trace spells them, and
// a trace recorded into a temporary directory.
#ifndef DRAVIK_TEST_GROUPS_SUPPORT_H
#define DRAVIK_TEST_GROUPS_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ko4dr_dravik.h"
#include "records.h"

namespace dravik_test {

/* The name entries of a group as stored: each plain name, or "(null)" for
 * the placeholder of an unnamed group. (Through the interface a
 * placeholder and the end of the list both read as null.) */
inline std::vector<std::string> name_entries(ko4drGroupIdT g)
{
    std::vector<std::string> out;
    for (auto *e = static_cast<dravik_group *>(g.v2)->first_name; e; e = e->next)
        out.push_back(e->key ? e->key + e->name_offset : "(null)");
    return out;
}

/* The names a names iterator hands out before its first null. */
inline std::vector<std::string> listed_names(ko4drGroupIdT g)
{
    ko4drErrorT err;
    std::vector<std::string> out;
    ko4drNamesIdT it = ko4drGroupGetNames(g, &err);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    while (ko4drStringT n = ko4drIterNextName(it, &err))
        out.push_back(n);
    ko4drIterQuit(it, &err);
    return out;
}

/* The first name of each group a groups iterator hands out ("" for a
 * group without names). */
inline std::vector<std::string> first_names(ko4drGroupsIdT it)
{
    ko4drErrorT err;
    std::vector<std::string> out;
    for (ko4drGroupIdT g = ko4drIterNextGroup(it, &err); g.v2; g = ko4drIterNextGroup(it, &err)) {
        std::vector<std::string> names = listed_names(g);
        out.push_back(names.empty() ? "" : names.front());
    }
    ko4drIterQuit(it, &err);
    return out;
}

inline std::vector<std::string> top_level_names()
{
    ko4drErrorT err;
    return first_names(ko4drPIGetGroups(&err));
}

inline std::vector<std::string> child_names(ko4drGroupIdT g)
{
    ko4drErrorT err;
    return first_names(ko4drGroupGetGroups(g, &err));
}

inline bool same(ko4drObjectIdT a, ko4drObjectIdT b)
{
    return a.v1 == b.v1 && a.v2 == b.v2;
}

inline bool is_null(ko4drObjectIdT a)
{
    return !a.v1 && !a.v2;
}

/* The name the trace gives a handle: "OID_<kind>_<address in hex>". */
inline std::string oid_name(ko4drObjectIdT o)
{
    static const char *const kinds[] = {"KO4DR_UNDEFINED_OBJECTTYPE", "KO4DR_GROUP", "KO4DR_ATTR",
                                        "KO4DR_DEFINE"};
    char buf[80];
    std::snprintf(buf, sizeof buf, "OID_%s_%llx", kinds[(intptr_t)o.v1],
                  (unsigned long long)(uintptr_t)o.v2);
    return buf;
}

/* How often needle occurs in hay. */
inline int occurrences(const std::string &hay, const std::string &needle)
{
    int n = 0;
    for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1))
        n++;
    return n;
}

inline std::string read_file(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

/* Records the calls made between start() and stop() into a trace in the
 * test's temporary directory; program() and decls() are the first program
 * file and the declarations file. */
class Trace {
public:
    void start()
    {
        const testing::TestInfo *t = testing::UnitTest::GetInstance()->current_test_info();
        prefix_ = testing::TempDir() + "apia_" + t->test_suite_name() + "_" + t->name();
        ko4drErrorT err;
        ko4drPISetTraceMode(prefix_.c_str(), &err);
        ASSERT_EQ(err, KO4DR_NO_ERROR);
    }
    void stop()
    {
        ko4drErrorT err;
        ko4drPIUnSetTraceMode(&err);
        program_ = read_file(prefix_ + "00.c");
        decls_ = read_file(prefix_ + "_oiddecls.h");
        std::remove((prefix_ + "00.c").c_str());
        std::remove((prefix_ + "_oiddecls.h").c_str());
        std::remove((prefix_ + "_oidextern.h").c_str());
    }
    const std::string &program() const { return program_; }
    const std::string &decls() const { return decls_; }

private:
    std::string prefix_;
    std::string program_;
    std::string decls_;
};

/* The full record of a call that returns a handle: the call line and the
 * result check line that follows it. */
inline std::string with_check(const std::string &line, const std::string &result)
{
    return line + "\t\tcheck_results(" + result + ", err, __FILE__,__LINE__);\n";
}

} // namespace dravik_test

#endif
