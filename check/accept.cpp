/* The accepted entries: parsing the accept format into attribute records
 * of the same shape as the syntax tables', and the lookups the check
 * makes. The format, one entry per line, '#' starting a comment:
 *
 *   GROUP NAME : KIND          simple attribute; KIND string, boolean,
 *                              integer, float, virtual or enum(VALUE, ...)
 *   GROUP NAME (TYPE, ...)     complex attribute; TYPE string, integer or
 *                              float, a '?' after one making it and the rest
 *                              optional, '...' last accepting any more
 *   GROUP NAME += VALUE, ...   values added to an enumeration
 *   loose unquoted-strings     booleans and numbers taken as string text
 *   loose quoted-booleans      "true"/"false" taken as booleans for defines
 *
 * GROUP is a group type, or several joined with '|'. */
#include "accept.h"
#include "check_state.h"
#include "tracer.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dravik {

namespace {


/* ---- Parsing -------------------------------------------------------- */

struct Token {
    std::string text;
    bool quoted = false;
};

/* The tokens of one line: the punctuation ':' '(' ')' ',' '?' '+=' '...',
 * quoted strings, and words (runs of any other non-blank characters).
 * False with the problem in problem for an unclosed quote. */
bool tokenize(std::string_view line, std::vector<Token> &tokens, std::string &problem)
{
    tokens.clear();
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (std::isspace((unsigned char)c)) {
            i++;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            size_t end = line.find('"', i + 1);
            if (end == std::string_view::npos) {
                problem = "a quote that is not closed";
                return false;
            }
            tokens.push_back({std::string(line.substr(i + 1, end - i - 1)), true});
            i = end + 1;
        } else if (line.substr(i, 3) == "...") {
            tokens.push_back({"...", false});
            i += 3;
        } else if (line.substr(i, 2) == "+=") {
            tokens.push_back({"+=", false});
            i += 2;
        } else if (std::strchr(":(),?", c)) {
            tokens.push_back({std::string(1, c), false});
            i++;
        } else {
            size_t start = i;
            while (i < line.size() && !std::isspace((unsigned char)line[i]) &&
                   !std::strchr(":(),?\"#", line[i]) && line.substr(i, 2) != "+=")
                i++;
            tokens.push_back({std::string(line.substr(start, i - start)), false});
        }
    }
    return true;
}

/* Whether token t is the punctuation p (never a quoted text). */
bool is(const Token &t, const char *p) { return !t.quoted && t.text == p; }

/* Whether text is a name: letters, digits and '_' (not first a digit). */
bool is_name(const std::string &text)
{
    if (text.empty() || std::isdigit((unsigned char)text[0]))
        return false;
    for (char c : text)
        if (!std::isalnum((unsigned char)c) && c != '_')
            return false;
    return true;
}

/* The group types of a GROUP word ("ff|latch"); false when one is not a
 * name. */
bool group_list(const std::string &word, std::vector<std::string> &groups)
{
    groups.clear();
    size_t start = 0;
    for (;;) {
        size_t bar = word.find('|', start);
        std::string one = word.substr(start, bar == std::string::npos ? bar : bar - start);
        if (!is_name(one))
            return false;
        groups.push_back(one);
        if (bar == std::string::npos)
            return true;
        start = bar + 1;
    }
}

/* Values separated by commas from tokens[i] on, up to the end or to a
 * closing ')' (consumed when close is set). False with a problem. */
bool value_list(const std::vector<Token> &tokens, size_t &i, bool close,
                std::vector<std::string> &values, std::string &problem)
{
    values.clear();
    while (i < tokens.size() && !(close && is(tokens[i], ")"))) {
        const Token &t = tokens[i];
        if (!t.quoted && std::strchr(":(),?", t.text[0])) {
            problem = "expected a value, found '" + t.text + "'";
            return false;
        }
        values.push_back(t.text);
        i++;
        if (i < tokens.size() && is(tokens[i], ","))
            i++;
    }
    if (close) {
        if (i == tokens.size()) {
            problem = "a '(' without its ')'";
            return false;
        }
        i++;
    }
    if (values.empty()) {
        problem = "no values given";
        return false;
    }
    return true;
}

/* The simple kind named word, or false. */
bool simple_kind(const std::string &word, dravsynt_attr_type &kind)
{
    static const std::pair<const char *, dravsynt_attr_type> kKinds[] = {
        {"string", SYNTAX_ATTRTYPE_STRING},   {"boolean", SYNTAX_ATTRTYPE_BOOLEAN},
        {"integer", SYNTAX_ATTRTYPE_INT},     {"float", SYNTAX_ATTRTYPE_FLOAT},
        {"virtual", SYNTAX_ATTRTYPE_VIRTUAL}, {"enum", SYNTAX_ATTRTYPE_ENUM},
    };
    for (const auto &k : kKinds)
        if (word == k.first) {
            kind = k.second;
            return true;
        }
    return false;
}

