/* Session, modes and messages: opening and closing the store, the three
 * mode flags, the message handler, error texts and the null handle. */
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "index.h"
#include "internal.h"
#include "keys.h"
#include "tracer.h"

namespace dravik {

// Keeps the library's single global state and runs its life cycle: ko4drPIInit creates the tables
// and text storage here, and ko4drPIQuit takes them down in a fixed order. Between the two, the
// helpers read this object to find the string tables, the mode flags and the message handler.
// Errors take two paths: a code goes into the caller's slot in every mode, while a message goes
// through report to the handler, for fail and not_found only in debug mode.
Session session;

// Lets callers pass null for err and still write and read *err. Those callers all share one static
// slot, so its value means nothing after the call that used it.
ko4drErrorT *error_slot(ko4drErrorT *err)
{
    static ko4drErrorT scratch;
    return err ? err : &scratch;
}

void report(ko4drSeverityT severity, ko4drErrorT code, const char *text)
{
    if (!session.handler)
        return;
    // The handler gets its own error variable, so whatever it stores there cannot replace the code
    // the caller is about to receive.
    ko4drErrorT scratch = KO4DR_NO_ERROR;
    session.handler(severity, code, text, &scratch);
}

// Writes through err untested, so the pointer must have passed error_slot first. The code is
// stored in every mode; debug mode only adds the message.
void fail(ko4drErrorT *err, ko4drErrorT code, const char *text)
{
    *err = code;
    if (session.debug)
        report(KO4DR_SEVERITY_ERROR, code, text);
}

// Works like fail, but its message has the severity of a note, not of an error.
void not_found(ko4drErrorT *err, const char *text)
{
    *err = KO4DR_OBJECT_NOT_FOUND;
    if (session.debug)
        report(KO4DR_SEVERITY_NOTE, KO4DR_OBJECT_NOT_FOUND, text);
}

const char *intern_len(const char *text, size_t len)
{
    // Without a string table, before ko4drPIInit or after ko4drPIQuit, the answer is null, so
    // callers must be ready for null.
    return session.strings ? dravik_strtab_enter_len(session.strings, text, len) : nullptr;
}

// A null text is passed on with length 0, because strlen must not be given null.
const char *intern(const char *text) { return intern_len(text, text ? std::strlen(text) : 0); }

const char *store_text_len(const char *text, size_t len)
{
    return session.texts ? dravik_textstore_put(session.texts, text, len) : nullptr;
}

const char *store_text(const char *text)
{
    return store_text_len(text, text ? std::strlen(text) : 0);
}

const char *interned_len(const char *text, size_t len)
{
    return session.strings ? dravik_strtab_lookup_len(session.strings, text, len) : nullptr;
}

const char *interned(const char *text)
{
    return session.strings ? dravik_strtab_lookup(session.strings, text) : nullptr;
}

// Maps the stored kind to the type the interface reports; view::value_type answers through it. A
// kind without a case here comes out as KO4DR_UNDEFINED_VALUETYPE, so a new kind needs its own
// line.
ko4drValueTypeT reported_type(int32_t kind)
{
    switch (kind) {
    case DRAVIK_KIND_STRING: return KO4DR_STRING;
    case DRAVIK_KIND_FLOAT: return KO4DR_FLOAT32;
    case DRAVIK_KIND_BOOLEAN: return KO4DR_BOOLEAN;
    case DRAVIK_KIND_INT: return KO4DR_INT32;
    case DRAVIK_KIND_EXPR: return KO4DR_EXPR;
    default: return KO4DR_UNDEFINED_VALUETYPE;
    }
}

void adopt_expression(ko4drExprT *e)
{
    if (!e)
        return;
    try {
        session.adopted_expressions.push_back(e);
    } catch (const std::bad_alloc &) {
    }
}

static void destroy_adopted_expressions()
{
    ko4drErrorT err;
    for (ko4drExprT *e : session.adopted_expressions)
        ko4drExprDestroy(e, &err);
    std::vector<ko4drExprT *>().swap(session.adopted_expressions);
}

void close_store()
{
    if (!store_open())
        return;
    /* Every record goes at once with its pool's storage, the checker's
     * owner-less defines and the tombstones too; only what lives outside
     * the pools is freed on its own: the expressions read and the tables. */
    destroy_adopted_expressions();
    index_close_all(session.top_table, session.define_table);
    session.top_first = nullptr;
    session.top_table = nullptr;
    session.define_table = nullptr;
    dravik_release_records();
}

/* Frees what close_store leaves for last: the texts and the tombstones. */
static void release_store_memory()
{
    // Must come after close_store, so that the texts outlast the tree. Setting the pointers to
    // null makes intern_len and store_text_len return null instead of using destroyed storage.
    dravik_strtab_destroy(session.strings);
    session.strings = nullptr;
    dravik_textstore_destroy(session.texts);
    session.texts = nullptr;
    // Records deleted through ko4drObjectDelete are disposed of as tombstones and stay allocated
    // until this point.
    dravik_free_tombstones();
    dravik_trim_pools();
}

static void report_unbalanced_iterators()
{
    static const struct {
        int32_t kind;
        const char *format;
    } lines[] = {
        {DRAVIK_ITER_GROUP, "ko4drPIQuit: GetGroups called %d more times than IterQuit\n"},
        {DRAVIK_ITER_NAME, "ko4drPIQuit: GetNames called %d more times than IterQuit\n"},
        {DRAVIK_ITER_VAL, "ko4drPIQuit: GetValues called %d more times than IterQuit\n"},
        {DRAVIK_ITER_ATTR, "ko4drPIQuit: GetAttrs called %d more times than IterQuit\n"},
        {DRAVIK_ITER_DEFINE, "ko4drPIQuit: GetDefines called %d more times than IterQuit\n"},
    };
    bool any = false;
    // A first pass decides whether the heading is needed. Any nonzero count qualifies, a negative
    // one too: with 2 for groups and 0 elsewhere, the heading and one line saying 2 are sent.
    for (const auto &l : lines)
        any = any || session.iter_counts[l.kind] != 0;
    if (!any)
        return;
    report(KO4DR_SEVERITY_WARNING, KO4DR_NO_ERROR,
           "ko4drPIQuit: Poor Coding Practice Detected--\n"
           "            For each Iterator create, an IterQuit function must be called\n");
    for (const auto &l : lines) {
        if (session.iter_counts[l.kind] == 0)
            continue;
        // The longest format with the widest int stays below 80 characters, so nothing is cut off.
        char text[128];
        std::snprintf(text, sizeof text, l.format, (int)session.iter_counts[l.kind]);
        report(KO4DR_SEVERITY_WARNING, KO4DR_NO_ERROR, text);
    }
}

} // namespace dravik

