/* Public interface of the dravik64 library: handles, enumerations and every
 * exported function. Compiles as C99 and as C++; all functions have C linkage.
 *
 * What every ko4dr function shares (each comment below adds its own):
 *  - The last argument receives the outcome, KO4DR_NO_ERROR on success; it
 *    may be null. A failed call returns the null handle, null, 0 or false
 *    (unless its comment says otherwise) and changes nothing.
 *  - "Handle refusals": outside nocheck mode a handle of another kind gives
 *    KO4DR_INVALID_OBJECTTYPE; in every mode a handle without a record gives
 *    KO4DR_INVALID_OBJECTTYPE (a group handle without one, outside nocheck
 *    mode, KO4DR_OID_NOT_USABLE), and a handle of a deleted group, attribute
 *    or define, or of any object while the store is closed, gives
 *    KO4DR_OID_NOT_USABLE. A stale handle never reaches a newer object
 *    while the store is open; handles from before ko4drPIQuit must not be
 *    used after the next ko4drPIInit.
 *  - Debug mode: a refused call also goes to the message handler as an
 *    ERROR whose text is the function's name and ":", a find that finds
 *    nothing as a NOTE. Functions marked "silent" never report.
 *  - Nocheck mode skips the checks marked "outside nocheck mode"; the caller
 *    then guarantees them. Liveness is checked in every mode.
 *  - Texts returned by the library are the store's unless a comment says
 *    otherwise: never free or change them; they stay valid until
 *    ko4drPIQuit, also after their object is deleted. File names are kept
 *    by reference: keep such a text alive and unchanged while its objects
 *    exist.
 *  - Iterators are the caller's until ko4drIterQuit, expressions made by the
 *    ko4drCreate... functions until ko4drExprDestroy, value-data records
 *    until dravik_destroy_value_data.
 *  - One caller thread at a time: the store and the modes are process-wide. */
#ifndef KO4DR_DRAVIK_H
#define KO4DR_DRAVIK_H

#include <stdint.h>

#if defined(__GNUC__) || defined(__clang__)
#define KO4DR_API __attribute__((visibility("default")))
#else
#define KO4DR_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Scalars ---------------------------------------------------------- */

typedef int32_t ko4drInt32T;
typedef double ko4drFloat64T;
typedef const char *ko4drStringT;
typedef int32_t ko4drBooleanT;

/* ---- Handles ---------------------------------------------------------- */

/* Two pointer-sized words: v1 holds the object kind (a ko4drObjectTypeT),
 * v2 the address of the object's record. Both zero is the null handle. */
typedef struct ko4OID {
    void *v1;
    void *v2;
} ko4OID;

typedef ko4OID ko4ObjectIdT;
typedef ko4OID ko4drObjectIdT;
typedef ko4OID ko4drGroupIdT;
typedef ko4OID ko4drAttrIdT;
typedef ko4OID ko4drDefineIdT;

/* Iterators are a single pointer to an iterator record owned by the caller
 * from the listing call until ko4drIterQuit. */
struct dravik_iterator;
typedef struct dravik_iterator *ko4drGroupsIdT;
typedef struct dravik_iterator *ko4drNamesIdT;
typedef struct dravik_iterator *ko4drValuesIdT;
typedef struct dravik_iterator *ko4drAttrsIdT;
typedef struct dravik_iterator *ko4drDefinesIdT;
typedef struct dravik_iterator *ko4drObjectsIdT;

/* ---- Enumerations -----------------------------------------------------
 * Each enumeration ends with a pair of RANGE members. They name no value;
 * they make every int code representable, so that codes outside the named
 * ones (error texts of unknown codes, further expression operators) can be
 * passed and stored in C and C++ alike. */

typedef enum {
    KO4DR_UNDEFINED_OBJECTTYPE = 0,
    KO4DR_GROUP = 1,
    KO4DR_ATTR = 2,
    KO4DR_DEFINE = 3,
    KO4DR_MAX_OBJECTTYPE = 5,
    KO4DR_OBJECTTYPE_RANGE_MIN = -0x7fffffff - 1, /* let every int code be held */
    KO4DR_OBJECTTYPE_RANGE_MAX = 0x7fffffff
} ko4drObjectTypeT;

typedef enum {
    KO4DR_SIMPLE = 0,
    KO4DR_COMPLEX = 1,
    KO4DR_ATTRTYPE_RANGE_MIN = -0x7fffffff - 1,
    KO4DR_ATTRTYPE_RANGE_MAX = 0x7fffffff
} ko4drAttrTypeT;

typedef enum {
    KO4DR_UNDEFINED_VALUETYPE = 0,
    KO4DR_BOOLEAN = 1,
    KO4DR_INT32 = 2,
    KO4DR_FLOAT32 = 4, /* carries a 64-bit float */
    KO4DR_STRING = 5,
    KO4DR_EXPR = 9,
    KO4DR_MAX_VALUETYPE = 10,
    KO4DR_VALUETYPE_RANGE_MIN = -0x7fffffff - 1,
    KO4DR_VALUETYPE_RANGE_MAX = 0x7fffffff
} ko4drValueTypeT;

typedef enum {
    KO4DR_NO_ERROR = 0,
    KO4DR_INTERNAL_SYSTEM_ERROR = 1,
    KO4DR_SYNTAX_ERROR = 2,
    KO4DR_TRACE_FILES_CANNOT_BE_OPENED = 3,
    KO4DR_INVALID_VALUE = 4,
    KO4DR_INVALID_NAME = 5,
    KO4DR_INVALID_OBJECTTYPE = 6,
    KO4DR_OID_NOT_USABLE = 7,
    KO4DR_OBJECT_NAME_IN_USE = 8,
    KO4DR_OBJECT_NOT_FOUND = 9,
    KO4DR_INVALID_ATTRTYPE = 10,
    KO4DR_PIINIT_NOT_CALLED = 11,
    KO4DR_SEMANTIC_ERROR = 12,
    KO4DR_REFERENCE_ERROR = 13,
    KO4DR_ERROR_RANGE_MIN = -0x7fffffff - 1,
    KO4DR_ERROR_RANGE_MAX = 0x7fffffff
} ko4drErrorT;

typedef enum {
    KO4DR_SEVERITY_NOTE = 0,
    KO4DR_SEVERITY_WARNING = 1,
    KO4DR_SEVERITY_ERROR = 2,
    KO4DR_SEVERITY_RANGE_MIN = -0x7fffffff - 1,
    KO4DR_SEVERITY_RANGE_MAX = 0x7fffffff
} ko4drSeverityT;

typedef enum {
    KO4DR_EXPR_VAL = 0,
    KO4DR_EXPR_OP_ADD = 1,
    KO4DR_EXPR_OP_SUB = 2,
    KO4DR_EXPR_OP_MUL = 3,
    KO4DR_EXPR_OP_DIV = 4,
    KO4DR_EXPR_OP_PAREN = 5,
    KO4DR_EXPR_TYPE_RANGE_MIN = -0x7fffffff - 1,
    KO4DR_EXPR_TYPE_RANGE_MAX = 0x7fffffff
} ko4drExprTypeT;

/* ---- Expressions ------------------------------------------------------ */

