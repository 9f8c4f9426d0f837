/* Benchmark of reading, checking, table extraction and writing of library
 * files. For each file given it reports the time of a plain
 * byte-classifying scan (the least work any tokenizer must do), the read
 * time, the time of a full check, the time to extract every table (each
 * group with a values attribute) as numbers, the write time and the peak
 * resident memory of a read, with the ratios read/scan, check/read,
 * extract/read, write/scan and peak/size, the time of the ko4drPIQuit that
 * closes the store, and what the check reported. Each measurement runs in
 * a child process so that its peak memory is its own; each file is
 * measured three times (--repeat N; files under 1 MB thirty times, since
 * their steps take well under a millisecond) and the least time of each
 * step is shown.
 *
 * A second table reads each file four times in one session (init, read,
 * quit, again) and gives the time of the first and of the last read (the
 * last one finds the library's code and the process's memory warm) and
 * the resident memory after each read: a store that keeps what an
 * earlier read left grows from one read to the next.
 *
 * A second table compares the read of a gzip-compressed copy of each file
 * (made with the gzip program into the folder of this benchmark, in the
 * build tree, and made again when the file is newer) with the read of the
 * file itself: both per uncompressed byte, and their ratio. */
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "ko4dr_dravik.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

/* Reads the file in 1 MiB blocks and looks every byte up in a 256-entry
 * class table, summing the classes so the loop cannot be dropped. */
double scan_seconds(const char *path, unsigned long *checksum)
{
    static unsigned char cls[256];
    for (int c = 0; c < 256; c++)
        cls[c] = (unsigned char)((c * 7 + 3) & 15);
    std::vector<unsigned char> buf(1 << 20);
    auto t0 = Clock::now();
    FILE *f = std::fopen(path, "rb");
    if (!f)
        return -1;
    unsigned long sum = 0;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0)
        for (size_t i = 0; i < n; i++)
            sum += cls[buf[i]];
    std::fclose(f);
    *checksum = sum;
    return seconds_since(t0);
}

struct Result {
    double read_s = -1, check_s = -1, extract_s = -1, write_s = -1, quit_s = -1;
    long peak_kb = -1;
    int read_err = -1, check_result = -1;
    long reports[3] = {0, 0, 0}; /* notes, warnings, errors of the check */
    long tables = 0;
    char first_problem[512] = ""; /* the first warning or error of the check */
};

Result *current; /* the child's result, filled by the message handler */

void count_report(ko4drSeverityT severity, ko4drErrorT, ko4drStringT text, ko4drErrorT *err)
{
    *err = KO4DR_NO_ERROR;
    if (severity >= 0 && severity <= 2)
        current->reports[severity]++;
    if (severity != KO4DR_SEVERITY_NOTE && !current->first_problem[0] && text)
        std::snprintf(current->first_problem, sizeof current->first_problem, "%s", text);
}

/* Extracts the table of every group below g that has a values attribute;
 * returns the sum of all entries so that the work cannot be dropped. */
double extract_tables(ko4drGroupIdT g, long *tables)
{
    ko4drErrorT err;
    double sum = 0;
    ko4drGroupsIdT subs = ko4drGroupGetGroups(g, &err);
    for (ko4drGroupIdT s = ko4drIterNextGroup(subs, &err); s.v2;
         s = ko4drIterNextGroup(subs, &err)) {
        if (ko4drGroupFindAttrByName(s, "values", &err).v2) {
            dravik_value_data *d = dravik_get_values_data(s);
            long n = 1;
            for (int i = 0; i < d->dim_count; i++)
                n *= d->dim_sizes[i];
            for (long i = 0; i < n; i++)
                sum += d->entries[i];
            dravik_destroy_value_data(d);
            (*tables)++;
        }
        sum += extract_tables(s, tables);
    }
    ko4drIterQuit(subs, &err);
    return sum;
}

/* One measurement in a child process: read the file, check it, extract
 * its tables, write it to out and close the store, each timed; the peak
 * resident memory is taken right after the read. */
