// Running work in a child process, so that a crash, an exit() inside the
// library or a hang is seen as such, the child's leaks can be checked on
// their own (sanitizer build) and its own processor time and peak memory
// measured; and the cycle of robust_support.h run that way, its outcome
// sent back to the parent over a pipe.
#ifndef DRAVIK_TEST_ROBUST_CHILD_H
#define DRAVIK_TEST_ROBUST_CHILD_H

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "robust_support.h"

#ifdef DRAVIK_ROBUST_SANITIZED
#include <sanitizer/lsan_interface.h>
#endif

namespace dravik_robust {

/* ---- Work in a child process ------------------------------------------------ */

/* A byte string that a child sends its parent. */
class Wire {
public:
    void put_i64(int64_t v) { bytes_.append(reinterpret_cast<const char *>(&v), sizeof v); }
    void put_f64(double v) { bytes_.append(reinterpret_cast<const char *>(&v), sizeof v); }
    void put_str(const std::string &s)
    {
        put_i64((int64_t)s.size());
        bytes_ += s;
    }

    explicit Wire(std::string bytes = {}) : bytes_(std::move(bytes)) {}
    int64_t i64() { return take<int64_t>(); }
    double f64() { return take<double>(); }
    std::string str()
    {
        int64_t n = i64();
        if (n < 0 || (size_t)n > bytes_.size() - at_) {
            bad_ = true;
            return {};
        }
        std::string s = bytes_.substr(at_, (size_t)n);
        at_ += (size_t)n;
        return s;
    }
    bool bad() const { return bad_; }
    const std::string &bytes() const { return bytes_; }

private:
    template <typename T> T take()
    {
        T v{};
        if (bytes_.size() - at_ < sizeof v) {
            bad_ = true;
            return v;
        }
        std::memcpy(&v, bytes_.data() + at_, sizeof v);
        at_ += sizeof v;
        return v;
    }
    std::string bytes_;
    size_t at_ = 0;
    bool bad_ = false;
};

inline void put_said(Wire &w, const Said &s)
{
    w.put_i64((int64_t)s.reports.size());
    for (const Report &r : s.reports) {
        w.put_i64(r.phase);
        w.put_i64(r.severity);
        w.put_i64(r.code);
        w.put_str(r.text);
    }
    for (int p = 0; p < kPhases; p++) {
        w.put_i64((int64_t)s.report_count[p]);
        for (int k = 1; k <= 2; k++) {
            w.put_str(s.printed[p][k]);
            w.put_i64((int64_t)s.printed_bytes[p][k]);
            w.put_i64((int64_t)s.empty_texts[p][k]);
        }
    }
}

inline Said take_said(Wire &w)
{
    Said s;
    int64_t n = w.i64();
    for (int64_t i = 0; i < n && !w.bad(); i++) {
        Report r;
        r.phase = (int)w.i64();
        r.severity = (int)w.i64();
        r.code = (int)w.i64();
        r.text = w.str();
        s.reports.push_back(std::move(r));
    }
    for (int p = 0; p < kPhases; p++) {
        s.report_count[p] = (uint64_t)w.i64();
        for (int k = 1; k <= 2; k++) {
            s.printed[p][k] = w.str();
            s.printed_bytes[p][k] = (uint64_t)w.i64();
            s.empty_texts[p][k] = (uint64_t)w.i64();
        }
    }
    return s;
}

inline void put_cycle(Wire &w, const CycleResult &r)
{
    for (ko4drErrorT e : {r.read, r.write, r.check, r.check_err, r.reread, r.next_read, r.quit})
        w.put_i64(e);
    w.put_i64(r.nocheck_after_read);
    w.put_str(r.top_type);
    w.put_i64(r.groups);
    w.put_i64(r.attributes);
    w.put_i64((int64_t)r.tables.size());
    for (const TableShape &t : r.tables) {
        w.put_str(t.type);
        w.put_i64(t.dims);
        w.put_i64(t.entries);
        w.put_i64(t.consistent);
    }
    w.put_i64(r.next_is_newest);
    w.put_i64((int64_t)r.written_bytes);
    for (double s : r.cpu_seconds)
        w.put_f64(s);
    put_said(w, r.said);
}

inline CycleResult take_cycle(Wire &w)
{
    CycleResult r;
    for (ko4drErrorT *e : {&r.read, &r.write, &r.check, &r.check_err, &r.reread, &r.next_read,
                           &r.quit})
        *e = (ko4drErrorT)w.i64();
    r.nocheck_after_read = w.i64() != 0;
    r.top_type = w.str();
    r.groups = w.i64();
    r.attributes = w.i64();
    int64_t n = w.i64();
    for (int64_t i = 0; i < n && !w.bad(); i++) {
        TableShape t;
        t.type = w.str();
        t.dims = (int)w.i64();
        t.entries = w.i64();
        t.consistent = w.i64() != 0;
        r.tables.push_back(t);
    }
    r.next_is_newest = w.i64() != 0;
    r.written_bytes = (uint64_t)w.i64();
    for (double &s : r.cpu_seconds)
        s = w.f64();
    r.said = take_said(w);
    return r;
}

/* How a child ended, with what it sent and what it cost. */
struct ChildOutcome {
    bool exited = false;  /* ended by returning from its work (not exit, not a signal) */
    int exit_status = -1; /* when it ended by exit() */
    int signal = 0;       /* when a signal ended it (SIGALRM: out of time) */
    Wire wire;            /* what the work sent */
    double wall_seconds = 0;
    double cpu_seconds = 0;        /* user + system time of the child */
    int64_t peak_growth_kb = 0;    /* its peak resident memory above its size at the start */
    bool leaked = false;           /* the leak checker found leaks in the child (sanitizer build) */