/* An expression node. Value nodes carry a value and its type; operator nodes
 * carry one or two operands. A tree made with the ko4drCreate... functions
 * is its creator's (ko4drExprDestroy); a tree the reader built is the
 * store's, freed by ko4drPIQuit. */
typedef struct ko4drExpr {
    ko4drExprTypeT type;
    union {
        ko4drInt32T i;
        ko4drFloat64T d;
        ko4drBooleanT b;
        ko4drStringT s;
    } value;
    ko4drValueTypeT valuetype;
    struct ko4drExpr *left;
    struct ko4drExpr *right;
} ko4drExprT;

/* ---- Messages --------------------------------------------------------- */

/* A message handler: gets a severity, a code and a text that is valid only
 * during the call; err points to a scratch variable that the library
 * ignores. */
typedef void (*ko4drMessageHandlerT)(ko4drSeverityT severity, ko4drErrorT code,
                                     ko4drStringT text, ko4drErrorT *err);

/* ---- Session, modes and messages -------------------------------------- */

/* Opens the store and installs the default message handler (replacing any
 * set before). An open store is closed and freed first: its handles and
 * texts become invalid, and iterators opened on it may only be quit.
 * KO4DR_INTERNAL_SYSTEM_ERROR when the store cannot be made (it stays closed). */
KO4DR_API void ko4drPIInit(ko4drErrorT *err);
/* Closes the store: deletes every object, frees every text it handed out and
 * the expressions the reader built (not the caller's), and warns through the
 * handler about listing calls not balanced by ko4drIterQuit (the counts live
 * on, so an imbalance is reported again). Always KO4DR_NO_ERROR. */
KO4DR_API void ko4drPIQuit(ko4drErrorT *err);
/* Debug mode (off at start): refused calls are also sent to the message
 * handler. Set, unset, query (1 when on); they never fail. A write gives back
 * the mode it found. */
KO4DR_API void ko4drPISetDebugMode(ko4drErrorT *err);
KO4DR_API void ko4drPIUnSetDebugMode(ko4drErrorT *err);
KO4DR_API ko4drBooleanT ko4drPIGetDebugMode(ko4drErrorT *err);
/* Nocheck mode (off at start): the checks marked "outside nocheck mode" are
 * skipped. Set, unset, query (1 when on); they never fail. Every
 * ko4drReadDravikFile leaves it off, whatever it was; a write gives it back. */
KO4DR_API void ko4drPISetNocheckMode(ko4drErrorT *err);
KO4DR_API void ko4drPIUnSetNocheckMode(ko4drErrorT *err);
KO4DR_API ko4drBooleanT ko4drPIGetNocheckMode(ko4drErrorT *err);
/* Starts recording every call as a C program that replays them: prefix00.c,
 * prefix01.c, ... with prefix_oiddecls.h and prefix_oidextern.h (a null prefix
 * counts as ""); a trace in progress is finished first. Fails with
 * KO4DR_TRACE_FILES_CANNOT_BE_OPENED when a file cannot be made (tracing off). */
KO4DR_API void ko4drPISetTraceMode(ko4drStringT prefix, ko4drErrorT *err);
/* Finishes the replay program and stops recording; never fails. */
KO4DR_API void ko4drPIUnSetTraceMode(ko4drErrorT *err);
/* 1 while calls are recorded; never fails. */
KO4DR_API ko4drBooleanT ko4drPIGetTraceMode(ko4drErrorT *err);
/* Installs handler for all later reports, the checker's included; null
 * drops them. ko4drPIInit installs the default handler again, so install
 * yours after it. Never fails. */
KO4DR_API void ko4drPISetMessageHandler(ko4drMessageHandlerT handler, ko4drErrorT *err);
/* The handler in force, null before the first ko4drPIInit; never fails. */
KO4DR_API ko4drMessageHandlerT ko4drPIGetMessageHandler(ko4drErrorT *err);
/* Prints on standard output "NOTE: text", "WARNING: text" or
 * "ERROR: text (the code's text)"; a null text prints the code's text
 * instead; any other severity prints nothing. Stores KO4DR_NO_ERROR. */
KO4DR_API void ko4drDefaultMessageHandler(ko4drSeverityT severity, ko4drErrorT code,
                                          ko4drStringT text, ko4drErrorT *err);
/* The fixed text of code, "?" for a value without one: a static text, valid
 * for the life of the process. Never fails. */
KO4DR_API ko4drStringT ko4drPIGetErrorText(ko4drErrorT code, ko4drErrorT *err);
/* The C name of code ("KO4DR_SYNTAX_ERROR"), null for a value without one:
 * a static text. */
KO4DR_API ko4drStringT dravik_error_name(ko4drErrorT code);
/* The null handle (both words zero); never fails. */
KO4DR_API ko4drObjectIdT ko4drPIGetNullId(ko4drErrorT *err);

/* ---- Groups -----------------------------------------------------------
 * A group is found by its type and one of its names, both case-sensitive.
 * A name held by a group is not taken by a later sibling of the same type,
 * except that table groups (cell_rise, rise_transition, rise_power, power,
 * internal_power and the other timing and power tables) may share it, and an
 * ff_bank from its third name on; the earlier group stays the one found. */

/* A new top-level group of group_type (null counts as ""), named name unless
 * null or empty, put first in the top-level list. Fails with
 * KO4DR_PIINIT_NOT_CALLED on a closed store (every mode, silent); outside
 * nocheck mode with KO4DR_OBJECT_NAME_IN_USE when a top-level group holds the
 * name (in nocheck mode the group is made and the earlier one keeps the
 * name); with KO4DR_INTERNAL_SYSTEM_ERROR when memory is exhausted. */
KO4DR_API ko4drGroupIdT ko4drPICreateGroup(ko4drStringT name, ko4drStringT group_type,
                                           ko4drErrorT *err);
/* A new child of owner, appended to its children; name as above. Fails with
 * the handle refusals, outside nocheck mode KO4DR_INVALID_VALUE for a null or
 * empty group_type, in every mode KO4DR_OBJECT_NAME_IN_USE when a child holds
 * the name (unless the type may share it) and KO4DR_INTERNAL_SYSTEM_ERROR. */
KO4DR_API ko4drGroupIdT ko4drGroupCreateGroup(ko4drGroupIdT owner, ko4drStringT name,
                                              ko4drStringT group_type, ko4drErrorT *err);
/* Adds name to group. Fails with the handle refusals, KO4DR_INVALID_NAME
 * (null or empty name) and KO4DR_INTERNAL_SYSTEM_ERROR. When a sibling holds
 * the name and the type may not share it, the name is added all the same but
 * finds the sibling, and the call stores KO4DR_OBJECT_NAME_IN_USE. */
KO4DR_API void ko4drGroupAddName(ko4drGroupIdT group, ko4drStringT name, ko4drErrorT *err);
/* Removes the first of group's names equal to name. Fails with the handle
 * refusals and, outside nocheck mode, KO4DR_INVALID_NAME (null or empty) or
 * KO4DR_OBJECT_NOT_FOUND (the name does not find this group). KO4DR_NO_ERROR
 * also when no name matched (nocheck mode). A group may end with no names. */
