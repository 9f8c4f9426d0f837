// Writer: exact output layout for trees built through the interface, the
// cell filter, value formats by attribute name, comments, names and values
// that need care to read back, and mode handling.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "ko4dr_dravik.h"
#include "messages.h"

namespace {

// Builds library trees through the interface, writes them and compares the text with the layout
// expected, down to tabs, blanks and line breaks. Many tests also read the output back and write
// it again, to show that the text is stable and the meaning kept. The fixture gives each test a
// temporary directory with one output file, which every successful write replaces, so reading back
// concerns the latest write. Its short helpers create groups and attributes and leave the result
// code in the err shared by the whole test.
std::string read_file(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Writer : public dravik_test::StoreTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the interface is ready for as
        // long as the test uses it.
        StoreTest::SetUp();
        // mkdtemp replaces the six X in place, so the template must be a writable array. Each test
        // gets a directory of its own, and parallel runs do not share out.lib.
        char tmpl[] = "/tmp/dravik-writer-XXXXXX";
        dir = mkdtemp(tmpl);
        path = dir + "/out.lib";
    }
    void TearDown() override
    {
        // rmdir removes only an empty directory, so the file has to go first. In a test that wrote
        // nothing this call fails without harm.
        std::remove(path.c_str());
        rmdir(dir.c_str());
        StoreTest::TearDown();
    }
    std::string write(ko4drGroupIdT g, const char *filter = nullptr)
    {
        ko4drWriteDravikFile(path.c_str(), g, filter, &err);
        // A failed write is recorded but does not stop the test; the text returned is then
        // whatever the file holds.
        EXPECT_EQ(err, KO4DR_NO_ERROR);
        return read_file(path);
    }
    ko4drGroupIdT group(ko4drGroupIdT owner, const char *type, const char *name = nullptr)
    {
        // The interface takes the name before the type, the reverse of this helper. Without a name
        // the group is written with empty parentheses, as "x ()".
        return ko4drGroupCreateGroup(owner, name, type, &err);
    }
    ko4drAttrIdT simple(ko4drGroupIdT g, const char *name)
    {
        // The attribute starts without a value; the tests set one on the handle returned.
        return ko4drGroupCreateAttr(g, name, KO4DR_SIMPLE, &err);
    }
    ko4drAttrIdT complex(ko4drGroupIdT g, const char *name)
    {
        // Values are added one by one in the order in which they should be written. With none
        // added, the result is "empty();".
        return ko4drGroupCreateAttr(g, name, KO4DR_COMPLEX, &err);
    }
    /* Reads what the last write wrote; returns its top-level group. */
    ko4drGroupIdT read_back()
    {
        ko4drReadDravikFile(path.c_str(), &err);
        // On a failed read the file's text is shown, since TearDown deletes the file.
        EXPECT_EQ(err, KO4DR_NO_ERROR) << read_file(path);
        ko4drGroupsIdT it = ko4drPIGetGroups(&err);
        // Only the first top-level group is taken. The iterator is ended before the return, and
        // the handle of the group is used after that.
        ko4drGroupIdT g = ko4drIterNextGroup(it, &err);
        ko4drIterQuit(it, &err);
        return g;
    }
    /* Writes g, reads it back and writes that: the two texts must be the
     * same. Returns the first. */
    std::string write_stably(ko4drGroupIdT g)
    {
        std::string once = write(g);
        ko4drGroupIdT again = read_back();
        EXPECT_TRUE(again.v2);
        // This second write replaces out.lib, but with a text that must equal the first. A later
        // read_back in the same test therefore still sees what the first write produced.
        EXPECT_EQ(write(again), once);
        return once;
    }
    std::string dir, path;
};

