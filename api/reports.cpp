/* The report channel: building a report's record, delivering it to the
 * report sink or as its message texts, the rule table's export, and the
 * paths that name the groups reports are about. */
#include "reports.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "handles.h"
#include "internal.h"
#include "view.h"

namespace dravik {

namespace {

/* fmt formatted with args. */
std::string format_args(const char *fmt, va_list args)
{
    va_list again;
    va_copy(again, args);
    char small[256];
    int n = std::vsnprintf(small, sizeof small, fmt, args);
    std::string out;
    if (n >= 0 && (size_t)n < sizeof small) {
        out.assign(small, (size_t)n);
    } else if (n >= 0) {
        out.resize((size_t)n);
        std::vsnprintf(out.data(), (size_t)n + 1, fmt, again);
    }
    va_end(again);
    return out;
}

/* The length of a leading place in a format ("%s:%d, ", "%s:%d: " or
 * "%s:%d "), 0 when it has none. */
size_t leading_place(const char *fmt)
{
    if (std::strncmp(fmt, "%s:%d", 5) != 0)
        return 0;
    if ((fmt[5] == ',' || fmt[5] == ':') && fmt[6] == ' ')
        return 7;
    if (fmt[5] == ' ')
        return 6;
    return 0;
}

/* The string attributes that tell apart the unnamed groups of one owner
 * (timing arcs, power groups, leakage states). */
const char *const kDistinguishing[] = {
    "related_pin", "related_pg_pin", "related_output_pin", "related_bus_pins",
    "timing_type", "when",           "sdf_cond",
};

/* The text of a simple attribute of string value (not an expression), or
 * null. */
const char *string_attr(ko4drGroupIdT group, const char *name)
{
    ko4drAttrIdT a = view::find_attr(group, name);
    if (!a.v2 || view::attr(a)->attr_type != KO4DR_SIMPLE ||
        view::simple_value_type(a) != KO4DR_STRING)
        return nullptr;
    return view::attr(a)->first_value->v.s;
}

/* Whether object is a live group, attribute or define, whose record may
 * be read. */
bool is_live(ko4drObjectIdT object)
{
    return group_handle_live(object) || attr_handle_live(object) || define_handle_live(object);
}

/* The group an object is about: itself for a group, its owner for an
 * attribute or define; the null handle otherwise. */
ko4drGroupIdT group_about(ko4drObjectIdT object)
{
    if (group_handle_live(object))
        return object;
    if (!attr_handle_live(object) && !define_handle_live(object))
        return ko4drGroupIdT{};
    ko4drGroupIdT owner = view::owner(object);
    return group_handle_live(owner) ? owner : ko4drGroupIdT{};
}

} // namespace

std::string group_label(ko4drGroupIdT group)
{
    if (!group_handle_live(group))
        return "";
    const dravik_group *g = view::group(group);
    std::string label = g->type ? g->type : "";
    const dravik_name_entry *n = g->first_name;
    if (n && n->key) {
        label.push_back('(');
        for (bool first = true; n && n->key; n = n->next, first = false)
            label.append(first ? "" : ",").append(view::entry_name(n));
        label.push_back(')');
        return label;
    }
    std::string key;
    for (const char *name : kDistinguishing) {
        const char *v = string_attr(group, name);
        if (v)
            key.append(key.empty() ? "[" : ",").append(name).append("=").append(v);
    }
    label.append(key.empty() ? "()" : key + "]");
    return label;
}

std::string group_path(ko4drObjectIdT object)
{
    std::vector<ko4drGroupIdT> chain; /* the group and its owners, below the top */
    for (ko4drGroupIdT g = group_about(object); g.v2 && view::owner(g).v2; g = view::owner(g))
        chain.push_back(g);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        path.append(path.empty() ? "" : "/").append(group_label(*it));
    return path;
}

bool report_sink_installed() { return session.report_sink != nullptr; }

Report::Report(Rule rule, ko4drErrorT code, ko4drObjectIdT object, const char *fmt, ...)
    : Report(rule, code, object)
{
    va_list args;
    va_start(args, fmt);
    format_first(fmt, args);
    va_end(args);
}

Report Report::formatted(Rule rule, ko4drErrorT code, ko4drObjectIdT object, const char *fmt,
                         va_list args)
{
    Report r(rule, code, object);
    r.format_first(fmt, args);
    return r;
}

void Report::format_first(const char *fmt, va_list args)
{
    va_list rest;
    va_copy(rest, args);
    message_ = format_args(fmt, args);
    /* Only the record needs the text after the place; without a sink it is
     * not made. */
    if (report_sink_installed()) {
        if (size_t skip = leading_place(fmt)) {
            (void)va_arg(rest, const char *); /* the file and line of the place */
            (void)va_arg(rest, int);
            text_ = format_args(fmt + skip, rest);
        } else {
            text_ = message_;
        }
    }
    va_end(rest);
}

void Report::more(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    more_.push_back(format_args(fmt, args));
    va_end(args);
}

void Report::values(const char *const *list, int32_t count)
{
    for (int32_t i = 0; i < count; i++)
        values_.emplace_back(list[i] ? list[i] : "");
}

void Report::related(ko4drObjectIdT object)
{
    if (!is_live(object))
        return;
    const char *file = view::file_name(object);
    related(file ? file : "", view::line_no(object));
}

void Report::related(const char *file, int32_t line)
{
    related_file_ = file ? file : "";
    related_line_ = line > 0 ? line : 0;
}

void Report::place(const char *file, int32_t line)
{
    file_ = file ? file : "";
    line_ = line > 0 ? line : 0;
    placed_ = true;
}

void Report::hint(std::string text) { hint_ = std::move(text); }

void Report::text(const char *fmt, ...)
{
    if (!report_sink_installed())
        return; /* only a record shows it */
    va_list args;
    va_start(args, fmt);
    text_ = format_args(fmt, args);
    va_end(args);
}

void Report::to_handler(ko4drMessageHandlerT handler, const std::string &text,
                        std::string *buffer)
{
    if (!handler)
        return;
    const RuleRow &row = rule_row(rule_);
    ko4drErrorT scratch = KO4DR_NO_ERROR;
    if (!buffer) {
        handler(row.severity, code_, text.c_str(), &scratch);
        return;
    }
    *buffer = text;
    handler(row.severity, code_, buffer->c_str(), &scratch);
}

bool Report::send(ko4drMessageHandlerT handler, std::string *buffer)
{
    const RuleRow &row = rule_row(rule_);
    const bool counts = row.counting == Counting::Counted;
    if (sent_)
        return counts;
    sent_ = true;
    if (session.report_sink) {
        if (!placed_ && is_live(object_)) { /* a report may be about a refused handle */
            const char *file = view::file_name(object_);
            file_ = file ? file : "";
            int32_t line = view::line_no(object_);
            line_ = line > 0 ? line : 0;
        }
        std::string path = group_path(object_);
        std::vector<const char *> more, values;
        for (const std::string &m : more_)
            more.push_back(m.c_str());
        for (const std::string &v : values_)
            values.push_back(v.c_str());
        dravik_report r{};
        r.rule = row.name;
        r.severity = row.severity;
        r.counted = row.counting != Counting::None ? 1 : 0;
        r.code = code_;
        r.file = file_.c_str();
        r.line = line_;
        r.path = path.c_str();
        r.text = text_.c_str();
        r.message = message_.c_str();
        r.more = more.data();
        r.more_count = (int32_t)more.size();
        r.values = values.data();
        r.value_count = (int32_t)values.size();
        r.related_file = related_file_.c_str();
        r.related_line = related_line_;
        r.hint = hint_.c_str();
        session.report_sink(&r, session.report_context);
        return counts;
    }
    if (row.channel != Channel::Handler) {
        dravik_stream stream = row.channel == Channel::Stderr ? DRAVIK_STDERR : DRAVIK_STDOUT;
        dravik_print(stream, "%s", message_.c_str());
        for (const std::string &m : more_)
            dravik_print(stream, "%s", m.c_str());
        return counts;
    }
    to_handler(handler, message_, buffer);
    for (const std::string &v : values_)
        dravik_print(DRAVIK_STDOUT, "%s  ", v.c_str());
    if (buffer && !buffer->empty())
        (*buffer)[0] = '\0';
    for (const std::string &m : more_)
        to_handler(handler, m, buffer);
    return counts;
}

} // namespace dravik