KO4DR_API void ko4drGroupDeleteName(ko4drGroupIdT group, ko4drStringT name, ko4drErrorT *err);
/* The top-level group of group_type named name, or the null handle with
 * KO4DR_OBJECT_NOT_FOUND (a NOTE in debug mode), KO4DR_INVALID_NAME (null or
 * empty name) or, outside nocheck mode, KO4DR_INTERNAL_SYSTEM_ERROR on a
 * closed store. */
KO4DR_API ko4drGroupIdT ko4drPIFindGroupByName(ko4drStringT name, ko4drStringT group_type,
                                               ko4drErrorT *err);
/* The child of owner of group_type named name, or the null handle: as
 * ko4drPIFindGroupByName, and the handle refusals for owner. */
KO4DR_API ko4drGroupIdT ko4drGroupFindGroupByName(ko4drGroupIdT owner, ko4drStringT name,
                                                  ko4drStringT group_type, ko4drErrorT *err);
/* The group's type text, or null. Silent. A handle without a record gives
 * KO4DR_OID_NOT_USABLE in every mode; otherwise the handle refusals, with
 * KO4DR_INTERNAL_SYSTEM_ERROR for a group handle while the store is closed
 * (outside nocheck mode). */
KO4DR_API ko4drStringT ko4drGroupGetGroupType(ko4drGroupIdT group, ko4drErrorT *err);
/* The comment (the text that preceded the group in the file, or the last
 * one set), null when none. err is not touched; a handle that is not a live
 * group gives null. Silent. */
KO4DR_API ko4drStringT ko4drGroupGetComment(ko4drGroupIdT group, ko4drErrorT *err);
/* Replaces the comment with the store's copy of comment; null clears it.
 * err is not touched; a handle that is not a live group, or exhausted
 * memory, changes nothing. Silent. */
KO4DR_API void ko4drGroupSetComment(ko4drGroupIdT group, ko4drStringT comment,
                                    ko4drErrorT *err);

/* ---- Attributes -------------------------------------------------------
 * A simple attribute holds one value, whose type a set may change; a complex
 * attribute a list of values in the order added. Text values are copied into
 * the store. The names define_group, curve_y, library_features, vector,
 * power_rail and voltage_map may repeat in a group; the first one is found. */

/* A new attribute of group named name, appended to its attributes. Fails with
 * the handle refusals, then outside nocheck mode KO4DR_INVALID_NAME (null or
 * empty), KO4DR_OBJECT_NAME_IN_USE (the name exists and may not repeat) and
 * KO4DR_INVALID_ATTRTYPE; in nocheck mode an unknown attr_type makes it simple.
 * KO4DR_INTERNAL_SYSTEM_ERROR when memory is exhausted. */
KO4DR_API ko4drAttrIdT ko4drGroupCreateAttr(ko4drGroupIdT group, ko4drStringT name,
                                            ko4drAttrTypeT attr_type, ko4drErrorT *err);
/* The attribute of group named name (the first of a repeated name), or the
 * null handle with KO4DR_OBJECT_NOT_FOUND (a NOTE in debug mode),
 * KO4DR_INVALID_NAME (null or empty), the handle refusals, or, outside
 * nocheck mode, KO4DR_INTERNAL_SYSTEM_ERROR on a closed store. */
KO4DR_API ko4drAttrIdT ko4drGroupFindAttrByName(ko4drGroupIdT group, ko4drStringT name,
                                                ko4drErrorT *err);
/* The attribute type; KO4DR_SIMPLE (0) after a handle refusal. */
KO4DR_API ko4drAttrTypeT ko4drAttrGetAttrType(ko4drAttrIdT attr, ko4drErrorT *err);
/* The attribute's name; null after a handle refusal. */
KO4DR_API ko4drStringT ko4drAttrGetName(ko4drAttrIdT attr, ko4drErrorT *err);
/* The comment, null when none; set replaces it with the store's copy (null
 * clears it). As the group comment functions: err is not touched, a handle
 * that is not a live attribute gives null or changes nothing. Silent. */
KO4DR_API ko4drStringT ko4drAttrGetComment(ko4drAttrIdT attr, ko4drErrorT *err);
KO4DR_API void ko4drAttrSetComment(ko4drAttrIdT attr, ko4drStringT comment, ko4drErrorT *err);

/* The type of a simple attribute's value, KO4DR_UNDEFINED_VALUETYPE before
 * the first set (with KO4DR_NO_ERROR) and after a refusal: the handle
 * refusals and, outside nocheck mode, KO4DR_INVALID_ATTRTYPE (complex). */
KO4DR_API ko4drValueTypeT ko4drSimpleAttrGetValueType(ko4drAttrIdT attr, ko4drErrorT *err);
/* The value of a simple attribute, never converted. Fail with the handle
 * refusals and, outside nocheck mode, KO4DR_INVALID_ATTRTYPE (complex) or
 * KO4DR_INVALID_VALUE (no value, or one of another type), giving 0, 0.0,
 * null, false or null; in nocheck mode such a value gives the same with
 * KO4DR_NO_ERROR. The string is the store's. The expression is the store's
 * when the reader built it (freed by ko4drPIQuit), else the one set. */
KO4DR_API ko4drInt32T ko4drSimpleAttrGetInt32Value(ko4drAttrIdT attr, ko4drErrorT *err);
KO4DR_API ko4drFloat64T ko4drSimpleAttrGetFloat64Value(ko4drAttrIdT attr, ko4drErrorT *err);
KO4DR_API ko4drStringT ko4drSimpleAttrGetStringValue(ko4drAttrIdT attr, ko4drErrorT *err);
KO4DR_API ko4drBooleanT ko4drSimpleAttrGetBooleanValue(ko4drAttrIdT attr, ko4drErrorT *err);
KO4DR_API ko4drExprT *ko4drSimpleAttrGetExprValue(ko4drAttrIdT attr, ko4drErrorT *err);
/* Replace the one value of a simple attribute, whatever its type (a null
 * string is stored as ""; the store keeps a copy). Fail, changing nothing,
 * with the handle refusals, outside nocheck mode KO4DR_INVALID_ATTRTYPE
 * (complex), and KO4DR_INTERNAL_SYSTEM_ERROR when memory is exhausted.
 * An expression is not owned by the attribute: it keeps only the pointer, and
 * neither deleting the attribute nor ko4drPIQuit frees the tree; keep it
 * alive while the attribute refers to it, then destroy it yourself. */
KO4DR_API void ko4drSimpleAttrSetInt32Value(ko4drAttrIdT attr, ko4drInt32T value,
                                            ko4drErrorT *err);
KO4DR_API void ko4drSimpleAttrSetFloat64Value(ko4drAttrIdT attr, ko4drFloat64T value,
                                              ko4drErrorT *err);
KO4DR_API void ko4drSimpleAttrSetStringValue(ko4drAttrIdT attr, ko4drStringT value,
                                             ko4drErrorT *err);
KO4DR_API void ko4drSimpleAttrSetBooleanValue(ko4drAttrIdT attr, ko4drBooleanT value,
                                              ko4drErrorT *err);
