// The bus rules: bus types that must exist, bundles that list their members
// first, and ff_bank widths against the buses, bundles and pins that their
// next_state names.
#include "check_support.h"

#include "rules.h"

namespace dravik_test {
namespace {

using Reports = std::vector<Message>;
using Rule = void (*)(ko4drGroupIdT);

// Runs three rules over small library texts and over trees built by calls, and compares both the
// returned count and the exact list of messages. A table row gives a label, the library text, the
// rule, the path of the group to check, the expected messages in order, and the expected count.
// Count and list are separate checks, as one rule can send two messages and count one. Expected
// messages quote line numbers of the library texts, so adding or removing a line in a text means
// correcting the messages that refer to later lines.
class BusRules : public CheckTest {};

const char *const kBusTypeLib = R"(library (x) {
  type (lib_t) {
    bit_width : 4;
  }
  cell (C) {
    type (cell_t) {
      bit_width : 2;
    }
    bus (A) {
      bus_type : lib_t;
    }
    bus (B) {
      bus_type : cell_t;
    }
    bus (E) {
      bus_type : nowhere;
    }
    bus (F) {
      bus_type : "";
    }
    bus (G) {
      direction : input;
    }
    bus (H) {
      bus_type (nowhere);
    }
    bus (I) {
      bus_type : 3;
    }
  }
  cell (K) {
    bus (J) {
      bus_type : cell_t;
    }
    type (outer_t) {
      bit_width : 2;
    }
    test_cell () {
      bus (Q) {
        bus_type : outer_t;
      }
    }
  }
}
)";

TEST_F(BusRules, BusTypeNamesAnExistingType)
{
    using dravik::check_bus_type;
    // outer_t does exist, in cell K around the test_cell. The report is expected all the same,
    // because the lookup takes the test_cell as the containing cell and then goes to the library,
    // without looking in K.
    const Message missing_outer = semantic_error(
        "t.lib:40, The 'bus_type' references the type 'outer_t', which cannot be found in the "
        "containing cell or library.");
    run_cases({
        {"type in the library", kBusTypeLib, check_bus_type, "cell(C)/bus(A)", {}, 0},
        {"type in the cell", kBusTypeLib, check_bus_type, "cell(C)/bus(B)", {}, 0},
        {"type nowhere",
         kBusTypeLib,
         check_bus_type,
         "cell(C)/bus(E)",
         {semantic_error("t.lib:16, The 'bus_type' references the type 'nowhere', which cannot "
                         "be found in the containing cell or library.")},
         1},
        {"empty string",
         kBusTypeLib,
         check_bus_type,
         "cell(C)/bus(F)",
         {syntax_error("t.lib:19, The 'bus_type' attribute is an empty string.")},
         1},
        {"missing",
         kBusTypeLib,
         check_bus_type,
         "cell(C)/bus(G)",
         {semantic_error("t.lib:21, The 'bus_type' attribute is missing in bus 'G'.")},
         1},
        {"complex is not checked", kBusTypeLib, check_bus_type, "cell(C)/bus(H)", {}, 0},
        {"an integer is not checked", kBusTypeLib, check_bus_type, "cell(C)/bus(I)", {}, 0},
        {"a type of another cell is not seen",
         kBusTypeLib,
         check_bus_type,
         "cell(K)/bus(J)",
         {semantic_error("t.lib:33, The 'bus_type' references the type 'cell_t', which cannot be "
                         "found in the containing cell or library.")},
         1},
        {"a test_cell is the containing cell, not the cell around it",
         kBusTypeLib,
         check_bus_type,
         "cell(K)/test_cell/bus(Q)",
         {missing_outer},
         1},
    });
}

