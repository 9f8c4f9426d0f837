// Test support for reading files: a fixture that writes library texts into
// a private temporary directory, reads them with ko4drReadDravikFile and
// spells the resulting tree compactly for comparison.
#ifndef DRAVIK_TEST_READ_SUPPORT_H
#define DRAVIK_TEST_READ_SUPPORT_H

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "ko4dr_dravik.h"
#include "messages.h"

namespace dravik_test {

// A tree spelled as text:
//   group     type(name,...)@line{member member ...}
//   simple    name:value@line      ("=" instead of ":" when variable)
//   complex   name(value,...)@line
//   define    define(name,allowed,TYPE)@line
// members in the order attributes, defines, child groups; a comment follows
// its object between /* and */. Values: int(3) float(2.5) string(x) bool(1)
// and expressions [op left right], [() inner], [- operand].
class ReadTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/dravik_read_XXXXXX";
        // A failed ASSERT returns from SetUp at once, so dir_ is only set to a directory that
        // exists.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override
    {
        // Files go first, then directories from newest to oldest, since a directory can be removed
        // only when it is empty and a nested one is created after its parent. Results are ignored:
        // a file written twice is listed twice, and its second removal simply fails.
        StoreTest::TearDown();
        for (const std::string &f : files_)
            std::remove(f.c_str());
        for (auto d = dirs_.rbegin(); d != dirs_.rend(); ++d)
            std::remove(d->c_str());
        std::remove(dir_.c_str());
    }

    /* Writes text to name inside the test's directory; returns the path,
     * which stays valid (and unchanged) for the whole test. */
    const std::string &write_file(const std::string &name, const std::string &text)
    {
        // A name containing a slash is taken as a complete path, so a file in a subdirectory needs
        // the path returned by make_dir in front. "t.lib" goes into dir_, but "sub/t.lib" would be
        // relative to the working directory.
        std::string path = name.find('/') == std::string::npos ? dir_ + "/" + name : name;
        FILE *f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr) << path;
        if (f) {
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
        files_.push_back(path);
        // Elements of a std::set do not move when others are added, so the reference and its
        // c_str() stay good. Writing the same path again returns the element already stored.
        return *paths_.insert(path).first;
    }

    /* Creates the directory name inside the test's directory; returns its path. */
    std::string make_dir(const std::string &name)
    {
        // For a nested name the parent has to be made first, as mkdir creates one level only.
        std::string path = dir_ + "/" + name;
        EXPECT_EQ(mkdir(path.c_str(), 0700), 0) << path;
        dirs_.push_back(path);
        return path;
    }

    /* Reads text as the file t.lib (or name), returning the error code. */
    ko4drErrorT read(const std::string &text, const std::string &name = "t.lib")
    {
        const std::string &path = write_file(name, text);
        // Given a value beforehand so that the result is never indeterminate, even if the call
        // does not write it.
        ko4drErrorT e = KO4DR_INTERNAL_SYSTEM_ERROR;
        ko4drReadDravikFile(path.c_str(), &e);
        return e;
    }

    /* Every top-level group, newest first, spelled and joined by " | ". */
    std::string dump()
    {
        // The iteration ends at a group whose v2 is null. With no groups the result is an empty
        // string.
        std::string out;
        ko4drErrorT e;
        ko4drGroupsIdT it = ko4drPIGetGroups(&e);
        for (ko4drGroupIdT g; (g = ko4drIterNextGroup(it, &e)).v2;)
            out += (out.empty() ? "" : " | ") + spell_group(g);
        ko4drIterQuit(it, &e);
        return out;
    }

    /* The report texts received so far, with the temporary directory
     * written as "DIR". */
    std::vector<std::string> reports()
    {
        std::vector<std::string> out;
        for (const Message &m : messages()) {
            // Works on a copy, so the stored messages keep the real path. Searching from the start
            // each time replaces every occurrence, and ends because "DIR" does not contain the
            // directory's path.
            std::string t = m.text;
            for (size_t at; (at = t.find(dir_)) != std::string::npos;)
                t.replace(at, dir_.size(), "DIR");
            out.push_back(t);
        }
        return out;
    }