TEST_F(Writer, WholeLibraryLayout)
{
    ko4drGroupIdT lib = ko4drPICreateGroup("lib1", "library", &err);
    ko4drGroupSetComment(lib, "my library", &err);
    // The same define name is allowed for two kinds of group, and each call gives a line of its
    // own.
    ko4drGroupCreateDefine(lib, "my_area", "cell", KO4DR_FLOAT32, &err);
    ko4drGroupCreateDefine(lib, "my_area", "pin", KO4DR_FLOAT32, &err);
    // A define with the undefined value type stands for a group and is written as define_group
    // without a type.
    ko4drDefineIdT dg =
        ko4drGroupCreateDefine(lib, "my_group", "cell", KO4DR_UNDEFINED_VALUETYPE, &err);
    ko4drDefineSetComment(dg, "user group", &err);

    // This attribute is created before the others but expected as the last line of the library,
    // after the cell, with its comment still directly above it.
    ko4drAttrIdT wl = simple(lib, "default_wire_load");
    ko4drSimpleAttrSetStringValue(wl, "small", &err);
    ko4drAttrSetComment(wl, "held back", &err);
    ko4drSimpleAttrSetStringValue(simple(lib, "delay_model"), "table_lookup", &err);
    ko4drSimpleAttrSetFloat64Value(simple(lib, "nom_voltage"), 1.5, &err);
    ko4drSimpleAttrSetInt32Value(simple(lib, "count"), 7, &err);
    ko4drSimpleAttrSetBooleanValue(simple(lib, "flag"), 1, &err);
    ko4drAttrIdT var = simple(lib, "k");
    ko4drSimpleAttrSetInt32Value(var, 4, &err);
    // The variable flag changes the separator from " : " to " = ".
    ko4drSimpleAttrSetIsVar(var, &err);
    ko4drAttrIdT unit = complex(lib, "capacitive_load_unit");
    // The value is added as a float, so the integer literal 1 is written as 1.000000.
    ko4drComplexAttrAddFloat64Value(unit, 1, &err);
    ko4drComplexAttrAddStringValue(unit, "pf", &err);

    ko4drGroupIdT cell = group(lib, "cell", "INV");
    ko4drSimpleAttrSetFloat64Value(simple(cell, "area"), 2.5, &err);
    ko4drGroupIdT pin = group(cell, "pin", "A");
    ko4drSimpleAttrSetStringValue(simple(pin, "direction"), "input", &err);
    ko4drAttrIdT values = complex(pin, "values");
    // Three strings show the list layout: the first stays on the line of the name, and each later
    // one starts a continued line, indented by the tabs of the statement and two blanks.
    ko4drComplexAttrAddStringValue(values, "1, 2", &err);
    ko4drComplexAttrAddStringValue(values, "3, 4", &err);
    ko4drComplexAttrAddStringValue(values, "5, 6", &err);

    // The order of the expected text is defines, attributes, child groups, then attributes held
    // back. One tab is added for each level of nesting.
    EXPECT_EQ(write(lib), "/* my library */\n"
                          "library (lib1) {\n"
                          "\tdefine(my_area,cell,float);\n"
                          "\tdefine(my_area,pin,float);\n"
                          "\t/* user group */\n"
                          "\tdefine_group(my_group,cell);\n"
                          "\tdelay_model : \"table_lookup\";\n"
                          "\tnom_voltage : 1.500000;\n"
                          "\tcount : 7;\n"
                          "\tflag : true;\n"
                          "\tk = 4;\n"
                          "\tcapacitive_load_unit(1.000000, \\\n"
                          "\t  \"pf\");\n"
                          "\tcell (INV) {\n"
                          "\t\tarea : 2.500000;\n"
                          "\t\tpin (A) {\n"
                          "\t\t\tdirection : \"input\";\n"
                          "\t\t\tvalues(\"1, 2\", \\\n"
                          "\t\t\t  \"3, 4\", \\\n"
                          "\t\t\t  \"5, 6\");\n"
                          "\t\t}\n"
                          "\t}\n"
                          "\t/* held back */\n"
                          "\tdefault_wire_load : \"small\";\n"
                          "}\n");
}

// A define whose list names a group type twice (declared again with a list
// that repeats one) gets one line per distinct name, so that its text reads
// back to what writes it again.
TEST_F(Writer, ADefineListThatRepeatsANameIsWrittenOnce)
{
    ko4drGroupIdT lib = ko4drPICreateGroup("l", "library", &err);
    ko4drGroupCreateDefine(lib, "a", "cell|pin", KO4DR_INT32, &err);
    ko4drGroupCreateDefine(lib, "a", "bus|pin", KO4DR_INT32, &err);
    ASSERT_EQ(err, KO4DR_NO_ERROR);
    std::string text = write_stably(lib);
    EXPECT_NE(text.find("\tdefine(a,cell,integer);\n\tdefine(a,pin,integer);\n"
                        "\tdefine(a,bus,integer);\n}"),
              std::string::npos)
        << text;
}

