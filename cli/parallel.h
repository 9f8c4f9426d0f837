/* Worker processes for jobs that each need a store of their own: every
 * job runs in a forked process whose standard output is piped back, and
 * the outputs are printed in the order of the jobs, each as soon as the
 * jobs before it are done. */
#ifndef DRAVIK_CLI_PARALLEL_H
#define DRAVIK_CLI_PARALLEL_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace cli {

/* What a job gave: its exit status and the text of jobs.result. */
struct JobOutcome {
    int status = 2;
    std::string result;
};

struct ParallelJobs {
    size_t count = 0; /* jobs 0 .. count-1 */
    int workers = 1;  /* processes at a time, at least 1 */
    /* Runs job i in the worker and returns its exit status (0 to 255);
     * what it prints on standard output goes to the parent in order. */
    std::function<int(size_t)> run;
    /* The output that stands for job i when its worker ended without an
     * exit status of its own (killed by a signal, or could not start);
     * why says what happened. */
    std::function<std::string(size_t, const std::string &why)> lost;
    /* Called in the parent with the number of jobs done so far. */
    std::function<void(size_t done)> on_progress;
    /* Called in the worker after run: a short text handed back to the
     * parent beside the output (what the parent must learn of the job). */
    std::function<std::string(size_t)> result;
    /* When set, called in the parent with each job's outcome as soon as
     * the job has ended (in the order the jobs end; also for a job that
     * could not start), taking its result: run_parallel then keeps only
     * the status, so that the results need not all be held at once. */
    std::function<void(size_t, JobOutcome &)> on_done;
    /* When set, called in the parent as soon as a worker's output and
     * result have ended, before its exit is waited for (the exit of a
     * large process takes a while), taking the result; on_done follows
     * once the worker has exited, without it. A worker that was killed has
     * handed over what it wrote before, which may be cut short. */
    std::function<void(size_t, std::string &)> on_result;
    /* When set, called in the parent before each wait for the workers,
     * once new ones have been started: a piece of the parent's own work
     * (such as taking in an outcome on_done kept) that runs while the
     * workers do theirs. It should be short: the workers' output waits. */
    std::function<void()> on_wait;
};

/* Runs the jobs and returns the outcome of each (its result left empty
 * when on_done took it); a job whose worker did not end with an exit
 * status gets 2, an empty result and the lost() text as output. Standard output of this process is flushed before each
 * fork. */
std::vector<JobOutcome> run_parallel(const ParallelJobs &jobs);

/* The number of processors online, at least 1. */
int processor_count();

/* The workers to run by default for files of which the largest holds
 * largest_bytes (uncompressed, or an estimate): the number of processors,
 * but no more than the memory available holds at about twice the file per
 * worker; at least 1. */
int default_workers(uint64_t largest_bytes);

/* default_workers for the files at paths, each judged by its size (eight
 * times a compressed one's, which ends in ".gz"). */
int default_workers_for(const std::vector<std::string> &paths);

} // namespace cli

#endif