    /* The first top-level group. */
    ko4drGroupIdT top()
    {
        // Since groups come newest first, this is the one read last. With no groups, the returned
        // id has a null v2.
        ko4drErrorT e;
        ko4drGroupsIdT it = ko4drPIGetGroups(&e);
        ko4drGroupIdT g = ko4drIterNextGroup(it, &e);
        ko4drIterQuit(it, &e);
        return g;
    }

    // Absolute and without a trailing slash; callers add the slash themselves.
    std::string dir_;

private:
    static std::string comment_suffix(const char *c)
    {
        return c ? "/*" + std::string(c) + "*/" : "";
    }

    static std::string number(double d)
    {
        char buf[40];
        // Seventeen significant digits identify a double exactly: 2.5 stays "2.5" but 0.1 becomes
        // "0.10000000000000001", and expected texts must say so. The longest result has 24
        // characters.
        std::snprintf(buf, sizeof buf, "%.17g", d);
        return buf;
    }

    // Recursive, with the operator first and each level in brackets, so the grouping is visible:
    // 2+3*4 with the product as right operand gives "[+ int(2) [* int(3) int(4)]]".
    std::string spell_expr(ko4drExprT *e)
    {
        if (!e)
            return "null";
        switch (e->type) {
        case KO4DR_EXPR_VAL:
            switch (e->valuetype) {
            case KO4DR_INT32: return "int(" + std::to_string(e->value.i) + ")";
            case KO4DR_FLOAT32: return "float(" + number(e->value.d) + ")";
            case KO4DR_STRING: return "string(" + std::string(e->value.s) + ")";
            default: return "?val";
            }
        case KO4DR_EXPR_OP_PAREN: return "[() " + spell_expr(e->left) + "]";
        default: {
            static const char *const ops[] = {"", "+", "-", "*", "/"};
            // The expression type is used as an index into ops, so the range is checked first;
            // types outside 1 to 4 give "?".
            std::string op = e->type >= 1 && e->type <= 4 ? ops[e->type] : "?";
            // A missing right operand marks a unary operator and is left out, instead of being
            // spelled "null".
            if (!e->right)
                return "[" + op + " " + spell_expr(e->left) + "]";
            return "[" + op + " " + spell_expr(e->left) + " " + spell_expr(e->right) + "]";
        }
        }
    }

    std::string spell_simple(ko4drAttrIdT a)
    {
        ko4drErrorT e;
        // The value type is asked first because each type has its own getter. FLOAT32 values are
        // fetched as doubles.
        switch (ko4drSimpleAttrGetValueType(a, &e)) {
        case KO4DR_INT32: return "int(" + std::to_string(ko4drSimpleAttrGetInt32Value(a, &e)) + ")";
        case KO4DR_FLOAT32: return "float(" + number(ko4drSimpleAttrGetFloat64Value(a, &e)) + ")";
        case KO4DR_STRING:
            return "string(" + std::string(ko4drSimpleAttrGetStringValue(a, &e)) + ")";
        case KO4DR_BOOLEAN:
            return "bool(" + std::to_string(ko4drSimpleAttrGetBooleanValue(a, &e)) + ")";
        case KO4DR_EXPR: return spell_expr(ko4drSimpleAttrGetExprValue(a, &e));
        default: return "none";
        }
    }

