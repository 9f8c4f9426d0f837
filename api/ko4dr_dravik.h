/* Public interface of the dravik64 library: handles, enumerations and every
 * exported function. Compiles as C99 and as C++; all functions have C linkage. */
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
 * carry one or two operands. Owned by its creator (ko4drExprDestroy). */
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

typedef void (*ko4drMessageHandlerT)(ko4drSeverityT severity, ko4drErrorT code,
                                     ko4drStringT text, ko4drErrorT *err);

/* ---- Session, modes and messages -------------------------------------- */

KO4DR_API void ko4drPIInit(ko4drErrorT *err);
KO4DR_API void ko4drPIQuit(ko4drErrorT *err);
KO4DR_API void ko4drPISetDebugMode(ko4drErrorT *err);
KO4DR_API void ko4drPIUnSetDebugMode(ko4drErrorT *err);
KO4DR_API ko4drBooleanT ko4drPIGetDebugMode(ko4drErrorT *err);
KO4DR_API void ko4drPISetNocheckMode(ko4drErrorT *err);
KO4DR_API void ko4drPIUnSetNocheckMode(ko4drErrorT *err);
KO4DR_API ko4drBooleanT ko4drPIGetNocheckMode(ko4drErrorT *err);
KO4DR_API void ko4drPISetTraceMode(ko4drStringT prefix, ko4drErrorT *err);
KO4DR_API void ko4drPIUnSetTraceMode(ko4drErrorT *err);
KO4DR_API ko4drBooleanT ko4drPIGetTraceMode(ko4drErrorT *err);
KO4DR_API void ko4drPISetMessageHandler(ko4drMessageHandlerT handler, ko4drErrorT *err);
KO4DR_API ko4drMessageHandlerT ko4drPIGetMessageHandler(ko4drErrorT *err);
KO4DR_API void ko4drDefaultMessageHandler(ko4drSeverityT severity, ko4drErrorT code,
                                          ko4drStringT text, ko4drErrorT *err);
KO4DR_API ko4drStringT ko4drPIGetErrorText(ko4drErrorT code, ko4drErrorT *err);
KO4DR_API ko4drObjectIdT ko4drPIGetNullId(ko4drErrorT *err);

/* ---- Groups ----------------------------------------------------------- */

KO4DR_API ko4drGroupIdT ko4drPICreateGroup(ko4drStringT name, ko4drStringT group_type,
                                           ko4drErrorT *err);
KO4DR_API ko4drGroupIdT ko4drGroupCreateGroup(ko4drGroupIdT owner, ko4drStringT name,
                                              ko4drStringT group_type, ko4drErrorT *err);
KO4DR_API void ko4drGroupAddName(ko4drGroupIdT group, ko4drStringT name, ko4drErrorT *err);
KO4DR_API void ko4drGroupDeleteName(ko4drGroupIdT group, ko4drStringT name, ko4drErrorT *err);
KO4DR_API ko4drGroupIdT ko4drPIFindGroupByName(ko4drStringT name, ko4drStringT group_type,
                                               ko4drErrorT *err);
KO4DR_API ko4drGroupIdT ko4drGroupFindGroupByName(ko4drGroupIdT owner, ko4drStringT name,
                                                  ko4drStringT group_type, ko4drErrorT *err);
KO4DR_API ko4drStringT ko4drGroupGetGroupType(ko4drGroupIdT group, ko4drErrorT *err);
KO4DR_API ko4drStringT ko4drGroupGetComment(ko4drGroupIdT group, ko4drErrorT *err);
KO4DR_API void ko4drGroupSetComment(ko4drGroupIdT group, ko4drStringT comment,
                                    ko4drErrorT *err);

/* ---- Attributes ------------------------------------------------------- */

KO4DR_API ko4drAttrIdT ko4drGroupCreateAttr(ko4drGroupIdT group, ko4drStringT name,
                                            ko4drAttrTypeT attr_type, ko4drErrorT *err);
