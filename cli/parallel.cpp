/* Worker processes with ordered output: fork, a pipe per worker, poll. */
#include "parallel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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

struct Job {
    pid_t pid = -1;
    int fd = -1;        /* read end of the worker's pipe; -1 once closed */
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
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) {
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
        job.output = jobs.lost(i, std::string("cannot start a worker: ") + std::strerror(e));
        job.done = true;
        return false;
    }
    if (pid == 0) { /* the worker */
        close(pipe_fds[0]);
        for (const Job &other : all)
            if (other.fd >= 0)
                close(other.fd);
        if (dup2(pipe_fds[1], STDOUT_FILENO) < 0)
            _exit(2);
        close(pipe_fds[1]);
        int status = jobs.run(i);
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(status & 0xFF);
    }
    close(pipe_fds[1]);
    fcntl(pipe_fds[0], F_SETFD, FD_CLOEXEC);
    job.pid = pid;
    job.fd = pipe_fds[0];
    return true;
}

/* Waits for the worker of job (whose output has ended) and records its
 * status. */
void reap(const ParallelJobs &jobs, Job &job, size_t i)
{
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
    std::string why = r == job.pid && WIFSIGNALED(raw)
                          ? std::string("the worker was killed by signal ") +
                                std::to_string(WTERMSIG(raw)) + " (" + strsignal(WTERMSIG(raw)) +
                                ")"
                          : std::string("the worker was lost");
    job.output += jobs.lost(i, why);
}

} // namespace

std::vector<int> run_parallel(const ParallelJobs &jobs)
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
    std::vector<int> statuses;
    for (const Job &job : all)
        statuses.push_back(job.status);
    return statuses;
}

} // namespace cli
