/* The check state and the report routine shared by every checker rule.
 * Reports are formatted into one reused buffer and handed to the handler
 * that was installed when the check started. */
#include "report.h"

#include <cstdarg>
#include <cstdio>

#include "view.h"

namespace dravik {

int32_t check_error_count = 0;
ko4drMessageHandlerT check_message_handler = nullptr;
std::string check_message_buffer;

void check_start()
{
    ko4drErrorT err;
    check_error_count = 0;
    check_message_handler = ko4drPIGetMessageHandler(&err);
}

namespace {

/* check_report with its arguments in a va_list. */
void report_args(ko4drSeverityT severity, ko4drErrorT code, const char *fmt, va_list args)
{
    /* Ordinary texts fit the first attempt; a longer one (a very long name
     * quoted into it) is formatted again into a buffer grown to fit. */
    if (check_message_buffer.size() < 8000)
        check_message_buffer.resize(8000);
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(check_message_buffer.data(), check_message_buffer.size() + 1, fmt, args);
    if (n < 0) {
        check_message_buffer.clear();
        n = 0;
    } else if ((size_t)n > check_message_buffer.size()) {
        check_message_buffer.resize((size_t)n);
        std::vsnprintf(check_message_buffer.data(), (size_t)n + 1, fmt, again);
    }
    va_end(again);
    if (!check_message_handler)
        return;
    ko4drErrorT scratch = KO4DR_NO_ERROR;
    check_message_handler(severity, code, check_message_buffer.c_str(), &scratch);
    check_message_buffer[0] = '\0';
}

} // namespace

void check_report(ko4drSeverityT severity, ko4drErrorT code, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    report_args(severity, code, fmt, args);
    va_end(args);
}

void check_problem(ko4drErrorT code, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    report_args(KO4DR_SEVERITY_ERROR, code, fmt, args);
    va_end(args);
    check_count();
}

Where where(ko4drObjectIdT object)
{
    const char *file = view::file_name(object);
    return {file ? file : "", view::line_no(object)};
}

} // namespace dravik
