/* The one routine through which the library prints outside the message
 * handler: the reader's warnings, include notices and echoed bytes, the
 * allocator's failure message, the tracer's file problems, the table
 * extraction's problems and the checker's lists of allowed values. Each
 * text goes to the stream its part names. */
#ifndef DRAVIK_PRINT_H
#define DRAVIK_PRINT_H

enum dravik_stream { DRAVIK_STDOUT, DRAVIK_STDERR };

/* Formats fmt with its arguments onto the stream, or hands the text to
 * the caller's sink (dravik_set_print_sink) when one is installed. */
void dravik_print(dravik_stream stream, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

/* Writes one byte onto the stream. */
void dravik_print_byte(dravik_stream stream, unsigned char byte);

#endif
