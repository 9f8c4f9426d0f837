// The replay program end to end: a realistic session is recorded, its
// program is compiled as C99 against the public header and the shared
// library, and running it must repeat the session: exit 0, no unusable
// handle, the same messages on standard output as the recording, and the
// same library text written. A second session makes every call of the
// call table, both ways where a call has two lines, and its program holds
// each of those lines and runs as well.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "calls.h"
#include "ko4dr_dravik.h"
#include "trace_files.h"

namespace {

using dravik_test::file_exists;
using dravik_test::read_file;

/* A sanitized library needs a sanitized program around it; the replay
 * leaks its expressions by design, so leak reports are off. */
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

/* Runs a shell command; its standard output and error, and its exit
 * status (-1 when it did not exit normally). */
struct CommandResult {
    std::string output;
    int status;
};

CommandResult run(const std::string &command)
{
    CommandResult r{"", -1};
    FILE *p = popen((command + " 2>&1").c_str(), "r");
    if (!p)
        return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        r.output.append(buf, n);
    int status = pclose(p);
    if (status != -1 && WIFEXITED(status))
        r.status = WEXITSTATUS(status);
    return r;
}

/* The expressions of the session; the caller owns them. */
struct Exprs {
    ko4drExprT *simple;  /* VDD * (0.9 + 2) */
    ko4drExprT *complex; /* -(x) */
};

Exprs make_exprs()
{
    ko4drErrorT err;
    ko4drExprT *sum = ko4drCreateBinaryOpExpr(ko4drCreateDoubleValExpr(0.9, &err),
                                              KO4DR_EXPR_OP_ADD,
                                              ko4drCreateIntValExpr(2, &err), &err);
    ko4drExprT *paren = ko4drCreateUnaryOpExpr(KO4DR_EXPR_OP_PAREN, sum, &err);
    ko4drExprT *prod = ko4drCreateBinaryOpExpr(ko4drCreateStringValExpr("VDD", &err),
                                               KO4DR_EXPR_OP_MUL, paren, &err);
    ko4drExprT *neg = ko4drCreateUnaryOpExpr(
        KO4DR_EXPR_OP_SUB,
        ko4drCreateUnaryOpExpr(KO4DR_EXPR_OP_PAREN, ko4drCreateStringValExpr("x", &err), &err),
        &err);
    return {prod, neg};
}

const char kTrickyText[] = "say \"hi\" \\ and\nmore\t?? done";
constexpr int kCells = 300;
const char *const kPins[] = {"A", "B", "Z"};

/* Builds the library: attributes of every value type, defines (one merged),
 * and kCells cells with pins, timing groups and tables. */
ko4drGroupIdT build(const Exprs &e)
{
    ko4drErrorT err;
    ko4drGroupIdT lib = ko4drPICreateGroup("demo", "library", &err);
    ko4drObjectSetFileName(lib, "demo.lib", &err);
    ko4drObjectSetLineNo(lib, 1, &err);

    ko4drAttrIdT a = ko4drGroupCreateAttr(lib, "revision", KO4DR_SIMPLE, &err);
    ko4drSimpleAttrSetInt32Value(a, -7, &err);
    a = ko4drGroupCreateAttr(lib, "nom_voltage", KO4DR_SIMPLE, &err);
    ko4drSimpleAttrSetFloat64Value(a, 1.08, &err);
    a = ko4drGroupCreateAttr(lib, "comment", KO4DR_SIMPLE, &err);
    ko4drSimpleAttrSetStringValue(a, kTrickyText, &err);
    a = ko4drGroupCreateAttr(lib, "in_place_swap_mode", KO4DR_SIMPLE, &err);
    ko4drSimpleAttrSetBooleanValue(a, 1, &err);
    a = ko4drGroupCreateAttr(lib, "vdd_level", KO4DR_SIMPLE, &err);
    ko4drSimpleAttrSetExprValue(a, e.simple, &err);
    ko4drSimpleAttrSetIsVar(a, &err);

    ko4drAttrIdT mixed = ko4drGroupCreateAttr(lib, "mixed", KO4DR_COMPLEX, &err);
    ko4drComplexAttrAddInt32Value(mixed, 3, &err);
    ko4drComplexAttrAddFloat64Value(mixed, -0.25, &err);
    ko4drComplexAttrAddStringValue(mixed, kTrickyText, &err);
    ko4drComplexAttrAddBooleanValue(mixed, 0, &err);
    ko4drComplexAttrAddExprValue(mixed, e.complex, &err);

    ko4drGroupCreateDefine(lib, "my_attr", "pin", KO4DR_FLOAT32, &err);
    ko4drGroupCreateDefine(lib, "my_attr", "cell", KO4DR_FLOAT32, &err); // merged
    ko4drGroupCreateDefine(lib, "label", "cell", KO4DR_STRING, &err);

    for (int i = 0; i < kCells; i++) {
        std::string name = "CELL" + std::to_string(i);
        ko4drGroupIdT cell = ko4drGroupCreateGroup(lib, name.c_str(), "cell", &err);
        ko4drObjectSetLineNo(cell, 10 + i, &err);
        ko4drAttrIdT area = ko4drGroupCreateAttr(cell, "area", KO4DR_SIMPLE, &err);
        ko4drSimpleAttrSetFloat64Value(area, 1.5 + i, &err);
        if (i % 50 == 0)
            ko4drGroupAddName(cell, "CELL0", &err); // taken: reported, recorded
        for (const char *pin_name : kPins) {
            ko4drGroupIdT pin = ko4drGroupCreateGroup(cell, pin_name, "pin", &err);
            ko4drAttrIdT dir = ko4drGroupCreateAttr(pin, "direction", KO4DR_SIMPLE, &err);
            ko4drSimpleAttrSetStringValue(dir, pin_name[0] == 'Z' ? "output" : "input", &err);
            ko4drGroupIdT timing = ko4drGroupCreateGroup(pin, nullptr, "timing", &err);
            ko4drGroupAddName(timing, (std::string("arc_") + pin_name).c_str(), &err);
            ko4drGroupIdT table = ko4drGroupCreateGroup(timing, "tmpl", "cell_rise", &err);
            ko4drAttrIdT index = ko4drGroupCreateAttr(table, "index_1", KO4DR_COMPLEX, &err);
            ko4drComplexAttrAddStringValue(index, "0.1, 0.2", &err);
        }
    }
    return lib;
}

/* Reads a simple attribute through the getter of its value type. */
void read_simple(ko4drAttrIdT a)
{
    ko4drErrorT err;
    switch (ko4drSimpleAttrGetValueType(a, &err)) {
    case KO4DR_INT32: ko4drSimpleAttrGetInt32Value(a, &err); break;
    case KO4DR_FLOAT32: ko4drSimpleAttrGetFloat64Value(a, &err); break;
    case KO4DR_STRING: ko4drSimpleAttrGetStringValue(a, &err); break;
    case KO4DR_BOOLEAN: ko4drSimpleAttrGetBooleanValue(a, &err); break;
    case KO4DR_EXPR: ko4drSimpleAttrGetExprValue(a, &err); break;
    default: break;
    }
    ko4drSimpleAttrGetIsVar(a, &err);
}

/* Reads every value of a complex attribute, then ends the walk. */
void read_values(ko4drValuesIdT values)
{
    ko4drErrorT err;
    ko4drValueTypeT type;
    ko4drInt32T i;
    ko4drFloat64T d;
    ko4drStringT s;
    ko4drBooleanT b;
    ko4drExprT *e;
    do
        ko4drIterNextComplexValue(values, &type, &i, &d, &s, &b, &e, &err);
    while (type != KO4DR_UNDEFINED_VALUETYPE);
    ko4drIterQuit(values, &err);
}

/* Walks the attributes of g, reading every value. */
void walk_attrs(ko4drGroupIdT g)
{
    ko4drErrorT err;
    ko4drAttrsIdT attrs = ko4drGroupGetAttrs(g, &err);
    for (ko4drAttrIdT a = ko4drIterNextAttr(attrs, &err); a.v2; a = ko4drIterNextAttr(attrs, &err)) {
        ko4drAttrGetName(a, &err);
        if (ko4drAttrGetAttrType(a, &err) == KO4DR_SIMPLE) {
            read_simple(a);
            continue;
        }
        read_values(ko4drComplexAttrGetValues(a, &err));
    }
    ko4drIterQuit(attrs, &err);
}

/* Walks the whole tree below lib through every kind of iterator. */
void walk(ko4drGroupIdT lib)
{
    ko4drErrorT err;
    ko4drGroupsIdT top = ko4drPIGetGroups(&err);
    while (ko4drIterNextGroup(top, &err).v2) {
    }
    ko4drIterQuit(top, &err);

    walk_attrs(lib);
    ko4drDefinesIdT defines = ko4drGroupGetDefines(lib, &err);
    for (ko4drDefineIdT d = ko4drIterNextDefine(defines, &err); d.v2;
         d = ko4drIterNextDefine(defines, &err)) {
        ko4drStringT name, allowed;
        ko4drValueTypeT type;
        ko4drDefineGetInfo(d, &name, &allowed, &type, &err);
        ko4drDefineGetName(d, &err);
        ko4drDefineGetAllowedGroupName(d, &err);
        ko4drDefineGetValueType(d, &err);
    }
    ko4drIterQuit(defines, &err);

    ko4drGroupsIdT cells = ko4drGroupGetGroups(lib, &err);
    for (ko4drGroupIdT c = ko4drIterNextGroup(cells, &err); c.v2; c = ko4drIterNextGroup(cells, &err)) {
        ko4drGroupGetGroupType(c, &err);
        ko4drNamesIdT names = ko4drGroupGetNames(c, &err);
        while (ko4drIterNextName(names, &err)) {
        }
        ko4drIterQuit(names, &err);
        walk_attrs(c);
        ko4drObjectGetLineNo(c, &err);
        ko4drGroupsIdT pins = ko4drGroupGetGroups(c, &err);
        for (ko4drGroupIdT p = ko4drIterNextGroup(pins, &err); p.v2; p = ko4drIterNextGroup(pins, &err)) {
            ko4drGroupIdT owner = ko4drObjectGetOwner(p, &err);
            ko4drObjectIsSame(owner, c, &err);
            ko4drObjectGetObjectType(owner, &err);
        }
        ko4drIterQuit(pins, &err);
    }
    ko4drIterQuit(cells, &err);
}

/* Finds, deletes and moves, with some failures that debug mode reports. */
void edit(ko4drGroupIdT lib)
{
    ko4drErrorT err;
    ko4drPIFindGroupByName("demo", "library", &err);
    ko4drPIFindGroupByName("nope", "library", &err); // NOTE
    ko4drGroupIdT c5 = ko4drGroupFindGroupByName(lib, "CELL5", "cell", &err);
    ko4drGroupIdT c6 = ko4drGroupFindGroupByName(lib, "CELL6", "cell", &err);
    ko4drGroupFindGroupByName(lib, "CELL5", "pin", &err); // NOTE
    ko4drGroupFindAttrByName(lib, "revision", &err);
    ko4drGroupFindAttrByName(lib, "missing", &err); // NOTE
    ko4drGroupFindDefineByName(lib, "label", &err);
    ko4drPIFindDefineByName("my_attr", &err);
    ko4drPIFindDefineByName("missing", &err); // NOTE

    ko4drObjectDelete(c5, &err);
    ko4drObjectGetLineNo(c5, &err);
    ko4drGroupAddName(c5, "again", &err); // ERROR: deleted
    ko4drObjectDelete(ko4drGroupFindAttrByName(c6, "area", &err), &err);
    ko4drObjectDelete(ko4drGroupFindDefineByName(lib, "label", &err), &err);
    ko4drObjectDelete(ko4drPIGetNullId(&err), &err);

    ko4drGroupIdT c1 = ko4drGroupFindGroupByName(lib, "CELL1", "cell", &err);
    ko4drGroupIdT c9 = ko4drGroupFindGroupByName(lib, "CELL9", "cell", &err);
    ko4drGroupIdT c2 = ko4drGroupFindGroupByName(lib, "CELL2", "cell", &err);
    ko4drGroupMoveAfter(c1, c9, &err);
    ko4drGroupMoveBefore(c9, c2, &err);
    ko4drGroupIdT pin = ko4drGroupFindGroupByName(c2, "A", "pin", &err);
    ko4drGroupMoveAfter(c1, pin, &err); // ERROR: different owners
    ko4drGroupIdT lib2 = ko4drPICreateGroup("second", "library", &err);
    ko4drGroupMoveAfter(lib2, lib, &err);
    ko4drGroupDeleteName(c2, "CELL2", &err);
    ko4drGroupAddName(c2, "CELL2b", &err);

    ko4drGroupGetNames(lib, &err); // never quit: reported at ko4drPIQuit
}

/* What the recorded session printed, and the outcomes of its write and
 * read (checked after the capture of standard output ends). */
struct Recording {
    std::string printed;
    ko4drErrorT write_err;
    ko4drErrorT read_err;
};

/* Writes one cell of lib to file and reads the file back as a top-level
 * group, which is then walked too. */
void write_and_read_back(ko4drGroupIdT lib, const std::string &file, Recording *r)
{
    ko4drErrorT err;
    ko4drGroupIdT cell = ko4drGroupFindGroupByName(lib, "CELL3", "cell", &err);
    ko4drWriteDravikFile(file.c_str(), cell, nullptr, &r->write_err);
    ko4drReadDravikFile(file.c_str(), &r->read_err);
    ko4drGroupsIdT top = ko4drPIGetGroups(&err);
    ko4drGroupIdT copy = ko4drIterNextGroup(top, &err); // the newest
    ko4drIterQuit(top, &err);
    walk(copy);
}

/* The session, recorded with prefix, with one cell written to file. */
Recording record(const std::string &prefix, const std::string &file, const Exprs &e)
{
    Recording r{"", KO4DR_INTERNAL_SYSTEM_ERROR, KO4DR_INTERNAL_SYSTEM_ERROR};
    ko4drErrorT err;
    testing::internal::CaptureStdout();
    ko4drPISetTraceMode(prefix.c_str(), &err);
    ko4drPIInit(&err); // installs the default handler, printing on stdout
    ko4drPISetDebugMode(&err);
    ko4drGroupIdT lib = build(e);
    walk(lib);
    edit(lib);
    walk(lib);
    write_and_read_back(lib, file, &r);
    ko4drPIUnSetDebugMode(&err);
    ko4drCheckDravikLibrary(lib, &err); /* its reports are printed by the default handler */
    ko4drPIQuit(&err);
    ko4drPIUnSetTraceMode(&err);
    std::fflush(stdout);
    r.printed = testing::internal::GetCapturedStdout();
    return r;
}

std::vector<std::string> program_files(const std::string &prefix)
{
    std::vector<std::string> files;
    for (int n = 0;; n++) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%02d.c", n);
        if (!file_exists(prefix + suffix))
            return files;
        files.push_back(prefix + suffix);
    }
}

