/* The reader's reports: each a record of its rule (api/reports.h) placed
 * at the file being scanned and the lexer's line (or a line given), about
 * the innermost open group, delivered to the report sink or as its
 * message text; and the stray bytes the lexer skips, which a sink gets
 * as one report per run. Internal to the library. */
#ifndef DRAVIK_READER_REPORT_H
#define DRAVIK_READER_REPORT_H

#include <cstdint>

#include "reports.h"

namespace dravik::reader {

/* A report of rule at line (0: the lexer's line) of the file being
 * scanned, its first text formatted from fmt; send it with reader_send. */
Report reader_report(Rule rule, ko4drErrorT code, int32_t line, const char *fmt, ...)
    __attribute__((format(printf, 4, 5)));

/* Delivers a reader report (its handler texts to the handler in force),
 * after any stray bytes kept before it. */
void reader_send(Report &report);

/* Reports an integer at line that does not fit in 32 bits and is kept as
 * a floating value. */
void report_integer_range(int32_t line);

/* One byte the lexer skipped: printed at once on standard output, or kept
 * for a report of the run while a report sink is installed. */
void stray_byte(char c);

/* Reports the run of stray bytes kept, if any (a run of blanks alone is
 * not reported). */
void stray_flush();

} // namespace dravik::reader

#endif
