/* The object store as the commands use it: opened once per process
 * (traced on request), files read into it with their reports captured and
 * the reason of a file that cannot be opened told. */
#ifndef DRAVIK_CLI_LIBRARY_H
#define DRAVIK_CLI_LIBRARY_H

#include <cstdint>
#include <string>
#include <vector>

#include "ko4dr_dravik.h"
#include "reports.h"

namespace cli {

/* The process's store for the lifetime of the object. */
class Store {
public:
    Store() = default;
    ~Store() { close(); }
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    /* Opens the store, recording every call as a replay program named
     * after trace_prefix when it is not empty. False, with the reason in
     * error, when the trace files cannot be created or the store cannot
     * be opened. */
    bool open(const std::string &trace_prefix, std::string &error);
    /* Frees everything read and opens the store afresh (the trace goes
     * on), for the next file of a command that reads files in turn. */
    void reopen();
    /* Frees the store and finishes the trace; nothing when not open. */
    void close();

private:
    bool open_ = false;
    bool tracing_ = false;
};

/* The outcome of reading one file. */
struct ReadResult {
    enum Status { Ok, CannotOpen, SyntaxError, Failed } status = Ok;
    std::string reason;                /* why, for CannotOpen and Failed */
    std::vector<ko4drGroupIdT> groups; /* the top-level groups this read added */
    double seconds = 0;                /* time of the read */
    uint64_t bytes = 0;                /* size of the file */
};

/* The file that "-" reads. */
inline constexpr const char *kStandardInput = "/dev/stdin";

/* Reads path ("-" for standard input) into the open store, the reader's reports going to reports
 * (in its Read phase, with path as their file). A file that cannot be
 * opened is not handed to the reader; its reason is in the result and in
 * one error report. The path text is kept for the life of the process,
 * as the store refers to it. */
ReadResult read_file(const std::string &path, Collector &reports);

/* One line for a failed read: "cannot open FILE: reason", "FILE has a
 * syntax error", ... */
std::string read_problem(const std::string &path, const ReadResult &r);

} // namespace cli

#endif