TEST_F(Writer, NamesAreQuotedUnlessPlainLettersAndDigits)
{
    // A null name gives "library ()", not a quoted empty name.
    ko4drGroupIdT lib = ko4drPICreateGroup(nullptr, "library", &err);
    ko4drGroupIdT pin = group(lib, "pin", "A");
    // A second name joins the first inside the same parentheses, separated by a comma without a
    // blank.
    ko4drGroupAddName(pin, "B", &err);
    // A leading digit is enough for quotes, and so is the underscore in the next name, while A and
    // B stay bare.
    group(lib, "cell", "1A");
    group(lib, "cell", "my_cell");
    group(lib, "x");
    EXPECT_EQ(write(lib), "library () {\n"
                          "\tpin (A,B) {\n"
                          "\t}\n"
                          "\tcell (\"1A\") {\n"
                          "\t}\n"
                          "\tcell (\"my_cell\") {\n"
                          "\t}\n"
                          "\tx () {\n"
                          "\t}\n"
                          "}\n");
}

TEST_F(Writer, FloatFormatsDependOnNameAndGroupType)
{
    ko4drGroupIdT lib = ko4drPICreateGroup("l", "library", &err);
    ko4drGroupIdT cell = group(lib, "cell", "C");
    // bit_width is written as an integer with the fraction cut off, so 8.9 gives 8 and not 9.
    ko4drSimpleAttrSetFloat64Value(simple(cell, "bit_width"), 8.9, &err);
    // The attributes of this cell differ only in name and value, yet get different forms: an
    // exponent for cell_leakage_power, the short 2.5 for MAXX and six decimals for area.
    ko4drSimpleAttrSetFloat64Value(simple(cell, "cell_leakage_power"), 0.001, &err);
    ko4drSimpleAttrSetFloat64Value(simple(cell, "MAXX"), 2.5, &err);
    ko4drSimpleAttrSetFloat64Value(simple(cell, "area"), 1.5, &err);
    ko4drGroupIdT wl = group(lib, "wire_load", "w");
    ko4drSimpleAttrSetFloat64Value(simple(wl, "resistance"), 0.25, &err);
    ko4drGroupIdT lp = group(cell, "leakage_power");
    ko4drSimpleAttrSetFloat64Value(simple(lp, "value"), 3.0, &err);
    ko4drGroupIdT gl = group(cell, "gate_leakage");
    // The name "anything" has no format of its own, so its exponent form shows that the type of
    // the enclosing group can decide.
    ko4drSimpleAttrSetFloat64Value(simple(gl, "anything"), 2.0, &err);
    ko4drAttrIdT v = simple(cell, "v");
    ko4drSimpleAttrSetFloat64Value(v, 0.5, &err);
    // As a variable the value keeps the six decimals and only the separator changes.
    ko4drSimpleAttrSetIsVar(v, &err);
    std::string out = write(lib);
    // The searches include the leading tabs and the line end, so extra digits after the number
    // would not match. The whole output is shown on failure.
    EXPECT_NE(out.find("\t\tbit_width : 8;\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\t\tcell_leakage_power : 1.000000e-03;\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\t\tMAXX : 2.5;\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\t\tarea : 1.500000;\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\t\tresistance : 2.500000e-01;\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\t\t\tvalue : 3.000000e+00;\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\t\t\tanything : 2.000000e+00;\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\t\tv = 0.500000;\n"), std::string::npos) << out;
}

TEST_F(Writer, ComplexValueFormatsAndTheSingleBareIntegerCase)
{
    ko4drGroupIdT lib = ko4drPICreateGroup("l", "library", &err);
    // A list of one integer is written with a blank before the parenthesis, "x (4)"; the two
    // integers of the next attribute give "y(4,-5)" without it.
    ko4drAttrIdT one_int = complex(lib, "x");
    ko4drComplexAttrAddInt32Value(one_int, 4, &err);
    ko4drAttrIdT two_ints = complex(lib, "y");
    ko4drComplexAttrAddInt32Value(two_ints, 4, &err);
    ko4drComplexAttrAddInt32Value(two_ints, -5, &err);
    // curve_y cuts 3.7 to 3. The result is a single integer, so it also takes the form with the
    // blank.
    ko4drAttrIdT curve = complex(lib, "curve_y");
    ko4drComplexAttrAddFloat64Value(curve, 3.7, &err);
    // A boolean in a list is written as 1 or 0, not as true or false, and a single one follows the
    // layout of a single integer.
    ko4drAttrIdT flag = complex(lib, "b");
    ko4drComplexAttrAddBooleanValue(flag, 1, &err);
    // This name selects the exponent form for its values, and they stay on one line.
    ko4drAttrIdT va = complex(lib, "va_values");
    ko4drComplexAttrAddFloat64Value(va, 0.5, &err);
    ko4drComplexAttrAddFloat64Value(va, 2, &err);
    // For a complex attribute with this name the strings are written bare and without line breaks,
    // like a real group define, and not as quoted strings on continued lines.
    ko4drAttrIdT dg = complex(lib, "define_group");
    ko4drComplexAttrAddStringValue(dg, "g", &err);
    ko4drComplexAttrAddStringValue(dg, "cell", &err);
    complex(lib, "empty");
    EXPECT_EQ(write(lib), "library (l) {\n"
                          "\tx (4);\n"
                          "\ty(4,-5);\n"
                          "\tcurve_y (3);\n"
                          "\tb (1);\n"
                          "\tva_values(5.000000e-01,2.000000e+00);\n"
                          "\tdefine_group(g,cell);\n"
                          "\tempty();\n"
                          "}\n");
}

