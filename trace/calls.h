/* The recorded interface calls: one row per exported function with its
 * call line, its arguments' kinds and the way its record is made. An
 * exported function records itself with trace::record(Call::X, {...}),
 * passing its result first where its row has one, then its arguments in
 * the order of the line. Internal to the library. */
#ifndef DRAVIK_TRACE_CALLS_H
#define DRAVIK_TRACE_CALLS_H

#include <array>
#include <cstdint>

namespace dravik::trace {

/* How a call's record is made. R is the result (a handle or an
 * iterator), the first of the arguments given. */
enum class Form : uint8_t {
    Plain,    /* the line, counted */
    Created,  /* R declared, the line with R, R's check line, counted */
    Found,    /* R declared and the line with R when R is a handle, else the
                 other line without R; then R's check line, counted */
    Listing,  /* R (an iterator) declared, the line with R, counted */
    Next,     /* R declared, the line with R and R's check line when R is a
                 handle, else the other line without R; counted */
    Assigned, /* R declared and the line with R when R has a kind, else the
                 other line without R; counted (no check line) */
};

/* What one argument is spelled as in a line. */
enum class Arg : uint8_t {
    None,
    Handle,    /* "nulloid" or "OID_<kind>_<hex>" */
    Iterator,  /* "ITER_<kind>_<hex>" */
    Text,      /* an escaped C string literal, or 0 */
    Int,       /* "%d" */
    Real,      /* "%g", or a C expression for an infinity or NaN */
    Expr,      /* a C expression that rebuilds the expression */
    AttrType,  /* "KO4DR_COMPLEX" or "KO4DR_SIMPLE" */
    ValueType, /* "KO4DR_BOOLEAN", ... */
};

enum class Call : uint8_t {
    PIInit,
    PIQuit,
    PISetDebugMode,
    PIUnSetDebugMode,
    PIGetDebugMode,
    PISetNocheckMode,
    PIUnSetNocheckMode,
    PIGetNocheckMode,
    PICreateGroup,
    PIFindGroupByName,
    PIFindDefineByName,
    PIGetGroups,
    GroupCreateGroup,
    GroupAddName,
    GroupDeleteName,
    GroupFindGroupByName,
    GroupGetGroupType,
    GroupCreateAttr,
    GroupFindAttrByName,
    GroupCreateDefine,
    GroupFindDefineByName,
    GroupGetGroups,
    GroupGetNames,
    GroupGetAttrs,
    GroupGetDefines,
    GroupMoveBefore,
    GroupMoveAfter,
    AttrGetAttrType,
    AttrGetName,
    SimpleAttrGetValueType,
    SimpleAttrGetInt32Value,
    SimpleAttrGetFloat64Value,
    SimpleAttrGetStringValue,
    SimpleAttrGetBooleanValue,
    SimpleAttrGetExprValue,
    SimpleAttrGetIsVar,
    SimpleAttrSetInt32Value,
    SimpleAttrSetFloat64Value,
    SimpleAttrSetStringValue,
    SimpleAttrSetBooleanValue,
    SimpleAttrSetExprValue,
    SimpleAttrSetIsVar,
    ComplexAttrAddInt32Value,
    ComplexAttrAddFloat64Value,
    ComplexAttrAddStringValue,
    ComplexAttrAddBooleanValue,
    ComplexAttrAddExprValue,
    ComplexAttrGetValues,
    IterNextGroup,
    IterNextAttr,
    IterNextDefine,
    IterNextName,
    IterNextComplexValue,
    IterQuit,
    ObjectDelete,
    ObjectGetOwner,
    ObjectGetObjectType,
    ObjectIsNull,
    ObjectIsSame,
    ObjectIsUsable,
    ObjectSetFileName,
    ObjectSetLineNo,
    ObjectGetFileName,
    ObjectGetLineNo,
    DefineGetInfo,
    DefineGetName,
    DefineGetAllowedGroupName,
    DefineGetValueType,
    ReadDravikFile,
    WriteDravikFile,
    CheckDravikLibrary,
    SetExactFloats,
    CheckAcceptText,
    CheckAcceptFile,
    CheckAcceptKits,
    CheckAcceptClear,
    Count /* the number of rows */
};

/* One row: the line (every %s is one argument, R included), the other
 * line of the forms that have one (R left out), the form and the kinds of
 * the arguments in order. */
struct CallRow {
    Call call;
    Form form;
    const char *line;
    const char *other;
    std::array<Arg, 5> args;
};

/* The row of a call. */
const CallRow &call_row(Call call);

/* The function's name followed by ":", as the debug-mode reports of a
 * refused call give it, taken from the name in the row's line. */
const char *call_label(Call call);

} // namespace dravik::trace

#endif
