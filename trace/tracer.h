/* The call tracer: while trace mode is on, every interface call is written
 * as a line of a C program that replays the calls. An interface function
 * records itself in one step, trace::record, with its row of the call
 * table (calls.h) and its arguments; the row says how the line is made. */
#ifndef DRAVIK_TRACER_H
#define DRAVIK_TRACER_H

#include <initializer_list>

#include "calls.h"
#include "ko4dr_dravik.h"
#include "records.h"

namespace dravik::trace {

/* True while calls are being recorded (trace mode on, not suspended). */
extern bool recording;
inline bool on() { return recording; }

/* One argument of a recorded call, as the caller holds it; the call's row
 * says how it is spelled. */
struct Value {
    Value(ko4drObjectIdT h) : handle(h) {}
    Value(const dravik_iterator *i) : iterator(i) {}
    Value(const char *t) : text(t) {}
    Value(int32_t n) : number(n) {}
    Value(double d) : real(d) {}
    Value(const ko4drExprT *e) : expr(e) {}
    union {
        ko4drObjectIdT handle;
        const dravik_iterator *iterator;
        const char *text;
        int32_t number;
        double real;
        const ko4drExprT *expr;
    };
};

/* Writes the record of one call (its form: calls.h) while recording. */
void record_call(Call call, std::initializer_list<Value> values);
inline void record(Call call, std::initializer_list<Value> values = {})
{
    if (recording)
        record_call(call, values);
}

/* C spellings of arguments; each result stays valid for the next nine
 * calls of the same function. */
/* The <hex> of a name is the record's whole address, so that no two live
 * objects share a name. */
const char *oid(ko4drObjectIdT oid);         /* "nulloid" or "OID_<kind>_<hex>" */
const char *iter(const dravik_iterator *it); /* "ITER_<kind>_<hex>"; a null or freed
                                               iterator: "(ko4drObjectsIdT)0" */
const char *text(const char *s);             /* escaped string literal, or "0" */
const char *real(double v);                  /* "%g", or a C expression for inf/nan */
const char *expr(const ko4drExprT *e);       /* a C expression that rebuilds e */
const char *attr_type(int32_t type);         /* "KO4DR_COMPLEX" or "KO4DR_SIMPLE" */
const char *value_type(int32_t type);        /* "KO4DR_BOOLEAN", ... */

/* Starts a trace for prefix: opens its files and writes the program head;
 * false (tracing off, no file left open) when a file cannot be created. A
 * trace in progress, also a suspended one, is finished first, and files
 * left open by a failed continuation are closed. */
bool start(const char *prefix);

/* Ends the trace: writes the program tail into the current program file,
 * if one is open, closes every trace file and turns tracing off. */
void stop();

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