using namespace dravik;

extern "C" void ko4drPIInit(ko4drErrorT *err)
{
    err = error_slot(err);
    trace::record(trace::Call::PIInit);
    if (store_open()) { /* a second init abandons the old tree: free it */
        close_store();
        release_store_memory();
    }
    session.top_table = dravik_hash_create_hash_table(53, 1, 0);
    session.define_table = dravik_hash_create_hash_table(53, 1, 0);
    session.strings = dravik_strtab_create(129235, 1048576);
    session.texts = dravik_textstore_create();
    // If one of the four is missing, everything is undone, and the handler and the opening count
    // keep their values.
    if (!session.top_table || !session.define_table || !session.strings || !session.texts) {
        dravik_hash_destroy_hash_table(session.top_table);
        dravik_hash_destroy_hash_table(session.define_table);
        session.top_table = session.define_table = nullptr;
        release_store_memory();
        *err = KO4DR_INTERNAL_SYSTEM_ERROR;
        return;
    }
    session.opening++;
    // Each successful init installs the default handler, so a custom one must be set after
    // ko4drPIInit. The debug and nocheck flags carry over.
    session.handler = ko4drDefaultMessageHandler;
    *err = KO4DR_NO_ERROR;
}

extern "C" void ko4drPIQuit(ko4drErrorT *err)
{
    err = error_slot(err);
    trace::record(trace::Call::PIQuit);
    if (!store_open()) {
        *err = KO4DR_NO_ERROR;
        return;
    }
    close_store();
    // Sent after the tree is gone but before the texts are released; a handler called here can no
    // longer reach any group. Quitting a closed store sends nothing.
    report_unbalanced_iterators();
    release_store_memory();
    *err = KO4DR_NO_ERROR;
}

extern "C" void ko4drPISetDebugMode(ko4drErrorT *err)
{
    session.debug = true;
    *error_slot(err) = KO4DR_NO_ERROR;
    trace::record(trace::Call::PISetDebugMode);
}

extern "C" void ko4drPIUnSetDebugMode(ko4drErrorT *err)
{
    session.debug = false;
    *error_slot(err) = KO4DR_NO_ERROR;
    trace::record(trace::Call::PIUnSetDebugMode);
}

extern "C" ko4drBooleanT ko4drPIGetDebugMode(ko4drErrorT *err)
{
    *error_slot(err) = KO4DR_NO_ERROR;
    trace::record(trace::Call::PIGetDebugMode);
    return session.debug ? 1 : 0;
}

// The flag relaxes argument checks, not all of them: movable then skips its kind and store tests
// but still requires live groups with the same owner.
extern "C" void ko4drPISetNocheckMode(ko4drErrorT *err)
{
    session.nocheck = true;
    *error_slot(err) = KO4DR_NO_ERROR;
    trace::record(trace::Call::PISetNocheckMode);
}

extern "C" void ko4drPIUnSetNocheckMode(ko4drErrorT *err)
{
    session.nocheck = false;
    *error_slot(err) = KO4DR_NO_ERROR;
    trace::record(trace::Call::PIUnSetNocheckMode);
}

extern "C" ko4drBooleanT ko4drPIGetNocheckMode(ko4drErrorT *err)
{
    *error_slot(err) = KO4DR_NO_ERROR;
    trace::record(trace::Call::PIGetNocheckMode);
    return session.nocheck ? 1 : 0;
}

