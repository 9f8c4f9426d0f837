/* Worker processes with ordered output: fork, a pipe per worker, poll. */
#include "parallel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "output.h"
#include "progress.h"

namespace cli {

int processor_count()
{
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? (int)n : 1;
}

namespace {

/* The memory available to new processes in bytes (MemAvailable, which
 * counts the page cache that can be given back), 0 when unknown. */
uint64_t available_memory()
{
    std::FILE *f = std::fopen("/proc/meminfo", "r");
    uint64_t kib = 0;
    if (f) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "MemAvailable: %" SCNu64 " kB", &kib) == 1)
                break;
        std::fclose(f);
    }
    if (kib > 0)
        return kib * 1024;
    long pages = sysconf(_SC_AVPHYS_PAGES), page = sysconf(_SC_PAGESIZE);
    return pages > 0 && page > 0 ? (uint64_t)pages * (uint64_t)page : 0;
}

} // namespace

int default_workers(uint64_t largest_bytes)
{
    int workers = processor_count();
    uint64_t available = available_memory();
    if (available > 0 && largest_bytes > 0) {
        uint64_t fit = available / (2 * largest_bytes);
        if (fit < (uint64_t)workers)
            workers = (int)fit;
    }
    return workers < 1 ? 1 : workers;
}

int default_workers_for(const std::vector<std::string> &paths)
{
    uint64_t largest = 0;
    for (const std::string &path : paths) {
        struct stat st;
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        bool compressed = path.size() > 3 && path.compare(path.size() - 3, 3, ".gz") == 0;
        largest = std::max(largest, (uint64_t)st.st_size * (compressed ? 8 : 1));
    }
    return default_workers(largest);
}

namespace {

struct Job {
    pid_t pid = -1;
    int fd = -1;        /* read end of the worker's pipe; -1 once closed */
    int result_fd = -1; /* read end of the pipe of its result; -1 once closed */
    int exit_fd = -1;   /* readable once the worker has exited (a pidfd); -1 when none */
    std::string result; /* what jobs.result gave in the worker */
    std::string output; /* what the worker printed and was not yet passed on */
    bool done = false;  /* the worker was reaped */
    int status = 2;
};

/* Writes the whole buffer to standard output. */
void pass_on(std::string &output)
{
    if (output.empty())
        return;
    progress_pause();
    put(stdout, output);
    output.clear();
}

/* Starts job i in a worker; false (with the job marked done and its lost
 * text as output) when no process or pipe could be made. */
bool start(const ParallelJobs &jobs, std::vector<Job> &all, size_t i)
{
    Job &job = all[i];
    int pipe_fds[2], result_fds[2];
    if (pipe(pipe_fds) != 0) {
        job.output = jobs.lost(i, std::string("cannot create a pipe: ") + std::strerror(errno));
        job.done = true;
        return false;
    }
    if (pipe(result_fds) != 0) {
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        job.output = jobs.lost(i, std::string("cannot create a pipe: ") + std::strerror(errno));
        job.done = true;
        return false;
    }
    /* room for a long result, so that the worker can hand it over and end
     * while the parent is busy (best effort: the system may refuse) */
    fcntl(result_fds[0], F_SETPIPE_SZ, 1 << 20);
    std::fflush(stdout); /* the child must not print the parent's buffer again */
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid < 0) {
        int e = errno;
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        close(result_fds[0]);
        close(result_fds[1]);
        job.output = jobs.lost(i, std::string("cannot start a worker: ") + std::strerror(e));
        job.done = true;
        return false;
    }
    if (pid == 0) { /* the worker */
        close(pipe_fds[0]);
        close(result_fds[0]);
        for (const Job &other : all) {
            if (other.fd >= 0)
                close(other.fd);
            if (other.result_fd >= 0)
                close(other.result_fd);
            if (other.exit_fd >= 0)
                close(other.exit_fd);
        }
        if (dup2(pipe_fds[1], STDOUT_FILENO) < 0)
            _exit(2);
        close(pipe_fds[1]);
        int status = jobs.run(i);
        std::fflush(stdout);
        std::fflush(stderr);
        std::string result = jobs.result ? jobs.result(i) : std::string();
        /* The output ends first: the parent then reads the result whole,
         * however long it is. */
        close(STDOUT_FILENO);
        for (size_t at = 0; at < result.size();) {
            ssize_t put = write(result_fds[1], result.data() + at, result.size() - at);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                break;
            at += (size_t)put;
        }
        close(result_fds[1]); /* the parent learns the end now, not after the exit */
        _exit(status & 0xFF);
    }
    close(pipe_fds[1]);
    close(result_fds[1]);
    fcntl(pipe_fds[0], F_SETFD, FD_CLOEXEC);
    fcntl(result_fds[0], F_SETFD, FD_CLOEXEC);
    /* read as far as they go whenever they are ready, never waiting in a read */
    fcntl(pipe_fds[0], F_SETFL, fcntl(pipe_fds[0], F_GETFL) | O_NONBLOCK);
    fcntl(result_fds[0], F_SETFL, fcntl(result_fds[0], F_GETFL) | O_NONBLOCK);
    job.pid = pid;
    job.fd = pipe_fds[0];
    job.result_fd = result_fds[0];
#ifdef SYS_pidfd_open
    /* without it (an older system) the parent waits for the exit instead of polling for it */
    job.exit_fd = (int)syscall(SYS_pidfd_open, pid, 0);
    if (job.exit_fd >= 0)
        fcntl(job.exit_fd, F_SETFD, FD_CLOEXEC);
#endif
    return true;
}

