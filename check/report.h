/* The one way a checker report leaves: a Report (api/reports.h) of a
 * rule, handed to the message handler in force when the check started (or
 * to the report sink) and counted when its rule counts. Internal to the
 * library. */
#ifndef DRAVIK_CHECK_REPORT_H
#define DRAVIK_CHECK_REPORT_H

#include <cstdint>
#include <string>

#include "ko4dr_dravik.h"
#include "reports.h"

namespace dravik {

/* Starts a check: the check state (check_state.h) is set afresh, the current
 * message handler taken as its check_message_handler. */
void check_start();

/* Delivers a report of the check and counts it when its rule counts. */
void check_send(Report &report);

/* A report of one line: a Report of rule about object, formatted from fmt,
 * delivered with check_send. */
void check_report(Rule rule, ko4drErrorT code, ko4drObjectIdT object, const char *fmt, ...)
    __attribute__((format(printf, 4, 5)));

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
    ko4drObjectIdT object() const { return object_; }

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