KO4DR_API ko4drAttrIdT ko4drGroupFindAttrByName(ko4drGroupIdT group, ko4drStringT name,
                                                ko4drErrorT *err);
KO4DR_API ko4drAttrTypeT ko4drAttrGetAttrType(ko4drAttrIdT attr, ko4drErrorT *err);
KO4DR_API ko4drStringT ko4drAttrGetName(ko4drAttrIdT attr, ko4drErrorT *err);
KO4DR_API ko4drStringT ko4drAttrGetComment(ko4drAttrIdT attr, ko4drErrorT *err);
KO4DR_API void ko4drAttrSetComment(ko4drAttrIdT attr, ko4drStringT comment, ko4drErrorT *err);

KO4DR_API ko4drValueTypeT ko4drSimpleAttrGetValueType(ko4drAttrIdT attr, ko4drErrorT *err);
KO4DR_API ko4drInt32T ko4drSimpleAttrGetInt32Value(ko4drAttrIdT attr, ko4drErrorT *err);
KO4DR_API ko4drFloat64T ko4drSimpleAttrGetFloat64Value(ko4drAttrIdT attr, ko4drErrorT *err);
KO4DR_API ko4drStringT ko4drSimpleAttrGetStringValue(ko4drAttrIdT attr, ko4drErrorT *err);
KO4DR_API ko4drBooleanT ko4drSimpleAttrGetBooleanValue(ko4drAttrIdT attr, ko4drErrorT *err);
KO4DR_API ko4drExprT *ko4drSimpleAttrGetExprValue(ko4drAttrIdT attr, ko4drErrorT *err);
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
KO4DR_API ko4drBooleanT ko4drSimpleAttrGetIsVar(ko4drAttrIdT attr, ko4drErrorT *err);
KO4DR_API void ko4drSimpleAttrSetIsVar(ko4drAttrIdT attr, ko4drErrorT *err);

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

/* ---- Defines ---------------------------------------------------------- */

KO4DR_API ko4drDefineIdT ko4drGroupCreateDefine(ko4drGroupIdT group, ko4drStringT name,
                                                ko4drStringT allowed_group_name,
                                                ko4drValueTypeT value_type, ko4drErrorT *err);
KO4DR_API ko4drDefineIdT ko4drGroupFindDefineByName(ko4drGroupIdT group, ko4drStringT name,
                                                    ko4drErrorT *err);
KO4DR_API ko4drDefineIdT ko4drPIFindDefineByName(ko4drStringT name, ko4drErrorT *err);
KO4DR_API void ko4drDefineGetInfo(ko4drDefineIdT define, ko4drStringT *name,
                                  ko4drStringT *allowed_group_names,
                                  ko4drValueTypeT *value_type, ko4drErrorT *err);
KO4DR_API ko4drStringT ko4drDefineGetName(ko4drDefineIdT define, ko4drErrorT *err);
KO4DR_API ko4drStringT ko4drDefineGetAllowedGroupName(ko4drDefineIdT define, ko4drErrorT *err);
KO4DR_API ko4drValueTypeT ko4drDefineGetValueType(ko4drDefineIdT define, ko4drErrorT *err);
KO4DR_API ko4drStringT ko4drDefineGetComment(ko4drDefineIdT define, ko4drErrorT *err);
KO4DR_API void ko4drDefineSetComment(ko4drDefineIdT define, ko4drStringT comment,
                                     ko4drErrorT *err);

/* ---- Iterators and listings ------------------------------------------- */

