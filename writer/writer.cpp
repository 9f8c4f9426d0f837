/* The writer: writes a group of the object store, with everything below
 * it, as library text that the reader reads back, and that gives the same
 * text when what was read is written again. It reads the store only
 * through the interface functions. */
#include <charconv>
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "handles.h"
#include "internal.h"
#include "float_forms.h"
#include "tracer.h"

namespace dravik {

namespace {

using writer::Form;

/* Output of one write: text gathered in a buffer and handed to the file a
 * block at a time. The buffer grows as text comes (up to a block), so a
 * small write does not pay for a block of memory. */
class Output {
public:
    explicit Output(FILE *f) : f_(f) {}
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
    /* A floating value in form (exact when the switch is on); a value
     * without a number text (NaN) as the string "nan". */
    void number(double v, Form form)
    {
        char tmp[writer::kNumberRoom];
        size_t n = writer::float_text(tmp, v, form, writer::exact_floats);
        if (n)
            put(tmp, n);
        else
            quoted("nan");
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

/* Whether s spells one of the reader's keywords: "define", "define_group",
 * or "true" or "false" in any letter case (which read back as a boolean,
 * not as the text). */
bool is_keyword(const char *s)
{
    return std::strcmp(s, "define") == 0 || std::strcmp(s, "define_group") == 0 ||
           strcasecmp(s, "true") == 0 || strcasecmp(s, "false") == 0;
}

/* A group name needs quotes when it starts with a digit, holds anything
 * but ASCII letters and digits, or is a keyword. */
bool name_needs_quotes(const char *name)
{
    if (name[0] >= '0' && name[0] <= '9')
        return true;
    for (const unsigned char *p = (const unsigned char *)name; *p; p++)
        if (!is_ascii_alnum(*p))
            return true;
    return is_keyword(name);
}

/* The characters the reader takes into one identifier. */
bool is_identifier_char(unsigned char c)
{
    return is_ascii_alnum(c) || (c && std::strchr("_!#$%&?^~+-.<>@|", c));
}

/* Whether all of s is one number as the reader scans numbers: an optional
 * sign, digits with at most one point (at least a point or a digit), and
 * an optional exponent with at least one digit. */
bool is_whole_number(const char *s)
{
    const char *p = s + (*s == '+' || *s == '-');
    const char *digits = p;
    while (*p >= '0' && *p <= '9')
        p++;
    bool mantissa = p > digits;
    if (*p == '.') {
        mantissa = true;
        for (p++; *p >= '0' && *p <= '9'; p++) {
        }
    }
    if (!mantissa)
        return false;
    if (*p == 'e' || *p == 'E') {
        const char *e = p + 1 + (p[1] == '+' || p[1] == '-');
        if (*e >= '0' && *e <= '9') {
            while (*e >= '0' && *e <= '9')
                e++;
            p = e;
        }
    }
    return *p == '\0';
}

/* A name in a define line is written bare when it reads back as one
 * identifier with the same text, and quoted otherwise (so that a name such
 * as "my attr" or "12" stays readable). */
bool define_name_needs_quotes(const char *name)
{
    if (!*name || is_keyword(name) || is_whole_number(name) || std::strcmp(name, "+") == 0 ||
        std::strcmp(name, "-") == 0)
        return true;
    for (const unsigned char *p = (const unsigned char *)name; *p; p++)
        if (!is_identifier_char(*p))
            return true;
    return false;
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

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

/* The longest comment text the reader keeps (a longer one it drops). */
constexpr size_t kReaderCommentLimit = 1048575;

/* A comment: its text between the opening slash and star and the closing
 * star and slash, with a blank after the opening and before the closing
 * only when the text does not already begin or end with a blank, tab or
 * line end. A text read from a file holds the blanks it was written with,
 * so it comes out the same however often it is read and written. No blank
 * is added that would make the text too long for the reader to keep. A
 * "*" directly followed by "/" inside the text (which only a text set
 * through the interface can hold) is written with a blank between them,
 * so that it does not end the comment. */
void put_comment(Output &out, const char *comment)
{
    size_t n = std::strlen(comment);
    if (n == 0)
        return;
    size_t room = n < kReaderCommentLimit ? kReaderCommentLimit - n : 0; /* for blanks */
    bool blank_before = !is_blank(comment[0]) && room > 0;
    bool blank_after = !is_blank(comment[n - 1]) && room > (blank_before ? 1u : 0u);
    out.put("/*");
    if (blank_before)
        out.put(' ');
    const char *p = comment;
    for (const char *close; (close = std::strstr(p, "*/")) != nullptr; p = close + 1) {
        out.put(p, (size_t)(close - p) + 1);
        out.put(' ');
    }
    out.put(p);
    if (blank_after)
        out.put(' ');
    out.put("*/");
}

/* How each statement of a group begins: its comment, its indentation and
 * its first word. A comment normally stands on its own line before the
 * statement. But the reader gives a comment that directly follows a
 * group's "{" to that group when the group has no comment of its own; so
 * in such a group the first statement carries its comment after its first
 * word, where the reader gives it to that statement. */
class Statements {
public:
    Statements(const std::string &indent, bool group_has_comment)
        : indent_(indent), first_comment_inline_(!group_has_comment)
    {
    }
    /* Writes the comment (null or empty: none) and the indentation and word
     * that begin the next statement. */
    void begin(Output &out, const char *comment, const char *word)
    {
        bool has_comment = comment && *comment;
        if (has_comment && !first_comment_inline_) {
            out.put(indent_);
            put_comment(out, comment);
            out.put('\n');
        }
        out.put(indent_);
        out.put(word);
        if (has_comment && first_comment_inline_) {
            out.put(' ');
            put_comment(out, comment);
        }
        first_comment_inline_ = false;
    }
    const std::string &indent() const { return indent_; }

private:
    const std::string &indent_;
    bool first_comment_inline_;
};

/* ---- Expressions -------------------------------------------------------- */

/* The text of an expression (empty when it has none: a null expression or
 * one with a part without a text form, such as a boolean leaf). Like the
 * interface's text form, except that a unary operator is followed by a
 * blank unless a parenthesis follows it ("- vdd", which reads back as the
 * same expression, not as the identifier "-vdd"), and an infinite leaf is
 * "1e999" or "-1e999", which reads back as that number. Iterative, so deep
 * trees cannot exhaust the stack. */
std::string expression_text(ko4drExprT *root)
{
    ko4drErrorT err;
    std::string text;
    const char *whole = root ? ko4drExprToString(root, &err) : nullptr;
    if (!whole || !*whole)
        return text; /* no text form: nothing of the tree renders */
    struct Step {
        ko4drExprT *node;  /* a node still to render */
        const char *piece; /* or a literal piece of text */
    };
    std::vector<Step> steps{{root, nullptr}};
    while (!steps.empty()) {
        Step s = steps.back();
        steps.pop_back();
        if (s.piece) {
            text += s.piece;
            continue;
        }
        ko4drExprT *e = s.node;
        ko4drExprTypeT type = ko4drExprGetType(e, &err);
        if (type == KO4DR_EXPR_VAL) {
            ko4drValueTypeT value_type = ko4drValExprGetValueType(e, &err);
            if (value_type == KO4DR_STRING) {
                text += ko4drStringValExprGetString(e, &err);
            } else if (value_type == KO4DR_INT32) {
                text += std::to_string(ko4drIntValExprGetInt(e, &err));
            } else if (std::isinf(ko4drDoubleValExprGetDouble(e, &err))) {
                text += ko4drDoubleValExprGetDouble(e, &err) < 0 ? "-1e999" : "1e999";
            } else { /* the interface's text of a float, which reads back the same */
                text += ko4drExprToString(e, &err);
            }
            continue;
        }
        ko4drExprT *left = ko4drOpExprGetLeftExpr(e, &err);
        if (type == KO4DR_EXPR_OP_PAREN) {
            text += '(';
            steps.push_back({nullptr, ")"});
            steps.push_back({left, nullptr});
            continue;
        }
        const char *infix = type == KO4DR_EXPR_OP_ADD   ? " + "
                            : type == KO4DR_EXPR_OP_SUB ? " - "
                            : type == KO4DR_EXPR_OP_MUL ? " * "
                                                        : " / ";
        ko4drExprT *right = ko4drOpExprGetRightExpr(e, &err);
        if (!right) { /* unary plus or minus */
            text += infix[1];
            if (ko4drExprGetType(left, &err) != KO4DR_EXPR_OP_PAREN)
                text += ' ';
            steps.push_back({left, nullptr});
            continue;
        }
        steps.push_back({right, nullptr});
        steps.push_back({nullptr, infix});
        steps.push_back({left, nullptr});
    }
    return text;
}

/* ---- Defines -------------------------------------------------------------- */

/* A name of a define line, bare or quoted (define_name_needs_quotes). */
void put_define_name(Output &out, const char *name)
{
    if (define_name_needs_quotes(name))
        out.quoted(name);
    else
        out.put(name);
}

/* One define line per allowed group name, a name that the list holds
 * twice written once: the reader refuses the second line of a name, so
 * only then does the text read back to what writes it again. */
void write_defines(Output &out, ko4drGroupIdT g, Statements &statements)
{
    ko4drErrorT err;
    ko4drDefinesIdT defines = ko4drGroupGetDefines(g, &err);
    for (ko4drDefineIdT d = ko4drIterNextDefine(defines, &err); d.v2;
         d = ko4drIterNextDefine(defines, &err)) {
        const char *comment = ko4drDefineGetComment(d, &err);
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
        std::vector<std::string> written; /* the group names of this define's lines */
        do {
            size_t bar = list.find('|', start);
            std::string group = list.substr(start, bar == std::string::npos ? bar : bar - start);
            bool first = start == 0;
            start = bar == std::string::npos ? bar : bar + 1;
            if (std::find(written.begin(), written.end(), group) != written.end())
                continue;
            written.push_back(group);
            if (first) {
                statements.begin(out, comment, word ? "define" : "define_group");
            } else {
                out.put(statements.indent());
                out.put(word ? "define" : "define_group");
            }
            out.put('(');
            put_define_name(out, name ? name : "");
            out.put(',');
            put_define_name(out, group.c_str());
            if (word) {
                out.put(',');
                out.put(word);
            }
            out.put(");\n");
        } while (start != std::string::npos);
    }
    ko4drIterQuit(defines, &err);
}

/* ---- Attributes ---------------------------------------------------------- */

/* One value of a complex attribute as the iterator gives it. */
struct ComplexValue {
    ko4drValueTypeT type;
    ko4drInt32T i;
    ko4drFloat64T d;
    ko4drStringT s;
    ko4drBooleanT b;
    ko4drExprT *e;

    /* Fetches the next value; type is KO4DR_UNDEFINED_VALUETYPE at the end. */
    void next(ko4drValuesIdT values)
    {
        ko4drErrorT err;
        type = KO4DR_UNDEFINED_VALUETYPE;
        ko4drIterNextComplexValue(values, &type, &i, &d, &s, &b, &e, &err);
    }
};

/* Writes into buf the text of a value written without quotes (a number,
 * a boolean as 1 or 0) and returns its length; 0 for a value written as a
 * quoted text (a string, an expression, a NaN) or not at all. */
size_t bare_value_text(char *buf, const ComplexValue &v, Form float_form)
{
    std::to_chars_result r{buf, std::errc()};
    switch (v.type) {
    case KO4DR_BOOLEAN: r = std::to_chars(buf, buf + 24, v.b ? 1 : 0); break;
    case KO4DR_INT32: r = std::to_chars(buf, buf + 24, v.i); break;
    case KO4DR_FLOAT32: return writer::float_text(buf, v.d, float_form, writer::exact_floats);
    default: return 0;
    }
    return (size_t)(r.ptr - buf);
}

/* Whether a value text is all digits and minus signs, so that written as
 * the only value directly after the name it would read back as one
 * bus-style name (such as x(4)). */
bool joins_the_name(const char *text, size_t n)
{
    if (n == 0)
        return false;
    for (size_t k = 0; k < n; k++)
        if (!((text[k] >= '0' && text[k] <= '9') || text[k] == '-'))
            return false;
    return true;
}

/* The values and closing of a complex attribute, after its name. Numbers
 * and booleans are written bare; every other value is a quoted text, and
 * a quoted text after the first value starts a continued line. */
void write_complex(Output &out, ko4drAttrIdT a, const char *name, const std::string &inner)
{
    ko4drErrorT err;
    bool is_define_group = is(name, known.define_group);
    Form float_form = is(name, known.va_values) || is(name, known.nominal_va_values) ? Form::Exp6
                      : is(name, known.curve_y) || is(name, known.vector)            ? Form::Integer
                                                                                     : Form::Fixed6;
    ko4drValuesIdT values = ko4drComplexAttrGetValues(a, &err);
    ComplexValue v{}, next{};
    v.next(values);
    if (v.type != KO4DR_UNDEFINED_VALUETYPE)
        next.next(values);
    char text[writer::kNumberRoom];
    size_t n = bare_value_text(text, v, float_form);
    bool single = v.type != KO4DR_UNDEFINED_VALUETYPE && next.type == KO4DR_UNDEFINED_VALUETYPE;
    out.put(single && joins_the_name(text, n) ? " (" : "(");

    bool first = true;
    while (v.type != KO4DR_UNDEFINED_VALUETYPE) {
        if (!first)
            out.put(',');
        if (n) {
            out.put(text, n);
        } else if (v.type == KO4DR_STRING && is_define_group) {
            out.put(v.s ? v.s : "");
        } else if (v.type == KO4DR_STRING || v.type == KO4DR_EXPR || v.type == KO4DR_FLOAT32) {
            if (!first) {
                out.put(" \\\n");
                out.put(inner);
                out.put("  ");
            }
            if (v.type == KO4DR_STRING)
                out.quoted(v.s);
            else if (v.type == KO4DR_EXPR) /* it reads back as a string of its text */
                out.quoted(expression_text(v.e).c_str());
            else
                out.quoted("nan");
        }
        first = false;
        v = next;
        if (v.type != KO4DR_UNDEFINED_VALUETYPE) {
            next.next(values);
            n = bare_value_text(text, v, float_form);
        }
    }
    ko4drIterQuit(values, &err);
    out.put(");\n");
}

/* The form of a floating attribute that is not a variable, by its name
 * and its group's type. */
Form simple_float_form(const char *group_type, const char *name)
{
    if (is_int_float_name(name))
        return Form::Integer;
    if ((is(group_type, known.leakage_power) && is(name, known.value)) ||
        is(name, known.cell_leakage_power) || is(group_type, known.gate_leakage) ||
        is(group_type, known.pg_current) || is(group_type, known.intrinsic_capacitance) ||
        (is(group_type, known.wire_load) && is(name, known.resistance)))
        return Form::Exp6;
    if (is(group_type, known.cell) && (is(name, known.maxx) || is(name, known.maxy)))
        return Form::General;
    return Form::Fixed6;
}

/* The value of an expression attribute. An expression that is a single
 * value (only one made through the interface is: the reader stores such a
 * value as itself) is written as that value, so that what is read back is
 * written the same way; any other expression as its text, or as "" when
 * it has none. */
void put_expression_value(Output &out, ko4drExprT *e, Form float_form)
{
    ko4drErrorT err;
    if (e && ko4drExprGetType(e, &err) == KO4DR_EXPR_VAL) {
        switch (ko4drValExprGetValueType(e, &err)) {
        case KO4DR_STRING: out.quoted(ko4drStringValExprGetString(e, &err)); return;
        case KO4DR_INT32: out.integer(ko4drIntValExprGetInt(e, &err)); return;
        case KO4DR_FLOAT32: out.number(ko4drDoubleValExprGetDouble(e, &err), float_form); return;
        case KO4DR_BOOLEAN:
            out.put(ko4drBooleanValExprGetBoolean(e, &err) ? "true" : "false");
            return;
        default: break;
        }
    }
    std::string t = expression_text(e);
    if (t.empty())
        out.quoted("");
    else
        out.put(t);
}

void write_simple(Output &out, ko4drAttrIdT a, const char *group_type, const char *name)
{
    ko4drErrorT err;
    bool var = ko4drSimpleAttrGetIsVar(a, &err) != 0;
    Form float_form = var ? Form::Fixed6 : simple_float_form(group_type, name);
    out.put(var ? " = " : " : ");
    switch (ko4drSimpleAttrGetValueType(a, &err)) {
    case KO4DR_BOOLEAN: out.put(ko4drSimpleAttrGetBooleanValue(a, &err) ? "true" : "false"); break;
    case KO4DR_INT32: out.integer(ko4drSimpleAttrGetInt32Value(a, &err)); break;
    case KO4DR_STRING: out.quoted(ko4drSimpleAttrGetStringValue(a, &err)); break;
    case KO4DR_FLOAT32: out.number(ko4drSimpleAttrGetFloat64Value(a, &err), float_form); break;
    case KO4DR_EXPR:
        put_expression_value(out, ko4drSimpleAttrGetExprValue(a, &err), float_form);
        break;
    default: /* no value: an empty string keeps the attribute readable */ out.quoted(""); break;
    }
    out.put(";\n");
}

/* Whether a held-back attribute is written: a simple one whose value is a
 * string, an integer, a floating value or a boolean. */
bool held_back_is_written(ko4drAttrIdT a)
{
    ko4drErrorT err;
    if (ko4drAttrGetAttrType(a, &err) != KO4DR_SIMPLE || !is_held_back(ko4drAttrGetName(a, &err)))
        return false;
    ko4drValueTypeT type = ko4drSimpleAttrGetValueType(a, &err);
    return type == KO4DR_STRING || type == KO4DR_INT32 || type == KO4DR_FLOAT32 ||
           type == KO4DR_BOOLEAN;
}

/* The attributes held back to the end of the group, with " : " always. */
void write_held_back(Output &out, ko4drGroupIdT g, Statements &statements)
{
    ko4drErrorT err;
    ko4drAttrsIdT attrs = ko4drGroupGetAttrs(g, &err);
    for (ko4drAttrIdT a = ko4drIterNextAttr(attrs, &err); a.v2;
         a = ko4drIterNextAttr(attrs, &err)) {
        if (!held_back_is_written(a))
            continue;
        statements.begin(out, ko4drAttrGetComment(a, &err), ko4drAttrGetName(a, &err));
        out.put(" : ");
        switch (ko4drSimpleAttrGetValueType(a, &err)) {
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
bool write_attrs(Output &out, ko4drGroupIdT g, const char *group_type, Statements &statements)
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
        statements.begin(out, ko4drAttrGetComment(a, &err), name);
        if (complex)
            write_complex(out, a, name, statements.indent());
        else
            write_simple(out, a, group_type, name);
    }
    ko4drIterQuit(attrs, &err);
    return held_back;
}

/* ---- Groups -------------------------------------------------------------- */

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

/* The names of a group's head, from the blank after its type to ") {". */
void write_names(Output &out, ko4drGroupIdT g)
{
    ko4drErrorT err;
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

/* Writes g, a statement of its owner begun through statements (or, for
 * the group written by the caller, with none), and everything below it. */
void write_group(Output &out, ko4drGroupIdT g, Statements *statements, std::string &indent,
                 const char *filter)
{
    ko4drErrorT err;
    const char *type = ko4drGroupGetGroupType(g, &err);
    if (!type)
        type = "";
    const char *comment = ko4drGroupGetComment(g, &err);
    if (statements) {
        statements->begin(out, comment, type);
    } else {
        if (comment && *comment) {
            put_comment(out, comment);
            out.put('\n');
        }
        out.put(type);
    }
    write_names(out, g);

    indent.push_back('\t');
    Statements body(indent, comment && *comment);
    write_defines(out, g, body);
    bool held_back = write_attrs(out, g, type, body);

    ko4drGroupsIdT children = ko4drGroupGetGroups(g, &err);
    for (ko4drGroupIdT c = ko4drIterNextGroup(children, &err); c.v2;
         c = ko4drIterNextGroup(children, &err)) {
        if (filter && *filter && is(ko4drGroupGetGroupType(c, &err), known.cell) &&
            !cell_passes(c, filter))
            continue;
        write_group(out, c, &body, indent, nullptr);
    }
    ko4drIterQuit(children, &err);

    if (held_back)
        write_held_back(out, g, body);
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
        write_group(out, group, nullptr, indent, cell_filter);
    }
    bool failed = std::ferror(f) != 0;
    if (std::fclose(f) != 0 || failed)
        *err = KO4DR_INTERNAL_SYSTEM_ERROR;
    else
        *err = KO4DR_NO_ERROR;
}
