/* Benchmark of reading and writing library files. For each file given it
 * reports the time of a plain byte-classifying scan (the least work any
 * tokenizer must do), the read time, the write time and the peak resident
 * memory of a read, and the ratios read/scan, write/scan and peak/size.
 * Each read runs in a child process so that its peak memory is its own. */
#include <chrono>
#include <cstdio>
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
    double read_s = -1, write_s = -1;
    long peak_kb = -1;
    int read_err = -1;
};

/* In a child: read the file (timed), write it to out (timed), report the
 * peak resident memory measured right after the read. */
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
        t0 = Clock::now();
        ko4drWriteDravikFile(out, lib, nullptr, &err);
        c.write_s = seconds_since(t0);
        if (write(fds[1], &c, sizeof c) != (ssize_t)sizeof c)
            _exit(1);
        _exit(0); /* the store is released with the process */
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

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_io LIBRARY...\n");
        return 2;
    }
    std::printf("%-28s %9s %8s %8s %8s %9s %9s %10s\n", "file", "size MB", "scan s", "read s",
                "write s", "read/scan", "write/scan", "peak/size");
    int rc = 0;
    for (int i = 1; i < argc; i++) {
        struct stat st;
        if (stat(argv[i], &st) != 0) {
            std::fprintf(stderr, "bench_io: cannot stat %s\n", argv[i]);
            rc = 1;
            continue;
        }
        unsigned long checksum = 0;
        scan_seconds(argv[i], &checksum); /* warm the page cache */
        double scan = scan_seconds(argv[i], &checksum);
        std::string out = std::string(argv[i]) + ".written";
        Result r = measure_in_child(argv[i], out.c_str());
        unlink(out.c_str());
        double mb = st.st_size / 1e6;
        const char *name = std::strrchr(argv[i], '/') ? std::strrchr(argv[i], '/') + 1 : argv[i];
        if (r.read_err != KO4DR_NO_ERROR) {
            std::printf("%-28s read failed (error %d)\n", name, r.read_err);
            rc = 1;
            continue;
        }
        std::printf("%-28s %9.1f %8.3f %8.3f %8.3f %9.2f %9.2f %10.2f\n", name, mb, scan,
                    r.read_s, r.write_s, r.read_s / scan, r.write_s / scan,
                    r.peak_kb * 1024.0 / (double)st.st_size);
    }
    return rc;
}
