/* Trace mode: the replay program's files, its skeleton, the naming of
 * handles and the splitting of long traces into functions and files. */
#include "tracer.h"

#include "dravik_print.h"

#include <cassert>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace dravik::trace {

bool recording = false;

namespace {

constexpr int kCallsPerFunction = 1200;
constexpr int kFunctionsPerFile = 6;

struct State {
    std::string prefix;
    FILE *program = nullptr;
    FILE *decls = nullptr;   /* prefix_oiddecls.h: definitions, included by file 00 */
    FILE *externs = nullptr; /* prefix_oidextern.h: the same as extern declarations */
    int calls = 0;           /* calls in the current function */
    int function = 0;
    int file = 0;
};

State state;

/* A ring of ten buffers per spelling, so one line can use several. */
struct Ring {
    std::string slots[10];
    int next = 0;
    std::string &take()
    {
        std::string &s = slots[next];
        next = (next + 1) % 10;
        s.clear();
        return s;
    }
};

/* Every bit of an address, for a name: two records alive at once have
 * different addresses, so they get different names (the low 32 bits
 * alone would coincide for records a multiple of 4 GiB apart). */
unsigned long long address_bits(const void *p) { return (unsigned long long)(uintptr_t)p; }

const char *kind_spelling(intptr_t kind)
{
    switch (kind) {
    case 0: return "KO4DR_UNDEFINED_OBJECTTYPE";
    case 1: return "KO4DR_GROUP";
    case 2: return "KO4DR_ATTR";
    case 3: return "KO4DR_DEFINE";
    case 5: return "KO4DR_MAX_OBJECTTYPE";
    default: return "UNKNOWN";
    }
}

const char *iter_spelling(int32_t kind)
{
    static const char *const names[] = {"NAME", "VAL", "GROUP", "ATTR", "DEFINE", "NOTHING"};
    return kind >= 0 && kind <= 5 ? names[kind] : "NOTHING";
}

const char *oid_type(intptr_t kind)
{
    switch (kind) {
    case 1: return "ko4drGroupIdT";
    case 2: return "ko4drAttrIdT";
    case 3: return "ko4drDefineIdT";
    default: return "ko4drObjectIdT";
    }
}

const char *iter_type(int32_t kind)
{
    static const char *const names[] = {"ko4drNamesIdT", "ko4drValuesIdT", "ko4drGroupsIdT",
                                        "ko4drAttrsIdT", "ko4drDefinesIdT"};
    return kind >= 0 && kind <= 4 ? names[kind] : "ko4drObjectsIdT";
}

/* The file part of a path: what a program file next to it includes. */
std::string base_name(const std::string &path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void put(const char *s)
{
    if (state.program)
        std::fputs(s, state.program);
}

void write_locals()
{
    put("\t/* output decls used later */\n"
        "\tko4drValueTypeT type;\n"
        "\tko4drInt32T     intgr;\n"
        "\tko4drFloat64T   float64;\n"
        "\tko4drStringT    string;\n"
        "\tko4drStringT    name_string;\n"
        "\tko4drStringT    allowed_groups;\n"
        "\tko4drValueTypeT valtype;\n"
        "\tko4drBooleanT   boolval;\n"
        "\tko4drExprT     *expr;\n");
}

void write_head()
{
    std::string decls = base_name(state.prefix) + "_oiddecls.h";
    std::fprintf(state.program,
                 "#include <stdio.h>\n\n"
                 "#include \"ko4dr_dravik.h\"\n"
                 "#include \"%s\"\n\n\n"
                 "ko4drObjectIdT nulloid;\n\n",
                 decls.c_str());
    put("void check_results(ko4drObjectIdT result, ko4drErrorT err, char *fname, int lineno)\n"
        "{\n"
        "    ko4drErrorT err3;\n"
        "    \n"
        "    if( err == KO4DR_NO_ERROR )\n"
        "    {\n"
        "        if( !ko4drObjectIsUsable(result,&err3) )\n"
        "        {\n"
        "            printf(\"Unusable OID returned from function at \\\"%s\\\", line %d\\n\", "
        "fname, lineno);\n"
        "        }\n"
        "    }\n"
        "}\n\n");
    put("void func0(void)\n{\n");
    write_locals();
    put("\tko4drErrorT     err;\n"
        "\tko4drObjectIdT  nulloid;\n"
        "\tnulloid = ko4drPIGetNullId(&err);\n\n");
}

void write_part_head()
{
    std::string externs = base_name(state.prefix) + "_oidextern.h";
    std::fprintf(state.program,
                 "#include <stdio.h>\n\n"
                 "#include \"ko4dr_dravik.h\"\n"
                 "#include \"%s\"\n\n\n"
                 "extern void check_results(ko4drObjectIdT result, ko4drErrorT err, "
                 "char *fname, int lineno);\n\n",
                 externs.c_str());
}

void open_function()
{
    std::fprintf(state.program, "\n\nvoid func%d(void)\n{\n", state.function);
    write_locals();
    put("\tko4drErrorT     err;\n"
        "\tko4drObjectIdT  nulloid = ko4drPIGetNullId(&err);\n");
}

void close_files()
{
    if (state.program)
        std::fclose(state.program);
    if (state.decls)
        std::fclose(state.decls);
    if (state.externs)
        std::fclose(state.externs);
    state.program = state.decls = state.externs = nullptr;
}

void declare_name(const char *type, const char *name)
{
    if (state.decls)
        std::fprintf(state.decls, "%s %s;\n", type, name);
    if (state.externs)
        std::fprintf(state.externs, "extern %s %s;\n", type, name);
}

/* The value of an enumeration field as stored. A C caller may store any
 * code (expression types 6 to 8 exist without a name), and reading such a
 * field through its C++ enumeration type would be undefined. */
template <typename Enum> int stored_code(const Enum &field)
{
    static_assert(sizeof(Enum) == sizeof(int));
    int code;
    std::memcpy(&code, &field, sizeof code);
    return code;
}

/* Appends the C spelling of a leaf, or returns false when e is an
 * operator node (which has operands, or none and is rebuilt bare). */
bool append_leaf(std::string &out, const ko4drExprT *e)
{
    char buf[96];
    if (!e) {
        out += "(ko4drExprT *)0";
        return true;
    }
    if (stored_code(e->type) != KO4DR_EXPR_VAL)
        return false;
    switch (stored_code(e->valuetype)) {
    case KO4DR_INT32:
        std::snprintf(buf, sizeof buf, "ko4drCreateIntValExpr(%d, &err)", (int)e->value.i);
        out += buf;
        return true;
    case KO4DR_BOOLEAN:
        std::snprintf(buf, sizeof buf, "ko4drCreateBooleanValExpr(%d, &err)", (int)e->value.b);
        out += buf;
        return true;
    case KO4DR_FLOAT32:
        out += "ko4drCreateDoubleValExpr(";
        out += real(e->value.d);
        out += ", &err)";
        return true;
    case KO4DR_STRING:
        out += "ko4drCreateStringValExpr(";
        out += text(e->value.s);
        out += ", &err)";
        return true;
    default: /* a value of no known type: rebuilt as a bare node */ return false;
    }
}

/* Appends the C expression that rebuilds e with the expression
 * constructors (their error argument is the replay's err), or a null
 * expression pointer for a null e. Works from an explicit stack, so that
 * a tree of any depth is spelled without deep recursion. */
void append_expr(std::string &out, const ko4drExprT *e)
{
    struct Item {
        const ko4drExprT *node; /* to spell, unless text is set */
        std::string text;
    };
    std::vector<Item> todo;
    todo.push_back({e, {}});
    char buf[96];
    while (!todo.empty()) {
        Item item = std::move(todo.back());
        todo.pop_back();
        if (!item.text.empty()) {
            out += item.text;
            continue;
        }
        const ko4drExprT *n = item.node;
        if (append_leaf(out, n))
            continue;
        const int type = stored_code(n->type);
        if (n->right) { /* a binary operator, possibly without its left operand */
            out += "ko4drCreateBinaryOpExpr(";
            std::snprintf(buf, sizeof buf, ", (ko4drExprTypeT)%d, ", type);
            todo.push_back({nullptr, ", &err)"});
            todo.push_back({n->right, {}});
            todo.push_back({nullptr, buf});
            todo.push_back({n->left, {}});
        } else if (n->left) {
            std::snprintf(buf, sizeof buf, "ko4drCreateUnaryOpExpr((ko4drExprTypeT)%d, ", type);
            out += buf;
            todo.push_back({nullptr, ", &err)"});
            todo.push_back({n->left, {}});
        } else {
            std::snprintf(buf, sizeof buf, "ko4drCreateExpr((ko4drExprTypeT)%d, &err)", type);
            out += buf;
        }
    }
}

} // namespace

/* ---- Writing records --------------------------------------------------- */

namespace {

void line(const char *fmt, const char *const a[5])
{
    if (recording && state.program)
        std::fprintf(state.program, fmt, a[0], a[1], a[2], a[3], a[4]);
}

void declare(ko4drObjectIdT o) { declare_name(oid_type(dravik_oid_kind(o)), oid(o)); }

void declare(const dravik_iterator *it)
{
    if (dravik_iterator_is_valid(it))
        declare_name(iter_type(it->kind), iter(it));
}

void check(ko4drObjectIdT result)
{
    if (!recording || !state.program)
        return;
    std::fprintf(state.program, "\t\tcheck_results(%s, err, __FILE__,__LINE__);\n", oid(result));
    std::fflush(state.program);
}

/* Counts one recorded call, moving on to the next function and program
 * file when the current ones are full. */
void count()
{
    if (!recording)
        return;
    if (++state.calls <= kCallsPerFunction)
        return;
    state.function++;
    put("}\n\n\n");
    if (state.function % kFunctionsPerFile == 0) {
        state.file++;
        std::fclose(state.program);
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%02d.c", state.file);
        state.program = std::fopen((state.prefix + suffix).c_str(), "w");
        if (!state.program) {
            dravik_print(DRAVIK_STDOUT, "Tracing turned off due to file open problems\n");
            recording = false;
            return;
        }
        write_part_head();
    }
    open_function();
    state.calls = 0;
}

/* The spelling of one argument of kind a. */
const char *spell(Arg a, const Value &v)
{
    static char numbers[5][16];
    static int next = 0;
    switch (a) {
    case Arg::Handle: return oid(v.handle);
    case Arg::Iterator: return iter(v.iterator);
    case Arg::Text: return text(v.text);
    case Arg::Real: return real(v.real);
    case Arg::Expr: return expr(v.expr);
    case Arg::AttrType: return attr_type(v.number);
    case Arg::ValueType: return value_type(v.number);
    case Arg::Int: {
        char *buf = numbers[next];
        next = (next + 1) % 5;
        std::snprintf(buf, sizeof numbers[0], "%d", (int)v.number);
        return buf;
    }
    case Arg::None: break;
    }
    return "";
}

} // namespace

void record_call(Call call, std::initializer_list<Value> values)
{
    if (!recording)
        return;
    const CallRow &row = call_row(call);
    assert(values.size() <= row.args.size());
    const char *spelled[6] = {"", "", "", "", "", ""}; /* one more: other lines start at 1 */
    size_t n = 0;
    for (const Value &v : values) {
        spelled[n] = spell(row.args[n], v);
        n++;
    }
    const Value *result = values.size() > 0 ? values.begin() : nullptr;
    switch (row.form) {
    case Form::Plain: line(row.line, spelled); break;
    case Form::Created:
        declare(result->handle);
        line(row.line, spelled);
        check(result->handle);
        break;
    case Form::Found:
        if (result->handle.v2) {
            declare(result->handle);
            line(row.line, spelled);
        } else {
            line(row.other, spelled + 1);
        }
        check(result->handle);
        break;
    case Form::Listing:
        declare(result->iterator);
        line(row.line, spelled);
        break;
    case Form::Next:
        if (result->handle.v2) {
            declare(result->handle);
            line(row.line, spelled);
            check(result->handle);
        } else {
            line(row.other, spelled + 1);
        }
        break;
    case Form::Assigned:
        if (result->handle.v1) {
            declare(result->handle);
            line(row.line, spelled);
        } else {
            line(row.other, spelled + 1);
        }
        break;
    }
    count();
}

const char *oid(ko4drObjectIdT o)
{
    static Ring ring;
    if (!o.v1 && !o.v2)
        return "nulloid";
    std::string &s = ring.take();
    char buf[80];
    std::snprintf(buf, sizeof buf, "OID_%s_%llx", kind_spelling(dravik_oid_kind(o)),
                  address_bits(o.v2));
    s = buf;
    return s.c_str();
}

const char *iter(const dravik_iterator *it)
{
    static Ring ring;
    /* A null, freed or foreign pointer is never read; the interface treats
     * all of them alike, and so does a replay that passes a null one. */
    if (!dravik_iterator_is_valid(it))
        return "(ko4drObjectsIdT)0";
    std::string &s = ring.take();
    char buf[64];
    std::snprintf(buf, sizeof buf, "ITER_%s_%llx", iter_spelling(it->kind), address_bits(it));
    s = buf;
    return s.c_str();
}

const char *text(const char *t)
{
    static Ring ring;
    if (!t)
        return "0";
    std::string &s = ring.take();
    s += '"';
    for (const unsigned char *p = (const unsigned char *)t; *p; p++) {
        unsigned char c = *p;
        switch (c) {
        case '"': s += "\\\""; break;
        case '\\': s += "\\\\"; break;
        case '\n': s += "\\n"; break;
        case '\r': s += "\\r"; break;
        case '\t': s += "\\t"; break;
        case '?': s += "\\?"; break; /* no trigraphs */
        default:
            if (c < 0x20 || c >= 0x7f) {
                char oct[8];
                std::snprintf(oct, sizeof oct, "\\%03o", c);
                s += oct;
            } else {
                s += (char)c;
            }
        }
    }
    s += '"';
    return s.c_str();
}

const char *real(double v)
{
    static Ring ring;
    if (std::isnan(v))
        return "(0.0/0.0)";
    if (std::isinf(v))
        return v > 0 ? "(1.0/0.0)" : "(-1.0/0.0)";
    std::string &s = ring.take();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v);
    s = buf;
    return s.c_str();
}

