/* Block input of the lexer (large reads into a buffer that grows only for
 * very long tokens) and the resolution of included file names against the
 * working directory and DRAVIK_PARSER_SEARCH_PATH. */
#include "lexer_input.h"
#include "dravik_print.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdlib>
#include <cstring>

namespace dravik::reader {

size_t input_block_size = size_t(1) << 20;

/* Makes the buffer hold at least cap bytes of text plus the sentinel and
 * the padding, keeping its content; false when memory is exhausted. */
static bool input_reserve(Input &in, size_t cap)
{
    if (in.buf && in.cap >= cap)
        return true;
    size_t cur_off = in.buf ? (size_t)(in.cur - in.buf) : 0;
    size_t end_off = in.buf ? (size_t)(in.end - in.buf) : 0;
    /* A new buffer and a copy rather than realloc: the old one stays valid
     * until the copy is made, also when no new one can be had. */
    char *grown = static_cast<char *>(std::malloc(cap + 1 + kInputPadding));
    if (!grown)
        return false;
    if (in.buf) {
        std::memcpy(grown, in.buf, end_off);
        std::free(in.buf);
    }
    in.buf = grown;
    in.cap = cap;
    in.cur = in.buf + cur_off;
    in.end = in.buf + end_off;
    return true;
}

Refill input_attach(Input &in, FILE *f)
{
    in.file = f;
    in.eof = f == nullptr;
    in.bytes_read = 0;
    /* A buffer much larger than a block (left by a long token) is given
     * back, so one long token does not keep its memory for later reads. */
    if (in.buf && in.cap > 2 * input_block_size) {
        std::free(in.buf);
        in.buf = nullptr;
        in.cap = 0;
    }
    if (!input_reserve(in, input_block_size)) {
        in.eof = true;
        in.cur = in.end = nullptr;
        return Refill::NoMemory;
    }
    in.cur = in.end = in.buf;
    std::memset(in.end, 0, 1 + kInputPadding);
    return Refill::More;
}

Refill input_refill(Input &in, const char *&keep)
{
    if (in.eof || !in.file)
        return Refill::End;
    size_t kept = (size_t)(in.end - keep);
    size_t keep_off = (size_t)(keep - in.buf); /* the buffer may move */
    if (kept > in.cap / 2 && !input_reserve(in, 2 * in.cap))
        return Refill::NoMemory;
    std::memmove(in.buf, in.buf + keep_off, kept);
    size_t want = in.cap - kept; /* fill the buffer: at least half of it */
    size_t got = std::fread(in.buf + kept, 1, want, in.file);
    in.bytes_read += got;
    if (got < want) {
        if (std::ferror(in.file)) {
            dravik_print(DRAVIK_STDERR, "input in flex scanner failed\n");
            in.eof = true;
            in.cur = in.buf;
            in.end = in.buf + kept;
            std::memset(in.end, 0, 1 + kInputPadding);
            keep = in.buf;
            return Refill::Failed;
        }
        in.eof = true;
    }
    in.cur = in.buf; /* scanning goes on from the kept bytes */
    in.end = in.buf + kept + got;
    std::memset(in.end, 0, 1 + kInputPadding);
    keep = in.buf;
    return got > 0 ? Refill::More : Refill::End;
}

FILE *open_readable(const char *path)
{
    FILE *f = std::fopen(path, "r");
    if (!f)
        return nullptr;
    struct stat st;
    if (fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(f);
        errno = EISDIR;
        return nullptr;
    }
    return f;
}

void input_release(Input &in)
{
    std::free(in.buf);
    in = Input{};
}

/* ---- Include search ---------------------------------------------------- */

static bool file_exists(const std::string &path) { return ::access(path.c_str(), F_OK) == 0; }

static bool is_pad(char c) { return c == '"' || c == ' ' || c == '\t'; }

std::string resolve_include_path(std::string_view name)
{
    size_t first = 0;
    while (first < name.size() && is_pad(name[first]))
        first++;
    size_t last = name.size();
    while (last > first + 1 && is_pad(name[last - 1]))
        last--;
    std::string stripped(name.substr(first, last - first));
    if (file_exists(stripped))
        return stripped;
    const char *search = std::getenv("DRAVIK_PARSER_SEARCH_PATH");
    if (!search)
        return stripped;
    std::string_view rest(search);
    for (;;) {
        size_t colon = rest.find(':');
        std::string_view element = rest.substr(0, colon);
        if (!element.empty() && (element.back() == '/' || element.back() == '\\'))
            element.remove_suffix(1);
        std::string candidate;
        candidate.reserve(element.size() + 1 + stripped.size());
        candidate.append(element).append("/").append(stripped);
        if (file_exists(candidate))
            return candidate;
        if (colon == std::string_view::npos)
            break;
        rest.remove_prefix(colon + 1);
    }
    return stripped;
}

} // namespace dravik::reader
