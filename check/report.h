/* The check state shared by the syntax and semantic checkers, and the one
 * routine through which every checker message leaves: a severity, a code and
 * a printf-style text handed to the message handler in force when the check
 * started. Internal to the library. */
#ifndef DRAVIK_CHECK_REPORT_H
#define DRAVIK_CHECK_REPORT_H

#include <cstdint>
#include <string>

#include "ko4dr_dravik.h"

namespace dravik {

/* Problems counted by the current check; the check fails when above 0. */
extern int32_t check_error_count;
/* The handler fetched when the current check started. */
extern ko4drMessageHandlerT check_message_handler;
/* Where each report text is formatted just before the handler gets it.
 * It grows to fit, so long names and values are never cut. */
extern std::string check_message_buffer;

/* Starts a check: the count goes to 0 and the current message handler is
 * taken as check_message_handler. */
void check_start();

/* Formats fmt into check_message_buffer and hands it to
 * check_message_handler (if any) with severity and code and a scratch error
 * variable. Counts nothing. */
void check_report(ko4drSeverityT severity, ko4drErrorT code, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));

/* Counts one problem; called once after the last report of a problem. */
inline void check_count() { check_error_count++; }

/* A problem told in one report of severity error: check_report, then
 * check_count. */
void check_problem(ko4drErrorT code, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

/* File name and line of an object, as "%s:%d" prefixes print them: an
 * object without a file name (one built through the interface) gives "". */
struct Where {
    const char *file;
    int line;
};
Where where(ko4drObjectIdT object);

/* The place of an object, looked up on first use: most checks find
 * nothing to report, and then the lookup is not made. */
class Place {
public:
    explicit Place(ko4drObjectIdT object) : object_(object) {}
    const char *file() const { return get().file; }
    int line() const { return get().line; }

private:
    const Where &get() const
    {
        if (!known_) {
            where_ = where(object_);
            known_ = true;
        }
        return where_;
    }
    ko4drObjectIdT object_;
    mutable Where where_{"", 0};
    mutable bool known_ = false;
};

} // namespace dravik

#endif