Result measure_in_child(const char *path, const char *out)
{
    int fds[2];
    Result r;
    if (pipe(fds) != 0)
        return r;
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        Result c;
        ko4drErrorT err;
        ko4drPIInit(&err);
        auto t0 = Clock::now();
        ko4drReadDravikFile(path, &err);
        c.read_s = seconds_since(t0);
        c.read_err = err;
        struct rusage ru;
        getrusage(RUSAGE_SELF, &ru);
        c.peak_kb = ru.ru_maxrss;
        ko4drGroupsIdT tops = ko4drPIGetGroups(&err);
        ko4drGroupIdT lib = ko4drIterNextGroup(tops, &err);
        ko4drIterQuit(tops, &err);
        current = &c;
        ko4drPISetMessageHandler(count_report, &err);
        t0 = Clock::now();
        c.check_result = ko4drCheckDravikLibrary(lib, &err);
        c.check_s = seconds_since(t0);
        t0 = Clock::now();
        volatile double sink = extract_tables(lib, &c.tables);
        (void)sink;
        c.extract_s = seconds_since(t0);
        t0 = Clock::now();
        ko4drWriteDravikFile(out, lib, nullptr, &err);
        c.write_s = seconds_since(t0);
        t0 = Clock::now();
        ko4drPIQuit(&err);
        c.quit_s = seconds_since(t0);
        if (write(fds[1], &c, sizeof c) != (ssize_t)sizeof c)
            _exit(1);
        _exit(0);
    }
    close(fds[1]);
    if (pid > 0) {
        if (read(fds[0], &r, sizeof r) != (ssize_t)sizeof r)
            r = Result{};
        waitpid(pid, nullptr, 0);
    }
    close(fds[0]);
    return r;
}

/* The best of repeats measurements (the least time of each step: what the
 * code costs, with the least interference of other work on the machine). */
Result measure(const char *path, const char *out, int repeats)
{
    Result best = measure_in_child(path, out);
    for (int i = 1; i < repeats && best.read_err == KO4DR_NO_ERROR; i++) {
        Result r = measure_in_child(path, out);
        best.read_s = std::min(best.read_s, r.read_s);
        best.check_s = std::min(best.check_s, r.check_s);
        best.extract_s = std::min(best.extract_s, r.extract_s);
        best.write_s = std::min(best.write_s, r.write_s);
        best.quit_s = std::min(best.quit_s, r.quit_s);
    }
    return best;
}

/* The resident memory (KiB) of this process now. */
long resident_kb()
{
    FILE *f = std::fopen("/proc/self/statm", "r");
    long pages = 0, resident = 0;
    if (f) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

constexpr int kRereads = 4;

/* What kRereads reads of one file in one session give: the time of each
 * read and the resident memory (KiB) after it. */
struct Rereads {
    double seconds[kRereads];
    long kb[kRereads];
};

/* The rereads of path in one child process, the store closed and opened
 * again between them; false when a read fails. */
bool reread(const char *path, Rereads *r)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        Rereads c{};
        for (int i = 0; i < kRereads; i++) {
            ko4drErrorT err;
            ko4drPIInit(&err);
            auto t0 = Clock::now();
            ko4drReadDravikFile(path, &err);
            c.seconds[i] = seconds_since(t0);
            c.kb[i] = err == KO4DR_NO_ERROR ? resident_kb() : -1;
            ko4drPIQuit(&err);
        }
        if (write(fds[1], &c, sizeof c) != (ssize_t)sizeof c)
            _exit(1);
        _exit(0);
    }
    close(fds[1]);
    bool ok = false;
    if (pid > 0) {
        ok = read(fds[0], r, sizeof *r) == (ssize_t)sizeof *r;
        waitpid(pid, nullptr, 0);
    }
    close(fds[0]);
    return ok && std::all_of(r->kb, r->kb + kRereads, [](long kb) { return kb >= 0; });
}

/* The repeats for a file of bytes: small files more often, since their
 * steps take well under a millisecond. */
int repeats_for(off_t bytes, int repeats) { return bytes < 1000000 ? 10 * repeats : repeats; }

/* The least time of repeats reads of path, each in a child process with a
 * fresh store; -1 when a read fails. */