KO4DR_API void ko4drSimpleAttrSetExprValue(ko4drAttrIdT attr, ko4drExprT *value,
                                           ko4drErrorT *err);
/* The variable mark (an attribute written with "=" instead of ":"): get
 * gives 1 or 0 (0 also on failure), set marks it for good. Both fail with the
 * handle refusals and, outside nocheck mode, KO4DR_INVALID_ATTRTYPE (complex). */
KO4DR_API ko4drBooleanT ko4drSimpleAttrGetIsVar(ko4drAttrIdT attr, ko4drErrorT *err);
KO4DR_API void ko4drSimpleAttrSetIsVar(ko4drAttrIdT attr, ko4drErrorT *err);

/* Append one value to a complex attribute (a null string is stored as "";
 * an expression is referred to, not owned, as for the simple setters). Fail,
 * changing nothing, with the handle refusals, outside nocheck mode
 * KO4DR_INVALID_ATTRTYPE (simple), and KO4DR_INTERNAL_SYSTEM_ERROR. */
KO4DR_API void ko4drComplexAttrAddInt32Value(ko4drAttrIdT attr, ko4drInt32T value,
                                             ko4drErrorT *err);
KO4DR_API void ko4drComplexAttrAddFloat64Value(ko4drAttrIdT attr, ko4drFloat64T value,
                                               ko4drErrorT *err);
KO4DR_API void ko4drComplexAttrAddStringValue(ko4drAttrIdT attr, ko4drStringT value,
                                              ko4drErrorT *err);
KO4DR_API void ko4drComplexAttrAddBooleanValue(ko4drAttrIdT attr, ko4drBooleanT value,
                                               ko4drErrorT *err);
KO4DR_API void ko4drComplexAttrAddExprValue(ko4drAttrIdT attr, ko4drExprT *value,
                                            ko4drErrorT *err);

/* ---- Defines ----------------------------------------------------------
 * A define declares a user attribute (or, without a value type, a user group)
 * for the group types it lists, joined by "|". The store-wide table keeps the
 * first define made under each name; ko4drCheckDravikLibrary adds owner-less
 * ones there for define_cell_area. */

/* Declares name in group for allowed_group_name (null counts as "") with
 * values of value_type (one other than boolean, integer, float or string
 * reads back as KO4DR_UNDEFINED_VALUETYPE). A name the group declares already
 * gets the type appended instead ("|"; value_type ignored) and its handle
 * back. Fails with the handle refusals, KO4DR_INVALID_NAME (null or empty),
 * KO4DR_OBJECT_NAME_IN_USE (type already listed), KO4DR_INTERNAL_SYSTEM_ERROR. */
KO4DR_API ko4drDefineIdT ko4drGroupCreateDefine(ko4drGroupIdT group, ko4drStringT name,
                                                ko4drStringT allowed_group_name,
                                                ko4drValueTypeT value_type, ko4drErrorT *err);
/* The define of group named name, or the null handle: as
 * ko4drGroupFindAttrByName (KO4DR_OBJECT_NOT_FOUND, KO4DR_INVALID_NAME, the
 * handle refusals, KO4DR_INTERNAL_SYSTEM_ERROR on a closed store). */
KO4DR_API ko4drDefineIdT ko4drGroupFindDefineByName(ko4drGroupIdT group, ko4drStringT name,
                                                    ko4drErrorT *err);
/* The first define made under name in any group, or one the checker
 * registered; else the null handle with KO4DR_OBJECT_NOT_FOUND (a NOTE in
 * debug mode), KO4DR_INVALID_NAME, or, outside nocheck mode,
 * KO4DR_INTERNAL_SYSTEM_ERROR on a closed store. */
KO4DR_API ko4drDefineIdT ko4drPIFindDefineByName(ko4drStringT name, ko4drErrorT *err);
/* The define's name, allowed group names ("|" between them) and value type,
 * through the non-null outputs; on failure they are left as they were. The
 * queries below fail the same way, silently: outside nocheck mode
 * KO4DR_INTERNAL_SYSTEM_ERROR for a define handle while the store is closed,
 * then the handle refusals. */
KO4DR_API void ko4drDefineGetInfo(ko4drDefineIdT define, ko4drStringT *name,
                                  ko4drStringT *allowed_group_names,
                                  ko4drValueTypeT *value_type, ko4drErrorT *err);
/* The name; "" (a static text) on failure. */
KO4DR_API ko4drStringT ko4drDefineGetName(ko4drDefineIdT define, ko4drErrorT *err);
/* The allowed group names; "" (a static text) on failure. */
KO4DR_API ko4drStringT ko4drDefineGetAllowedGroupName(ko4drDefineIdT define, ko4drErrorT *err);
/* The value type, KO4DR_UNDEFINED_VALUETYPE for a group define and on failure. */
KO4DR_API ko4drValueTypeT ko4drDefineGetValueType(ko4drDefineIdT define, ko4drErrorT *err);
/* The comment, null when none; set replaces it with the store's copy (null
 * clears it). As the group comment functions: err is not touched, a handle
 * that is not a live define gives null or changes nothing. Silent. */
KO4DR_API ko4drStringT ko4drDefineGetComment(ko4drDefineIdT define, ko4drErrorT *err);
KO4DR_API void ko4drDefineSetComment(ko4drDefineIdT define, ko4drStringT comment,
                                     ko4drErrorT *err);

/* ---- Iterators and listings -------------------------------------------
 * A listing call returns a new iterator, the caller's until ko4drIterQuit
 * (each unbalanced call is reported at ko4drPIQuit). The end is signalled by
 * the null handle (null for names, KO4DR_UNDEFINED_VALUETYPE for values)
 * with KO4DR_NO_ERROR, again on every later call. Objects appended before the
 * end are seen; a group, attribute or define deleted while it is the next one
 * ends the walk, and so does deleting the group or attribute whose names or
 * values an iterator walks, or the name it would hand out next. While the
 * store is closed, and after a new ko4drPIInit, an iterator opened before
 * only reports the end; it may still be quit. */

/* The top-level groups, newest first. Outside nocheck mode a closed store
 * gives null with KO4DR_INTERNAL_SYSTEM_ERROR; exhausted memory gives null
 * with KO4DR_INTERNAL_SYSTEM_ERROR. */
KO4DR_API ko4drGroupsIdT ko4drPIGetGroups(ko4drErrorT *err);
/* The child groups (in list order), names, attributes or defines (in the
 * order made) of group. Null on failure: the handle refusals, with
 * KO4DR_INTERNAL_SYSTEM_ERROR for a group handle while the store is closed
 * (outside nocheck mode) or when memory is exhausted. */
KO4DR_API ko4drGroupsIdT ko4drGroupGetGroups(ko4drGroupIdT group, ko4drErrorT *err);
KO4DR_API ko4drNamesIdT ko4drGroupGetNames(ko4drGroupIdT group, ko4drErrorT *err);
KO4DR_API ko4drAttrsIdT ko4drGroupGetAttrs(ko4drGroupIdT group, ko4drErrorT *err);
KO4DR_API ko4drDefinesIdT ko4drGroupGetDefines(ko4drGroupIdT group, ko4drErrorT *err);
/* The values of a complex attribute in the order added. Null on failure: the
 * handle refusals, outside nocheck mode KO4DR_INVALID_ATTRTYPE (simple),
 * KO4DR_INTERNAL_SYSTEM_ERROR (memory). */
