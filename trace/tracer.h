/* The call tracer: while trace mode is on, every interface call is written
 * as a line of a C program that replays the calls. Interface functions test
 * trace::on() and then write their line through these steps, in this
 * order: declare the returned handle or iterator, write the call line,
 * write the result check line, count the call. */
#ifndef DRAVIK_TRACER_H
#define DRAVIK_TRACER_H

#include "ko4dr_dravik.h"
#include "records.h"

namespace dravik::trace {

/* True while calls are being recorded (trace mode on, not suspended). */
bool on();

/* Writes a line formatted from fmt into the current program file. */
void line(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

/* Writes a call line and counts the call: the whole record of a function
 * that returns no handle. Does nothing while not recording. */
void call(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

/* Appends the declaration of a returned handle or iterator. */
void declare(ko4drObjectIdT oid);
void declare(const dravik_iterator *it);

/* Writes the result check line for a returned handle, then flushes. */
void check(ko4drObjectIdT result);

/* Counts one recorded call, moving on to the next function and program
 * file when the current ones are full. */
void count();

/* C spellings of arguments; each result stays valid for the next nine
 * calls of the same function. */
const char *oid(ko4drObjectIdT oid);       /* "nulloid" or "OID_<kind>_<hex>" */
const char *iter(const dravik_iterator *it); /* "ITER_<kind>_<hex>"; a null or freed
                                               iterator: "(ko4drObjectsIdT)0" */
const char *text(const char *s);           /* escaped string literal, or "0" */
const char *real(double v);                /* "%g", or a C expression for inf/nan */
const char *expr(const ko4drExprT *e);     /* a C expression that rebuilds e */
const char *attr_type(int32_t type);       /* "KO4DR_COMPLEX" or "KO4DR_SIMPLE" */
const char *value_type(int32_t type);      /* "KO4DR_BOOLEAN", ... */

/* Suspends recording for its lifetime (reads, writes, checks, moves). */
class Suspend {
public:
    Suspend();
    ~Suspend();
    Suspend(const Suspend &) = delete;
    Suspend &operator=(const Suspend &) = delete;

private:
    bool was_on_;
};

} // namespace dravik::trace

#endif