using namespace dravik;

/* Installs the report sink (null: none) and returns the one it replaces. */
extern "C" dravik_report_sink dravik_set_report_sink(dravik_report_sink sink, void *context)
{
    dravik_report_sink old = session.report_sink;
    session.report_sink = sink;
    session.report_context = context;
    return old;
}

extern "C" int32_t dravik_rule_count(void) { return (int32_t)Rule::Count; }

/* Rule i as the interface describes it; null outside 0 .. count - 1. */
extern "C" const dravik_rule *dravik_rule_at(int32_t i)
{
    static dravik_rule rules[(size_t)Rule::Count];
    static bool made = false;
    if (i < 0 || i >= (int32_t)Rule::Count)
        return nullptr;
    if (!made) {
        for (size_t k = 0; k < (size_t)Rule::Count; k++) {
            const RuleRow &row = rule_row((Rule)k);
            rules[k] = {row.name, row.severity, row.counting != Counting::None ? 1 : 0,
                        row.description};
        }
        made = true;
    }
    return &rules[i];
}

/* The path of a group below its top-level group; valid until the next call
 * of dravik_group_path or dravik_group_label. */
extern "C" ko4drStringT dravik_group_path(ko4drGroupIdT group)
{
    session.path_text = group_handle_live(group) ? group_path(group) : std::string();
    return session.path_text.c_str();
}

/* The label of a group, as the last step of its path. */
extern "C" ko4drStringT dravik_group_label(ko4drGroupIdT group)
{
    session.label_text = group_label(group);
    return session.label_text.c_str();
}
