/* The read entry: loads one library file into the object store. It turns
 * nocheck mode on for the read (and off afterwards), suspends tracing,
 * starts the lexer and the grammar afresh and turns the outcome into an
 * error code. */
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "internal.h"
#include "dravik_print.h"
#include "lexer_input.h"
#include "progress.h"
#include "reader_build.h"
#include "reader_grammar.hpp"
#include "reader_lexer.h"
#include "reader_report.h"
#include "tracer.h"

using namespace dravik;

/* Reads the library file at file_name (kept by reference as the file name
 * of the objects read from it). Results: KO4DR_NO_ERROR; KO4DR_SYNTAX_ERROR
 * when the grammar reported a syntax error, or an included file includes
 * another (what was read before stays in the store); KO4DR_INVALID_NAME
 * when the file cannot be opened or is a directory, after printing
 * "dravik_parse: " and the system's reason on standard error;
 * KO4DR_PIINIT_NOT_CALLED when the store is not open;
 * KO4DR_INTERNAL_SYSTEM_ERROR when memory ran out or reading the input
 * failed, also when a gzip-compressed file (read transparently, as are
 * compressed included files) turned out truncated or corrupt, after a line
 * on standard error naming the file (the read stops there; what was read
 * before stays in the store). Nocheck mode is off afterwards in every
 * case, and the store and the reader are ready for the next read. */
extern "C" void ko4drReadDravikFile(ko4drStringT file_name, ko4drErrorT *err)
{
    err = error_slot(err);
    reader::lexer.file_name = file_name;
    *err = KO4DR_NO_ERROR;
    trace::record(trace::Call::ReadDravikFile, {file_name});
    trace::Suspend suspend;
    ko4drPISetNocheckMode(err);
    if (!store_open()) { /* nowhere to put what is read */
        ko4drPIUnSetNocheckMode(err);
        *err = KO4DR_PIINIT_NOT_CALLED;
        return;
    }
    reader::build_reset();
    FILE *f = file_name ? reader::open_readable(file_name) : nullptr;
    if (!f) {
        int reason = file_name ? errno : EINVAL;
        Report r = reader::reader_report(Rule::FileCannotOpen, KO4DR_INVALID_NAME, 0,
                                         "dravik_parse: %s\n", std::strerror(reason));
        r.place(file_name, 0);
        r.text("cannot open the file: %s", std::strerror(reason));
        reader::reader_send(r);
        ko4drPIUnSetNocheckMode(err);
        *err = KO4DR_INVALID_NAME;
        return;
    }
    bool out_of_memory = false;
    struct stat st;
    reader::progress.total =
        fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) ? (uint64_t)st.st_size : 0;
    reader::lexer_start(f, file_name);
    reader::lexer.whole_statements = true; /* the grammar takes whole statements */
    reader::lexer.reading = true;
    try {
        dravik_reader_parse();
    } catch (const std::bad_alloc &) { /* a comment or string buffer could not grow */
        out_of_memory = true;
    }
    reader::stray_flush();
    reader::LexerStop stop = reader::lexer_stop();
    out_of_memory = out_of_memory || stop == reader::LexerStop::OutOfMemory ||
                    stop == reader::LexerStop::ReadFailed || reader::build_out_of_memory();
    reader::lexer.reading = false;
    reader::lexer_finish();
    reader::build_finish();
    std::fclose(f);
    ko4drPIUnSetNocheckMode(err);
    if (reader::build_syntax_errors() != 0 || stop == reader::LexerStop::NestedInclude)
        *err = KO4DR_SYNTAX_ERROR;
    if (out_of_memory)
        *err = KO4DR_INTERNAL_SYSTEM_ERROR;
}

namespace dravik::reader {
Progress progress;
} // namespace dravik::reader

/* Installs the hook told of each block read from a top-level file. */
extern "C" dravik_read_progress dravik_set_read_progress(dravik_read_progress hook, void *context)
{
    dravik_read_progress old = reader::progress.hook;
    reader::progress.hook = hook;
    reader::progress.context = context;
    return old;
}

/* The file the scan is in: an included file's path while inside it. */
extern "C" ko4drStringT dravik_read_file_name(void)
{
    return reader::lexer.reading ? reader::lexer.file_name : nullptr;
}
