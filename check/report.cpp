/* The check state and the delivery of every checker report. */
#include "report.h"

#include <cstdarg>

#include "view.h"

namespace dravik {

int32_t check_error_count = 0;
ko4drMessageHandlerT check_message_handler = nullptr;
std::string check_message_buffer;
CheckFacts check_facts;

void check_start()
{
    ko4drErrorT err;
    check_error_count = 0;
    check_facts = CheckFacts();
    check_message_handler = ko4drPIGetMessageHandler(&err);
}

void check_send(Report &report)
{
    if (report.send(check_message_handler, &check_message_buffer))
        check_error_count++;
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
    return {check_facts.technology.c_str(), check_facts.delay_model.c_str(),
            check_facts.tables.c_str(), check_error_count};
}