/* The argument kind named word, or false. */
bool argument_kind(const std::string &word, dravsynt_attr_type &kind)
{
    if (word == "string")
        kind = SYNTAX_ATTRTYPE_STRING;
    else if (word == "integer")
        kind = SYNTAX_ATTRTYPE_INT;
    else if (word == "float")
        kind = SYNTAX_ATTRTYPE_FLOAT;
    else
        return false;
    return true;
}

/* The argument list of a complex entry from tokens[i] (after its '(') to
 * the closing ')', which ends the line. */
bool argument_list(const std::vector<Token> &tokens, size_t i, AttrEntry &e, std::string &problem)
{
    std::vector<dravsynt_attr_type> kinds;
    bool open_end = false;
    while (i < tokens.size() && !is(tokens[i], ")")) {
        const Token &t = tokens[i++];
        if (is(t, "...")) {
            open_end = true;
        } else {
            dravsynt_attr_type kind;
            if (open_end || t.quoted || !argument_kind(t.text, kind)) {
                problem = open_end ? "nothing may follow '...'"
                                   : "'" + t.text + "' is no argument kind (string, integer, float)";
                return false;
            }
            kinds.push_back(kind);
            if (i < tokens.size() && is(tokens[i], "?")) {
                if (e.required < 0)
                    e.required = (int32_t)kinds.size() - 1;
                i++;
            } else if (e.required >= 0) {
                problem = "a required argument after an optional one";
                return false;
            }
        }
        if (i < tokens.size() && is(tokens[i], ","))
            i++;
        else if (i < tokens.size() && !is(tokens[i], ")")) {
            problem = "expected ',' or ')' after an argument, found '" + tokens[i].text + "'";
            return false;
        }
    }
    if (i == tokens.size()) {
        problem = "a '(' without its ')'";
        return false;
    }
    if (i + 1 != tokens.size()) {
        problem = "text after the ')'";
        return false;
    }
    if (kinds.empty() && !open_end) {
        problem = "no argument kinds given (write '...' for any arguments)";
        return false;
    }
    if (open_end)
        kinds.push_back(SYNTAX_ATTRTYPE_COMPLEX_LIST);
    e.args.resize(kinds.size());
    for (size_t k = 0; k < kinds.size(); k++) {
        e.args[k].type = kinds[k];
        e.args[k].next = k + 1 < kinds.size() ? &e.args[k + 1] : nullptr;
    }
    e.record.type = kinds[0] == SYNTAX_ATTRTYPE_COMPLEX_LIST ? SYNTAX_ATTRTYPE_COMPLEX_LIST
                                                             : SYNTAX_ATTRTYPE_COMPLEX;
    e.record.u.args = e.args.data();
    return true;
}

/* Points the enumeration record of e at its values. */
void link_enum(AttrEntry &e)
{
    e.enum_pointers.clear();
    for (std::string &t : e.enum_texts)
        e.enum_pointers.push_back(t.data());
    e.enum_record.array = e.enum_pointers.data();
    e.enum_record.size = (int)e.enum_pointers.size();
    e.record.u.stringenum = &e.enum_record;
}

/* What one line adds. */
struct Parsed {
    enum { Nothing, Attr, Addition, LooseStrings, LooseBooleans } what = Nothing;
    AttrEntry attr;
    std::vector<EnumAddition> additions;
};