double read_seconds(const char *path, int repeats)
{
    double best = -1;
    for (int i = 0; i < repeats; i++) {
        int fds[2];
        if (pipe(fds) != 0)
            return -1;
        pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            ko4drErrorT err;
            ko4drPIInit(&err);
            auto t0 = Clock::now();
            ko4drReadDravikFile(path, &err);
            double s = err == KO4DR_NO_ERROR ? seconds_since(t0) : -1;
            if (write(fds[1], &s, sizeof s) != (ssize_t)sizeof s)
                _exit(1);
            _exit(0);
        }
        close(fds[1]);
        double s = -1;
        if (pid > 0) {
            if (read(fds[0], &s, sizeof s) != (ssize_t)sizeof s)
                s = -1;
            waitpid(pid, nullptr, 0);
        }
        close(fds[0]);
        if (s < 0)
            return -1;
        best = best < 0 ? s : std::min(best, s);
    }
    return best;
}

/* The folder of this program (in the build tree), with a trailing "/";
 * "" when it cannot be told. */
std::string program_dir()
{
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return "";
    std::string p(buf, (size_t)n);
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? "" : p.substr(0, slash + 1);
}

/* path quoted for the shell. */
std::string shell_quoted(const std::string &path)
{
    std::string q = "'";
    for (char c : path)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

/* The gzip-compressed copy of path in this program's folder, made (at
 * gzip's default level) unless it is there and newer than path; "" when it
 * cannot be made. */
std::string compressed_copy(const char *path, const char *name)
{
    std::string copy = program_dir() + name + ".gz";
    struct stat src, dst;
    if (stat(path, &src) == 0 && stat(copy.c_str(), &dst) == 0 && dst.st_mtime >= src.st_mtime)
        return copy;
    std::string tmp = copy + ".tmp";
    std::string cmd = "gzip -c -- " + shell_quoted(path) + " > " + shell_quoted(tmp);
    if (std::system(cmd.c_str()) != 0 || rename(tmp.c_str(), copy.c_str()) != 0) {
        unlink(tmp.c_str());
        return "";
    }
    return copy;
}

} // namespace

