// Test support for rewriting: a fixture with a scratch directory, reading
// and writing through the interface, and a tree flattened into lines of
// text (doubles as their exact bits) so that two trees compare line by line.
#ifndef DRAVIK_TEST_REWRITE_SUPPORT_H
#define DRAVIK_TEST_REWRITE_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "ko4dr_dravik.h"
#include "messages.h"

namespace dravik_test {

inline std::string file_text(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

/* A double as its exact value ("%a": every bit, the sign of zero too). */
inline std::string exact(double d)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%a", d);
    return buf;
}

/* The attributes the writer moves to the end of their group. */
inline bool is_held_back(const std::string &name)
{
    return name == "default_operating_conditions" || name == "default_wire_load" ||
           name == "default_wire_load_selection";
}

/* A tree as lines: one per group (its place among its siblings, type and
 * names), define, attribute (kind, variable flag and every value with its
 * type) and non-empty comment, each beginning with the path of its group.
 * Held-back attributes are listed after the others of their group, where
 * the writer puts them. The comment of each object passes through
 * comment_form (the identity when it is empty). */
class Tree {
public:
    using CommentForm = std::function<std::string(const std::string &)>;

    explicit Tree(ko4drGroupIdT top, CommentForm comment_form = nullptr)
        : comment_form_(std::move(comment_form))
    {
        walk(top, "", 0);
    }
    std::vector<std::string> lines;    /* everything */
    std::vector<std::string> comments; /* the comment lines alone */
    long doubles = 0;                  /* floating values seen */

private:
    void comment(const std::string &where, const char *text)
    {
        if (!text || !*text)
            return;
        std::string t = comment_form_ ? comment_form_(text) : std::string(text);
        lines.push_back(where + " comment [" + t + "]");
        comments.push_back(lines.back());
    }
    std::string value(ko4drValueTypeT type, ko4drInt32T i, double d, const char *s, ko4drBooleanT b,
                      ko4drExprT *e)
    {
        ko4drErrorT err;
        switch (type) {
        case KO4DR_BOOLEAN: return b ? "bool true" : "bool false";
        case KO4DR_INT32: return "int " + std::to_string(i);
        case KO4DR_FLOAT32: doubles++; return "float " + exact(d);
        case KO4DR_STRING: return std::string("string \"") + (s ? s : "") + "\"";
        case KO4DR_EXPR: {
            const char *t = ko4drExprToString(e, &err);
            return std::string("expr ") + (t ? t : "");
        }
        default: return "none";
        }
    }
    void attribute(const std::string &path, ko4drAttrIdT a)
    {
        ko4drErrorT err;
        std::string where = path + "/" + ko4drAttrGetName(a, &err);
        comment(where, ko4drAttrGetComment(a, &err));
        std::string line = where;
        if (ko4drAttrGetAttrType(a, &err) == KO4DR_SIMPLE) {
            ko4drValueTypeT t = ko4drSimpleAttrGetValueType(a, &err);
            line += ko4drSimpleAttrGetIsVar(a, &err) ? " = " : " : ";
            line += value(t, t == KO4DR_INT32 ? ko4drSimpleAttrGetInt32Value(a, &err) : 0,
                          t == KO4DR_FLOAT32 ? ko4drSimpleAttrGetFloat64Value(a, &err) : 0,
                          t == KO4DR_STRING ? ko4drSimpleAttrGetStringValue(a, &err) : nullptr,
                          t == KO4DR_BOOLEAN ? ko4drSimpleAttrGetBooleanValue(a, &err) : 0,
                          t == KO4DR_EXPR ? ko4drSimpleAttrGetExprValue(a, &err) : nullptr);
        } else {
            line += " (";
            ko4drValuesIdT it = ko4drComplexAttrGetValues(a, &err);
            for (bool first = true;; first = false) {
                ko4drValueTypeT t = KO4DR_UNDEFINED_VALUETYPE;
                ko4drInt32T i = 0;
                double d = 0;
                ko4drStringT s = nullptr;
                ko4drBooleanT b = 0;
                ko4drExprT *e = nullptr;
                ko4drIterNextComplexValue(it, &t, &i, &d, &s, &b, &e, &err);
                if (t == KO4DR_UNDEFINED_VALUETYPE)
                    break;
                line += (first ? "" : "; ") + value(t, i, d, s, b, e);
            }
            ko4drIterQuit(it, &err);
            line += ")";
        }
        lines.push_back(line);
    }
    void walk(ko4drGroupIdT g, const std::string &outer, int place)
    {
        ko4drErrorT err;
        std::string path =
            outer + "/" + std::to_string(place) + ":" + ko4drGroupGetGroupType(g, &err) + "(";
        ko4drNamesIdT names = ko4drGroupGetNames(g, &err);
        for (const char *n = ko4drIterNextName(names, &err); n; n = ko4drIterNextName(names, &err))
            path += std::string(n) + ",";
        ko4drIterQuit(names, &err);
        path += ")";
        lines.push_back(path);
        comment(path, ko4drGroupGetComment(g, &err));

        ko4drDefinesIdT defines = ko4drGroupGetDefines(g, &err);
        for (ko4drDefineIdT d = ko4drIterNextDefine(defines, &err); d.v2;
             d = ko4drIterNextDefine(defines, &err)) {
            std::string where = path + " define " + ko4drDefineGetName(d, &err);
            comment(where, ko4drDefineGetComment(d, &err));
            lines.push_back(where + " for " + ko4drDefineGetAllowedGroupName(d, &err) + " type " +
                            std::to_string(ko4drDefineGetValueType(d, &err)));
        }
        ko4drIterQuit(defines, &err);

        std::vector<ko4drAttrIdT> held;
        ko4drAttrsIdT attrs = ko4drGroupGetAttrs(g, &err);
        for (ko4drAttrIdT a = ko4drIterNextAttr(attrs, &err); a.v2;
             a = ko4drIterNextAttr(attrs, &err)) {
            if (ko4drAttrGetAttrType(a, &err) == KO4DR_SIMPLE &&
                is_held_back(ko4drAttrGetName(a, &err)))
                held.push_back(a);
            else
                attribute(path, a);
        }
        ko4drIterQuit(attrs, &err);
        for (ko4drAttrIdT a : held)
            attribute(path, a);

        ko4drGroupsIdT children = ko4drGroupGetGroups(g, &err);
        int k = 0;
        for (ko4drGroupIdT c = ko4drIterNextGroup(children, &err); c.v2;
             c = ko4drIterNextGroup(children, &err))
            walk(c, path, k++);
        ko4drIterQuit(children, &err);
    }
    CommentForm comment_form_;
};

/* Expects the two lists equal, reporting how many lines differ and the
 * first few differences (a whole library would flood the log). */
inline void expect_same_lines(const std::vector<std::string> &want,
                              const std::vector<std::string> &got, const std::string &what)
{
    EXPECT_EQ(want.size(), got.size()) << what;
    size_t n = std::min(want.size(), got.size()), differing = 0;
    std::string shown;
    for (size_t k = 0; k < n; k++) {
        if (want[k] == got[k])
            continue;
        if (++differing <= 5)
            shown += "\n  want: " + want[k] + "\n  got:  " + got[k];
    }
    EXPECT_EQ(differing, 0u) << what << ": " << differing << " of " << n << " lines differ"
                             << shown;
}

/* A fixture with a scratch directory for the files of one test. */
class RewriteTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        char tmpl[] = "/tmp/dravik-rewrite-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override
    {
        dravik_set_exact_floats(0);
        for (const std::string &f : files)
            std::remove(f.c_str());
        rmdir(dir.c_str());
        StoreTest::TearDown();
    }
    /* Closes the store and opens an empty one, with the recording handler. */
    void fresh_store()
    {
        ko4drPIQuit(&err);
        ko4drPIInit(&err);
        ko4drPISetMessageHandler(record_message, &err);
    }
    /* A path in the scratch directory, removed after the test. */
    std::string file(const std::string &name)
    {
        files.push_back(dir + "/" + name);
        return files.back();
    }
    /* Writes text into a new scratch file and returns its path. */
    std::string text_file(const std::string &name, const std::string &text)
    {
        std::string path = file(name);
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    /* Reads path and returns its top-level group (the newest); the test
     * fails when the read does. */
    ko4drGroupIdT read(const std::string &path)
    {
        ko4drReadDravikFile(path.c_str(), &err);
        EXPECT_EQ(err, KO4DR_NO_ERROR) << path;
        ko4drGroupsIdT it = ko4drPIGetGroups(&err);
        ko4drGroupIdT g = ko4drIterNextGroup(it, &err);
        ko4drIterQuit(it, &err);
        return g;
    }
    /* Writes g to a new scratch file and returns the text written. */
    std::string write(ko4drGroupIdT g, const std::string &name)
    {
        std::string path = file(name);
        ko4drWriteDravikFile(path.c_str(), g, nullptr, &err);
        EXPECT_EQ(err, KO4DR_NO_ERROR) << path;
        return file_text(path);
    }
    /* Runs a library generator script with options into a new scratch file
     * and returns its path, or "" when the script is not at hand. */
    std::string generate(const std::string &script, const std::string &options,
                         const std::string &name)
    {
        if (access(script.c_str(), R_OK) != 0)
            return "";
        std::string path = file(name);
        std::string cmd =
            "python3 '" + script + "' " + options + " -o '" + path + "' >/dev/null 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return path;
    }
    std::string dir;
    std::vector<std::string> files;
};

/* The independent library generator beside the checkout (GENLIB names
 * another one). */
inline std::string independent_generator()
{
    const char *env = std::getenv("GENLIB");
    return env ? env : DRAVIK_SOURCE_DIR "/../shared/tools/genlib.py";
}

} // namespace dravik_test

#endif
