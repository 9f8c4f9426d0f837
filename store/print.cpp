/* The library's printing outside the message handler. */
#include "dravik_print.h"

#include <cstdarg>
#include <cstdio>

namespace {

FILE *file_of(dravik_stream stream) { return stream == DRAVIK_STDERR ? stderr : stdout; }

} // namespace

void dravik_print(dravik_stream stream, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::vfprintf(file_of(stream), fmt, args);
    va_end(args);
}

void dravik_print_byte(dravik_stream stream, unsigned char byte)
{
    std::fputc(byte, file_of(stream));
}