int main(int argc, char **argv)
{
    int first = 1;
    int repeats = 3;
    if (argc > 2 && std::strcmp(argv[1], "--repeat") == 0) {
        repeats = std::max(1, std::atoi(argv[2]));
        first = 3;
    }
    if (argc <= first) {
        std::fprintf(stderr, "usage: bench_io [--repeat N] LIBRARY...\n");
        return 2;
    }
    std::printf("%-14s %7s %8s %8s %8s %8s %8s %9s %10s %12s %10s %9s %7s\n", "file", "size MB",
                "scan ms", "read ms", "check ms", "extr ms", "write ms", "read/scan", "check/read",
                "extract/read", "write/scan", "peak/size", "quit ms");
    std::vector<std::string> summaries;
    int rc = 0;
    for (int i = first; i < argc; i++) {
        struct stat st;
        if (stat(argv[i], &st) != 0) {
            std::fprintf(stderr, "bench_io: cannot stat %s\n", argv[i]);
            rc = 1;
            continue;
        }
        unsigned long checksum = 0;
        scan_seconds(argv[i], &checksum); /* warm the page cache */
        double scan = -1;
        for (int k = 0; k < repeats_for(st.st_size, 1); k++) {
            double s = scan_seconds(argv[i], &checksum);
            scan = scan < 0 ? s : std::min(scan, s);
        }
        std::string out = std::string(argv[i]) + ".written";
        Result r = measure(argv[i], out.c_str(), repeats_for(st.st_size, repeats));
        unlink(out.c_str());
        double mb = st.st_size / 1e6;
        const char *name = std::strrchr(argv[i], '/') ? std::strrchr(argv[i], '/') + 1 : argv[i];
        if (r.read_err != KO4DR_NO_ERROR) {
            std::printf("%-28s read failed (error %d)\n", name, r.read_err);
            rc = 1;
            continue;
        }
        std::printf("%-14s %7.2f %8.3f %8.3f %8.3f %8.3f %8.3f %9.2f %10.2f %12.2f %10.2f %9.2f "
                    "%7.3f\n",
                    name, mb, 1e3 * scan, 1e3 * r.read_s, 1e3 * r.check_s, 1e3 * r.extract_s,
                    1e3 * r.write_s, r.read_s / scan, r.check_s / r.read_s, r.extract_s / r.read_s,
                    r.write_s / scan, r.peak_kb * 1024.0 / (double)st.st_size, 1e3 * r.quit_s);
        char line[1024];
        std::snprintf(line, sizeof line,
                      "%s: check result %d, %ld notes, %ld warnings, %ld errors; %ld tables%s%s",
                      name, r.check_result, r.reports[0], r.reports[1], r.reports[2], r.tables,
                      r.first_problem[0] ? "; first problem: " : "", r.first_problem);
        summaries.push_back(line);
    }
    for (const std::string &line : summaries)
        std::printf("%s\n", line.c_str());

    std::printf("\nrereads in one session (init, read, quit, %d times): the first and the last "
                "read, resident MB after each read\n",
                kRereads);
    std::printf("%-14s %7s %9s %9s", "file", "size MB", "first ms", "last ms");
    for (int k = 1; k <= kRereads; k++)
        std::printf(" %7s%d", "MB ", k);
    std::printf(" %9s\n", "growth MB");
    for (int i = first; i < argc; i++) {
        struct stat st;
        Rereads best{};
        const char *name = std::strrchr(argv[i], '/') ? std::strrchr(argv[i], '/') + 1 : argv[i];
        bool ok = stat(argv[i], &st) == 0;
        for (int k = 0; ok && k < repeats_for(st.st_size, repeats); k++) {
            Rereads r;
            ok = reread(argv[i], &r);
            for (int j = 0; ok && j < kRereads; j++) {
                best.seconds[j] = k == 0 ? r.seconds[j] : std::min(best.seconds[j], r.seconds[j]);
                best.kb[j] = r.kb[j]; /* the memory of the last run */
            }
        }
        if (!ok) {
            std::printf("%-28s read failed\n", name);
            rc = 1;
            continue;
        }
        std::printf("%-14s %7.2f %9.3f %9.3f", name, st.st_size / 1e6, 1e3 * best.seconds[0],
                    1e3 * best.seconds[kRereads - 1]);
        for (long kb : best.kb)
            std::printf(" %8.1f", kb / 1024.0);
        std::printf(" %9.1f\n", (best.kb[kRereads - 1] - best.kb[0]) / 1024.0);
    }

    /* Compressed input: the plain and the compressed reads alternate, so
     * that both see the same state of the machine. */
    std::printf("\ncompressed input (gzip, default level), read time per uncompressed byte\n");
    std::printf("%-14s %7s %7s %8s %8s %9s %9s %10s\n", "file", "size MB", "gz MB", "plain ms",
                "gz ms", "plain MB/s", "gz MB/s", "gz/plain");
    for (int i = first; i < argc; i++) {
        struct stat st, gz;
        const char *name = std::strrchr(argv[i], '/') ? std::strrchr(argv[i], '/') + 1 : argv[i];
        if (stat(argv[i], &st) != 0)
            continue;
        std::string copy = compressed_copy(argv[i], name);
        if (copy.empty() || stat(copy.c_str(), &gz) != 0) {
            std::printf("%-28s cannot make a compressed copy (is gzip installed?)\n", name);
            rc = 1;
            continue;
        }
        double plain = -1, packed = -1;
        for (int r = 0; r < repeats_for(st.st_size, repeats); r++) {
            double p = read_seconds(argv[i], 1);
            double z = read_seconds(copy.c_str(), 1);
            if (p < 0 || z < 0) {
                plain = packed = -1;
                break;
            }
            plain = plain < 0 ? p : std::min(plain, p);
            packed = packed < 0 ? z : std::min(packed, z);
        }
        if (plain < 0) {
            std::printf("%-28s read failed\n", name);
            rc = 1;
            continue;
        }
        double mb = st.st_size / 1e6;
        std::printf("%-14s %7.2f %7.2f %8.3f %8.3f %9.1f %9.1f %10.2f\n", name, mb,
                    gz.st_size / 1e6, 1e3 * plain, 1e3 * packed, mb / plain, mb / packed,
                    packed / plain);
    }
    return rc;
}