KO4DR_API ko4drValuesIdT ko4drComplexAttrGetValues(ko4drAttrIdT attr, ko4drErrorT *err);
/* The next group, attribute or define, the null handle at the end. Outside
 * nocheck mode an iterator of another kind gives the null handle with
 * KO4DR_INVALID_OBJECTTYPE; in nocheck mode it, and a null or freed
 * iterator in any mode, reads as ended. */
KO4DR_API ko4drGroupIdT ko4drIterNextGroup(ko4drGroupsIdT iter, ko4drErrorT *err);
KO4DR_API ko4drAttrIdT ko4drIterNextAttr(ko4drAttrsIdT iter, ko4drErrorT *err);
KO4DR_API ko4drDefineIdT ko4drIterNextDefine(ko4drDefinesIdT iter, ko4drErrorT *err);
/* The next name (the store's text), null at the end; a group that never had
 * a name yields null at once. Wrong kinds as ko4drIterNextGroup. */
KO4DR_API ko4drStringT ko4drIterNextName(ko4drNamesIdT iter, ko4drErrorT *err);
/* The next value: *value_type gets its type and the output of that type its
 * value (a text the store's, an expression the tree that was added); all
 * other outputs are cleared, null outputs skipped. At the end the type is
 * KO4DR_UNDEFINED_VALUETYPE. Outside nocheck mode an iterator of another kind
 * gives KO4DR_INVALID_OBJECTTYPE, clears the outputs and leaves the type. */
KO4DR_API void ko4drIterNextComplexValue(ko4drValuesIdT iter, ko4drValueTypeT *value_type,
                                         ko4drInt32T *int_value, ko4drFloat64T *float_value,
                                         ko4drStringT *string_value,
                                         ko4drBooleanT *boolean_value,
                                         ko4drExprT **expr_value, ko4drErrorT *err);
/* Frees the iterator (any kind; also after ko4drPIQuit); a null or already
 * freed one is ignored (its slot is reused only after 256 more iterators
 * have been freed, so a second quit cannot free a newer iterator before
 * that). Always KO4DR_NO_ERROR. */
KO4DR_API void ko4drIterQuit(ko4drObjectsIdT iter, ko4drErrorT *err);

/* ---- Listings in one call ---------------------------------------------
 * For callers that walk whole libraries through a foreign-function layer,
 * where each call costs: none of these is recorded in trace mode. */

/* Copies the handles of group's children, in list order, into children (at
 * most capacity; children may be null when capacity is 0) and returns how
 * many there are, so that a caller can size its array and call again; -1
 * when group is not a live group. */
KO4DR_API int32_t dravik_group_children(ko4drGroupIdT group, ko4drGroupIdT *children,
                                        int32_t capacity);
/* The first name of a live group (the store's text), null when it has none
 * or the handle is not a live group. */
KO4DR_API ko4drStringT dravik_group_first_name(ko4drGroupIdT group);
/* 1 when object is a live group, attribute or define (not deleted, of the
 * open store), else 0; never fails. */
KO4DR_API int32_t dravik_object_is_live(ko4drObjectIdT object);

/* ---- Object queries, deletion and reordering -------------------------- */

/* Deletes a group with everything below it, an attribute with its values
 * (not the expressions they refer to) or a define; its handle and those
 * below become stale. Silent; checked in every mode: another kind gives
 * KO4DR_INVALID_OBJECTTYPE, a deleted object or a closed store
 * KO4DR_OID_NOT_USABLE. */
KO4DR_API void ko4drObjectDelete(ko4drObjectIdT object, ko4drErrorT *err);
/* The owning group of a group, attribute or define, as a group handle whose
 * record is null for a top-level group (or a checker-made define). Silent;
 * refusals in every mode as ko4drObjectDelete, giving the null handle. */
KO4DR_API ko4drGroupIdT ko4drObjectGetOwner(ko4drObjectIdT object, ko4drErrorT *err);
/* The kind word of the handle as it is, also for a stale handle; never fails. */
KO4DR_API ko4drObjectTypeT ko4drObjectGetObjectType(ko4drObjectIdT object, ko4drErrorT *err);
/* The file name the object was read from (the caller's path text, or the
 * store's copy of an included file's path) or last set (the caller's pointer,
 * not copied), null when none. Refusals as ko4drObjectGetOwner: null, or no
 * change for the set; the set also changes nothing, with
 * KO4DR_INTERNAL_SYSTEM_ERROR, when memory is exhausted. */
KO4DR_API ko4drStringT ko4drObjectGetFileName(ko4drObjectIdT object, ko4drErrorT *err);
KO4DR_API void ko4drObjectSetFileName(ko4drObjectIdT object, ko4drStringT file_name,
                                      ko4drErrorT *err);
/* The line number the object was read from or last set, 0 until set.
 * Refusals as ko4drObjectGetOwner: -1, or no change for the set. */
KO4DR_API ko4drInt32T ko4drObjectGetLineNo(ko4drObjectIdT object, ko4drErrorT *err);
KO4DR_API void ko4drObjectSetLineNo(ko4drObjectIdT object, ko4drInt32T line_no,
                                    ko4drErrorT *err);
/* 1 when the record word is null; never fails. */
KO4DR_API ko4drBooleanT ko4drObjectIsNull(ko4drObjectIdT object, ko4drErrorT *err);
/* 1 when both words of the two handles are equal; never fails. */
KO4DR_API ko4drBooleanT ko4drObjectIsSame(ko4drObjectIdT first, ko4drObjectIdT second,
                                          ko4drErrorT *err);
/* 1 for a group handle with a record, even of a deleted group (the group
 * functions refuse that one), and for a live attribute or define; else 0.
 * Never fails. */
KO4DR_API ko4drBooleanT ko4drObjectIsUsable(ko4drObjectIdT object, ko4drErrorT *err);
/* Moves group right before (right after) target, a sibling of the same owner
 * or both top-level; no lookup changes, only the listing order. Before: a
 * group that is the target or already before it is left alone first. Fail,
 * changing nothing, outside nocheck mode with KO4DR_INVALID_OBJECTTYPE (not
 * groups) and KO4DR_INTERNAL_SYSTEM_ERROR (closed store), in every mode with
 * KO4DR_OID_NOT_USABLE (not live) and KO4DR_REFERENCE_ERROR (other owners). */
KO4DR_API void ko4drGroupMoveBefore(ko4drGroupIdT group, ko4drGroupIdT target,
                                    ko4drErrorT *err);
KO4DR_API void ko4drGroupMoveAfter(ko4drGroupIdT group, ko4drGroupIdT target,
                                   ko4drErrorT *err);

/* ---- Expressions ------------------------------------------------------
 * None of these depends on the modes or reports to the handler. */

/* Each returns a new record, the caller's (ko4drExprDestroy), with any type
 * code stored as given; null with KO4DR_INTERNAL_SYSTEM_ERROR when memory is
 * exhausted. A string value keeps the caller's pointer (not copied); an
 * operator takes over its operands, which its destruction frees. */