/* The replay program of files compiled into dir/replay against the shared
 * library lib: the compiler's output and status. */
CommandResult compile(const std::vector<std::string> &files, const std::string &dir,
                      const std::string &lib)
{
    std::string command = "cc -std=c99 -Werror=implicit-function-declaration "
                          "-Werror=incompatible-pointer-types -Werror=int-conversion -I" +
                          std::string(DRAVIK_SOURCE_DIR) + "/api -o " + dir + "/replay";
    if (kSanitized)
        command += " -fsanitize=address,undefined";
    for (const std::string &f : files)
        command += " " + f;
    CommandResult built = run(command + " " + lib);
    built.output = command + "\n" + built.output;
    return built;
}

/* Runs dir/replay (compiled by compile) against the shared library. */
CommandResult run_replay(const std::string &dir)
{
    return run((kSanitized ? "ASAN_OPTIONS=detect_leaks=0 " : "") +
               std::string("LD_LIBRARY_PATH=") + DRAVIK_BINARY_DIR + " " + dir + "/replay");
}

TEST(Replay, RecordedSessionCompilesLinksAndRepeatsItself)
{
    const std::string lib = std::string(DRAVIK_BINARY_DIR) + "/libdravik64.so";
    ASSERT_TRUE(file_exists(lib)) << lib << " is built with the dravik64 target";
    dravik_test::ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    std::filesystem::create_directory(dir.path() + "/out");
    const std::string prefix = dir.path() + "/out/run"; // a prefix with directories

    const std::string file = dir.path() + "/out/library.txt";
    Exprs e = make_exprs();
    const Recording recording = record(prefix, file, e);
    const std::string &printed = recording.printed;
    EXPECT_EQ(recording.write_err, KO4DR_NO_ERROR);
    EXPECT_EQ(recording.read_err, KO4DR_NO_ERROR);
    const std::string written = read_file(file);
    ASSERT_NE(written, "");
    std::filesystem::remove(file);
    ko4drErrorT err;
    ko4drExprDestroy(e.simple, &err);
    ko4drExprDestroy(e.complex, &err);

    // The session is long enough (over 14412 calls) to span at least three
    // program files, so that one continuation file holds no main.
    std::vector<std::string> files = program_files(prefix);
    ASSERT_GE(files.size(), 3u);
    // It printed what a replay must print again: the ERROR and NOTE lines
    // of debug mode and the iterator warning of ko4drPIQuit.
    EXPECT_NE(printed.find("ERROR: ko4drGroupAddName: (Object Name Already Being Used.)\n"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("NOTE: ko4drGroupFindGroupByName: Object Not Found\n"),
              std::string::npos);
    EXPECT_NE(printed.find("ERROR: ko4drGroupMoveAfter: (Reference Error found in data.)\n"),
              std::string::npos);
    EXPECT_NE(printed.find("WARNING: ko4drPIQuit: GetNames called 1 more times than IterQuit\n"),
              std::string::npos);
    // and the check's reports, which the replay's check must repeat.
    EXPECT_NE(printed.find("NOTE: Using the cmos syntax tables...\n"), std::string::npos);
    EXPECT_NE(printed.find("ERROR: :0, The mixed attribute is not allowed in the library "
                           "group in this context. (Semantic Error found in data.)\n"),
              std::string::npos);

    CommandResult built = compile(files, dir.path(), lib);
    ASSERT_EQ(built.status, 0) << built.output;

    CommandResult replay = run_replay(dir.path());
    EXPECT_EQ(replay.status, 0) << replay.output.substr(0, 2000);
    EXPECT_EQ(replay.output.find("Unusable OID"), std::string::npos)
        << replay.output.substr(0, 2000);
    EXPECT_EQ(replay.output, printed);
    // The replay rebuilt the same tree: it writes the same library text.
    EXPECT_EQ(read_file(file), written);
}

/* ---- Every call of the call table ------------------------------------ */

/* Whether one line of a program (its leading tab left out) is a line made
 * from format, each %s standing for a non-empty spelling. */
bool line_matches(const std::string &line, std::string_view format)
{
    std::vector<std::string_view> pieces; /* the literal text between the %s */
    for (size_t at = 0;;) {
        size_t conv = format.find("%s", at);
        pieces.push_back(format.substr(at, conv == std::string_view::npos ? conv : conv - at));
        if (conv == std::string_view::npos)
            break;
        at = conv + 2;
    }
    if (line.compare(0, pieces.front().size(), pieces.front()) != 0)
        return false;
    size_t pos = pieces.front().size();
    for (size_t i = 1; i < pieces.size(); i++) {
        const std::string_view piece = pieces[i];
        /* each %s takes one character at least; the last piece ends the line */
        size_t found = std::string::npos;
        if (i + 1 < pieces.size())
            found = line.find(piece, pos + 1);
        else if (line.size() >= pos + 1 + piece.size() &&
                 line.compare(line.size() - piece.size(), piece.size(), piece) == 0)
            found = line.size() - piece.size();
        if (found == std::string::npos)
            return false;
        pos = found + piece.size();
    }
    return pos == line.size();
}

/* Whether some line of the programs is made from a row's line (its
 * layout of new lines and a tab left out). */
bool program_has(const std::vector<std::string> &lines, const char *row_line)
{
    std::string_view format = row_line;
    while (!format.empty() && (format.front() == '\n' || format.front() == '\t'))
        format.remove_prefix(1);
    while (!format.empty() && format.back() == '\n')
        format.remove_suffix(1);
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string &l) { return line_matches(l, format); });
}

