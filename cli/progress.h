/* The progress line on standard error: shown only when standard error is
 * a terminal, only for work that has run about a second, redrawn a few
 * times a second and erased when the work ends or other output is
 * written. DRAVIK_PROGRESS=off turns it off, DRAVIK_PROGRESS=now shows it
 * from the start. */
#ifndef DRAVIK_CLI_PROGRESS_H
#define DRAVIK_CLI_PROGRESS_H

#include <cstdint>
#include <string>

namespace cli {

/* Whether a progress line may be shown at all (standard error is a
 * terminal and DRAVIK_PROGRESS is not "off"); decided once. */
bool progress_wanted();

/* Installs the read-progress hook for the reads that follow when a line
 * may be shown; otherwise installs nothing, so a read pays nothing. The
 * hook is removed, and the line erased, by the destructor. */
class ReadProgress {
public:
    ReadProgress();
    ~ReadProgress();
    ReadProgress(const ReadProgress &) = delete;
    ReadProgress &operator=(const ReadProgress &) = delete;
};

/* Shows text as the progress line when the work started at start_ns (a
 * steady-clock time in nanoseconds) has run long enough and the line was
 * not redrawn just now. */
void progress_show(int64_t start_ns, const std::string &text);

/* Erases the progress line, if one is shown, before other output; the
 * next progress_show draws it again. */
void progress_pause();

/* The steady clock in nanoseconds. */
int64_t now_ns();

} // namespace cli

#endif