KO4DR_API ko4drExprT *ko4drCreateExpr(ko4drExprTypeT type, ko4drErrorT *err);
KO4DR_API ko4drExprT *ko4drCreateBooleanValExpr(ko4drBooleanT value, ko4drErrorT *err);
KO4DR_API ko4drExprT *ko4drCreateIntValExpr(ko4drInt32T value, ko4drErrorT *err);
KO4DR_API ko4drExprT *ko4drCreateDoubleValExpr(ko4drFloat64T value, ko4drErrorT *err);
KO4DR_API ko4drExprT *ko4drCreateStringValExpr(ko4drStringT value, ko4drErrorT *err);
KO4DR_API ko4drExprT *ko4drCreateBinaryOpExpr(ko4drExprT *left, ko4drExprTypeT op,
                                              ko4drExprT *right, ko4drErrorT *err);
KO4DR_API ko4drExprT *ko4drCreateUnaryOpExpr(ko4drExprTypeT op, ko4drExprT *operand,
                                             ko4drErrorT *err);
/* Frees expr with its whole subtree, never the texts it points to; null is
 * ignored. Not for trees the reader built, nor while an attribute refers to
 * it; a record reachable twice is a caller error. Stores KO4DR_NO_ERROR. */
KO4DR_API void ko4drExprDestroy(ko4drExprT *expr, ko4drErrorT *err);
/* The accessors: a null expr gives KO4DR_REFERENCE_ERROR, a record of the
 * wrong kind KO4DR_INVALID_OBJECTTYPE, with the result named. GetType: the
 * stored code, KO4DR_EXPR_VAL (0) for null. ValExprGetValueType: for an
 * operator KO4DR_UNDEFINED_VALUETYPE, for null KO4DR_MAX_VALUETYPE. */
KO4DR_API ko4drExprTypeT ko4drExprGetType(ko4drExprT *expr, ko4drErrorT *err);
KO4DR_API ko4drValueTypeT ko4drValExprGetValueType(ko4drExprT *expr, ko4drErrorT *err);
/* The value of a value record of that type; 0, 0.0, false or null otherwise.
 * The string is the pointer the record holds. */
KO4DR_API ko4drInt32T ko4drIntValExprGetInt(ko4drExprT *expr, ko4drErrorT *err);
KO4DR_API ko4drFloat64T ko4drDoubleValExprGetDouble(ko4drExprT *expr, ko4drErrorT *err);
KO4DR_API ko4drBooleanT ko4drBooleanValExprGetBoolean(ko4drExprT *expr, ko4drErrorT *err);
KO4DR_API ko4drStringT ko4drStringValExprGetString(ko4drExprT *expr, ko4drErrorT *err);
/* The left operand of any record that is not a value; the right operand of
 * types 1 to 4 and 8 (null when empty, as for a unary minus). Null on failure:
 * KO4DR_INVALID_OBJECTTYPE for a value (left) or any other type (right). */
KO4DR_API ko4drExprT *ko4drOpExprGetLeftExpr(ko4drExprT *expr, ko4drErrorT *err);
KO4DR_API ko4drExprT *ko4drOpExprGetRightExpr(ko4drExprT *expr, ko4drErrorT *err);
/* The text form: texts as they are, integers "%d", floats as the shortest
 * text that reads back the same (with a "." or exponent), "a + b", "-a",
 * "(a)"; no parentheses are added. A tree with a part that has no text (a
 * boolean, types 6 to 8) gives "". The text is the store's, valid until
 * ko4drPIQuit (made while the store is closed: kept for the process). ""
 * on failure: KO4DR_REFERENCE_ERROR (null), KO4DR_INVALID_OBJECTTYPE (a type
 * outside 0 to 8), KO4DR_INTERNAL_SYSTEM_ERROR (memory). */
KO4DR_API ko4drStringT ko4drExprToString(ko4drExprT *expr, ko4drErrorT *err);

/* ---- Reading and writing library files -------------------------------- */

/* Reads the library file at file_name into the store, beside the groups
 * already there; its objects keep file_name by reference. Results:
 * KO4DR_NO_ERROR; KO4DR_SYNTAX_ERROR (reported through the handler; what was
 * read before stays), also for an include inside an included file;
 * KO4DR_INVALID_NAME when file_name is null, cannot be opened or is a
 * directory ("dravik_parse: " and the reason on standard error);
 * KO4DR_PIINIT_NOT_CALLED on a closed store; KO4DR_INTERNAL_SYSTEM_ERROR when
 * memory or the input failed. A file compressed with gzip (known by its
 * first two bytes, whatever its name; also an included one) is read as the
 * text it holds; a truncated or corrupt one ends the read with
 * KO4DR_INTERNAL_SYSTEM_ERROR and one line on standard error, and the groups
 * read before the damage stay. An include_file naming anything but a regular
 * file (a directory, a device, a pipe) is reported as an include file that
 * cannot be found and the directive ignored. Nocheck mode is off afterwards
 * in every case. */
KO4DR_API void ko4drReadDravikFile(ko4drStringT file_name, ko4drErrorT *err);
/* Writes group with everything below it as library text to file_name
 * (created or truncated). A non-empty cell_filter keeps, of group's direct
 * cell children, only those with a name equal to it ignoring case. Results:
 * KO4DR_NO_ERROR; the handle refusals when group is not a live group (no
 * file made); KO4DR_INVALID_NAME when the file cannot be created;
 * KO4DR_INTERNAL_SYSTEM_ERROR when writing failed. The modes are as before. */
KO4DR_API void ko4drWriteDravikFile(ko4drStringT file_name, ko4drGroupIdT group,
                                    ko4drStringT cell_filter, ko4drErrorT *err);

/* ---- Checking a library ----------------------------------------------- */

/* Checks a library group against the syntax tables of its technology and
 * delay model and against the semantic rules of the format, reporting each
 * problem through the message handler (severity, code and a text that
 * begins with "file:line" where it concerns an object). Returns, and
 * stores in err, KO4DR_NO_ERROR when no problem was counted and
 * KO4DR_SYNTAX_ERROR otherwise, also when group is no live library group
 * or no syntax tables fit. Changes nothing in the store except that each
 * define_cell_area attribute declares its area attribute for cells. The
 * allowed values after a value-list report are printed on standard output
 * (or given to the print sink). */
KO4DR_API ko4drErrorT ko4drCheckDravikLibrary(ko4drGroupIdT group, ko4drErrorT *err);

/* What the check accepts beyond its syntax tables. By default it accepts
 * exactly what they say. Entries added here, in the accept format (one per
 * line; '#' begins a comment; the README and the shipped entries of
 * dravik_check_kit_entries describe it), extend every later check until
 * dravik_check_accept_clear: attributes per group type with their kind of
 * value and arguments ("cell is_filler_cell : boolean", "switching_group
 * output_switching_condition (string, string?)"), values added to an
 * enumeration ("pg_pin pg_type += nwell, pwell"), and two loose readings
 * ("loose unquoted-strings", "loose quoted-booleans"). An entry changes
 * only the reports about what it names. */

