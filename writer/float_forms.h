/* The writer's number texts: floating values in the fixed forms the layout
 * prescribes, or, with exact floats on, in the shortest form that reads back
 * as the same double. */
#ifndef DRAVIK_WRITER_FLOAT_FORMS_H
#define DRAVIK_WRITER_FLOAT_FORMS_H

#include <cstddef>

namespace dravik::writer {

/* The written forms of a floating value. */
enum class Form {
    Fixed6,  /* "%1.6f" */
    Exp6,    /* "%1.6e" (and "%e") */
    General, /* "%g" */
    Integer, /* "%d" of the value truncated toward zero */
};

/* Room for any text float_text writes: "%1.6f" of the largest double
 * takes 316 bytes. */
constexpr size_t kNumberRoom = 400;

/* Whether exact floats are on (dravik_set_exact_floats); off by default. */
extern bool exact_floats;

/* Writes into buf (kNumberRoom bytes) the text of d in form and returns its
 * length; returns 0, writing nothing, when d has no number text the reader
 * would read back as a floating value (a NaN written in a form other than
 * Integer, or any NaN when exact): the caller writes such a value as the
 * string "nan". Otherwise the text is the printf form, except that
 * - an infinity is "1e999" or "-1e999" (which the reader reads back as that
 *   infinity) in every form but Integer, where the truncation saturates at
 *   the 32-bit limits as "%d" shows them;
 * - with exact, when the printf form would not read back as a floating
 *   value of the same bits (sign of zero included), the shortest text that
 *   does, with ".0" appended when it would otherwise read as an integer.
 * Never writes past buf + kNumberRoom. */
size_t float_text(char *buf, double d, Form form, bool exact);

/* Whether the n bytes at s, read as the reader reads a number, give a
 * floating value whose bits equal those of d: the text must be a floating
 * number (holding ".", "e" or "E"), converted as the usual decimal
 * conversion does. */
bool reads_back_as(const char *s, size_t n, double d);

} // namespace dravik::writer

#endif