const char *const kBundleLib = R"(library (x) {
  cell (C) {
    bundle (OK) {
      members (P, Q);
      direction : input;
      pin (P) {
      }
    }
    bundle (ATTR) {
      direction : input;
      members (P, Q);
    }
    bundle (PIN) {
      pin (P) {
      }
      members (P, Q);
    }
    bundle (BOTH) {
      direction : output;
      pin (Q) {
      }
      members (P, Q);
    }
    bundle (NONE) {
      direction : input;
    }
    bundle ("") {
      function : "X";
      members (P);
    }
  }
}
)";

TEST_F(BusRules, BundleListsItsMembersFirst)
{
    using dravik::check_bundle_members;
    const std::string first = " bundle needs to have its 'members' specified first.\n";
    run_cases({
        {"members first, pin after", kBundleLib, check_bundle_members, "cell(C)/bundle(OK)", {}, 0},
        {"an attribute before members",
         kBundleLib,
         check_bundle_members,
         "cell(C)/bundle(ATTR)",
         {semantic_error("t.lib:11, The ATTR" + first +
                         "The attr direction (line 10) is found before 'members'.")},
         1},
        {"a pin before members",
         kBundleLib,
         check_bundle_members,
         "cell(C)/bundle(PIN)",
         {semantic_error("t.lib:16, The PIN" + first +
                         "The group P (line 14) is found before 'members'.")},
         1},
        {"both: two reports, the group first, one count",
         kBundleLib,
         check_bundle_members,
         "cell(C)/bundle(BOTH)",
         {semantic_error("t.lib:22, The BOTH" + first +
                         "The group Q (line 20) is found before 'members'."),
          semantic_error("t.lib:22, The BOTH" + first +
                         "The attr direction (line 19) is found before 'members'.")},
         1},
        {"no members", kBundleLib, check_bundle_members, "cell(C)/bundle(NONE)", {}, 0},
        {"empty name",
         kBundleLib,
         check_bundle_members,
         "cell(C)/bundle#6",
         {semantic_error("t.lib:29, The <Unnamed>" + first +
                         "The attr function (line 28) is found before 'members'.")},
         1},
    });
}

// A bundle built through the interface: no file name, and a pin made on
// line 0 is not "before" members even when members has a later line; an
// attribute made before members still is.
TEST_F(BusRules, BundleBuiltThroughTheInterface)
{
    ko4drGroupIdT lib = ko4drPICreateGroup("x", "library", &err);
    ko4drGroupIdT cell = ko4drGroupCreateGroup(lib, "C", "cell", &err);
    ko4drGroupIdT bundle = ko4drGroupCreateGroup(cell, "B", "bundle", &err);
    ko4drGroupCreateGroup(bundle, "P", "pin", &err);
    ko4drAttrIdT members = ko4drGroupCreateAttr(bundle, "members", KO4DR_COMPLEX, &err);
    ko4drComplexAttrAddStringValue(members, "P", &err);
    ko4drObjectSetLineNo(members, 3, &err);
    ASSERT_EQ(err, KO4DR_NO_ERROR);
    EXPECT_EQ(run_rule(dravik::check_bundle_members, bundle), 0);
    EXPECT_EQ(messages(), Reports{});

    ko4drAttrIdT direction = ko4drGroupCreateAttr(bundle, "direction", KO4DR_SIMPLE, &err);
    ko4drSimpleAttrSetStringValue(direction, "input", &err);
    ko4drObjectDelete(members, &err);
    members = ko4drGroupCreateAttr(bundle, "members", KO4DR_COMPLEX, &err);
    ko4drComplexAttrAddStringValue(members, "P", &err);
    ASSERT_EQ(err, KO4DR_NO_ERROR);
    EXPECT_EQ(run_rule(dravik::check_bundle_members, bundle), 1);
    // The tree was not read from a file, so the file name in front of the colon is empty and the
    // message starts with ":0".
    EXPECT_EQ(messages(), (Reports{semantic_error(":0, The B bundle needs to have its 'members' "
                                                  "specified first.\nThe attr direction (line "
                                                  "0) is found before 'members'.")}));
}