    /* One line saying how the child ended, for failure messages. */
    std::string how() const
    {
        if (exited)
            return "returned";
        if (signal == SIGALRM)
            return "ran out of time (SIGALRM)";
        if (signal)
            return std::string("killed by signal ") + strsignal(signal);
        return "called exit(" + std::to_string(exit_status) + ")" +
               (kSanitized ? " or was stopped by a sanitizer (see its report above)" : "");
    }
};

namespace detail {

inline int64_t resident_kb()
{
    FILE *f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    long size = 0, resident = 0;
    int n = std::fscanf(f, "%ld %ld", &size, &resident);
    std::fclose(f);
    return n == 2 ? resident * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

inline bool write_all(int fd, const char *p, size_t n)
{
    while (n > 0) {
        ssize_t k = ::write(fd, p, n);
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0)
            return false;
        p += k;
        n -= (size_t)k;
    }
    return true;
}

/* A status value the child uses only after its work returned. */
constexpr int kReturnedStatus = 97;

} // namespace detail

/* Runs work in a child process with a time limit of seconds. The child
 * sends back what work put on the wire, its resident size before the work
 * and its peak; a crash, an exit() inside the library or a hang shows in
 * the outcome instead. */
inline ChildOutcome run_in_child(const std::function<void(Wire &)> &work, unsigned seconds)
{
    ChildOutcome out;
    std::fflush(stdout);
    std::fflush(stderr);
    int fds[2];
    if (pipe(fds) != 0)
        return out;
    timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return out;
    }
    if (pid == 0) {
        close(fds[0]);
        alarm(seconds);
        Wire w;
        w.put_i64(detail::resident_kb());
        work(w);
        int64_t leaked = 0;
#ifdef DRAVIK_ROBUST_SANITIZED
        leaked = __lsan_do_recoverable_leak_check();
#endif
        w.put_i64(leaked);
        rusage ru;
        getrusage(RUSAGE_SELF, &ru);
        w.put_i64(ru.ru_maxrss);
        int64_t n = (int64_t)w.bytes().size();
        bool ok = detail::write_all(fds[1], reinterpret_cast<const char *>(&n), sizeof n) &&
                  detail::write_all(fds[1], w.bytes().data(), w.bytes().size());
        close(fds[1]);
        _exit(ok ? detail::kReturnedStatus : 1);
    }
    close(fds[1]);
    std::string bytes;
    char buf[1 << 16];
    for (;;) {
        ssize_t k = ::read(fds[0], buf, sizeof buf);
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0)
            break;
        bytes.append(buf, (size_t)k);
    }
    close(fds[0]);
    int status = 0;
    rusage ru{};
    while (wait4(pid, &status, 0, &ru) < 0 && errno == EINTR) {
    }
    clock_gettime(CLOCK_MONOTONIC, &t1);
    out.wall_seconds = (double)(t1.tv_sec - t0.tv_sec) + (double)(t1.tv_nsec - t0.tv_nsec) / 1e9;
    out.cpu_seconds = (double)ru.ru_utime.tv_sec + (double)ru.ru_utime.tv_usec / 1e6 +
                      (double)ru.ru_stime.tv_sec + (double)ru.ru_stime.tv_usec / 1e6;
    if (WIFSIGNALED(status))
        out.signal = WTERMSIG(status);
    else if (WIFEXITED(status) && WEXITSTATUS(status) != detail::kReturnedStatus)
        out.exit_status = WEXITSTATUS(status);
    else if (WIFEXITED(status) && bytes.size() >= sizeof(int64_t)) {
        out.exited = true;
        Wire all(bytes.substr(sizeof(int64_t)));
        int64_t start_kb = all.i64();
        std::string rest = all.bytes().substr(sizeof(int64_t));
        int64_t tail[2] = {0, 0}; /* leaked, peak */
        if (rest.size() >= sizeof tail)
            std::memcpy(tail, rest.data() + rest.size() - sizeof tail, sizeof tail);
        out.leaked = tail[0] != 0;
        out.peak_growth_kb = tail[1] - start_kb;
        out.wire = Wire(rest.substr(0, rest.size() - sizeof tail));
    }
    return out;
}

/* The cycle of run_cycle in a child process. */
struct ChildCycle {
    ChildOutcome child;
    CycleResult cycle;
};

inline ChildCycle run_cycle_in_child(const char *path, const std::string &written_path,
                                     const std::string &next_path, unsigned seconds)
{
    ChildCycle c;
    c.child = run_in_child(
        [&](Wire &w) { put_cycle(w, run_cycle(path, written_path, next_path)); }, seconds);
    if (c.child.exited)
        c.cycle = take_cycle(c.child.wire);
    return c;
}

/* The same for a cycle run in a child, which must also have ended by
 * returning (no crash, no exit, in time) and, in the sanitizer build,
 * without leaks. */
inline void expect_sound_child(const ChildCycle &c)
{
    ASSERT_TRUE(c.child.exited) << "the child " << c.child.how();
    EXPECT_FALSE(c.child.leaked) << "the leak checker found leaks (see its report above)";
    expect_sound_cycle(c.cycle);
}

} // namespace dravik_robust

#endif