// Null is accepted and silences report entirely. Unlike the mode setters, this call is not
// recorded in the trace.
extern "C" void ko4drPISetMessageHandler(ko4drMessageHandlerT handler, ko4drErrorT *err)
{
    session.handler = handler;
    *error_slot(err) = KO4DR_NO_ERROR;
}

extern "C" ko4drMessageHandlerT ko4drPIGetMessageHandler(ko4drErrorT *err)
{
    *error_slot(err) = KO4DR_NO_ERROR;
    return session.handler;
}

extern "C" void ko4drDefaultMessageHandler(ko4drSeverityT severity, ko4drErrorT code,
                                           ko4drStringT text, ko4drErrorT *err)
{
    ko4drErrorT scratch;
    const char *code_text = ko4drPIGetErrorText(code, &scratch);
    switch (severity) {
    case KO4DR_SEVERITY_NOTE:
    case KO4DR_SEVERITY_WARNING:
        /* a note or warning without a text shows the code's text */
        std::printf("%s: %s\n", severity == KO4DR_SEVERITY_NOTE ? "NOTE" : "WARNING",
                    text ? text : code_text);
        break;
    case KO4DR_SEVERITY_ERROR:
        // An error shows its text with the code's text in parentheses, so the function name passed
        // to fail appears beside the reason. Without a text only the code's text is printed.
        if (text)
            std::printf("%s: %s (%s)\n", "ERROR", text, code_text);
        else
            std::printf("%s: %s\n", "ERROR", code_text);
        break;
    default: break;
    }
    *error_slot(err) = KO4DR_NO_ERROR;
}

namespace {

/* The error codes: each one's C name and fixed text, in code order. */
struct ErrorRow {
    const char *name;
    const char *text;
};
const ErrorRow kErrors[] = {
    {"KO4DR_NO_ERROR", "No error Occurred!"},
    {"KO4DR_INTERNAL_SYSTEM_ERROR", "Internal System Error"},
    {"KO4DR_SYNTAX_ERROR", "Syntax Error Encountered"},
    {"KO4DR_TRACE_FILES_CANNOT_BE_OPENED", "Trace Files cannot be opened."},
    {"KO4DR_INVALID_VALUE", "Invalid Value"},
    {"KO4DR_INVALID_NAME", "Invalid Name"},
    {"KO4DR_INVALID_OBJECTTYPE", "Invalid Object Type"},
    {"KO4DR_OID_NOT_USABLE", "Oid Not Usable. Did you run PIInit?"},
    {"KO4DR_OBJECT_NAME_IN_USE", "Object Name Already Being Used."},
    {"KO4DR_OBJECT_NOT_FOUND", "Object Not Found"},
    {"KO4DR_INVALID_ATTRTYPE", "Invalid Attribute Type"},
    {"KO4DR_PIINIT_NOT_CALLED", "PIInit() not yet called."},
    {"KO4DR_SEMANTIC_ERROR", "Semantic Error found in data."},
    {"KO4DR_REFERENCE_ERROR", "Reference Error found in data."},
};

/* The row of a code, or null for a value without one. */
const ErrorRow *error_row(ko4drErrorT code)
{
    int c = (int)code;
    return c >= 0 && c < (int)(sizeof kErrors / sizeof kErrors[0]) ? &kErrors[c] : nullptr;
}

} // namespace

extern "C" ko4drStringT ko4drPIGetErrorText(ko4drErrorT code, ko4drErrorT *err)
{
    *error_slot(err) = KO4DR_NO_ERROR;
    const ErrorRow *row = error_row(code);
    return row ? row->text : "?";
}

/* The C name of an error code ("KO4DR_SYNTAX_ERROR"), null for a value
 * without one; a static text. */
extern "C" ko4drStringT dravik_error_name(ko4drErrorT code)
{
    const ErrorRow *row = error_row(code);
    return row ? row->name : nullptr;
}

extern "C" ko4drObjectIdT ko4drPIGetNullId(ko4drErrorT *err)
{
    *error_slot(err) = KO4DR_NO_ERROR;
    return dravik_null_oid;
}

/* Starts recording calls as a replay program named after prefix:
 * KO4DR_TRACE_FILES_CANNOT_BE_OPENED (tracing stays off) when a trace file
 * cannot be created. A trace in progress is finished first. */
extern "C" void ko4drPISetTraceMode(ko4drStringT prefix, ko4drErrorT *err)
{
    err = error_slot(err);
    *err = trace::start(prefix) ? KO4DR_NO_ERROR : KO4DR_TRACE_FILES_CANNOT_BE_OPENED;
}

/* Finishes the replay program and turns tracing off; KO4DR_NO_ERROR, also
 * without a trace in progress. */
extern "C" void ko4drPIUnSetTraceMode(ko4drErrorT *err)
{
    err = error_slot(err);
    trace::stop();
    *err = KO4DR_NO_ERROR;
}

/* 1 while calls are being recorded; KO4DR_NO_ERROR. */
extern "C" ko4drBooleanT ko4drPIGetTraceMode(ko4drErrorT *err)
{
    *error_slot(err) = KO4DR_NO_ERROR;
    // This query leaves no line in the trace, unlike the getters of the debug and nocheck modes.
    return trace::on() ? 1 : 0;
}