// A cell with buses of known widths, bundles and a pin; the ff_bank under
// test follows on line 64 with its next_state on line 65.
const char *const kBankHead = R"(library (x) {
  type (bus4) {
    bit_width : 4;
  }
  type (bus8) {
    bit_width : 8;
  }
  type (down4) {
    bit_from : 3;
    bit_to : 0;
  }
  type (up8) {
    bit_from : 0;
    bit_to : 7;
  }
  cell (C) {
    bus (D) {
      bus_type : bus4;
    }
    bus (W) {
      bus_type : bus8;
    }
    bus (R) {
      bus_type : down4;
    }
    bus (U) {
      bus_type : up8;
    }
    bus (M) {
      bus_type : missing;
    }
    bundle (S) {
      members (S0, S1, S2);
      function : "sel";
    }
    bundle (N) {
      function : "nomem";
    }
    bundle (F) {
      members (F0, F1, F2, F3);
    }
    pin (CLK, CK2) {
      direction : input;
    }
    type (strw) {
      bit_width : "4";
    }
    type (flag) {
      bit_from : true;
      bit_to : 3;
    }
    bus (SW) {
      bus_type : strw;
    }
    bus (FL) {
      bus_type : flag;
    }
    type (flt) {
      bit_width : 4.9;
    }
    bus (FT) {
      bus_type : flt;
    }
)";

// Completes the library with the bank under test. The names go in as written, and the third one is
// the bank's width: "IQ, IQN, 4" makes a bank of width 4. next_state is also inserted as written,
// so a caller that wants a string must supply the quotes itself; this lets other cases pass a bare
// 5 or the expression D + W.
std::string bank_lib(const std::string &names, const std::string &next_state)
{
    // The parentheses matter: kBankHead and the literal after it are both plain character
    // pointers, which cannot be added, so the right side has to become a std::string first. The
    // head leaves the cell and the library open, and the closing braces here end the bank, the
    // cell and the library in turn.
    return kBankHead + ("    ff_bank (" + names + ") {\n      next_state : " + next_state +
                        ";\n    }\n  }\n}\n");
}

// The report text after "t.lib:65, This ff_bank, with width 4, ".
Message bank4(const std::string &rest)
{
    return semantic_error("t.lib:65, This ff_bank, with width 4, " + rest);
}