TEST_F(Writer, CellFilterAppliesToDirectCellChildrenOnly)
{
    ko4drGroupIdT lib = ko4drPICreateGroup("l", "library", &err);
    group(lib, "cell", "INV");
    group(lib, "cell", "NAND2");
    // A cell without a name matches no filter text and is left out, like NAND2.
    group(lib, "cell");
    ko4drGroupIdT other = group(lib, "lu_table_template", "t");
    // This cell is not a direct child of the group written, so it appears although "deep" does not
    // match the filter.
    group(other, "cell", "deep");
    // The filter "inv" selects INV, so letter case does not matter.
    EXPECT_EQ(write(lib, "inv"), "library (l) {\n"
                                 "\tcell (INV) {\n"
                                 "\t}\n"
                                 "\tlu_table_template (t) {\n"
                                 "\t\tcell (deep) {\n"
                                 "\t\t}\n"
                                 "\t}\n"
                                 "}\n");
}

TEST_F(Writer, HeldBackAttributesComeAfterChildGroups)
{
    ko4drGroupIdT lib = ko4drPICreateGroup("l", "library", &err);
    ko4drAttrIdT oc = simple(lib, "default_operating_conditions");
    ko4drSimpleAttrSetStringValue(oc, "typ", &err);
    ko4drSimpleAttrSetIsVar(oc, &err); // written with " : " all the same
    // An integer value is held back like a string and keeps its own form, 3 without quotes.
    ko4drAttrIdT sel = simple(lib, "default_wire_load_selection");
    ko4drSimpleAttrSetInt32Value(sel, 3, &err);
    complex(lib, "default_wire_load"); // complex: not held back
    // The cell is created last but is expected before both held-back attributes, which then follow
    // in the order of their creation.
    group(lib, "cell", "C");
    EXPECT_EQ(write(lib), "library (l) {\n"
                          "\tdefault_wire_load();\n"
                          "\tcell (C) {\n"
                          "\t}\n"
                          "\tdefault_operating_conditions : \"typ\";\n"
                          "\tdefault_wire_load_selection : 3;\n"
                          "}\n");
}

TEST_F(Writer, UnwritableFileAndUnusableHandle)
{
    ko4drGroupIdT lib = ko4drPICreateGroup("l", "library", &err);
    // The parent directory does not exist, so the file cannot be opened; this is reported as an
    // invalid name.
    ko4drWriteDravikFile((dir + "/no/such/dir/out.lib").c_str(), lib, nullptr, &err);
    EXPECT_EQ(err, KO4DR_INVALID_NAME);

    // Nothing to write is a failure, not a success: the handle's code.
    ko4drObjectIdT null_id = ko4drPIGetNullId(&err);
    ko4drWriteDravikFile(path.c_str(), null_id, nullptr, &err);
    EXPECT_EQ(err, KO4DR_INVALID_OBJECTTYPE);
    // A nonzero result means the file does not exist. The handle has to be checked before the
    // output is opened, or a refused call would leave an empty file behind or wipe an existing
    // one.
    EXPECT_NE(access(path.c_str(), F_OK), 0); // no file was created
    ko4drWriteDravikFile(path.c_str(), ko4drObjectGetOwner(lib, &err), nullptr, &err);
    EXPECT_EQ(err, KO4DR_OID_NOT_USABLE); // the owner handle of a top-level group
    EXPECT_NE(access(path.c_str(), F_OK), 0);

    // An attribute is a live object but not a group, so it gets the same code as the null handle.
    ko4drAttrIdT attr = simple(lib, "a");
    ko4drWriteDravikFile(path.c_str(), attr, nullptr, &err);
    EXPECT_EQ(err, KO4DR_INVALID_OBJECTTYPE);
    EXPECT_NE(access(path.c_str(), F_OK), 0);
}