/* Every line of the program files, without leading tabs. */
std::vector<std::string> program_lines(const std::vector<std::string> &files)
{
    std::vector<std::string> lines;
    for (const std::string &f : files) {
        std::string text = read_file(f);
        for (size_t at = 0; at < text.size();) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos)
                end = text.size();
            size_t start = text.find_first_not_of('\t', at);
            lines.push_back(start < end ? text.substr(start, end - start) : std::string());
            at = end + 1;
        }
    }
    return lines;
}

TEST(Replay, LineMatchingTakesEachConversionForOneSpelling)
{
    struct {
        const char *line;
        const char *format;
        bool matches;
    } cases[] = {
        {"ko4drPIInit(&err);", "ko4drPIInit(&err);", true},
        {"ko4drPIInit(&err); x", "ko4drPIInit(&err);", false},
        {"OID_KO4DR_GROUP_1 = ko4drPIFindGroupByName(\"a\", \"b\", &err);",
         "%s = ko4drPIFindGroupByName(%s, %s, &err);", true},
        // the other line of a find is not its line, nor the reverse
        {"ko4drPIFindGroupByName(\"a\", \"b\", &err);",
         "%s = ko4drPIFindGroupByName(%s, %s, &err);", false},
        {"OID_KO4DR_GROUP_1 = ko4drPIFindGroupByName(\"a\", \"b\", &err);",
         "ko4drPIFindGroupByName(%s, %s, &err);", false},
        {"ko4drGroupAddName(,\"a\",&err);", "ko4drGroupAddName(%s,%s,&err);", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(line_matches(c.line, c.format), c.matches) << c.line << " / " << c.format;
}

/* A session that makes every call of the call table at least once, and
 * the find, next and owner calls both with and without a result; the
 * library it writes goes to file and is read back. */
void every_call(const std::string &file, const std::string &accept_file)
{
    ko4drErrorT err;
    ko4drPIInit(&err);
    ko4drPISetDebugMode(&err);
    ko4drPIGetDebugMode(&err);
    ko4drPIUnSetDebugMode(&err);
    ko4drPISetNocheckMode(&err);
    ko4drPIGetNocheckMode(&err);
    ko4drPIUnSetNocheckMode(&err);
    dravik_set_exact_floats(1);
    dravik_set_exact_floats(0);

    ko4drGroupIdT lib = ko4drPICreateGroup("every", "library", &err);
    ko4drObjectSetFileName(lib, "every.lib", &err);
    ko4drObjectSetLineNo(lib, 3, &err);
    ko4drObjectGetFileName(lib, &err);
    ko4drObjectGetLineNo(lib, &err);
    ko4drPIFindGroupByName("every", "library", &err);
    ko4drPIFindGroupByName("none", "library", &err);
    ko4drGroupIdT cell = ko4drGroupCreateGroup(lib, "INV", "cell", &err);
    ko4drGroupIdT buf = ko4drGroupCreateGroup(lib, "BUF", "cell", &err);
    ko4drGroupAddName(cell, "INV_ALIAS", &err);
    ko4drGroupDeleteName(cell, "INV_ALIAS", &err);
    ko4drGroupFindGroupByName(lib, "INV", "cell", &err);
    ko4drGroupFindGroupByName(lib, "NAND", "cell", &err);
    ko4drGroupGetGroupType(cell, &err);
    ko4drGroupMoveBefore(buf, cell, &err);
    ko4drGroupMoveAfter(buf, cell, &err);

    ko4drExprT *e1 =
        ko4drCreateBinaryOpExpr(ko4drCreateStringValExpr("VDD", &err), KO4DR_EXPR_OP_MUL,
                                ko4drCreateDoubleValExpr(0.5, &err), &err);
    ko4drExprT *e2 = ko4drCreateIntValExpr(4, &err);
    const struct {
        const char *name;
        int kind; /* 0 int, 1 float, 2 string, 3 boolean, 4 expression */
    } simples[] = {{"revision", 0},
                   {"nom_voltage", 1},
                   {"comment", 2},
                   {"in_place_swap_mode", 3},
                   {"vdd_level", 4}};
    for (const auto &sa : simples) {
        ko4drAttrIdT a = ko4drGroupCreateAttr(lib, sa.name, KO4DR_SIMPLE, &err);
        switch (sa.kind) {
        case 0:
            ko4drSimpleAttrSetInt32Value(a, 7, &err);
            ko4drSimpleAttrGetInt32Value(a, &err);
            break;
        case 1:
            ko4drSimpleAttrSetFloat64Value(a, 1.1, &err);
            ko4drSimpleAttrGetFloat64Value(a, &err);
            break;
        case 2:
            ko4drSimpleAttrSetStringValue(a, "text", &err);
            ko4drSimpleAttrGetStringValue(a, &err);
            break;
        case 3:
            ko4drSimpleAttrSetBooleanValue(a, 1, &err);
            ko4drSimpleAttrGetBooleanValue(a, &err);
            break;
        default:
            ko4drSimpleAttrSetExprValue(a, e1, &err);
            ko4drSimpleAttrGetExprValue(a, &err);
            ko4drSimpleAttrSetIsVar(a, &err);
            break;
        }
        ko4drSimpleAttrGetValueType(a, &err);
        ko4drSimpleAttrGetIsVar(a, &err);
        ko4drAttrGetAttrType(a, &err);
        ko4drAttrGetName(a, &err);
    }
    ko4drAttrIdT mixed = ko4drGroupCreateAttr(lib, "mixed", KO4DR_COMPLEX, &err);
    ko4drComplexAttrAddInt32Value(mixed, 3, &err);
    ko4drComplexAttrAddFloat64Value(mixed, -0.25, &err);
    ko4drComplexAttrAddStringValue(mixed, "s", &err);
    ko4drComplexAttrAddBooleanValue(mixed, 0, &err);
    ko4drComplexAttrAddExprValue(mixed, e2, &err);
    ko4drGroupFindAttrByName(lib, "mixed", &err);
    ko4drGroupFindAttrByName(lib, "missing", &err);
    read_values(ko4drComplexAttrGetValues(mixed, &err));

    ko4drDefineIdT def = ko4drGroupCreateDefine(lib, "drive", "cell", KO4DR_INT32, &err);
    ko4drGroupFindDefineByName(lib, "drive", &err);
    ko4drGroupFindDefineByName(lib, "missing", &err);
    ko4drPIFindDefineByName("drive", &err);
    ko4drPIFindDefineByName("missing", &err);
    ko4drStringT name, allowed;
    ko4drValueTypeT value_type;
    ko4drDefineGetInfo(def, &name, &allowed, &value_type, &err);
    ko4drDefineGetName(def, &err);
    ko4drDefineGetAllowedGroupName(def, &err);
    ko4drDefineGetValueType(def, &err);

    ko4drGroupsIdT tops = ko4drPIGetGroups(&err);
    while (ko4drIterNextGroup(tops, &err).v2) { /* the last call finds none */
    }
    ko4drIterQuit(tops, &err);
    ko4drGroupsIdT kids = ko4drGroupGetGroups(lib, &err);
    ko4drIterNextGroup(kids, &err);
    ko4drIterQuit(kids, &err);
    ko4drNamesIdT names = ko4drGroupGetNames(lib, &err);
    while (ko4drIterNextName(names, &err)) {
    }
    ko4drIterQuit(names, &err);
    ko4drAttrsIdT attrs = ko4drGroupGetAttrs(lib, &err);
    while (ko4drIterNextAttr(attrs, &err).v2) {
    }
    ko4drIterQuit(attrs, &err);
    ko4drDefinesIdT defines = ko4drGroupGetDefines(lib, &err);
    while (ko4drIterNextDefine(defines, &err).v2) {
    }
    ko4drIterQuit(defines, &err);

    ko4drObjectGetOwner(cell, &err);                   // the library
    ko4drObjectGetOwner(ko4drPIGetNullId(&err), &err); // no kind: the other line
    ko4drObjectGetObjectType(cell, &err);
    ko4drObjectIsNull(cell, &err);
    ko4drObjectIsSame(cell, buf, &err);
    ko4drObjectIsUsable(cell, &err);

    dravik_check_accept_text("cell is_filler_cell : boolean\n", "test", nullptr);
    dravik_check_accept_file(accept_file.c_str(), nullptr);
    dravik_check_accept_kits();
    ko4drCheckDravikLibrary(lib, &err);
    dravik_check_accept_clear();
    ko4drWriteDravikFile(file.c_str(), lib, nullptr, &err);
    ko4drObjectDelete(buf, &err);
    ko4drReadDravikFile(file.c_str(), &err);
    ko4drPIQuit(&err);
    ko4drExprDestroy(e1, &err);
    ko4drExprDestroy(e2, &err);
}

TEST(Replay, EveryCallOfTheTableIsRecordedAndItsProgramRuns)
{
    const std::string lib = std::string(DRAVIK_BINARY_DIR) + "/libdravik64.so";
    ASSERT_TRUE(file_exists(lib)) << lib << " is built with the dravik64 target";
    dravik_test::ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string prefix = dir.path() + "/every";
    const std::string file = dir.path() + "/every.lib";
    const std::string accept_file = dir.path() + "/extra.accept";
    {
        FILE *f = std::fopen(accept_file.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("pin always_on : boolean\n", f);
        std::fclose(f);
    }
    ko4drErrorT err;
    testing::internal::CaptureStdout();
    ko4drPISetTraceMode(prefix.c_str(), &err);
    every_call(file, accept_file);
    ko4drPIUnSetTraceMode(&err);
    std::fflush(stdout);
    const std::string printed = testing::internal::GetCapturedStdout();

    const std::vector<std::string> files = program_files(prefix);
    ASSERT_FALSE(files.empty());
    const std::vector<std::string> lines = program_lines(files);
    namespace trace = dravik::trace;
    for (size_t c = 0; c < (size_t)trace::Call::Count; c++) {
        const trace::CallRow &row = trace::call_row((trace::Call)c);
        EXPECT_TRUE(program_has(lines, row.line)) << "no line of the form " << row.line;
        if (row.other) {
            EXPECT_TRUE(program_has(lines, row.other)) << "no line of the form " << row.other;
        }
    }

    std::filesystem::remove(file); // the replay writes it again
    CommandResult built = compile(files, dir.path(), lib);
    ASSERT_EQ(built.status, 0) << built.output;
    CommandResult replay = run_replay(dir.path());
    EXPECT_EQ(replay.status, 0) << replay.output.substr(0, 2000);
    EXPECT_EQ(replay.output.find("Unusable OID"), std::string::npos)
        << replay.output.substr(0, 2000);
    // The same messages, up to ko4drPIQuit's iterator warnings: the
    // counters behind them are the process's, and an earlier test of
    // this program may have left them uneven.
    const auto before_quit_warnings = [](const std::string &text) {
        return text.substr(0, text.find("WARNING: ko4drPIQuit:"));
    };
    EXPECT_EQ(before_quit_warnings(replay.output), before_quit_warnings(printed));
    EXPECT_NE(printed.find("Using the cmos syntax tables"), std::string::npos) << printed;
    EXPECT_NE(read_file(file), "");
}

} // namespace
