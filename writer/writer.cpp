/* The writer: writes a group of the object store, with everything below
 * it, as library text that the reader reads back. It reads the store only
 * through the interface functions. */
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "handles.h"
#include "internal.h"
#include "tracer.h"

namespace dravik {

namespace {

/* Number forms of the written text. Each gives exactly the text of the
 * printf conversion named after it. */
enum class Form {
    Fixed6,  /* "%1.6f" */
    Exp6,    /* "%1.6e" and "%e" */
    General, /* "%g" */
};

/* Output of one write: text gathered in a large buffer and handed to the
 * file a block at a time. */
class Output {
public:
    explicit Output(FILE *f) : f_(f) { buf_.reserve(kBlock + 64); }
    ~Output() { flush(); }
    void put(const char *s) { put(s, std::strlen(s)); }
    void put(const std::string &s) { put(s.data(), s.size()); }
    void put(const char *s, size_t n)
    {
        if (buf_.size() + n > kBlock)
            flush();
        if (n > kBlock)
            std::fwrite(s, 1, n, f_);
        else
            buf_.append(s, n);
    }
    void put(char c)
    {
        if (buf_.size() + 1 > kBlock)
            flush();
        buf_.push_back(c);
    }
    /* "\"%s\"" */
    void quoted(const char *s)
    {
        put('"');
        put(s ? s : "");
        put('"');
    }
    /* "%d" */
    void integer(long v)
    {
        char tmp[24];
        auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
        put(tmp, (size_t)(r.ptr - tmp));
    }
    void number(double v, Form form)
    {
        char tmp[400]; /* "%1.6f" of the largest double needs 316 */
        std::to_chars_result r;
        switch (form) {
        case Form::Fixed6:
            r = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::fixed, 6);
            break;
        case Form::Exp6:
            r = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::scientific, 6);
            break;
        default: r = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::general, 6); break;
        }
        if (r.ec == std::errc())
            put(tmp, (size_t)(r.ptr - tmp));
    }
    void flush()
    {
        if (!buf_.empty())
            std::fwrite(buf_.data(), 1, buf_.size(), f_);
        buf_.clear();
    }

private:
    static constexpr size_t kBlock = 1 << 20;
    FILE *f_;
    std::string buf_;
};