/* Waits for the worker of job (whose pipes have ended) and records its
 * status; a worker that did not exit by itself hands back nothing. */
void reap(const ParallelJobs &jobs, Job &job, size_t i)
{
    int raw = 0;
    pid_t r;
    do
        r = waitpid(job.pid, &raw, 0);
    while (r < 0 && errno == EINTR);
    if (job.exit_fd >= 0)
        close(job.exit_fd);
    job.exit_fd = -1;
    job.done = true;
    if (r == job.pid && WIFEXITED(raw)) {
        job.status = WEXITSTATUS(raw);
        return;
    }
    job.status = 2;
    job.result.clear(); /* a worker that did not finish hands back nothing */
    std::string why = r == job.pid && WIFSIGNALED(raw)
                          ? std::string("the worker was killed by signal ") +
                                std::to_string(WTERMSIG(raw)) + " (" + strsignal(WTERMSIG(raw)) +
                                ")"
                          : std::string("the worker was lost");
    job.output += jobs.lost(i, why);
}

/* Reads what is there on fd (non-blocking) into text; false at its end
 * (fd then closed and set to -1). */
bool take(int &fd, std::string &text, char *buffer, size_t size)
{
    for (;;) {
        ssize_t got = read(fd, buffer, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && errno == EAGAIN)
            return true; /* all there was: the rest comes later */
        if (got <= 0)
            break;
        text.append(buffer, (size_t)got);
    }
    close(fd);
    fd = -1;
    return false;
}

} // namespace

std::vector<JobOutcome> run_parallel(const ParallelJobs &jobs)
{
    std::vector<Job> all(jobs.count);
    size_t next_start = 0; /* the first job not started */
    size_t next_print = 0; /* the first job whose output is not all passed on */
    size_t running = 0, finished = 0; /* running: workers whose pipes are open */
    const size_t workers = jobs.workers < 1 ? 1 : (size_t)jobs.workers;
    std::vector<pollfd> fds;
    std::vector<size_t> fd_jobs;
    std::vector<char> buffer(1 << 16);

    /* job i is over: its outcome goes to on_done, which takes its result */
    auto finish = [&](size_t i) {
        finished++;
        if (jobs.on_done) {
            JobOutcome outcome{all[i].status, std::move(all[i].result)};
            all[i].result.clear();
            jobs.on_done(i, outcome);
        }
        if (jobs.on_progress)
            jobs.on_progress(finished);
    };
    while (next_print < jobs.count) {
        while (running < workers && next_start < jobs.count) {
            if (start(jobs, all, next_start))
                running++;
            else
                finish(next_start);
            next_start++;
        }
        /* Pass on the head job's output as it comes; finished jobs behind it in turn. */
        while (next_print < jobs.count) {
            Job &head = all[next_print];
            pass_on(head.output);
            if (!head.done)
                break;
            next_print++;
        }
        if (next_print >= jobs.count)
            break;
        /* each worker's output, its result, and once both have ended its exit */
        fds.clear();
        fd_jobs.clear();
        for (size_t i = next_print; i < next_start; i++) {
            const Job &job = all[i];
            if (job.done)
                continue;
            for (int fd : {job.fd, job.result_fd})
                if (fd >= 0) {
                    fds.push_back({fd, POLLIN, 0});
                    fd_jobs.push_back(i);
                }
            if (job.fd < 0 && job.result_fd < 0 && job.exit_fd >= 0) {
                fds.push_back({job.exit_fd, POLLIN, 0});
                fd_jobs.push_back(i);
            }
        }
        if (fds.empty())
            continue; /* jobs that could not start: start more or print */
        /* the parent's own work only when no worker has anything for it */
        int n = jobs.on_wait ? poll(fds.data(), (nfds_t)fds.size(), 0) : 0;
        if (n == 0) {
            if (jobs.on_wait)
                jobs.on_wait();
            n = poll(fds.data(), (nfds_t)fds.size(), -1);
        }
        if (n < 0 && errno == EINTR)
            continue;
        for (size_t k = 0; k < fds.size(); k++) {
            /* after a failed poll each one is looked at anyway: a read finds nothing or the end */
            if (n >= 0 && !(fds[k].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)))
                continue;
            const size_t i = fd_jobs[k];
            Job &job = all[i];
            if (fds[k].fd == job.exit_fd) {
                reap(jobs, job, i);
                finish(i);
                continue;
            }
            bool output = fds[k].fd == job.fd;
            if (take(output ? job.fd : job.result_fd, output ? job.output : job.result,
                     buffer.data(), buffer.size()) ||
                job.fd >= 0 || job.result_fd >= 0)
                continue;
            running--; /* both ended: the worker is ending, its place is free */
            if (jobs.on_result) {
                jobs.on_result(i, job.result);
                job.result.clear();
            }
            if (job.exit_fd < 0) {
                reap(jobs, job, i);
                finish(i);
            }
        }
    }
    std::vector<JobOutcome> outcomes;
    for (const Job &job : all)
        outcomes.push_back({job.status, job.result});
    return outcomes;
}

} // namespace cli