/* Adds the entries of text. Returns 1, or 0 when a line is malformed:
 * nothing of text is added and *problem (when problem is not null) is
 * "NAME:LINE: what is wrong" (NAME being name, or "accept" when null),
 * valid until the next call of these functions. Recorded in trace mode. */
KO4DR_API int32_t dravik_check_accept_text(const char *text, const char *name,
                                           const char **problem);
/* Adds the entries of the file at path; 0 as above, also when it cannot be
 * read (*problem then gives the system's reason). */
KO4DR_API int32_t dravik_check_accept_file(const char *path, const char **problem);
/* Adds the entries the project ships for clean libraries of current kits. */
KO4DR_API void dravik_check_accept_kits(void);
/* The shipped entries as text (static). */
KO4DR_API const char *dravik_check_kit_entries(void);
/* Forgets every added entry. */
KO4DR_API void dravik_check_accept_clear(void);

/* ---- Table values as numbers ------------------------------------------ */

/* The axes and entries of a table group (index_1 ... index_7 and values,
 * the axes it does not state taken from the template its first name
 * names) as doubles. Created by dravik_get_values_data, owned by the
 * caller, freed with dravik_destroy_value_data; it holds copies, so it
 * outlives the group and the store. */
typedef struct dravik_value_data {
    int32_t dim_count;     /* number of axes, 0 to 7 */
    int32_t *dim_sizes;    /* breakpoints per axis, index_1 first; null when dim_count is 0 */
    double **index_values; /* the breakpoints of each axis; null for an empty axis (size 0)
                              and when dim_count is 0 */
    double *entries;       /* row-major, the last axis fastest; the product of the
                              sizes (1 when dim_count is 0); null when that product is 0 */
} dravik_value_data;

/* Builds the record of a table group. Problems (a missing template, an
 * unreadable axis, too few or too many numbers) are printed on standard
 * error and leave zeros; dravik_get_values_status tells whether the table
 * read cleanly and names its first problem. A group without a name or
 * named scalar, and a handle that is not a live group, read as a scalar
 * table (one axis {0.0}, one entry). Entries that the file does not hold
 * are never made: when the axes give more entries than the values text
 * has characters (and more than 4096), the record has no axes and one
 * entry 0.0 (DRAVIK_TABLE_TOO_LARGE), so the cost of a record is bounded
 * by the size of the table's text. Returns null only when memory for the
 * record itself is exhausted. Not recorded in trace mode. */
KO4DR_API dravik_value_data *dravik_get_values_data(ko4drGroupIdT group);

/* The entry at exactly dim_count indexes (int32_t each, one per axis, in
 * axis order); a quiet NaN when data is null or an index is negative or
 * not below its axis size. A variadic function: callers from other
 * languages use dravik_get_element_at instead. */
KO4DR_API double dravik_get_element(const dravik_value_data *data, ...);

/* The entry at the count indexes of the array indexes; a quiet NaN when
 * data or indexes is null, count differs from dim_count, or an index is
 * negative or not below its axis size. */
KO4DR_API double dravik_get_element_at(const dravik_value_data *data, const int32_t *indexes,
                                       int32_t count);

/* Frees the record and everything it holds; a null record is ignored. */
KO4DR_API void dravik_destroy_value_data(dravik_value_data *data);

/* Copies the handles of the table groups below group (each group with a
 * values attribute, depth first in list order) into tables, at most
 * capacity of them, and returns how
 * many there are; -1 when group is not a live group. Not recorded in trace
 * mode. */
KO4DR_API int64_t dravik_table_groups(ko4drGroupIdT group, ko4drGroupIdT *tables,
                                      int64_t capacity);
/* The template group from which dravik_get_values_data takes a table's
 * missing axes (its variables name them); the null handle for a scalar
 * table, one without a name or whose template is missing, and a handle
 * that is not a live group. Not recorded in trace mode. */
KO4DR_API ko4drGroupIdT dravik_table_template(ko4drGroupIdT table);

/* Whether a table read cleanly: the first problem dravik_get_values_data
 * met while building a record (the messages it prints say the same on
 * standard error). A table with a problem is not reshaped into something
 * that looks sound: its record holds what was read, in order, and zeros
 * where numbers were missing. */
typedef enum {
    DRAVIK_TABLE_CLEAN = 0,
    DRAVIK_TABLE_NO_TEMPLATE = 1,   /* the template the table names is not in its library */
    DRAVIK_TABLE_BAD_AXIS = 2,      /* an index attribute that is no list of numbers, or an
                                       index_N given without index_N-1 */
    DRAVIK_TABLE_NO_VALUES = 3,     /* no values attribute, a simple one, or one without values */
    DRAVIK_TABLE_NOT_A_STRING = 4,  /* a value of values that is not a string, or is empty */
    DRAVIK_TABLE_NOT_A_NUMBER = 5,  /* text in a values string that does not read as a number */
    DRAVIK_TABLE_ROW_LENGTH = 6,    /* a row (one string) of values whose count of numbers is not
                                       the size of the last axis */
    DRAVIK_TABLE_COUNT = 7,         /* more or fewer numbers than the axes give entries */
    DRAVIK_TABLE_TOO_LARGE = 8,     /* the axes give more entries than the values text can hold:
                                       the record has no axes and one entry 0.0 */
    DRAVIK_TABLE_PROBLEM_RANGE_MIN = -0x7fffffff - 1,
    DRAVIK_TABLE_PROBLEM_RANGE_MAX = 0x7fffffff
} dravik_table_problem;

typedef struct dravik_table_status {
    dravik_table_problem problem; /* DRAVIK_TABLE_CLEAN, or the first problem found */
    const char *text;     /* the problem as one sentence, "" when clean; valid while the
                             record lives */
    int64_t numbers;      /* numbers read from values */
    int64_t kept;         /* how many of them entries holds, in the order read: all of them
                             (entries is then longer than the axes give when there were more),
                             fewer only when memory ran out, 0 for TOO_LARGE */
    int64_t expected;     /* entries the axes give (-1 when beyond 64 bits) */
    int32_t axis;         /* the axis (1 for index_1) of a BAD_AXIS problem, else 0 */
    int32_t row;          /* the string of values (1 for the first) of a NOT_A_STRING,
                             NOT_A_NUMBER or ROW_LENGTH problem, else 0 */
} dravik_table_status;

/* Fills *status for a record of dravik_get_values_data and returns 1 when
 * the table read cleanly, 0 when it has a problem. A null data or status
 * returns 0 and changes nothing. */
KO4DR_API int32_t dravik_get_values_status(const dravik_value_data *data,
                                           dravik_table_status *status);

/* Many tables in one call, for callers that pay per call: for each table
 * group, what dravik_get_values_data and dravik_get_values_status give
 * (the problem sentence excepted) and dravik_table_template, with the
 * numbers in one array of the caller's. A table's numbers are the
 * breakpoints of each axis in turn, then its entries: all of them for a
 * clean table (row-major), the kept numbers in the order read for one with
 * a problem. */
