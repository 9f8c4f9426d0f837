/* The report channel: every report of the reader and the checker is one
 * record, built once by one routine from its rule, the object it is about
 * and its message text; from the record come both the caller's report
 * sink (when one is installed) and, otherwise, the message texts of the
 * message handler and of what the library prints. Internal to the
 * library. */
#ifndef DRAVIK_API_REPORTS_H
#define DRAVIK_API_REPORTS_H

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include "dravik_print.h"
#include "ko4dr_dravik.h"
#include "report_rules.h"

namespace dravik {

/* One report while it is built. The first line is given at construction;
 * continuation lines, a value list, a second place and a hint may follow;
 * send() delivers it once. */
class Report {
public:
    /* A report of rule about object (a group, attribute or define handle,
     * or the null handle), its first line formatted from fmt. When fmt
     * starts with "%s:%d, ", "%s:%d: " or "%s:%d " (a file and line as its
     * first arguments), the record's text is what follows them; otherwise
     * the whole first line. The record's place is the object's. */
    Report(Rule rule, ko4drErrorT code, ko4drObjectIdT object, const char *fmt, ...)
        __attribute__((format(printf, 5, 6)));
    /* The same with the arguments in a va_list. */
    static Report formatted(Rule rule, ko4drErrorT code, ko4drObjectIdT object, const char *fmt,
                            va_list args);
    Report(const Report &) = delete;
    Report &operator=(const Report &) = delete;
    Report(Report &&) = default;

    /* Adds a continuation line: a text the message handler gets in a call
     * of its own after the first line. */
    void more(const char *fmt, ...) __attribute__((format(printf, 2, 3)));
    /* The allowed values a value-list report lists; without a sink they
     * are printed on standard output after the first line, each followed
     * by two blanks. */
    void values(const char *const *list, int32_t count);
    /* A second place the report names (a define, a values attribute). */
    void related(ko4drObjectIdT object);
    void related(const char *file, int32_t line);
    /* The place, when it is not the object's (a reader report). */
    void place(const char *file, int32_t line);
    /* A text that helps beyond the message. */
    void hint(std::string text);
    /* The record's text, when it is not the first line less its place (the
     * reader's lines, whose message form carries prefixes of its own). */
    void text(const char *fmt, ...) __attribute__((format(printf, 2, 3)));
    /* Delivers the report, once: to the report sink when one is
     * installed, else its texts to handler (the first line and each
     * continuation line, with the rule's severity and code; each handed
     * from buffer when one is given, whose first character is cleared
     * after the call) or, for a rule that the library prints, onto that
     * rule's stream. Returns whether the check counts it (its rule's
     * counting is Counted). */
    bool send(ko4drMessageHandlerT handler, std::string *buffer = nullptr);

    /* The texts as they are so far. */
    const std::string &message() const { return message_; }

private:
    Report(Rule rule, ko4drErrorT code, ko4drObjectIdT object)
        : rule_(rule), code_(code), object_(object)
    {
    }
    void format_first(const char *fmt, va_list args);
    /* Hands text to handler with the rule's severity and code. */
    void to_handler(ko4drMessageHandlerT handler, const std::string &text, std::string *buffer);

    Rule rule_;
    ko4drErrorT code_;
    ko4drObjectIdT object_;
    std::string message_; /* the first line of the message, as the handler gets it */
    std::string text_;    /* the first line without its leading place */
    std::vector<std::string> more_;
    std::vector<std::string> values_;
    std::string file_, related_file_, hint_;
    int32_t line_ = 0, related_line_ = 0;
    bool placed_ = false;
    bool sent_ = false;
};

/* Whether a report sink is installed (reports then go to it alone). */
bool report_sink_installed();

/* The path of a group below its top-level group, each step its label
 * (group_label), joined with "/": "cell(INV)/pin(A)"; "" for a top-level
 * group or the null handle. For an attribute or define, its owner's. */
std::string group_path(ko4drObjectIdT object);

/* The label of a group in a path: "type(name,...)" for a named group; for
 * one without names "type[related_pin=A,timing_type=...]" from the simple
 * string attributes that tell such groups apart, or "type()". */
std::string group_label(ko4drGroupIdT group);

} // namespace dravik

#endif
