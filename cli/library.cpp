/* The object store for a command: opening with an optional trace, and
 * reading files with their reasons and reports. */
#include "library.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>

#include "progress.h"

namespace cli {

bool Store::open(const std::string &trace_prefix, std::string &error)
{
    ko4drErrorT err;
    if (!trace_prefix.empty()) {
        errno = 0;
        ko4drPISetTraceMode(trace_prefix.c_str(),
                            &err); /* before the store, so the init is recorded */
        if (err != KO4DR_NO_ERROR) {
            error = "cannot create the trace files " + trace_prefix + "00.c, " + trace_prefix +
                    "_oiddecls.h and " + trace_prefix +
                    "_oidextern.h: " + (errno ? std::strerror(errno) : "unknown reason");
            return false;
        }
        tracing_ = true;
    }
    ko4drPIInit(&err);
    if (err != KO4DR_NO_ERROR) {
        error = "cannot open the object store: out of memory";
        close();
        return false;
    }
    open_ = true;
    install_capture();
    return true;
}

void Store::reopen()
{
    ko4drErrorT err;
    ko4drPIQuit(&err);
    ko4drPIInit(&err);
    open_ = err == KO4DR_NO_ERROR;
    install_capture();
}

void Store::close()
{
    ko4drErrorT err;
    if (open_)
        ko4drPIQuit(&err);
    open_ = false;
    if (tracing_)
        ko4drPIUnSetTraceMode(&err);
    tracing_ = false;
}

namespace {

/* The top-level groups of the store, in order. */
std::vector<ko4drGroupIdT> top_groups()
{
    ko4drErrorT err;
    std::vector<ko4drGroupIdT> groups;
    ko4drGroupsIdT it = ko4drPIGetGroups(&err);
    for (ko4drGroupIdT g = ko4drIterNextGroup(it, &err); g.v2; g = ko4drIterNextGroup(it, &err))
        groups.push_back(g);
    ko4drIterQuit(it, &err);
    return groups;
}

/* Opens path as the reader will; "" when it can be read, else the
 * system's reason. Sets bytes to its size. */
std::string open_problem(const std::string &path, uint64_t &bytes)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    struct stat st;
    std::string problem;
    if (fstat(fd, &st) != 0)
        problem = std::strerror(errno);
    else if (S_ISDIR(st.st_mode))
        problem = std::strerror(EISDIR);
    else
        bytes = S_ISREG(st.st_mode) ? (uint64_t)st.st_size : 0;
    ::close(fd);
    return problem;
}

} // namespace

ReadResult read_file(const std::string &given, Collector &reports)
{
    static std::deque<std::string> kept; /* file names the store refers to */
    ReadResult r;
    /* "-" is standard input; its reports are named "-" too */
    const std::string path = given == "-" ? std::string(kStandardInput) : given;
    reports.set_file(given);
    reports.set_alias(path, given);
    r.reason = open_problem(path, r.bytes);
    if (!r.reason.empty()) {
        r.status = ReadResult::CannotOpen;
        Report cannot;
        cannot.rule = "file-cannot-open";
        cannot.severity = Severity::Error;
        cannot.counted = true;
        cannot.code = KO4DR_INVALID_NAME;
        cannot.file = given;
        cannot.text = "cannot open the file: " + r.reason;
        reports.add(std::move(cannot));
        return r;
    }
    kept.push_back(path);
    const std::vector<ko4drGroupIdT> before = top_groups();
    ko4drErrorT err;
    const int64_t start = now_ns();
    {
        ReadProgress progress;
        ko4drReadDravikFile(kept.back().c_str(), &err);
    }
    r.seconds = (double)(now_ns() - start) / 1e9;
    switch (err) {
    case KO4DR_NO_ERROR: break;
    case KO4DR_SYNTAX_ERROR: r.status = ReadResult::SyntaxError; break;
    case KO4DR_INVALID_NAME:
        r.status = ReadResult::CannotOpen;
        r.reason = "the reader could not open it";
        break;
    case KO4DR_INTERNAL_SYSTEM_ERROR:
        r.status = ReadResult::Failed;
        r.reason = reports.read_failure();
        if (r.reason.empty())
            r.reason = "out of memory";
        break;
    default: r.status = ReadResult::Failed; r.reason = "unexpected result " + code_name(err);
    }
    /* The store does not list its top-level groups in the order they were
     * read: the new ones are those that were not there before. */
    for (ko4drGroupIdT g : top_groups()) {
        bool old = false;
        for (const ko4drGroupIdT &b : before)
            old = old || (b.v1 == g.v1 && b.v2 == g.v2);
        if (!old)
            r.groups.push_back(g);
    }
    return r;
}

std::string read_problem(const std::string &path, const ReadResult &r)
{
    switch (r.status) {
    case ReadResult::Ok: return "";
    case ReadResult::CannotOpen: return "cannot open " + path + ": " + r.reason;
    case ReadResult::SyntaxError:
        return path + " has a syntax error (run 'dravik check " + path + "' for the details)";
    case ReadResult::Failed: return "cannot read " + path + ": " + r.reason;
    }
    return "";
}

} // namespace cli