KO4DR_API ko4drGroupsIdT ko4drPIGetGroups(ko4drErrorT *err);
KO4DR_API ko4drGroupsIdT ko4drGroupGetGroups(ko4drGroupIdT group, ko4drErrorT *err);
KO4DR_API ko4drNamesIdT ko4drGroupGetNames(ko4drGroupIdT group, ko4drErrorT *err);
KO4DR_API ko4drAttrsIdT ko4drGroupGetAttrs(ko4drGroupIdT group, ko4drErrorT *err);
KO4DR_API ko4drDefinesIdT ko4drGroupGetDefines(ko4drGroupIdT group, ko4drErrorT *err);
KO4DR_API ko4drValuesIdT ko4drComplexAttrGetValues(ko4drAttrIdT attr, ko4drErrorT *err);
KO4DR_API ko4drGroupIdT ko4drIterNextGroup(ko4drGroupsIdT iter, ko4drErrorT *err);
KO4DR_API ko4drAttrIdT ko4drIterNextAttr(ko4drAttrsIdT iter, ko4drErrorT *err);
KO4DR_API ko4drDefineIdT ko4drIterNextDefine(ko4drDefinesIdT iter, ko4drErrorT *err);
KO4DR_API ko4drStringT ko4drIterNextName(ko4drNamesIdT iter, ko4drErrorT *err);
KO4DR_API void ko4drIterNextComplexValue(ko4drValuesIdT iter, ko4drValueTypeT *value_type,
                                         ko4drInt32T *int_value, ko4drFloat64T *float_value,
                                         ko4drStringT *string_value,
                                         ko4drBooleanT *boolean_value,
                                         ko4drExprT **expr_value, ko4drErrorT *err);
KO4DR_API void ko4drIterQuit(ko4drObjectsIdT iter, ko4drErrorT *err);

/* ---- Object queries, deletion and reordering -------------------------- */

KO4DR_API void ko4drObjectDelete(ko4drObjectIdT object, ko4drErrorT *err);
KO4DR_API ko4drGroupIdT ko4drObjectGetOwner(ko4drObjectIdT object, ko4drErrorT *err);
KO4DR_API ko4drObjectTypeT ko4drObjectGetObjectType(ko4drObjectIdT object, ko4drErrorT *err);
KO4DR_API ko4drStringT ko4drObjectGetFileName(ko4drObjectIdT object, ko4drErrorT *err);
KO4DR_API void ko4drObjectSetFileName(ko4drObjectIdT object, ko4drStringT file_name,
                                      ko4drErrorT *err);
KO4DR_API ko4drInt32T ko4drObjectGetLineNo(ko4drObjectIdT object, ko4drErrorT *err);
KO4DR_API void ko4drObjectSetLineNo(ko4drObjectIdT object, ko4drInt32T line_no,
                                    ko4drErrorT *err);
KO4DR_API ko4drBooleanT ko4drObjectIsNull(ko4drObjectIdT object, ko4drErrorT *err);
KO4DR_API ko4drBooleanT ko4drObjectIsSame(ko4drObjectIdT first, ko4drObjectIdT second,
                                          ko4drErrorT *err);
KO4DR_API ko4drBooleanT ko4drObjectIsUsable(ko4drObjectIdT object, ko4drErrorT *err);
KO4DR_API void ko4drGroupMoveBefore(ko4drGroupIdT group, ko4drGroupIdT target,
                                    ko4drErrorT *err);
KO4DR_API void ko4drGroupMoveAfter(ko4drGroupIdT group, ko4drGroupIdT target,
                                   ko4drErrorT *err);

/* ---- Expressions ------------------------------------------------------ */

KO4DR_API ko4drExprT *ko4drCreateExpr(ko4drExprTypeT type, ko4drErrorT *err);
KO4DR_API ko4drExprT *ko4drCreateBooleanValExpr(ko4drBooleanT value, ko4drErrorT *err);
KO4DR_API ko4drExprT *ko4drCreateIntValExpr(ko4drInt32T value, ko4drErrorT *err);
KO4DR_API ko4drExprT *ko4drCreateDoubleValExpr(ko4drFloat64T value, ko4drErrorT *err);
KO4DR_API ko4drExprT *ko4drCreateStringValExpr(ko4drStringT value, ko4drErrorT *err);
KO4DR_API ko4drExprT *ko4drCreateBinaryOpExpr(ko4drExprT *left, ko4drExprTypeT op,
                                              ko4drExprT *right, ko4drErrorT *err);