/* Parses the tokens of one line into parsed; false with a problem. */
bool parse_line(const std::vector<Token> &tokens, Parsed &parsed, std::string &problem)
{
    if (tokens.empty())
        return true;
    if (is(tokens[0], "loose")) {
        if (tokens.size() == 2 && is(tokens[1], "unquoted-strings")) {
            parsed.what = Parsed::LooseStrings;
            return true;
        }
        if (tokens.size() == 2 && is(tokens[1], "quoted-booleans")) {
            parsed.what = Parsed::LooseBooleans;
            return true;
        }
        problem = "'loose' takes one of unquoted-strings, quoted-booleans";
        return false;
    }
    std::vector<std::string> groups;
    if (tokens[0].quoted || !group_list(tokens[0].text, groups)) {
        problem = "'" + tokens[0].text + "' is no group type (or types joined with '|')";
        return false;
    }
    if (tokens.size() < 2 || tokens[1].quoted || !is_name(tokens[1].text)) {
        problem = "expected an attribute name after the group type";
        return false;
    }
    const std::string &name = tokens[1].text;
    if (tokens.size() < 3) {
        problem = "expected ':', '(' or '+=' after " + name;
        return false;
    }
    const Token &op = tokens[2];
    size_t i = 3;
    if (is(op, "+=")) {
        std::vector<std::string> values;
        if (!value_list(tokens, i, false, values, problem))
            return false;
        parsed.what = Parsed::Addition;
        for (const std::string &g : groups)
            parsed.additions.push_back({g, name, values});
        return true;
    }
    AttrEntry &e = parsed.attr;
    e.groups = groups;
    e.name = name;
    if (is(op, "(")) {
        if (!argument_list(tokens, i, e, problem))
            return false;
        parsed.what = Parsed::Attr;
        return true;
    }
    if (!is(op, ":")) {
        problem = "expected ':', '(' or '+=' after " + name + ", found '" + op.text + "'";
        return false;
    }
    dravsynt_attr_type kind;
    if (i >= tokens.size() || tokens[i].quoted || !simple_kind(tokens[i].text, kind)) {
        problem = "expected a kind after ':' (string, boolean, integer, float, virtual, enum)";
        return false;
    }
    i++;
    e.record.type = kind;
    if (kind == SYNTAX_ATTRTYPE_ENUM) {
        if (i >= tokens.size() || !is(tokens[i], "(")) {
            problem = "enum needs its values in parentheses: enum(a, b)";
            return false;
        }
        i++;
        if (!value_list(tokens, i, true, e.enum_texts, problem))
            return false;
    }
    if (i != tokens.size()) {
        problem = "text after the kind: '" + tokens[i].text + "'";
        return false;
    }
    parsed.what = Parsed::Attr;
    return true;
}

/* Adds what a parsed line holds to accept_state. */
void add(Parsed &parsed)
{
    switch (parsed.what) {
    case Parsed::Nothing: break;
    case Parsed::LooseStrings: accept_state.unquoted_strings = true; break;
    case Parsed::LooseBooleans: accept_state.quoted_booleans = true; break;
    case Parsed::Attr: {
        accept_state.attrs.push_back(std::move(parsed.attr));
        AttrEntry &e = accept_state.attrs.back();
        e.record.name = e.name.c_str();
        if (!e.args.empty()) { /* the links point into the moved vector: relink */
            for (size_t k = 0; k < e.args.size(); k++)
                e.args[k].next = k + 1 < e.args.size() ? &e.args[k + 1] : nullptr;
            e.record.u.args = e.args.data();
        }
        if (e.record.type == SYNTAX_ATTRTYPE_ENUM)
            link_enum(e);
        auto &list = accept_state.attrs_by_name[e.name];
        list.insert(list.begin(), &e);
        break;
    }
    case Parsed::Addition:
        for (EnumAddition &a : parsed.additions) {
            accept_state.additions.push_back(std::move(a));
            const EnumAddition &added = accept_state.additions.back();
            accept_state.additions_by_name[added.name].push_back(&added);
        }
        accept_state.merged.clear(); /* built again with the new values */
        break;
    }
}

/* Whether an entry is for groups of type group_type. */
bool for_group(const AttrEntry &e, const char *group_type)
{
    for (const std::string &g : e.groups)
        if (g == group_type)
            return true;
    return false;
}

} // namespace

AcceptedRecord accepted_attribute(const char *group_type, const char *name)
{
    if (accept_state.attrs_by_name.empty() || !group_type || !name)
        return {};
    auto it = accept_state.attrs_by_name.find(name);
    if (it == accept_state.attrs_by_name.end())
        return {};
    for (const AttrEntry *e : it->second)
        if (for_group(*e, group_type))
            return {&e->record, e->required};
    return {};
}

const dravsynt_attribute_info *accepted_enum(const char *group_type, const char *name,
                                             const dravsynt_attribute_info *record)
{
    if (accept_state.additions_by_name.empty() || !record || record->type != SYNTAX_ATTRTYPE_ENUM ||
        !group_type || !name)
        return record;
    auto it = accept_state.additions_by_name.find(name);
    if (it == accept_state.additions_by_name.end())
        return record;
    for (const MergedEnum &m : accept_state.merged)
        if (m.base == record && m.group == group_type)
            return &m.record;
    std::vector<std::string> added;
    for (const EnumAddition *a : it->second)
        if (a->group == group_type)
            added.insert(added.end(), a->values.begin(), a->values.end());
    if (added.empty())
        return record;
    accept_state.merged.emplace_back();
    MergedEnum &m = accept_state.merged.back();
    m.base = record;
    m.group = group_type;
    const dravsynt_string_enum *base = record->u.stringenum;
    for (int i = 0; base && i < base->size; i++)
        m.texts.emplace_back(base->array[i] ? base->array[i] : "");
    m.texts.insert(m.texts.end(), added.begin(), added.end());
    for (std::string &t : m.texts)
        m.pointers.push_back(t.data());
    m.list.array = m.pointers.data();
    m.list.size = (int)m.pointers.size();
    m.record = *record;
    m.record.u.stringenum = &m.list;
    return &m.record;
}

