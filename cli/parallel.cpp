/* Worker processes with ordered output: fork, a pipe per worker, poll. */
#include "parallel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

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

namespace {

struct Job {
    pid_t pid = -1;
    int fd = -1;        /* read end of the worker's pipe; -1 once closed */
    int result_fd = -1; /* read end of the pipe of its result; -1 once closed */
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
        _exit(status & 0xFF);
    }
    close(pipe_fds[1]);
    close(result_fds[1]);
    fcntl(pipe_fds[0], F_SETFD, FD_CLOEXEC);
    fcntl(result_fds[0], F_SETFD, FD_CLOEXEC);
    job.pid = pid;
    job.fd = pipe_fds[0];
    job.result_fd = result_fds[0];
    return true;
}

/* Reads the rest of the job's result pipe (the worker has ended or is
 * ending, so the read ends) and closes it. */
void take_result(Job &job)
{
    char buffer[4096];
    for (;;) {
        ssize_t got = read(job.result_fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        job.result.append(buffer, (size_t)got);
    }
    close(job.result_fd);
    job.result_fd = -1;
}

/* Waits for the worker of job (whose output has ended) and records its
 * status and result. */
void reap(const ParallelJobs &jobs, Job &job, size_t i)
{
    take_result(job);
    int raw = 0;
    pid_t r;
    do
        r = waitpid(job.pid, &raw, 0);
    while (r < 0 && errno == EINTR);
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

} // namespace

std::vector<JobOutcome> run_parallel(const ParallelJobs &jobs)
{
    std::vector<Job> all(jobs.count);
    size_t next_start = 0; /* the first job not started */
    size_t next_print = 0; /* the first job whose output is not all passed on */
    size_t running = 0, finished = 0;
    const size_t workers = jobs.workers < 1 ? 1 : (size_t)jobs.workers;
    std::vector<pollfd> fds;
    std::vector<size_t> fd_jobs;
    char buffer[65536];

    while (next_print < jobs.count) {
        while (running < workers && next_start < jobs.count) {
            if (start(jobs, all, next_start))
                running++;
            else
                finished++;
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
        fds.clear();
        fd_jobs.clear();
        for (size_t i = next_print; i < next_start; i++)
            if (all[i].fd >= 0) {
                fds.push_back({all[i].fd, POLLIN, 0});
                fd_jobs.push_back(i);
            }
        if (fds.empty())
            continue; /* jobs that could not start: start more or print */
        int n = poll(fds.data(), (nfds_t)fds.size(), -1);
        if (n < 0 && errno == EINTR)
            continue;
        for (size_t k = 0; k < fds.size(); k++) {
            /* after a failed poll each pipe is read anyway: the read waits for data or the end */
            if (n >= 0 && !(fds[k].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)))
                continue;
            Job &job = all[fd_jobs[k]];
            ssize_t got = read(job.fd, buffer, sizeof buffer);
            if (got < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (got > 0) {
                job.output.append(buffer, (size_t)got);
                continue;
            }
            close(job.fd); /* end of its output: the worker is ending */
            job.fd = -1;
            reap(jobs, job, fd_jobs[k]);
            running--;
            finished++;
            if (jobs.on_progress)
                jobs.on_progress(finished);
        }
    }
    std::vector<JobOutcome> outcomes;
    for (const Job &job : all)
        outcomes.push_back({job.status, job.result});
    return outcomes;
}

} // namespace cli