// The rule splits the next_state string into names at blanks, parentheses and operator signs, then
// looks up each distinct name among the buses, bundles and pins of the cell. Buses and bundles
// must have the bank's width; a pin passes without a width check. A string made only of separators
// yields no names and therefore no reports.
TEST_F(BusRules, FfBankWidthMatchesWhatNextStateNames)
{
    using dravik::check_ff_bank_next_state;
    // The bank needs no name in the path, as each generated library has just one ff_bank in cell
    // C.
    const char *const bank = "cell(C)/ff_bank";
    // Far longer than a usual name, so that a rule cutting names to a fixed length would give a
    // different message.
    const std::string long_name(5000, 'q');
    // A bus takes its width from bit_width or from the distance between bit_from and bit_to plus
    // one, in either direction: 3 to 0 gives 4, and 0 to 7 gives 8. The boolean bit_from of FL
    // counts as 0, so 0 to 3 gives 4, and 4.9 is cut to 4. A bundle is as wide as its members
    // list, so S gives 3. When no width can be worked out, -1 is reported as a mismatch. In the
    // repeated-name case the names first appear as W, ghost, U, D; they are handled in reverse, D
    // matches, and U, ghost and W are reported.
    run_cases({
        {"a bus of the same width",
         bank_lib("IQ, IQN, 4", "\"D\""),
         check_ff_bank_next_state,
         bank,
         {},
         0},
        {"a wider bus",
         bank_lib("IQ, IQN, 4", "\"W\""),
         check_ff_bank_next_state,
         bank,
         {bank4("does not match the referenced bus W (line 20), whose width is 8")},
         1},
        {"bit_from 3 to bit_to 0 is 4 wide",
         bank_lib("IQ, IQN, 4", "\"R & !D\""),
         check_ff_bank_next_state,
         bank,
         {},
         0},
        {"bit_from 0 to bit_to 7 is 8 wide",
         bank_lib("IQ, IQN, 4", "\"U\""),
         check_ff_bank_next_state,
         bank,
         {bank4("does not match the referenced bus U (line 26), whose width is 8")},
         1},
        {"a string bit_width gives no width",
         bank_lib("IQ, IQN, 4", "\"SW\""),
         check_ff_bank_next_state,
         bank,
         {bank4("does not match the referenced bus SW (line 52), whose width is -1")},
         1},
        {"a boolean bit_from counts as 0",
         bank_lib("IQ, IQN, 4", "\"FL\""),
         check_ff_bank_next_state,
         bank,
         {},
         0},
        {"a float bit_width is truncated",
         bank_lib("IQ, IQN, 4", "\"FT\""),
         check_ff_bank_next_state,
         bank,
         {},
         0},
        {"a bus whose type cannot be found",
         bank_lib("IQ, IQN, 4", "\"M\""),
         check_ff_bank_next_state,
         bank,
         {bank4("does not match the referenced bus M (line 29), whose width is -1")},
         1},
        {"a bundle by name",
         bank_lib("IQ, IQN, 4", "\"S\""),
         check_ff_bank_next_state,
         bank,
         {bank4("does not match the referenced bundle S (line 32), whose width is 3")},
         1},
        {"a bundle of the same width",
         bank_lib("IQ, IQN, 4", "\"F\""),
         check_ff_bank_next_state,
         bank,
         {},
         0},
        {"a bundle without members",
         bank_lib("IQ, IQN, 4", "\"N\""),
         check_ff_bank_next_state,
         bank,
         {semantic_error("t.lib:36, The 'members' attribute was not found in the bundle. Cannot "
                         "make bus width correspondence checks.")},
         1},
        {"a bundle's function, ignoring case, is reported as a bus",
         bank_lib("IQ, IQN, 4", "\"SEL\""),
         check_ff_bank_next_state,
         bank,
         {bank4("does not match the referenced bus S with function SEL (line 32), whose width "
                "is 3")},
         1},
        {"a pin by any of its names passes",
         bank_lib("IQ, IQN, 4", "\"CLK | CK2\""),
         check_ff_bank_next_state,
         bank,
         {},
         0},
        {"names are compared case-sensitively",
         bank_lib("IQ, IQN, 4", "\"d\""),
         check_ff_bank_next_state,
         bank,
         {bank4("references the object d, which I cannot find.")},
         1},
        {"last-seen name first, repeats once",
         bank_lib("IQ, IQN, 4", "\"(W & ghost) | !W + U' ^ D*ghost\""),
         check_ff_bank_next_state,
         bank,
         {bank4("does not match the referenced bus U (line 26), whose width is 8"),
          bank4("references the object ghost, which I cannot find."),
          bank4("does not match the referenced bus W (line 20), whose width is 8")},
         3},
        {"a long name is reported whole",
         bank_lib("IQ, IQN, 4", "\"!" + long_name + "\""),
         check_ff_bank_next_state,
         bank,
         {bank4("references the object " + long_name + ", which I cannot find.")},
         1},
        {"only separators",
         bank_lib("IQ, IQN, 4", "\" (&|!) \""),
         check_ff_bank_next_state,
         bank,
         {},
         0},
        {"two names only",
         bank_lib("IQ, IQN", "\"D\""),
         check_ff_bank_next_state,
         bank,
         {semantic_error("t.lib:64, Could not retrieve ff_bank width from file, or it has value "
                         "0. Cannot make bus width correspondence checks.")},
         1},
        {"width 0",
         bank_lib("IQ, IQN, 0", "\"D\""),
         check_ff_bank_next_state,
         bank,
         {semantic_error("t.lib:64, Could not retrieve ff_bank width from file, or it has value "
                         "0. Cannot make bus width correspondence checks.")},
         1},
        {"width from the leading digits",
         bank_lib("IQ, IQN, \"8bits\"", "\"W\""),
         check_ff_bank_next_state,
         bank,
         {},
         0},
        {"next_state of another type",
         bank_lib("IQ, IQN, 4", "5"),
         check_ff_bank_next_state,
         bank,
         {semantic_error("t.lib:65, The 'next_state' attribute is not of string type. Cannot "
                         "make bus width correspondence checks.")},
         1},
        {"next_state an operator expression",
         bank_lib("IQ, IQN, 4", "D + W"),
         check_ff_bank_next_state,
         bank,
         {semantic_error("t.lib:65, The 'next_state' attribute is not of string type. Cannot "
                         "make bus width correspondence checks.")},
         1},
        {"next_state empty",
         bank_lib("IQ, IQN, 4", "\"\""),
         check_ff_bank_next_state,
         bank,
         {semantic_error("t.lib:65, The 'next_state' attribute is an empty string. Cannot make "
                         "bus width correspondence checks.")},
         1},
    });
}