bool is_ascii_alnum(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

/* A group name needs quotes when it starts with a digit or holds anything
 * but ASCII letters and digits. */
bool name_needs_quotes(const char *name)
{
    if (name[0] >= '0' && name[0] <= '9')
        return true;
    for (const unsigned char *p = (const unsigned char *)name; *p; p++)
        if (!is_ascii_alnum(*p))
            return true;
    return false;
}

/* A double truncated toward zero as "%d" shows it (saturating, so that an
 * out-of-range value cannot make the conversion undefined). */
long truncated(double d)
{
    if (!(d == d))
        return 0;
    if (d >= 2147483647.0)
        return 2147483647L;
    if (d <= -2147483648.0)
        return -2147483648L;
    return (long)d;
}

/* The names the layout depends on, as the store's interned copies: every
 * attribute name and group type is interned, so a name is one of these
 * exactly when the pointers are equal (a name never interned is null and
 * matches nothing). Looked up once per write. */
struct Known {
    const char *default_operating_conditions, *default_wire_load, *default_wire_load_selection;
    const char *curve_y, *vector, *va_values, *nominal_va_values, *define_group;
    const char *int_names[10]; /* floats written as "%d" */
    const char *value, *cell_leakage_power, *resistance, *maxx, *maxy;
    const char *leakage_power, *gate_leakage, *pg_current, *intrinsic_capacitance, *wire_load,
        *cell;

    static Known lookup()
    {
        Known k;
        k.default_operating_conditions = interned("default_operating_conditions");
        k.default_wire_load = interned("default_wire_load");
        k.default_wire_load_selection = interned("default_wire_load_selection");
        k.curve_y = interned("curve_y");
        k.vector = interned("vector");
        k.va_values = interned("va_values");
        k.nominal_va_values = interned("nominal_va_values");
        k.define_group = interned("define_group");
        const char *ints[10] = {"key_bit", "address_width", "word_width",    "key_seed",
                                "tracks",  "divided_by",    "multiplied_by", "bit_from",
                                "bit_to",  "bit_width"};
        for (int i = 0; i < 10; i++)
            k.int_names[i] = interned(ints[i]);
        k.value = interned("value");
        k.cell_leakage_power = interned("cell_leakage_power");
        k.resistance = interned("resistance");
        k.maxx = interned("MAXX");
        k.maxy = interned("MAXY");
        k.leakage_power = interned("leakage_power");
        k.gate_leakage = interned("gate_leakage");
        k.pg_current = interned("pg_current");
        k.intrinsic_capacitance = interned("intrinsic_capacitance");
        k.wire_load = interned("wire_load");
        k.cell = interned("cell");
        return k;
    }
};

Known known; /* of the write in progress */

/* Is p one of the known names (null entries never match a real name)? */
bool is(const char *p, const char *known_name) { return known_name && p == known_name; }

bool is_held_back(const char *name)
{
    return is(name, known.default_operating_conditions) || is(name, known.default_wire_load) ||
           is(name, known.default_wire_load_selection);
}

bool is_int_float_name(const char *name)
{
    for (const char *k : known.int_names)
        if (is(name, k))
            return true;
    return false;
}

void write_comment(Output &out, const std::string &indent, const char *comment)
{
    if (comment && *comment) {
        out.put(indent);
        out.put("/* ");
        out.put(comment);
        out.put(" */\n");
    }
}

/* The text form of an expression, or "" when it has none (a null
 * expression or a boolean leaf, for instance). */
const char *expr_text_or_empty(ko4drExprT *e)
{
    ko4drErrorT err;
    const char *t = e ? ko4drExprToString(e, &err) : nullptr;
    return t ? t : "";
}

void write_head(Output &out, ko4drGroupIdT g, const std::string &indent)
{
    ko4drErrorT err;
    out.put(indent);
    const char *type = ko4drGroupGetGroupType(g, &err);
    out.put(type ? type : "");
    out.put(" (");
    ko4drNamesIdT names = ko4drGroupGetNames(g, &err);
    bool first = true;
    for (const char *n = ko4drIterNextName(names, &err); n && *n;
         n = ko4drIterNextName(names, &err)) {
        if (!first)
            out.put(',');
        first = false;
        if (name_needs_quotes(n))
            out.quoted(n);
        else
            out.put(n);
    }
    ko4drIterQuit(names, &err);
    out.put(") {\n");
}

/* One define line per allowed group name. */
void write_defines(Output &out, ko4drGroupIdT g, const std::string &inner)
{
    ko4drErrorT err;
    ko4drDefinesIdT defines = ko4drGroupGetDefines(g, &err);
    for (ko4drDefineIdT d = ko4drIterNextDefine(defines, &err); d.v2;
         d = ko4drIterNextDefine(defines, &err)) {
        write_comment(out, inner, ko4drDefineGetComment(d, &err));
        ko4drStringT name = "", allowed = "";
        ko4drValueTypeT type = KO4DR_UNDEFINED_VALUETYPE;
        ko4drDefineGetInfo(d, &name, &allowed, &type, &err);
        const char *word = type == KO4DR_BOOLEAN   ? "boolean"
                           : type == KO4DR_INT32   ? "integer"
                           : type == KO4DR_FLOAT32 ? "float"
                           : type == KO4DR_STRING  ? "string"
                                                   : nullptr;
        std::string list = allowed ? allowed : "";
        size_t start = 0;
        do {
            size_t bar = list.find('|', start);
            std::string group = list.substr(start, bar == std::string::npos ? bar : bar - start);
            out.put(inner);
            out.put(word ? "define(" : "define_group(");
            out.put(name ? name : "");
            out.put(',');
            out.put(group);
            if (word) {
                out.put(',');
                out.put(word);
            }
            out.put(");\n");
            start = bar == std::string::npos ? bar : bar + 1;
        } while (start != std::string::npos);
    }
    ko4drIterQuit(defines, &err);
}

/* Whether a single complex value would be written as a bare integer,
 * which directly after the name would read back as one bus-style name. */
bool written_as_bare_integer(const char *name, ko4drValueTypeT type)
{
    return type == KO4DR_BOOLEAN || type == KO4DR_INT32 ||
           (type == KO4DR_FLOAT32 && (is(name, known.curve_y) || is(name, known.vector)));
}

void write_complex(Output &out, ko4drAttrIdT a, const char *name, const std::string &inner)
{
    ko4drErrorT err;
    struct Value {
        ko4drValueTypeT type;
        ko4drInt32T i;
        ko4drFloat64T d;
        ko4drStringT s;
        ko4drBooleanT b;
        ko4drExprT *e;
    };
    ko4drValuesIdT values = ko4drComplexAttrGetValues(a, &err);
    Value v{};
    ko4drIterNextComplexValue(values, &v.type, &v.i, &v.d, &v.s, &v.b, &v.e, &err);
    Value next{};
    if (v.type != KO4DR_UNDEFINED_VALUETYPE)
        ko4drIterNextComplexValue(values, &next.type, &next.i, &next.d, &next.s, &next.b, &next.e,
                                  &err);
    bool single = v.type != KO4DR_UNDEFINED_VALUETYPE && next.type == KO4DR_UNDEFINED_VALUETYPE;
    out.put(single && written_as_bare_integer(name, v.type) ? " (" : "(");

    bool first = true;
    bool is_define_group = is(name, known.define_group);
    bool exp_floats = is(name, known.va_values) || is(name, known.nominal_va_values);
    bool int_floats = is(name, known.curve_y) || is(name, known.vector);
    while (v.type != KO4DR_UNDEFINED_VALUETYPE) {
        if (!first)
            out.put(',');
        switch (v.type) {
        case KO4DR_BOOLEAN: out.integer(v.b); break;
        case KO4DR_INT32: out.integer(v.i); break;
        case KO4DR_FLOAT32:
            if (int_floats)
                out.integer(truncated(v.d));
            else
                out.number(v.d, exp_floats ? Form::Exp6 : Form::Fixed6);
            break;
        case KO4DR_STRING:
            if (is_define_group) {
                out.put(v.s ? v.s : "");
                break;
            }
            if (!first) {
                out.put(" \\\n");
                out.put(inner);
                out.put("  ");
            }
            out.quoted(v.s);
            break;
        case KO4DR_EXPR: /* quoted, so that it reads back as a string of its text */
            out.quoted(expr_text_or_empty(v.e));
            break;
        default: break;
        }
        first = false;
        v = next;
        if (v.type != KO4DR_UNDEFINED_VALUETYPE)
            ko4drIterNextComplexValue(values, &next.type, &next.i, &next.d, &next.s, &next.b,
                                      &next.e, &err);
    }
    ko4drIterQuit(values, &err);
    out.put(");\n");
}

/* The value part of a floating attribute that is not a variable:
 * " : %1.6f;" and its exceptions by name and group type. */
void write_simple_float(Output &out, const char *group_type, const char *name, double d)
{
    out.put(" : ");
    if (is_int_float_name(name))
        out.integer(truncated(d));
    else if ((is(group_type, known.leakage_power) && is(name, known.value)) ||
             is(name, known.cell_leakage_power) || is(group_type, known.gate_leakage) ||
             is(group_type, known.pg_current) || is(group_type, known.intrinsic_capacitance) ||
             (is(group_type, known.wire_load) && is(name, known.resistance)))
        out.number(d, Form::Exp6);
    else if (is(group_type, known.cell) && (is(name, known.maxx) || is(name, known.maxy)))
        out.number(d, Form::General);
    else
        out.number(d, Form::Fixed6);
    out.put(";\n");
}

void write_simple(Output &out, ko4drAttrIdT a, const char *group_type, const char *name)
{
    ko4drErrorT err;
    bool var = ko4drSimpleAttrGetIsVar(a, &err) != 0;
    const char *sep = var ? " = " : " : ";
    ko4drValueTypeT type = ko4drSimpleAttrGetValueType(a, &err);
    if (type == KO4DR_FLOAT32 && !var) {
        write_simple_float(out, group_type, name, ko4drSimpleAttrGetFloat64Value(a, &err));
        return;
    }
    out.put(sep);
    switch (type) {
    case KO4DR_BOOLEAN: out.put(ko4drSimpleAttrGetBooleanValue(a, &err) ? "true" : "false"); break;
    case KO4DR_INT32: out.integer(ko4drSimpleAttrGetInt32Value(a, &err)); break;
    case KO4DR_STRING: out.quoted(ko4drSimpleAttrGetStringValue(a, &err)); break;
    case KO4DR_FLOAT32: out.number(ko4drSimpleAttrGetFloat64Value(a, &err), Form::Fixed6); break;
    case KO4DR_EXPR: { /* an expression without a text form is written as "" */
        const char *t = expr_text_or_empty(ko4drSimpleAttrGetExprValue(a, &err));
        if (*t)
            out.put(t);
        else
            out.quoted("");
        break;
    }
    default: /* no value: an empty string keeps the attribute readable */ out.quoted(""); break;
    }
    out.put(";\n");
}

/* The attributes held back to the end of the group, with " : " always. */
void write_held_back(Output &out, ko4drGroupIdT g, const std::string &inner)
{
    ko4drErrorT err;
    ko4drAttrsIdT attrs = ko4drGroupGetAttrs(g, &err);
    for (ko4drAttrIdT a = ko4drIterNextAttr(attrs, &err); a.v2;
         a = ko4drIterNextAttr(attrs, &err)) {
        const char *name = ko4drAttrGetName(a, &err);
        if (ko4drAttrGetAttrType(a, &err) != KO4DR_SIMPLE || !is_held_back(name))
            continue;
        ko4drValueTypeT type = ko4drSimpleAttrGetValueType(a, &err);
        if (type != KO4DR_STRING && type != KO4DR_INT32 && type != KO4DR_FLOAT32 &&
            type != KO4DR_BOOLEAN)
            continue;
        write_comment(out, inner, ko4drAttrGetComment(a, &err));
        out.put(inner);
        out.put(name);
        out.put(" : ");
        switch (type) {
        case KO4DR_STRING: out.quoted(ko4drSimpleAttrGetStringValue(a, &err)); break;
        case KO4DR_INT32: out.integer(ko4drSimpleAttrGetInt32Value(a, &err)); break;
        case KO4DR_FLOAT32:
            out.number(ko4drSimpleAttrGetFloat64Value(a, &err), Form::Fixed6);
            break;
        default: out.put(ko4drSimpleAttrGetBooleanValue(a, &err) ? "true" : "false"); break;
        }
        out.put(";\n");
    }
    ko4drIterQuit(attrs, &err);
}

/* The attributes in their order, except those held back; returns whether
 * any was held back. */
bool write_attrs(Output &out, ko4drGroupIdT g, const char *group_type, const std::string &inner)
{
    ko4drErrorT err;
    bool held_back = false;
    ko4drAttrsIdT attrs = ko4drGroupGetAttrs(g, &err);
    for (ko4drAttrIdT a = ko4drIterNextAttr(attrs, &err); a.v2;
         a = ko4drIterNextAttr(attrs, &err)) {
        const char *name = ko4drAttrGetName(a, &err);
        bool complex = ko4drAttrGetAttrType(a, &err) == KO4DR_COMPLEX;
        if (!complex && is_held_back(name)) {
            held_back = true;
            continue;
        }
        write_comment(out, inner, ko4drAttrGetComment(a, &err));
        out.put(inner);
        out.put(name);
        if (complex)
            write_complex(out, a, name, inner);
        else
            write_simple(out, a, group_type, name);
    }
    ko4drIterQuit(attrs, &err);
    return held_back;
}

/* Whether a cell passes the filter: one of its names equals it, ignoring case. */
bool cell_passes(ko4drGroupIdT cell, const char *filter)
{
    ko4drErrorT err;
    ko4drNamesIdT names = ko4drGroupGetNames(cell, &err);
    bool pass = false;
    for (const char *n = ko4drIterNextName(names, &err); n && !pass;
         n = ko4drIterNextName(names, &err))
        pass = strcasecmp(n, filter) == 0;
    ko4drIterQuit(names, &err);
    return pass;
}

void write_group(Output &out, ko4drGroupIdT g, std::string &indent, const char *filter)
{
    ko4drErrorT err;
    const char *type = ko4drGroupGetGroupType(g, &err);
    if (!type)
        type = "";
    write_comment(out, indent, ko4drGroupGetComment(g, &err));
    write_head(out, g, indent);
    indent.push_back('\t');
    write_defines(out, g, indent);
    bool held_back = write_attrs(out, g, type, indent);

    ko4drGroupsIdT children = ko4drGroupGetGroups(g, &err);
    for (ko4drGroupIdT c = ko4drIterNextGroup(children, &err); c.v2;
         c = ko4drIterNextGroup(children, &err)) {
        if (filter && *filter && is(ko4drGroupGetGroupType(c, &err), known.cell) &&
            !cell_passes(c, filter))
            continue;
        write_group(out, c, indent, nullptr);
    }
    ko4drIterQuit(children, &err);

    if (held_back)
        write_held_back(out, g, indent);
    indent.pop_back();
    out.put(indent);
    out.put("}\n");
}

/* Sets nocheck and debug mode for the write and gives the caller's modes
 * back when it ends. */
class WriteModes {
public:
    WriteModes() : nocheck_(session.nocheck), debug_(session.debug)
    {
        ko4drErrorT err;
        ko4drPISetNocheckMode(&err);
    }
    ~WriteModes()
    {
        session.nocheck = nocheck_;
        session.debug = debug_;
    }
    void debug_on()
    {
        ko4drErrorT err;
        ko4drPISetDebugMode(&err);
    }

private:
    bool nocheck_, debug_;
};

} // namespace

} // namespace dravik