typedef struct dravik_table_row {
    int32_t problem;          /* a dravik_table_problem; DRAVIK_TABLE_CLEAN when clean */
    int32_t dim_count;        /* number of axes, 0 to 7 */
    int32_t dim_sizes[7];     /* breakpoints per axis; 0 past dim_count */
    int32_t unused;           /* 0 */
    int64_t numbers_at;       /* index in numbers of the table's first number; -1 when its
                                 numbers were not written */
    int64_t entry_count;      /* entries after the breakpoints */
    int64_t number_count;     /* breakpoints plus entries; -1 when there was no memory
                                 for the table's record */
    ko4drGroupIdT template_group; /* as dravik_table_template gives it */
} dravik_table_row;

/* Fills rows[i] and numbers for tables[i], i from 0, stopping before the
 * first table whose numbers do not fit in what is left of capacity (or
 * whose record cannot be made). Returns how many tables were filled and
 * sets *used (when not null) to the numbers written; when fewer than count
 * were filled, rows[returned] gives the next table's sizes and
 * number_count with numbers_at -1, so that the caller can make room and
 * go on from there. What the extraction prints is printed as for
 * dravik_get_values_data. Returns -1 and fills nothing for a negative
 * count or capacity, null tables or rows with count above 0, or null
 * numbers with capacity above 0. Not recorded in trace mode. */
KO4DR_API int64_t dravik_table_rows(const ko4drGroupIdT *tables, int64_t count,
                                    dravik_table_row *rows, double *numbers, int64_t capacity,
                                    int64_t *used);

/* ---- What the library prints, and the progress of a read -------------- */

/* Besides the message handler, the library prints some texts itself: the
 * reader's warnings, include notices and stray bytes (standard output),
 * its include and input errors (standard error), the allowed values after
 * a check's value-list report (standard output), table extraction
 * problems (standard error), the tracer's notice that it stopped because a
 * trace file could not be made (standard output) and the allocator's
 * failure message (standard output). A sink, when set, receives each such
 * text instead, with the stream it was meant for (1 standard output, 2
 * standard error) and the context given here; the text is valid only during
 * the call. The default message handler prints on standard output itself,
 * not through the sink. */
typedef void (*dravik_print_sink)(int stream, const char *text, void *context);

/* Installs sink (null: print on the streams again) and returns the one it
 * replaces. */
KO4DR_API dravik_print_sink dravik_set_print_sink(dravik_print_sink sink, void *context);

/* Called while a file is read, after each block of its text: the bytes of
 * the named top-level file read so far and its size (0 when unknown). */
typedef void (*dravik_read_progress)(const char *file_name, uint64_t bytes_read,
                                     uint64_t total_bytes, void *context);

/* Installs progress (null: none) for the reads that follow and returns the
 * one it replaces. */
KO4DR_API dravik_read_progress dravik_set_read_progress(dravik_read_progress progress,
                                                        void *context);

/* During a read (from the message handler, the print sink or the progress
 * hook), the name of the file being scanned: the path of an included file
 * while its text is read, else the name given to ko4drReadDravikFile;
 * owned by the library, valid until the read ends. Null outside a read. */
KO4DR_API ko4drStringT dravik_read_file_name(void);

/* ---- Reports as records -------------------------------------------------
 * Every report of the reader and of ko4drCheckDravikLibrary comes from a
 * rule of the format (dravik_rule_at lists them) and is built once, as one
 * record. Without a report sink the record's message texts reach the
 * message handler (its first line and each continuation line in calls of
 * their own) and, for the reader's lines and the allowed values of a
 * value-list report, standard output or error (or the print sink), exactly
 * as without records. While a report sink is installed, each report
 * reaches the sink alone, as one record, and neither the handler nor the
 * streams get its texts; the interface's own messages (debug mode,
 * unbalanced iterators at ko4drPIQuit) still go to the handler. */
typedef struct dravik_report {
    const char *rule;           /* the rule's stable name, e.g. "attr-not-allowed" */
    ko4drSeverityT severity;    /* the library's severity of the rule */
    int32_t counted;            /* 1 when it counts as a problem: the check's count (a check
                                   with such a report fails), or a read that fails */
    ko4drErrorT code;           /* the library's error code */
    const char *file;           /* the file it is about, "" when unknown */
    int32_t line;               /* its line, 0 when unknown */
    const char *path;           /* the group it is about, below the library:
                                   "cell(INV)/pin(A)", "" for the library or none */
    const char *text;           /* the message text without its leading place */
    const char *message;        /* the first message text, exactly as the handler gets it */
    const char *const *more;    /* continuation texts, as the handler gets them */
    int32_t more_count;
    const char *const *values;  /* the allowed values a value-list report lists */
    int32_t value_count;
    const char *related_file;   /* a second place the report names, "" when none */
    int32_t related_line;       /* its line, 0 when none */
    const char *hint;           /* what else helps (what a syntax error expected), or "" */
} dravik_report;

/* Receives each report; the record and its texts are valid only during
 * the call. A sink must not call back into the library. */
typedef void (*dravik_report_sink)(const dravik_report *report, void *context);

/* Installs sink (null: the texts go to the handler and streams again) and
 * returns the one it replaces. */
KO4DR_API dravik_report_sink dravik_set_report_sink(dravik_report_sink sink, void *context);

/* One rule of the reports: its stable name, severity, whether it counts
 * as a problem, and what it checks. */
typedef struct dravik_rule {
    const char *name;
    ko4drSeverityT severity;
    int32_t counted;
    const char *description;
} dravik_rule;

/* The number of rules, and rule i (0 to the count - 1; null outside). */
KO4DR_API int32_t dravik_rule_count(void);
KO4DR_API const dravik_rule *dravik_rule_at(int32_t i);

/* What the last ko4drCheckDravikLibrary found out: the technology and
 * delay model it took (texts valid until the next check, "" when none),
 * the syntax tables it chose ("" when none fit), and the problems it
 * counted. */
typedef struct dravik_check_summary {
    const char *technology;
    const char *delay_model;
    const char *tables;
    int32_t counted;
} dravik_check_summary;
KO4DR_API dravik_check_summary dravik_last_check_summary(void);

/* The path of a group below its top-level group, the way reports name it:
 * each step "type(name,...)", or for a group without names
 * "type[related_pin=A,timing_type=...]" from the string attributes that
 * tell such groups apart (related_pin, related_pg_pin,
 * related_output_pin, related_bus_pins, timing_type, when, sdf_cond), or
 * "type()"; steps joined with "/". "" for a top-level group and for a
 * handle that is not a live group. The text is the library's, valid until
 * the next call of either function: copy it to keep it. dravik_group_label
 * is the last step alone (the whole label of a top-level group). */
KO4DR_API ko4drStringT dravik_group_path(ko4drGroupIdT group);
KO4DR_API ko4drStringT dravik_group_label(ko4drGroupIdT group);

/* ---- Exact floating values in written text ---------------------------- */

/* While on, every floating value whose fixed written form (six decimals,
 * or the forms certain attributes take) would not read back as the same
 * double is written in the shortest form that does; values the fixed form
 * represents exactly come out as before. Off by default. Returns the
 * previous setting. */
KO4DR_API int dravik_set_exact_floats(int on);

#ifdef __cplusplus
}
#endif

#endif /* KO4DR_DRAVIK_H */
