/* The progress line: a read's bytes and rate, or any other text a
 * command shows while it works. */
#include "progress.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ko4dr_dravik.h"

namespace cli {

namespace {

const int64_t kDelayNs = 1000000000; /* show only work that runs this long */
const int64_t kRedrawNs = 250000000; /* redraw at most this often */

bool shown = false;    /* a line is on the terminal now */
int64_t last_draw = 0; /* when it was drawn */
bool show_at_once = false;

/* The hook told of each block a read takes in. */
void read_hook(const char *file, uint64_t bytes, uint64_t total, void *context)
{
    const int64_t start = *static_cast<const int64_t *>(context);
    const double mb = 1024.0 * 1024.0; /* a MiB */
    double seconds = (double)(now_ns() - start) / 1e9;
    char text[512];
    if (total > 0)
        std::snprintf(text, sizeof text, "reading %.200s: %.1f of %.1f MiB (%d%%), %.1f MiB/s",
                      file ? file : "", (double)bytes / mb, (double)total / mb,
                      (int)(100.0 * (double)bytes / (double)total),
                      seconds > 0 ? (double)bytes / mb / seconds : 0.0);
    else
        std::snprintf(text, sizeof text, "reading %.200s: %.1f MiB, %.1f MiB/s", file ? file : "",
                      (double)bytes / mb, seconds > 0 ? (double)bytes / mb / seconds : 0.0);
    progress_show(start, text);
}

int64_t read_start = 0;

} // namespace

int64_t now_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool progress_wanted()
{
    static const bool wanted = [] {
        const char *setting = std::getenv("DRAVIK_PROGRESS");
        if (setting && std::strcmp(setting, "off") == 0)
            return false;
        show_at_once = setting && std::strcmp(setting, "now") == 0;
        return isatty(STDERR_FILENO) == 1;
    }();
    return wanted;
}

void progress_show(int64_t start_ns, const std::string &text)
{
    if (!progress_wanted())
        return;
    int64_t now = now_ns();
    if ((!show_at_once && now - start_ns < kDelayNs) || (shown && now - last_draw < kRedrawNs))
        return;
    std::fflush(stdout); /* what was printed before comes first */
    std::fprintf(stderr, "\r%s\033[K", text.c_str());
    std::fflush(stderr);
    shown = true;
    last_draw = now;
}

void progress_pause()
{
    if (!shown)
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    shown = false;
}

ReadProgress::ReadProgress()
{
    if (!progress_wanted())
        return;
    read_start = now_ns();
    dravik_set_read_progress(read_hook, &read_start);
}

ReadProgress::~ReadProgress()
{
    if (!progress_wanted())
        return;
    dravik_set_read_progress(nullptr, nullptr);
    progress_pause();
}

} // namespace cli