    std::string spell_complex(ko4drAttrIdT a)
    {
        ko4drErrorT e;
        std::string out;
        ko4drValuesIdT it = ko4drComplexAttrGetValues(a, &e);
        for (;;) {
            ko4drValueTypeT type;
            ko4drInt32T i;
            ko4drFloat64T d;
            ko4drStringT s;
            ko4drBooleanT b;
            ko4drExprT *x;
            // Each call fills in one value and its type, and only the variable matching that type
            // may be read. A type other than the four handled below ends the loop.
            ko4drIterNextComplexValue(it, &type, &i, &d, &s, &b, &x, &e);
            std::string v;
            if (type == KO4DR_INT32)
                v = "int(" + std::to_string(i) + ")";
            else if (type == KO4DR_FLOAT32)
                v = "float(" + number(d) + ")";
            else if (type == KO4DR_STRING)
                v = "string(" + std::string(s) + ")";
            else if (type == KO4DR_BOOLEAN)
                v = "bool(" + std::to_string(b) + ")";
            else
                break;
            out += (out.empty() ? "" : ",") + v;
        }
        ko4drIterQuit(it, &e);
        return out;
    }

    static std::string at_line(ko4drObjectIdT o)
    {
        ko4drErrorT e;
        return "@" + std::to_string(ko4drObjectGetLineNo(o, &e));
    }

    std::string spell_group(ko4drGroupIdT g)
    {
        ko4drErrorT e;
        std::string out = ko4drGroupGetGroupType(g, &e);
        out += "(";
        ko4drNamesIdT names = ko4drGroupGetNames(g, &e);
        // A flag is needed because out already holds the type and the parenthesis, so testing it
        // for empty would put a comma before the first name.
        bool first = true;
        for (ko4drStringT n; (n = ko4drIterNextName(names, &e));) {
            out += (first ? "" : ",") + std::string(n);
            first = false;
        }
        ko4drIterQuit(names, &e);
        out += ")" + at_line(g) + comment_suffix(ko4drGroupGetComment(g, &e)) + "{";
        std::string members;
        ko4drAttrsIdT attrs = ko4drGroupGetAttrs(g, &e);
        for (ko4drAttrIdT a; (a = ko4drIterNextAttr(attrs, &e)).v2;) {
            std::string m = ko4drAttrGetName(a, &e);
            // Anything that is not complex is spelled as a simple attribute, where "=" or ":"
            // tells a variable from an ordinary one.
            if (ko4drAttrGetAttrType(a, &e) == KO4DR_COMPLEX)
                m += "(" + spell_complex(a) + ")";
            else
                m += (ko4drSimpleAttrGetIsVar(a, &e) ? "=" : ":") + spell_simple(a);
            m += at_line(a) + comment_suffix(ko4drAttrGetComment(a, &e));
            members += (members.empty() ? "" : " ") + m;
        }
        ko4drIterQuit(attrs, &e);
        ko4drDefinesIdT defines = ko4drGroupGetDefines(g, &e);
        for (ko4drDefineIdT d; (d = ko4drIterNextDefine(defines, &e)).v2;) {
            // Indexed by the number of the value type, so the order is fixed; numbers outside 0 to
            // 5 are caught below and give "?".
            static const char *const types[] = {"UNDEFINED", "BOOLEAN", "INT32", "?", "FLOAT32",
                                                "STRING"};
            ko4drValueTypeT t = ko4drDefineGetValueType(d, &e);
            std::string m = "define(" + std::string(ko4drDefineGetName(d, &e)) + "," +
                            ko4drDefineGetAllowedGroupName(d, &e) + "," +
                            (t >= 0 && t <= 5 ? types[t] : "?") + ")" + at_line(d) +
                            comment_suffix(ko4drDefineGetComment(d, &e));
            members += (members.empty() ? "" : " ") + m;
        }
        ko4drIterQuit(defines, &e);
        ko4drGroupsIdT groups = ko4drGroupGetGroups(g, &e);
        // The iterator over the children stays open while each child is spelled in full,
        // grandchildren included.
        for (ko4drGroupIdT c; (c = ko4drIterNextGroup(groups, &e)).v2;)
            members += (members.empty() ? "" : " ") + spell_group(c);
        ko4drIterQuit(groups, &e);
        return out + members + "}";
    }

    std::vector<std::string> files_;
    // In order of creation, which TearDown relies on when it walks the list backwards.
    std::vector<std::string> dirs_;
    std::set<std::string> paths_;
};

} // namespace dravik_test

#endif