TEST_F(Writer, CallerModesAreRestored)
{
    ko4drGroupIdT lib = ko4drPICreateGroup("l", "library", &err);
    // The first write runs with both modes off and the second with both on. Testing both states
    // matters: a writer that simply set a fixed mode when it finished would pass one half and fail
    // the other.
    write(lib);
    EXPECT_EQ(ko4drPIGetNocheckMode(&err), 0);
    EXPECT_EQ(ko4drPIGetDebugMode(&err), 0);
    ko4drPISetNocheckMode(&err);
    ko4drPISetDebugMode(&err);
    write(lib);
    EXPECT_EQ(ko4drPIGetNocheckMode(&err), 1);
    EXPECT_EQ(ko4drPIGetDebugMode(&err), 1);
}

/* The writer's blanks inside a comment's delimiters only where the text
 * has none of its own, so that a comment read back is the comment set. */
TEST_F(Writer, CommentsKeepTheirOwnBlanks)
{
    struct {
        const char *text, *written, *read_back;
    } cases[] = {
        {"my library", "/* my library */", " my library "},
        {" padded ", "/* padded */", " padded "},
        {"\n * a block\n ", "/*\n * a block\n */", "\n * a block\n "},
        {"\ttabs\t", "/*\ttabs\t*/", "\ttabs\t"},
        {"ends with a star*", "/* ends with a star* */", " ends with a star* "},
        {"a */ b", "/* a * / b */", " a * / b "},
        {"*/", "/* * / */", " * / "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        ko4drGroupIdT lib = ko4drPICreateGroup("l", "library", &err);
        ko4drGroupSetComment(lib, c.text, &err);
        std::string out = write_stably(lib);
        // Everything before the word library is the comment's output, so this also proves that
        // nothing else was written there and that one line break follows.
        EXPECT_EQ(out.substr(0, out.find("library (l)")), std::string(c.written) + "\n");
        ko4drGroupIdT again = read_back();
        EXPECT_STREQ(ko4drGroupGetComment(again, &err), c.read_back);
        // Both trees are deleted before the next case builds another library with the same name.
        ko4drObjectDelete(lib, &err);
        ko4drObjectDelete(again, &err);
    }
}

/* The reader gives a comment that directly follows a "{" to the group when
 * the group has none of its own; so in such a group the first statement
 * carries its comment after its first word, and it reads back where it was.
 * Later statements, and the first one of a group with a comment, have
 * theirs on a line of its own. */
TEST_F(Writer, FirstStatementOfAGroupWithoutCommentCarriesItsComment)
{
    // The order of these values matters only for the trace, which prints them as numbers from 0
    // for Simple to 4 for HeldBack.
    enum Kind { Simple, Complex, Define, Group, HeldBack };
    struct {
        Kind kind;
        const char *line; /* the first statement as written */
    } cases[] = {
        {Simple, "\tarea /* c */ : 1.000000;\n"},
        {Complex, "\tpins /* c */(\"x\");\n"},
        {Define, "\tdefine /* c */(d,cell,float);\n"},
        {Group, "\tcell /* c */ (A) {\n"},
        {HeldBack, "\tdefault_wire_load /* c */ : \"w\";\n"},
    };
    for (const auto &c : cases) {
        // Each kind runs twice. Without a comment on the library the statement's comment must sit
        // after its first word; with one, it goes on the line above.
        for (bool group_comment : {false, true}) {
            SCOPED_TRACE(std::to_string(c.kind) + (group_comment ? " with a group comment" : ""));
            ko4drGroupIdT lib = ko4drPICreateGroup("l", "library", &err);
            if (group_comment)
                ko4drGroupSetComment(lib, "g", &err);
            switch (c.kind) {
            case Simple: {
                ko4drAttrIdT a = simple(lib, "area");
                ko4drSimpleAttrSetFloat64Value(a, 1.0, &err);
                ko4drAttrSetComment(a, "c", &err);
                break;
            }
            case Complex: {
                ko4drAttrIdT a = complex(lib, "pins");
                ko4drComplexAttrAddStringValue(a, "x", &err);
                ko4drAttrSetComment(a, "c", &err);
                break;
            }
            case Define:
                ko4drDefineSetComment(ko4drGroupCreateDefine(lib, "d", "cell", KO4DR_FLOAT32, &err),
                                      "c", &err);
                break;
            case Group: ko4drGroupSetComment(group(lib, "cell", "A"), "c", &err); break;
            case HeldBack: {
                ko4drAttrIdT a = simple(lib, "default_wire_load");
                ko4drSimpleAttrSetStringValue(a, "w", &err);
                ko4drAttrSetComment(a, "c", &err);
                break;
            }
            }
            // The extra attribute must not become the first statement. Attributes are written
            // before child groups and held-back attributes, so adding one in those two cases would
            // push the tested statement from first place.
            bool followed = c.kind != Group && c.kind != HeldBack; /* by the attribute "next" */
            if (followed) {
                ko4drAttrIdT next = simple(lib, "next");
                ko4drSimpleAttrSetInt32Value(next, 2, &err);
                ko4drAttrSetComment(next, "n", &err);
            }

            std::string out = write_stably(lib);
            std::string first = c.line;
            if (group_comment)
                first = "\t/* c */\n" + first.replace(first.find(" /* c */"), 8, "");
            std::string head = group_comment ? "/* g */\nlibrary (l) {\n" : "library (l) {\n";
            // Only the start of the output is compared, because what follows the first statement
            // differs between the kinds.
            EXPECT_EQ(out.substr(0, head.size() + first.size()), head + first) << out;
            if (followed) {
                // The second statement has its comment on a separate line whether or not the
                // library has one.
                EXPECT_NE(out.find("\t/* n */\n\tnext : 2;\n"), std::string::npos) << out;
            }

            ko4drGroupIdT again = read_back();
            // The text may be null when there is no comment. It is turned into "" so that one
            // comparison serves both cases; without a group comment, the library must not have
            // taken over the statement's "c".
            const char *own = ko4drGroupGetComment(again, &err);
            EXPECT_STREQ(own ? own : "", group_comment ? " g " : "");
            // Where the comment is found depends on the kind: on the first child group, on the
            // first define, or on the attribute with the given name.
            const char *comment = nullptr;
            if (c.kind == Group) {
                ko4drGroupsIdT it = ko4drGroupGetGroups(again, &err);
                comment = ko4drGroupGetComment(ko4drIterNextGroup(it, &err), &err);
                ko4drIterQuit(it, &err);
            } else if (c.kind == Define) {
                ko4drDefinesIdT it = ko4drGroupGetDefines(again, &err);
                comment = ko4drDefineGetComment(ko4drIterNextDefine(it, &err), &err);
                ko4drIterQuit(it, &err);
            } else {
                const char *name = c.kind == Simple    ? "area"
                                   : c.kind == Complex ? "pins"
                                                       : "default_wire_load";
                comment = ko4drAttrGetComment(ko4drGroupFindAttrByName(again, name, &err), &err);
            }
            // The comment was set as "c" and comes back with the blanks the writer added.
            EXPECT_STREQ(comment, " c ");
            if (followed) {
                EXPECT_STREQ(
                    ko4drAttrGetComment(ko4drGroupFindAttrByName(again, "next", &err), &err),
                    " n ");
            }
            ko4drObjectDelete(lib, &err);
            ko4drObjectDelete(again, &err);
        }
    }
}

/* Names that would not read back as themselves bare are quoted: group
 * names that are words of the format, define names that are not one
 * identifier. */
TEST_F(Writer, NamesThatWouldNotReadBackAreQuoted)
{
    ko4drGroupIdT lib = ko4drPICreateGroup("l", "library", &err);
    // The first four are words of the format in different letter cases, and each must be quoted;
    // "plain" shows that an ordinary name stays bare.
    for (const char *name : {"define", "true", "FALSE", "False", "plain"})
        group(lib, "cell", name);
    // Pairs of near neighbours mark the border: "1e5" would read as a number and needs quotes,
    // while "1e5x" does not; "-" alone is quoted, but "x-y" is not.
    struct {
        const char *name, *written;
    } defines[] = {
        {"odd name", "\"odd name\""},
        {"12", "\"12\""},
        {"1e5", "\"1e5\""},
        {"1e5x", "1e5x"},
        {"define", "\"define\""},
        {"true", "\"true\""},
        {"-", "\"-\""},
        {"a.b", "a.b"},
        {"x-y", "x-y"},
    };
    for (const auto &d : defines)
        ko4drGroupCreateDefine(lib, d.name, "cell", KO4DR_STRING, &err);
    // Stability alone would not be enough here, since a wrongly read name could be written the
    // same way twice. The lines are therefore checked too, and then the names read back.
    std::string out = write_stably(lib);
    for (const char *line :
         {"\tcell (\"define\") {\n", "\tcell (\"true\") {\n", "\tcell (\"FALSE\") {\n",
          "\tcell (\"False\") {\n", "\tcell (plain) {\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << " in\n" << out;
    for (const auto &d : defines)
        EXPECT_NE(out.find(std::string("\tdefine(") + d.written + ",cell,string);\n"),
                  std::string::npos)
            << d.name << " in\n"
            << out;
    ko4drGroupIdT again = read_back();
    ko4drDefinesIdT ds = ko4drGroupGetDefines(again, &err);
    // The iterator advances once per table row, so this relies on defines keeping the order in
    // which they were created.
    for (const auto &d : defines)
        EXPECT_STREQ(ko4drDefineGetName(ko4drIterNextDefine(ds, &err), &err), d.name);
    ko4drIterQuit(ds, &err);
}

/* A NaN has no number text: it is written as the string "nan" (in a value
 * list with the layout of a string), except in the forms that write the
 * truncated integer; an infinity as a number beyond the range, which reads
 * back as that infinity. */
TEST_F(Writer, NanAndInfinities)
{
    // HUGE_VAL is positive infinity with IEEE doubles. The two values go through each number
    // format in turn, because a format could handle one and not the other.
    const double nan = std::nan(""), inf = HUGE_VAL;
    ko4drGroupIdT lib = ko4drPICreateGroup("l", "library", &err);
    ko4drGroupIdT cell = group(lib, "cell", "C");
    ko4drSimpleAttrSetFloat64Value(simple(cell, "area"), nan, &err);
    ko4drSimpleAttrSetFloat64Value(simple(cell, "width"), inf, &err);
    ko4drSimpleAttrSetFloat64Value(simple(cell, "cell_leakage_power"), -inf, &err);
    ko4drSimpleAttrSetFloat64Value(simple(cell, "MAXX"), inf, &err);
    // bit_width and tracks are written as integers, so a NaN becomes 0 and infinity becomes the
    // largest 32-bit integer, 2147483647.
    ko4drSimpleAttrSetFloat64Value(simple(cell, "bit_width"), nan, &err);
    ko4drSimpleAttrSetFloat64Value(simple(cell, "tracks"), inf, &err);
    ko4drAttrIdT list = complex(cell, "values");
    // The list mixes layouts: "nan" starts a continued line as a string does, while the infinity
    // after it follows the comma directly.
    for (double d : {1.0, nan, -inf})
        ko4drComplexAttrAddFloat64Value(list, d, &err);
    ko4drComplexAttrAddFloat64Value(complex(cell, "curve_y"), nan, &err);
    // A lone NaN takes the string layout without the blank before the parenthesis, unlike the 0 of
    // curve_y above.
    ko4drComplexAttrAddFloat64Value(complex(cell, "one"), nan, &err);
    EXPECT_EQ(write_stably(lib), "library (l) {\n"
                                 "\tcell (C) {\n"
                                 "\t\tarea : \"nan\";\n"
                                 "\t\twidth : 1e999;\n"
                                 "\t\tcell_leakage_power : -1e999;\n"
                                 "\t\tMAXX : 1e999;\n"
                                 "\t\tbit_width : 0;\n"
                                 "\t\ttracks : 2147483647;\n"
                                 "\t\tvalues(1.000000, \\\n"
                                 "\t\t  \"nan\",-1e999);\n"
                                 "\t\tcurve_y (0);\n"
                                 "\t\tone(\"nan\");\n"
                                 "\t}\n"
                                 "}\n");
    ko4drGroupsIdT cells = ko4drGroupGetGroups(read_back(), &err);
    ko4drGroupIdT again = ko4drIterNextGroup(cells, &err);
    ko4drIterQuit(cells, &err);
    ko4drAttrIdT width = ko4drGroupFindAttrByName(again, "width", &err);
    // The type is checked as well as the value, because 1e999 must come back as a number and not
    // as text.
    EXPECT_EQ(ko4drSimpleAttrGetValueType(width, &err), KO4DR_FLOAT32);
    EXPECT_EQ(ko4drSimpleAttrGetFloat64Value(width, &err), inf);
}

/* Expressions read back as the same expressions, and values of other
 * kinds made into expressions through the interface as those values. */
TEST_F(Writer, ExpressionsReadBackAsWritten)
{
    ko4drGroupIdT lib = ko4drPICreateGroup("l", "library", &err);
    // Only the top node of each tree is collected, and each tree is destroyed once at the end.
    std::vector<ko4drExprT *> roots; /* the test's to destroy */
    auto text = [&](const char *t) { return ko4drCreateStringValExpr(t, &err); };
    auto unary = [&](ko4drExprTypeT op, ko4drExprT *e) {
        return ko4drCreateUnaryOpExpr(op, e, &err);
    };
    auto binary = [&](ko4drExprT *l, ko4drExprTypeT op, ko4drExprT *r) {
        return ko4drCreateBinaryOpExpr(l, op, r, &err);
    };
    auto attr = [&](const char *name, ko4drExprT *e) {
        // The node is recorded before it is attached, so the test can still reach the tree after
        // the library is deleted.
        roots.push_back(e);
        ko4drSimpleAttrSetExprValue(simple(lib, name), e, &err);
    };
    // A sign before a word or number is followed by a blank, "- vdd". Before a parenthesis, two
    // statements below, the blank is left out: "-(a + 2)".
    attr("minus", unary(KO4DR_EXPR_OP_SUB, text("vdd")));
    attr("plus", unary(KO4DR_EXPR_OP_ADD, text("x")));
    attr("paren", unary(KO4DR_EXPR_OP_SUB,
                        unary(KO4DR_EXPR_OP_PAREN, binary(text("a"), KO4DR_EXPR_OP_ADD,
                                                          ko4drCreateIntValExpr(2, &err)))));
    // An infinite operand uses the same 1e999 as a plain value, and the sign of the right operand
    // stays apart from the operator: "* - 2".
    attr("times", binary(ko4drCreateDoubleValExpr(HUGE_VAL, &err), KO4DR_EXPR_OP_MUL,
                         unary(KO4DR_EXPR_OP_SUB, ko4drCreateIntValExpr(2, &err))));
    // An expression that is a single value is written as that value: a quoted string, 2.500000 for
    // the number and true for the boolean.
    attr("text", text("vdd"));
    attr("number", ko4drCreateDoubleValExpr(2.5, &err));
    attr("flag", ko4drCreateBooleanValExpr(1, &err));
    ko4drAttrIdT list = complex(lib, "list");
    ko4drComplexAttrAddStringValue(list, "s", &err);
    roots.push_back(binary(text("a"), KO4DR_EXPR_OP_DIV, text("b")));
    // Inside a list an expression is written as quoted text, "a / b", and follows the string
    // layout with a continued line.
    ko4drComplexAttrAddExprValue(list, roots.back(), &err);

    EXPECT_EQ(write_stably(lib), "library (l) {\n"
                                 "\tminus : - vdd;\n"
                                 "\tplus : + x;\n"
                                 "\tparen : -(a + 2);\n"
                                 "\ttimes : 1e999 * - 2;\n"
                                 "\ttext : \"vdd\";\n"
                                 "\tnumber : 2.500000;\n"
                                 "\tflag : true;\n"
                                 "\tlist(\"s\", \\\n"
                                 "\t  \"a / b\");\n"
                                 "}\n");
    ko4drGroupIdT again = read_back();
    ko4drAttrIdT minus = ko4drGroupFindAttrByName(again, "minus", &err);
    // The sign must bring the value back as an expression and not as a string. ko4drExprToString
    // spells it "-vdd", without the blank used in the file.
    EXPECT_EQ(ko4drSimpleAttrGetValueType(minus, &err), KO4DR_EXPR);
    EXPECT_STREQ(ko4drExprToString(ko4drSimpleAttrGetExprValue(minus, &err), &err), "-vdd");

    // The library goes first, because its attributes were given these trees; destroying a tree
    // earlier would leave them with a pointer to freed memory.
    ko4drObjectDelete(lib, &err); /* nothing refers to the trees any more */
    for (ko4drExprT *e : roots)
        ko4drExprDestroy(e, &err);
}

} // namespace