bool accept_unquoted_strings() { return accept_state.unquoted_strings; }

bool accept_quoted_booleans() { return accept_state.quoted_booleans; }

namespace {

/* Parses every line of text into lines; false with the first problem,
 * named "NAME:LINE: why". */
bool parse_entries(const char *text, const char *name, std::vector<Parsed> &lines,
                   std::string &problem)
{
    if (!text)
        text = "";
    std::vector<Token> tokens;
    std::string_view rest = text;
    int line = 0;
    while (!rest.empty()) {
        line++;
        size_t nl = rest.find('\n');
        std::string_view one = rest.substr(0, nl);
        rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
        Parsed parsed;
        std::string why;
        if (!tokenize(one, tokens, why) || !parse_line(tokens, parsed, why)) {
            problem = std::string(name ? name : "accept") + ":" + std::to_string(line) + ": " + why;
            return false;
        }
        if (parsed.what != Parsed::Nothing)
            lines.push_back(std::move(parsed));
    }
    return true;
}

} // namespace

bool accept_entries(const char *text, const char *name, std::string &problem)
{
    std::vector<Parsed> lines;
    if (!parse_entries(text, name, lines, problem))
        return false;
    for (Parsed &p : lines)
        add(p);
    return true;
}

void accept_kits()
{
    /* the shipped text never changes: it is parsed once per process and
     * each load adds copies of its lines */
    static const std::vector<Parsed> kit_lines = [] {
        std::vector<Parsed> lines;
        std::string why;
        parse_entries(kit_entries_text(), "kits.accept", lines, why);
        return lines;
    }();
    for (const Parsed &p : kit_lines) {
        Parsed copy = p;
        add(copy);
    }
}

void accept_clear() { accept_state = AcceptState(); }

} // namespace dravik

using namespace dravik;

namespace {

/* Sets *problem (when given) to the text of the last problem. */
void tell(const char **problem, std::string text)
{
    accept_state.last_problem = std::move(text);
    if (problem)
        *problem = accept_state.last_problem.c_str();
}

} // namespace

/* Adds the entries of text (the accept format) to what every later check
 * accepts. Returns 1, or 0 when a line is malformed: nothing of text is
 * then added and *problem (when problem is not null) is "NAME:LINE: what"
 * (NAME is name, "accept" when null), valid until the next call of these
 * functions. Recorded in trace mode. */
extern "C" int32_t dravik_check_accept_text(const char *text, const char *name,
                                            const char **problem)
{
    trace::record(trace::Call::CheckAcceptText, {text, name});
    std::string why;
    if (!accept_entries(text, name, why)) {
        tell(problem, why);
        return 0;
    }
    return 1;
}

/* The same for the text of the file at path; 0 also when it cannot be read
 * (*problem is then "PATH: the system's reason"). */
extern "C" int32_t dravik_check_accept_file(const char *path, const char **problem)
{
    trace::record(trace::Call::CheckAcceptFile, {path});
    std::FILE *f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) {
        tell(problem, std::string(path ? path : "(null)") + ": " +
                          (path ? std::strerror(errno) : "no file name"));
        return 0;
    }
    std::string text;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, got);
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        tell(problem, std::string(path) + ": read error");
        return 0;
    }
    std::string why;
    if (text.find('\0') != std::string::npos) {
        tell(problem, std::string(path) + ": a NUL byte; not a text file");
        return 0;
    }
    if (!accept_entries(text.c_str(), path, why)) {
        tell(problem, why);
        return 0;
    }
    return 1;
}

/* Adds the entries shipped for the libraries of current kits
 * (dravik_check_kit_entries). Recorded in trace mode. */
extern "C" void dravik_check_accept_kits(void)
{
    trace::record(trace::Call::CheckAcceptKits, {});
    accept_kits();
}

/* The entries shipped for current kits, as text in the accept format;
 * static, valid for the life of the process. */
extern "C" const char *dravik_check_kit_entries(void) { return kit_entries_text(); }

/* Forgets every added entry: checks accept what their tables say. Recorded
 * in trace mode. */
extern "C" void dravik_check_accept_clear(void)
{
    trace::record(trace::Call::CheckAcceptClear, {});
    accept_clear();
}