using namespace dravik;

/* Writes group, with everything below it (only the cells named cell_filter
 * when it is given), to the file file_name, created or truncated.
 * Results: KO4DR_NO_ERROR; the code of the group handle's refusal when it
 * is not a live group (nothing written, no file created); KO4DR_INVALID_NAME
 * when the file cannot be created; KO4DR_INTERNAL_SYSTEM_ERROR when writing
 * it failed. The caller's modes are the same afterwards. */
extern "C" void ko4drWriteDravikFile(ko4drStringT file_name, ko4drGroupIdT group,
                                     ko4drStringT cell_filter, ko4drErrorT *err)
{
    err = error_slot(err);
    if (!ko4drObjectIsUsable(group, err)) {
        resolve_group(group, err, nullptr); /* says why: a write that did nothing failed */
        return;
    }
    trace::record(trace::Call::WriteDravikFile, {file_name, group, cell_filter});
    trace::Suspend quiet;
    if (!resolve_group(group, err, nullptr))
        return;
    WriteModes modes;
    FILE *f = file_name ? std::fopen(file_name, "w") : nullptr;
    if (!f) {
        *err = KO4DR_INVALID_NAME;
        return;
    }
    modes.debug_on();
    known = Known::lookup();
    {
        Output out(f);
        std::string indent;
        write_group(out, group, indent, cell_filter);
    }
    bool failed = std::ferror(f) != 0;
    if (std::fclose(f) != 0 || failed)
        *err = KO4DR_INTERNAL_SYSTEM_ERROR;
    else
        *err = KO4DR_NO_ERROR;
}
