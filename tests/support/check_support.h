// Test support for the checker and the table functions: a fixture that
// reads library texts from a private temporary directory under short file
// names (so reports read "t.lib:12, ..."), finds groups by path, and runs
// the whole check or a single rule while recording every report.
#ifndef DRAVIK_TEST_CHECK_SUPPORT_H
#define DRAVIK_TEST_CHECK_SUPPORT_H

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "ko4dr_dravik.h"
#include "messages.h"
#include "report.h"
#include "check_state.h"

namespace dravik_test {

inline bool operator==(const Message &a, const Message &b)
{
    return a.severity == b.severity && a.code == b.code && a.text == b.text;
}

inline void PrintTo(const Message &m, std::ostream *os)
{
    static const char *const sev[] = {"NOTE", "WARNING", "ERROR"};
    *os << "{" << (m.severity >= 0 && m.severity <= 2 ? sev[m.severity] : "?") << ", code "
        << (int)m.code << ", \"" << m.text << "\"}";
}

// Shorthands for expected reports.
inline Message note(const std::string &text, ko4drErrorT code = KO4DR_NO_ERROR)
{
    return {KO4DR_SEVERITY_NOTE, code, text};
}
inline Message warning(const std::string &text, ko4drErrorT code = KO4DR_NO_ERROR)
{
    return {KO4DR_SEVERITY_WARNING, code, text};
}
inline Message syntax_error(const std::string &text)
{
    return {KO4DR_SEVERITY_ERROR, KO4DR_SYNTAX_ERROR, text};
}
inline Message semantic_error(const std::string &text)
{
    return {KO4DR_SEVERITY_ERROR, KO4DR_SEMANTIC_ERROR, text};
}

/* One rule run on one group of a library text. */
struct RuleCase {
    const char *label;
    std::string text; /* the whole library; lines are numbered from 1 */
    void (*rule)(ko4drGroupIdT);
    const char *path;             /* the group the rule runs on */
    std::vector<Message> reports; /* every report, in order */
    int count;                    /* the problems it counts */
};

class CheckTest : public StoreTest {
protected:
    /* Closes the store and opens a fresh one with the recording handler. */
    void reopen()
    {
        ko4drPIQuit(&err);
        ko4drPIInit(&err);
        ko4drPISetMessageHandler(record_message, &err);
        messages().clear();
    }

    /* Reads each case's text into a fresh store and runs its rule. */
    void run_cases(const std::vector<RuleCase> &cases)
    {
        for (const RuleCase &c : cases) {
            SCOPED_TRACE(c.label);
            reopen();
            ASSERT_EQ(read(c.text), KO4DR_NO_ERROR);
            EXPECT_EQ(run_rule(c.rule, group(c.path)), c.count);
            EXPECT_EQ(messages(), c.reports);
        }
    }

    void SetUp() override
    {
        StoreTest::SetUp();
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        home_ = cwd;
        char pattern[] = "/tmp/dravik_check_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        ASSERT_EQ(chdir(dir_.c_str()), 0);
    }
    void TearDown() override
    {
        StoreTest::TearDown();
        for (const char *f : files_)
            std::remove(f);
        EXPECT_EQ(chdir(home_.c_str()), 0);
        std::remove(dir_.c_str());
    }

    /* Writes text to the file `name` (a literal, since the store keeps file
     * names by reference) in the test's directory and reads it; returns the
     * read's code. Messages of the read are dropped. */
    ko4drErrorT read(const std::string &text, const char *name = "t.lib")
    {
        FILE *f = std::fopen(name, "wb");
        EXPECT_NE(f, nullptr) << name;
        if (!f)
            return KO4DR_INTERNAL_SYSTEM_ERROR;
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        files_.push_back(name);
        ko4drErrorT e = KO4DR_INTERNAL_SYSTEM_ERROR;
        ko4drReadDravikFile(name, &e);
        messages().clear();
        return e;
    }

    /* The first top-level group (the library just read). */
    ko4drGroupIdT library()
    {
        ko4drGroupsIdT tops = ko4drPIGetGroups(&err);
        ko4drGroupIdT lib = ko4drIterNextGroup(tops, &err);
        ko4drIterQuit(tops, &err);
        return lib;
    }

    /* The group at path below the library: steps separated by "/", each
     * "type(name)" for the sub-group of that type and first name, "type"
     * for the first sub-group of that type, or "type#n" for the n-th (from
     * 1). A step that matches nothing fails the test and gives null. */
    ko4drGroupIdT group(const std::string &path)
    {
        ko4drGroupIdT g = library();
        size_t start = 0;
        while (start < path.size()) {
            size_t slash = path.find('/', start);
            std::string step =
                path.substr(start, slash == std::string::npos ? slash : slash - start);
            g = sub_group(g, step);
            if (!g.v2) {
                ADD_FAILURE() << "no group " << step << " in path " << path;
                return g;
            }
            start = slash == std::string::npos ? path.size() : slash + 1;
        }
        return g;
    }

    /* The attribute name of the group at path. */
    ko4drAttrIdT attr(const std::string &path, const char *name)
    {
        return ko4drGroupFindAttrByName(path.empty() ? library() : group(path), name, &err);
    }

    /* Runs the whole check on the library; its reports are in messages(). */
    ko4drErrorT check()
    {
        messages().clear();
        ko4drErrorT e = KO4DR_INTERNAL_SYSTEM_ERROR;
        ko4drErrorT r = ko4drCheckDravikLibrary(library(), &e);
        EXPECT_EQ(r, e);
        return r;
    }

    /* The reports of the last check that are not notes. */
    std::vector<Message> problems() const
    {
        std::vector<Message> out;
        for (const Message &m : messages())
            if (m.severity != KO4DR_SEVERITY_NOTE)
                out.push_back(m);
        return out;
    }

    /* Runs one rule on a group as the check would, from a fresh count;
     * returns the count afterwards. Its reports are in messages(). */
    template <typename Rule> int run_rule(Rule rule, ko4drGroupIdT g)
    {
        messages().clear();
        dravik::check_start();
        rule(g);
        return dravik::check_state.check_error_count;
    }

private:
    ko4drGroupIdT sub_group(ko4drGroupIdT owner, const std::string &step)
    {
        std::string type = step, name;
        int nth = 1;
        size_t paren = step.find('(');
        size_t hash = step.find('#');
        if (paren != std::string::npos && step.back() == ')') {
            type = step.substr(0, paren);
            name = step.substr(paren + 1, step.size() - paren - 2);
        } else if (hash != std::string::npos) {
            type = step.substr(0, hash);
            nth = std::atoi(step.c_str() + hash + 1);
        }
        ko4drGroupsIdT it = ko4drGroupGetGroups(owner, &err);
        ko4drGroupIdT found = ko4drPIGetNullId(&err);
        for (ko4drGroupIdT g = ko4drIterNextGroup(it, &err); g.v2;
             g = ko4drIterNextGroup(it, &err)) {
            const char *t = ko4drGroupGetGroupType(g, &err);
            if (!t || type != t)
                continue;
            if (!name.empty()) {
                ko4drNamesIdT names = ko4drGroupGetNames(g, &err);
                const char *first = ko4drIterNextName(names, &err);
                ko4drIterQuit(names, &err);
                if (!first || name != first)
                    continue;
            } else if (--nth > 0) {
                continue;
            }
            found = g;
            break;
        }
        ko4drIterQuit(it, &err);
        return found;
    }

    std::string home_, dir_;
    std::vector<const char *> files_;
};

} // namespace dravik_test

#endif