// A string value expression as next_state is read like a string; a
// ff_bank outside any cell is not compared with anything.
TEST_F(BusRules, FfBankNextStateAsValueExpression)
{
    ko4drGroupIdT lib = ko4drPICreateGroup("x", "library", &err);
    ko4drGroupIdT cell = ko4drGroupCreateGroup(lib, "C", "cell", &err);
    ko4drGroupIdT bank = ko4drGroupCreateGroup(cell, "IQ", "ff_bank", &err);
    ko4drGroupAddName(bank, "IQN", &err);
    // The width is the third name here too, added as the text "2", and it appears as width 2 in
    // the expected message.
    ko4drGroupAddName(bank, "2", &err);
    ko4drAttrIdT next_state = ko4drGroupCreateAttr(bank, "next_state", KO4DR_SIMPLE, &err);
    // The value is set as an expression holding a string, not as a plain string. The D + W case in
    // the table is refused as not of string type, so this shows that the refusal depends on the
    // kind of expression.
    ko4drExprT *text = ko4drCreateStringValExpr("ghost", &err);
    ko4drSimpleAttrSetExprValue(next_state, text, &err);
    ASSERT_EQ(err, KO4DR_NO_ERROR);
    EXPECT_EQ(run_rule(dravik::check_ff_bank_next_state, bank), 1);
    EXPECT_EQ(messages(), (Reports{semantic_error(":0, This ff_bank, with width 2, references "
                                                  "the object ghost, which I cannot find.")}));

    // Same names and the same unknown object as the bank above, but created directly under the
    // library. With no cell around it there is nowhere to look the name up, so ghost brings no
    // report.
    ko4drGroupIdT loose = ko4drGroupCreateGroup(lib, "IQ", "ff_bank", &err);
    ko4drGroupAddName(loose, "IQN", &err);
    ko4drGroupAddName(loose, "2", &err);
    ko4drAttrIdT loose_state = ko4drGroupCreateAttr(loose, "next_state", KO4DR_SIMPLE, &err);
    ko4drSimpleAttrSetStringValue(loose_state, "ghost", &err);
    ASSERT_EQ(err, KO4DR_NO_ERROR);
    EXPECT_EQ(run_rule(dravik::check_ff_bank_next_state, loose), 0);
    // The empty list also shows that the report from the first bank is not carried over into this
    // run.
    EXPECT_EQ(messages(), Reports{});

    // The library goes first, so that no attribute set from the expression is still alive when the
    // expression is destroyed.
    ko4drObjectDelete(lib, &err);
    ko4drExprDestroy(text, &err);
}

} // namespace
} // namespace dravik_test
