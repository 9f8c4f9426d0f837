// Writer: exact output layout for trees built through the interface, the
// cell filter, value formats by attribute name, and mode handling.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "ko4dr_dravik.h"
#include "messages.h"

namespace {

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
        StoreTest::SetUp();
        char tmpl[] = "/tmp/dravik-writer-XXXXXX";
        dir = mkdtemp(tmpl);
        path = dir + "/out.lib";
    }
    void TearDown() override
    {
        std::remove(path.c_str());
        rmdir(dir.c_str());
        StoreTest::TearDown();
    }
    std::string write(ko4drGroupIdT g, const char *filter = nullptr)
    {
        ko4drWriteDravikFile(path.c_str(), g, filter, &err);
        EXPECT_EQ(err, KO4DR_NO_ERROR);
        return read_file(path);
    }
    ko4drGroupIdT group(ko4drGroupIdT owner, const char *type, const char *name = nullptr)
    {
        return ko4drGroupCreateGroup(owner, name, type, &err);
    }
    ko4drAttrIdT simple(ko4drGroupIdT g, const char *name)
    {
        return ko4drGroupCreateAttr(g, name, KO4DR_SIMPLE, &err);
    }
    ko4drAttrIdT complex(ko4drGroupIdT g, const char *name)
    {
        return ko4drGroupCreateAttr(g, name, KO4DR_COMPLEX, &err);
    }
    std::string dir, path;
};

