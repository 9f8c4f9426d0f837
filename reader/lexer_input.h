/* Block input of the lexer, plain or gzip-compressed, and the search for
 * included files. Internal to the reader. */
#ifndef DRAVIK_READER_LEXER_INPUT_H
#define DRAVIK_READER_LEXER_INPUT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace dravik::reader {

/* Zero bytes kept after the sentinel, so that a load of up to 16 bytes
 * (a vector register) at any position up to the sentinel stays inside the
 * buffer. */
constexpr size_t kInputPadding = 16;

/* The state of a compressed file's decompression (lexer_input.cpp). */
struct Inflater;

/* The buffered text of one input file. The bytes [buf, end) are the text
 * read so far that the scanner has not dropped; *end is always a NUL byte,
 * a sentinel that stops every scanning loop, so the scanner tests for the
 * end of the data only where it meets a NUL; kInputPadding more zero bytes
 * follow it. A token that runs into the sentinel is rescanned from its
 * start once more text has been read.
 *
 * A file that starts with the two bytes 0x1f 0x8b is gzip-compressed: its
 * text is what its members (one or more, one after the other) decompress
 * to, and the scanner sees exactly the bytes of the plain file. The value
 * is moved as a whole (an included file swaps it); inflater points to
 * storage of its own, so a move keeps the decompression intact. Only the
 * thread that scans uses an Input; a worker that decompresses ahead (see
 * input_inflate_ahead) works inside the inflater and never on file. */
struct Input {
    FILE *file = nullptr;
    char *buf = nullptr;
    size_t cap = 0;      /* bytes of text the buffer can hold (plus sentinel and padding) */
    char *cur = nullptr; /* where scanning goes on */
    char *end = nullptr;
    bool eof = true;         /* nothing more can be read from file */
    uint64_t bytes_read = 0; /* bytes read from file so far (compressed bytes when compressed) */
    /* The first bytes of a plain file, read to tell its kind and not yet
     * given to the scanner. */
    unsigned char head[2] = {};
    size_t head_len = 0;
    Inflater *inflater = nullptr; /* set while file is read through decompression */
    bool cr_held = false; /* a carriage return ended the last bytes read: it goes
                           * before the next ones, unless a line feed starts them */
};

enum class Refill { More, End, NoMemory, Failed };

/* Initial buffer size, the size of the reads (default 1 MiB). */
extern size_t input_block_size;

/* Whether a compressed regular file is decompressed ahead of the scanner
 * by a worker thread, when the machine has more than one processor
 * (default true); off, the scanner decompresses each block itself. Tests
 * turn it off to see both ways give the same text. */
extern bool input_inflate_ahead;

/* Makes in scan f from its start, reusing in's buffer (and its
 * decompression state, when f is compressed too). Reads the first two
 * bytes of f to tell a compressed file; a failure to read them shows at
 * the first refill. NoMemory when no buffer or decompression state can be
 * had; in is then empty and at its end. */
Refill input_attach(Input &in, FILE *f);

/* Fills the buffer with the next bytes of the text, keeping the unscanned
 * bytes from keep on at its start; keep is updated to their new address.
 * The buffer doubles only when the kept bytes fill more than half of it (a
 * token longer than half a block). End when nothing more could be read
 * (the kept bytes are still moved and keep updated), NoMemory when the
 * buffer could not grow or decompression ran out of memory, Failed when
 * reading failed (after printing the scanner's input-failure message on
 * standard error) or when compressed data turned out corrupt or truncated
 * (after printing a line on standard error that names the file being
 * scanned, lexer.file_name); the input then counts as ended. Text that
 * decompressed before such a fault is delivered first: the fault is
 * reported by the refill after it. The text the scanner sees is the
 * file's with each carriage return that directly precedes a line feed
 * left out, so that a file with carriage-return line ends reads exactly
 * as its line-feed copy. */
Refill input_refill(Input &in, const char *&keep);

/* Opens path for reading, or null with errno set: a directory is refused
 * (EISDIR), since it opens but cannot be read as text. */
FILE *open_readable(const char *path);

/* Opens path for reading only when it is a regular file, or null with
 * errno set: what an include directive may name. A device or a pipe could
 * block the open or never end, and a library cannot ask for them. */
FILE *open_regular(const char *path);

/* Frees the buffer and the decompression state; does not close the file. */
void input_release(Input &in);

/* The path an include directive naming name opens: name with leading and
 * trailing double quotes, blanks and tabs removed, if that file exists;
 * otherwise the first existing candidate "element/name" over the elements
 * of DRAVIK_PARSER_SEARCH_PATH (split at ":", one trailing "/" or "\"
 * dropped from each); otherwise the stripped name. */
std::string resolve_include_path(std::string_view name);

} // namespace dravik::reader

#endif
