/* The read-progress hook a caller may install: the lexer calls it after
 * each block read from the top-level file. Internal to the reader. */
#ifndef DRAVIK_READER_PROGRESS_H
#define DRAVIK_READER_PROGRESS_H

#include <cstdint>

#include "ko4dr_dravik.h"

namespace dravik::reader {

struct Progress {
    dravik_read_progress hook = nullptr;
    void *context = nullptr;
    uint64_t total = 0; /* size of the file being read, 0 when unknown */
};

extern Progress progress;

} // namespace dravik::reader

#endif