TEST_F(Writer, WholeLibraryLayout)
{
    ko4drGroupIdT lib = ko4drPICreateGroup("lib1", "library", &err);
    ko4drGroupSetComment(lib, "my library", &err);
    ko4drGroupCreateDefine(lib, "my_area", "cell", KO4DR_FLOAT32, &err);
    ko4drGroupCreateDefine(lib, "my_area", "pin", KO4DR_FLOAT32, &err);
    ko4drDefineIdT dg = ko4drGroupCreateDefine(lib, "my_group", "cell", KO4DR_UNDEFINED_VALUETYPE, &err);
    ko4drDefineSetComment(dg, "user group", &err);

    ko4drAttrIdT wl = simple(lib, "default_wire_load");
    ko4drSimpleAttrSetStringValue(wl, "small", &err);
    ko4drAttrSetComment(wl, "held back", &err);
    ko4drSimpleAttrSetStringValue(simple(lib, "delay_model"), "table_lookup", &err);
    ko4drSimpleAttrSetFloat64Value(simple(lib, "nom_voltage"), 1.5, &err);
    ko4drSimpleAttrSetInt32Value(simple(lib, "count"), 7, &err);
    ko4drSimpleAttrSetBooleanValue(simple(lib, "flag"), 1, &err);
    ko4drAttrIdT var = simple(lib, "k");
    ko4drSimpleAttrSetInt32Value(var, 4, &err);
    ko4drSimpleAttrSetIsVar(var, &err);
    ko4drAttrIdT unit = complex(lib, "capacitive_load_unit");
    ko4drComplexAttrAddFloat64Value(unit, 1, &err);
    ko4drComplexAttrAddStringValue(unit, "pf", &err);

    ko4drGroupIdT cell = group(lib, "cell", "INV");
    ko4drSimpleAttrSetFloat64Value(simple(cell, "area"), 2.5, &err);
    ko4drGroupIdT pin = group(cell, "pin", "A");
    ko4drSimpleAttrSetStringValue(simple(pin, "direction"), "input", &err);
    ko4drAttrIdT values = complex(pin, "values");
    ko4drComplexAttrAddStringValue(values, "1, 2", &err);
    ko4drComplexAttrAddStringValue(values, "3, 4", &err);
    ko4drComplexAttrAddStringValue(values, "5, 6", &err);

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

TEST_F(Writer, NamesAreQuotedUnlessPlainLettersAndDigits)
{
    ko4drGroupIdT lib = ko4drPICreateGroup(nullptr, "library", &err);
    ko4drGroupIdT pin = group(lib, "pin", "A");
    ko4drGroupAddName(pin, "B", &err);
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
    ko4drSimpleAttrSetFloat64Value(simple(cell, "bit_width"), 8.9, &err);
    ko4drSimpleAttrSetFloat64Value(simple(cell, "cell_leakage_power"), 0.001, &err);
    ko4drSimpleAttrSetFloat64Value(simple(cell, "MAXX"), 2.5, &err);
    ko4drSimpleAttrSetFloat64Value(simple(cell, "area"), 1.5, &err);
    ko4drGroupIdT wl = group(lib, "wire_load", "w");
    ko4drSimpleAttrSetFloat64Value(simple(wl, "resistance"), 0.25, &err);
    ko4drGroupIdT lp = group(cell, "leakage_power");
    ko4drSimpleAttrSetFloat64Value(simple(lp, "value"), 3.0, &err);
    ko4drGroupIdT gl = group(cell, "gate_leakage");
    ko4drSimpleAttrSetFloat64Value(simple(gl, "anything"), 2.0, &err);
    ko4drAttrIdT v = simple(cell, "v");
    ko4drSimpleAttrSetFloat64Value(v, 0.5, &err);
    ko4drSimpleAttrSetIsVar(v, &err);
    std::string out = write(lib);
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
    ko4drAttrIdT one_int = complex(lib, "x");
    ko4drComplexAttrAddInt32Value(one_int, 4, &err);
    ko4drAttrIdT two_ints = complex(lib, "y");
    ko4drComplexAttrAddInt32Value(two_ints, 4, &err);
    ko4drComplexAttrAddInt32Value(two_ints, -5, &err);
    ko4drAttrIdT curve = complex(lib, "curve_y");
    ko4drComplexAttrAddFloat64Value(curve, 3.7, &err);
    ko4drAttrIdT flag = complex(lib, "b");
    ko4drComplexAttrAddBooleanValue(flag, 1, &err);
    ko4drAttrIdT va = complex(lib, "va_values");
    ko4drComplexAttrAddFloat64Value(va, 0.5, &err);
    ko4drComplexAttrAddFloat64Value(va, 2, &err);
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
    group(lib, "cell");
    ko4drGroupIdT other = group(lib, "lu_table_template", "t");
    group(other, "cell", "deep");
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
    ko4drAttrIdT sel = simple(lib, "default_wire_load_selection");
    ko4drSimpleAttrSetInt32Value(sel, 3, &err);
    complex(lib, "default_wire_load"); // complex: not held back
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
    ko4drWriteDravikFile((dir + "/no/such/dir/out.lib").c_str(), lib, nullptr, &err);
    EXPECT_EQ(err, KO4DR_INVALID_NAME);

    // Nothing to write is a failure, not a success: the handle's code.
    ko4drObjectIdT null_id = ko4drPIGetNullId(&err);
    ko4drWriteDravikFile(path.c_str(), null_id, nullptr, &err);
    EXPECT_EQ(err, KO4DR_INVALID_OBJECTTYPE);
    EXPECT_NE(access(path.c_str(), F_OK), 0); // no file was created
    ko4drWriteDravikFile(path.c_str(), ko4drObjectGetOwner(lib, &err), nullptr, &err);
    EXPECT_EQ(err, KO4DR_OID_NOT_USABLE); // the owner handle of a top-level group
    EXPECT_NE(access(path.c_str(), F_OK), 0);

    ko4drAttrIdT attr = simple(lib, "a");
    ko4drWriteDravikFile(path.c_str(), attr, nullptr, &err);
    EXPECT_EQ(err, KO4DR_INVALID_OBJECTTYPE);
    EXPECT_NE(access(path.c_str(), F_OK), 0);
}

TEST_F(Writer, CallerModesAreRestored)
{
    ko4drGroupIdT lib = ko4drPICreateGroup("l", "library", &err);
    write(lib);
    EXPECT_EQ(ko4drPIGetNocheckMode(&err), 0);
    EXPECT_EQ(ko4drPIGetDebugMode(&err), 0);
    ko4drPISetNocheckMode(&err);
    ko4drPISetDebugMode(&err);
    write(lib);
    EXPECT_EQ(ko4drPIGetNocheckMode(&err), 1);
    EXPECT_EQ(ko4drPIGetDebugMode(&err), 1);
}

} // namespace