const char *expr(const ko4drExprT *e)
{
    static Ring ring;
    std::string &s = ring.take();
    append_expr(s, e);
    return s.c_str();
}

const char *attr_type(int32_t type) { return type == 1 ? "KO4DR_COMPLEX" : "KO4DR_SIMPLE"; }

const char *value_type(int32_t type)
{
    switch (type) {
    case 1: return "KO4DR_BOOLEAN";
    case 2: return "KO4DR_INT32";
    case 4: return "KO4DR_FLOAT32";
    case 5: return "KO4DR_STRING";
    case 10: return "KO4DR_MAX_VALUETYPE";
    default: return "KO4DR_UNDEFINED_VALUETYPE";
    }
}

Suspend::Suspend() : was_on_(recording) { recording = false; }

Suspend::~Suspend()
{
    if (was_on_ && state.program)
        recording = true;
}

/* ---- Start and finish ------------------------------------------------- */

/* Writes the program tail into the current program file, if one is open,
 * and closes every trace file. */
static void finish()
{
    if (!state.program) {
        close_files();
        return;
    }
    put("}\n\n\n");
    for (int f = 0; f < kFunctionsPerFile * state.file; f++)
        std::fprintf(state.program, "extern void func%d(void);\n", f);
    put("int main(int argc, char **argv)\n{\n");
    for (int f = 0; f <= state.function; f++)
        std::fprintf(state.program, "\tfunc%d();\n", f);
    put("\treturn 0;\n}\n");
    close_files();
}

bool start(const char *prefix)
{
    recording = false;
    finish();
    state.prefix = prefix ? prefix : "";
    state.program = std::fopen((state.prefix + "00.c").c_str(), "w");
    state.decls = std::fopen((state.prefix + "_oiddecls.h").c_str(), "w");
    state.externs = std::fopen((state.prefix + "_oidextern.h").c_str(), "w");
    if (!state.program || !state.decls || !state.externs) {
        close_files();
        return false;
    }
    state.calls = state.function = state.file = 0;
    write_head();
    recording = true;
    return true;
}

void stop()
{
    recording = false;
    finish();
}

} // namespace dravik::trace
