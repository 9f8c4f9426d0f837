/* The library's printing outside the message handler, and the sink a
 * caller may install in its place. */
#include "dravik_print.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "ko4dr_dravik.h"
#include "state.h"

using dravik::store_state;

namespace {

FILE *file_of(dravik_stream stream) { return stream == DRAVIK_STDERR ? stderr : stdout; }

int number_of(dravik_stream stream) { return stream == DRAVIK_STDERR ? 2 : 1; }

} // namespace

void dravik_print(dravik_stream stream, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    if (!store_state.sink) {
        std::vfprintf(file_of(stream), fmt, args);
        va_end(args);
        return;
    }
    char small[512];
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(small, sizeof small, fmt, args);
    va_end(args);
    if (n >= 0 && (size_t)n < sizeof small) {
        store_state.sink(number_of(stream), small, store_state.sink_context);
    } else if (n >= 0) {
        std::string text((size_t)n, '\0');
        std::vsnprintf(text.data(), (size_t)n + 1, fmt, again);
        store_state.sink(number_of(stream), text.c_str(), store_state.sink_context);
    }
    va_end(again);
}

void dravik_print_byte(dravik_stream stream, unsigned char byte)
{
    if (!store_state.sink) {
        std::fputc(byte, file_of(stream));
        return;
    }
    char text[2] = {(char)byte, '\0'};
    store_state.sink(number_of(stream), text, store_state.sink_context);
}

/* Installs the sink that receives what the library prints. */
extern "C" dravik_print_sink dravik_set_print_sink(dravik_print_sink new_sink, void *context)
{
    dravik_print_sink old = store_state.sink;
    store_state.sink = new_sink;
    store_state.sink_context = context;
    return old;
}
