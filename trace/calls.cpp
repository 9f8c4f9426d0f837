/* The table of recorded interface calls: each exported function's call
 * line exactly as the replay program carries it. */
#include "calls.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace dravik::trace {

namespace {

using enum Arg;

constexpr CallRow kRows[] = {
    {Call::PIInit, Form::Plain, "\n\tko4drPIInit(&err);\n\n", nullptr, {}},
    {Call::PIQuit, Form::Plain, "\n\tko4drPIQuit(&err);\n\n", nullptr, {}},
    {Call::PISetDebugMode, Form::Plain, "\n\tko4drPISetDebugMode(&err);\n\n", nullptr, {}},
    {Call::PIUnSetDebugMode, Form::Plain, "\n\tko4drPIUnSetDebugMode(&err);\n\n", nullptr, {}},
    {Call::PIGetDebugMode, Form::Plain, "\n\tko4drPIGetDebugMode(&err);\n\n", nullptr, {}},
    {Call::PISetNocheckMode, Form::Plain, "\n\tko4drPISetNocheckMode(&err);\n\n", nullptr, {}},
    {Call::PIUnSetNocheckMode, Form::Plain, "\n\tko4drPIUnSetNocheckMode(&err);\n\n", nullptr, {}},
    {Call::PIGetNocheckMode, Form::Plain, "\n\tko4drPIGetNocheckMode(&err);\n\n", nullptr, {}},
    {Call::PICreateGroup,
     Form::Created,
     "\n\t%s = ko4drPICreateGroup(%s, %s, &err);\n\n",
     nullptr,
     {Handle, Text, Text}},
    {Call::PIFindGroupByName,
     Form::Found,
     "\n\t%s = ko4drPIFindGroupByName(%s, %s, &err);\n\n",
     "\n\tko4drPIFindGroupByName(%s, %s, &err);\n\n",
     {Handle, Text, Text}},
    {Call::PIFindDefineByName,
     Form::Found,
     "\n\t%s = ko4drPIFindDefineByName(%s, &err);\n\n",
     "\n\tko4drPIFindDefineByName(%s, &err);\n\n",
     {Handle, Text}},
    {Call::PIGetGroups, Form::Listing, "\n\t%s = ko4drPIGetGroups(&err);\n\n", nullptr, {Iterator}},
    {Call::GroupCreateGroup,
     Form::Created,
     "\n\t%s = ko4drGroupCreateGroup(%s, %s, %s, &err);\n\n",
     nullptr,
     {Handle, Handle, Text, Text}},
    {Call::GroupAddName,
     Form::Plain,
     "\n\tko4drGroupAddName(%s,%s,&err);\n\n",
     nullptr,
     {Handle, Text}},
    {Call::GroupDeleteName,
     Form::Plain,
     "\n\tko4drGroupDeleteName(%s,%s,&err);\n\n",
     nullptr,
     {Handle, Text}},
    {Call::GroupFindGroupByName,
     Form::Found,
     "\n\t%s = ko4drGroupFindGroupByName(%s, %s, %s, &err);\n\n",
     "\n\tko4drGroupFindGroupByName(%s, %s, %s, &err);\n\n",
     {Handle, Handle, Text, Text}},
    {Call::GroupGetGroupType,
     Form::Plain,
     "\n\tko4drGroupGetGroupType(%s,&err);\n\n",
     nullptr,
     {Handle}},
    {Call::GroupCreateAttr,
     Form::Created,
     "\n\t%s = ko4drGroupCreateAttr(%s,%s, %s, &err);\n\n",
     nullptr,
     {Handle, Handle, Text, AttrType}},
    {Call::GroupFindAttrByName,
     Form::Found,
     "\n\t%s = ko4drGroupFindAttrByName(%s, %s, &err);\n\n",
     "\n\tko4drGroupFindAttrByName(%s, %s, &err);\n\n",
     {Handle, Handle, Text}},
    {Call::GroupCreateDefine,
     Form::Created,
     "\n\t%s = ko4drGroupCreateDefine(%s, %s, %s, %s, &err);\n\n",
     nullptr,
     {Handle, Handle, Text, Text, ValueType}},
    {Call::GroupFindDefineByName,
     Form::Found,
     "\n\t%s = ko4drGroupFindDefineByName(%s, %s, &err);\n\n",
     "\n\tko4drGroupFindDefineByName(%s, %s, &err);\n\n",
     {Handle, Handle, Text}},
    {Call::GroupGetGroups,
     Form::Listing,
     "\n\t%s = ko4drGroupGetGroups(%s, &err);\n\n",
     nullptr,
     {Iterator, Handle}},
    {Call::GroupGetNames,
     Form::Listing,
     "\n\t%s = ko4drGroupGetNames(%s, &err);\n\n",
     nullptr,
     {Iterator, Handle}},
    {Call::GroupGetAttrs,
     Form::Listing,
     "\n\t%s = ko4drGroupGetAttrs(%s, &err);\n\n",
     nullptr,
     {Iterator, Handle}},
    {Call::GroupGetDefines,
     Form::Listing,
     "\n\t%s = ko4drGroupGetDefines(%s, &err);\n\n",
     nullptr,
     {Iterator, Handle}},
    {Call::GroupMoveBefore,
     Form::Plain,
     "\n\tko4drGroupMoveBefore(%s,%s,&err);\n\n",
     nullptr,
     {Handle, Handle}},
    {Call::GroupMoveAfter,
     Form::Plain,
     "\n\tko4drGroupMoveAfter(%s,%s,&err);\n\n",
     nullptr,
     {Handle, Handle}},
    {Call::AttrGetAttrType,
     Form::Plain,
     "\n\tko4drAttrGetAttrType(%s,&err);\n\n",
     nullptr,
     {Handle}},
    {Call::AttrGetName, Form::Plain, "\n\tko4drAttrGetName(%s,&err);\n\n", nullptr, {Handle}},
    {Call::SimpleAttrGetValueType,
     Form::Plain,
     "\n\tko4drSimpleAttrGetValueType (%s,&err);\n\n",
     nullptr,
     {Handle}},
    {Call::SimpleAttrGetInt32Value,
     Form::Plain,
     "\n\tko4drSimpleAttrGetInt32Value(%s,&err);\n\n",
     nullptr,
     {Handle}},
    {Call::SimpleAttrGetFloat64Value,
     Form::Plain,
     "\n\tko4drSimpleAttrGetFloat64Value(%s,&err);\n\n",
     nullptr,
     {Handle}},
    {Call::SimpleAttrGetStringValue,
     Form::Plain,
     "\n\tko4drSimpleAttrGetStringValue(%s,&err);\n\n",
     nullptr,
     {Handle}},
    {Call::SimpleAttrGetBooleanValue,
     Form::Plain,
     "\n\tko4drSimpleAttrGetBooleanValue(%s,&err);\n\n",
     nullptr,
     {Handle}},
    {Call::SimpleAttrGetExprValue,
     Form::Plain,
     "\n\tko4drSimpleAttrGetExprValue(%s,&err);\n\n",
     nullptr,
     {Handle}},
    {Call::SimpleAttrGetIsVar,
     Form::Plain,
     "\n\tko4drSimpleAttrGetIsVar(%s,&err);\n\n",
     nullptr,
     {Handle}},
    {Call::SimpleAttrSetInt32Value,
     Form::Plain,
     "\n\tko4drSimpleAttrSetInt32Value(%s,%s,&err);\n\n",
     nullptr,
     {Handle, Int}},
    {Call::SimpleAttrSetFloat64Value,
     Form::Plain,
     "\n\tko4drSimpleAttrSetFloat64Value(%s,%s,&err);\n\n",
     nullptr,
     {Handle, Real}},
    {Call::SimpleAttrSetStringValue,
     Form::Plain,
     "\n\tko4drSimpleAttrSetStringValue(%s,%s,&err);\n\n",
     nullptr,
     {Handle, Text}},
    {Call::SimpleAttrSetBooleanValue,
     Form::Plain,
     "\n\tko4drSimpleAttrSetBooleanValue(%s,%s,&err);\n\n",
     nullptr,
     {Handle, Int}},
    {Call::SimpleAttrSetExprValue,
     Form::Plain,
     "\n\tko4drSimpleAttrSetExprValue(%s,%s,&err);\n\n",
     nullptr,
     {Handle, Expr}},
    {Call::SimpleAttrSetIsVar,
     Form::Plain,
     "\n\tko4drSimpleAttrSetIsVar(%s,&err);\n\n",
     nullptr,
     {Handle}},
    {Call::ComplexAttrAddInt32Value,
     Form::Plain,
     "\n\tko4drComplexAttrAddInt32Value(%s,%s,&err);\n\n",
     nullptr,
     {Handle, Int}},
    {Call::ComplexAttrAddFloat64Value,
     Form::Plain,
     "\n\tko4drComplexAttrAddFloat64Value(%s,%s,&err);\n\n",
     nullptr,
     {Handle, Real}},
    {Call::ComplexAttrAddStringValue,
     Form::Plain,
     "\n\tko4drComplexAttrAddStringValue(%s,%s,&err);\n\n",
     nullptr,
     {Handle, Text}},
    {Call::ComplexAttrAddBooleanValue,
     Form::Plain,
     "\n\tko4drComplexAttrAddBooleanValue(%s,%s,&err);\n\n",
     nullptr,
     {Handle, Int}},
    {Call::ComplexAttrAddExprValue,
     Form::Plain,
     "\n\tko4drComplexAttrAddExprValue(%s,%s,&err);\n\n",
     nullptr,
     {Handle, Expr}},
    {Call::ComplexAttrGetValues,
     Form::Listing,
     "\n\t%s = ko4drComplexAttrGetValues(%s, &err);\n\n",
     nullptr,
     {Iterator, Handle}},
    {Call::IterNextGroup,
     Form::Next,
     "\n\t%s = ko4drIterNextGroup(%s, &err);\n\n",
     "\n\tko4drIterNextGroup(%s, &err);\n\n",
     {Handle, Iterator}},
    {Call::IterNextAttr,
     Form::Next,
     "\n\t%s = ko4drIterNextAttr(%s, &err);\n\n",
     "\n\tko4drIterNextAttr(%s, &err);\n\n",
     {Handle, Iterator}},
    {Call::IterNextDefine,
     Form::Next,
     "\n\t%s = ko4drIterNextDefine(%s, &err);\n\n",
     "\n\tko4drIterNextDefine(%s, &err);\n\n",
     {Handle, Iterator}},
    {Call::IterNextName, Form::Plain, "\n\tko4drIterNextName(%s,&err);\n\n", nullptr, {Iterator}},
    {Call::IterNextComplexValue,
     Form::Plain,
     "\n\tko4drIterNextComplexValue(%s,&type,&intgr,&float64,&string,&boolval,&expr,&err);\n\n",
     nullptr,
     {Iterator}},
    {Call::IterQuit, Form::Plain, "\n\tko4drIterQuit(%s,&err);\n\n", nullptr, {Iterator}},
    {Call::ObjectDelete, Form::Plain, "\n\tko4drObjectDelete(%s,&err);\n\n", nullptr, {Handle}},
    {Call::ObjectGetOwner,
     Form::Assigned,
     "\n\t%s = ko4drObjectGetOwner(%s,&err);\n\n",
     "\n\tko4drObjectGetOwner(%s,&err);\n\n",
     {Handle, Handle}},
    {Call::ObjectGetObjectType,
     Form::Plain,
     "\n\tko4drObjectGetObjectType(%s,&err);\n\n",
     nullptr,
     {Handle}},
    {Call::ObjectIsNull, Form::Plain, "\n\tko4drObjectIsNull(%s,&err);\n\n", nullptr, {Handle}},
    {Call::ObjectIsSame,
     Form::Plain,
     "\n\tko4drObjectIsSame(%s,%s,&err);\n\n",
     nullptr,
     {Handle, Handle}},
    {Call::ObjectIsUsable, Form::Plain, "\n\tko4drObjectIsUsable(%s,&err);\n\n", nullptr, {Handle}},
    {Call::ObjectSetFileName,
     Form::Plain,
     "\n\tko4drObjectSetFileName(%s,%s,&err);\n\n",
     nullptr,
     {Handle, Text}},
    {Call::ObjectSetLineNo,
     Form::Plain,
     "\n\tko4drObjectSetLineNo(%s,%s,&err);\n\n",
     nullptr,
     {Handle, Int}},
    {Call::ObjectGetFileName,
     Form::Plain,
     "\n\tko4drObjectGetFileName(%s,&err);\n\n",
     nullptr,
     {Handle}},
    {Call::ObjectGetLineNo,
     Form::Plain,
     "\n\tko4drObjectGetLineNo(%s,&err);\n\n",
     nullptr,
     {Handle}},
    {Call::DefineGetInfo,
     Form::Plain,
     "\n\tko4drDefineGetInfo(%s,&name_string, &allowed_groups, &valtype, &err);\n\n",
     nullptr,
     {Handle}},
    {Call::DefineGetName, Form::Plain, "\n\tko4drDefineGetName(%s,&err);\n\n", nullptr, {Handle}},
    {Call::DefineGetAllowedGroupName,
     Form::Plain,
     "\n\tko4drDefineGetAllowedGroupName(%s,&err);\n\n",
     nullptr,
     {Handle}},
    {Call::DefineGetValueType,
     Form::Plain,
     "\n\tko4drDefineGetValueType(%s,&err);\n\n",
     nullptr,
     {Handle}},
    {Call::ReadDravikFile, Form::Plain, "\n\tko4drReadDravikFile(%s,&err);\n\n", nullptr, {Text}},
    {Call::WriteDravikFile,
     Form::Plain,
     "\n\tko4drWriteDravikFile(%s,%s,%s,&err);\n\n",
     nullptr,
     {Text, Handle, Text}},
    {Call::CheckDravikLibrary,
     Form::Plain,
     "\n\tko4drCheckDravikLibrary(%s,&err);\n\n",
     nullptr,
     {Handle}},
    {Call::SetExactFloats, Form::Plain, "\n\tdravik_set_exact_floats(%s);\n\n", nullptr, {Int}},
    {Call::CheckAcceptText,
     Form::Plain,
     "\n\tdravik_check_accept_text(%s,%s,0);\n\n",
     nullptr,
     {Text, Text}},
    {Call::CheckAcceptFile, Form::Plain, "\n\tdravik_check_accept_file(%s,0);\n\n", nullptr, {Text}},
    {Call::CheckAcceptKits, Form::Plain, "\n\tdravik_check_accept_kits();\n\n", nullptr, {}},
    {Call::CheckAcceptClear, Form::Plain, "\n\tdravik_check_accept_clear();\n\n", nullptr, {}},
};

static_assert(sizeof kRows / sizeof kRows[0] == (size_t)Call::Count);

/* Each row stands at the position of its call. */
constexpr bool rows_in_order()
{
    for (size_t i = 0; i < sizeof kRows / sizeof kRows[0]; i++)
        if ((size_t)kRows[i].call != i)
            return false;
    return true;
}
static_assert(rows_in_order());

/* A function's name followed by ":", as call_label gives it. */
struct Label {
    char text[48];
};

/* The label of a row's line: the name of the function it calls (the
 * first "ko4dr..." or "dravik_..." word, up to its "(" and the blanks
 * before it) and ":". Made when the library is compiled, so that the
 * interface functions, which take it on every call, pay only a load. */
constexpr Label label_of(std::string_view line)
{
    size_t start = line.find("ko4dr");
    if (start == std::string_view::npos)
        start = line.find("dravik_");
    size_t end = line.find('(', start);
    while (end > start && line[end - 1] == ' ')
        end--;
    Label label{};
    size_t n = 0;
    for (size_t i = start; i < end && n + 2 < sizeof label.text; i++)
        label.text[n++] = line[i];
    label.text[n] = ':';
    return label;
}

constexpr std::array<Label, (size_t)Call::Count> kLabels = [] {
    std::array<Label, (size_t)Call::Count> all{};
    for (size_t i = 0; i < all.size(); i++)
        all[i] = label_of(kRows[i].line);
    return all;
}();

/* Every label is whole: none was cut to fit. */
constexpr bool labels_whole()
{
    for (size_t i = 0; i < kLabels.size(); i++) {
        std::string_view text = kLabels[i].text;
        if (text.size() + 1 >= sizeof kLabels[i].text || text.back() != ':')
            return false;
    }
    return true;
}
static_assert(labels_whole());

} // namespace

const CallRow &call_row(Call call) { return kRows[(size_t)call]; }

const char *call_label(Call call) { return kLabels[(size_t)call].text; }

} // namespace dravik::trace
