/* The check state and the delivery of every checker report. */
#include "report.h"

#include "check_state.h"
#include <cstdarg>

#include "view.h"

namespace dravik {

void check_start()
{
    ko4drErrorT err;
    check_state = CheckState();
    check_state.check_message_handler = ko4drPIGetMessageHandler(&err);
}

void check_send(Report &report)
{
    if (report.send(check_state.check_message_handler, &check_state.check_message_buffer))
        check_state.check_error_count++;
}

void check_report(Rule rule, ko4drErrorT code, ko4drObjectIdT object, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    Report r = Report::formatted(rule, code, object, fmt, args);
    va_end(args);
    check_send(r);
}

Where where(ko4drObjectIdT object)
{
    const char *file = view::file_name(object);
    return {file ? file : "", view::line_no(object)};
}

} // namespace dravik

using namespace dravik;

/* What the last check found out: the technology, delay model and syntax
 * tables it took, and the problems it counted. */
extern "C" dravik_check_summary dravik_last_check_summary(void)
{
    const CheckState &s = check_state;
    return {s.facts.technology.c_str(), s.facts.delay_model.c_str(), s.facts.tables.c_str(),
            s.check_error_count};
}