KO4DR_API ko4drExprT *ko4drCreateUnaryOpExpr(ko4drExprTypeT op, ko4drExprT *operand,
                                             ko4drErrorT *err);
KO4DR_API void ko4drExprDestroy(ko4drExprT *expr, ko4drErrorT *err);
KO4DR_API ko4drExprTypeT ko4drExprGetType(ko4drExprT *expr, ko4drErrorT *err);
KO4DR_API ko4drValueTypeT ko4drValExprGetValueType(ko4drExprT *expr, ko4drErrorT *err);
KO4DR_API ko4drInt32T ko4drIntValExprGetInt(ko4drExprT *expr, ko4drErrorT *err);
KO4DR_API ko4drFloat64T ko4drDoubleValExprGetDouble(ko4drExprT *expr, ko4drErrorT *err);
KO4DR_API ko4drBooleanT ko4drBooleanValExprGetBoolean(ko4drExprT *expr, ko4drErrorT *err);
KO4DR_API ko4drStringT ko4drStringValExprGetString(ko4drExprT *expr, ko4drErrorT *err);
KO4DR_API ko4drExprT *ko4drOpExprGetLeftExpr(ko4drExprT *expr, ko4drErrorT *err);
KO4DR_API ko4drExprT *ko4drOpExprGetRightExpr(ko4drExprT *expr, ko4drErrorT *err);
KO4DR_API ko4drStringT ko4drExprToString(ko4drExprT *expr, ko4drErrorT *err);

/* ---- Reading and writing library files -------------------------------- */

KO4DR_API void ko4drReadDravikFile(ko4drStringT file_name, ko4drErrorT *err);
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
 * define_cell_area attribute declares its area attribute for cells. */
KO4DR_API ko4drErrorT ko4drCheckDravikLibrary(ko4drGroupIdT group, ko4drErrorT *err);

/* ---- Table values as numbers ------------------------------------------ */

/* The axes and entries of a table group (index_1 ... index_7 and values,
 * the axes it does not state taken from the template its first name
 * names) as doubles. Created by dravik_get_values_data, owned by the
 * caller, freed with dravik_destroy_value_data. */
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
 * error and leave zeros; a group that is not a live group reads as a
 * scalar table without values. Returns null only when memory for the
 * record itself is exhausted. Not recorded in trace mode. */
KO4DR_API dravik_value_data *dravik_get_values_data(ko4drGroupIdT group);

/* The entry at exactly dim_count indexes (int32_t each, one per axis, in
 * axis order); a quiet NaN when an index is negative or not below its
 * axis size. A variadic function: callers from other languages use
 * dravik_get_element_at instead. */
KO4DR_API double dravik_get_element(const dravik_value_data *data, ...);

/* The entry at the count indexes of the array indexes; a quiet NaN when
 * data or indexes is null, count differs from dim_count, or an index is
 * negative or not below its axis size. */
KO4DR_API double dravik_get_element_at(const dravik_value_data *data, const int32_t *indexes,
                                       int32_t count);

/* Frees the record and everything it holds; a null record is ignored. */
KO4DR_API void dravik_destroy_value_data(dravik_value_data *data);

/* ---- What the library prints, and the progress of a read -------------- */

/* Besides the message handler, the library prints some texts itself: the
 * reader's warnings, include notices and stray bytes (standard output),
 * its include and input errors (standard error), the allowed values after
 * a check's value-list report (standard output), table extraction
 * problems (standard error) and the allocator's failure message. A sink,
 * when set, receives each such text instead, with the stream it was meant
 * for (1 standard output, 2 standard error) and the context given here. */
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
