/* Numbers inside value strings such as "0.1, 0.2, 0.3": the one scanner of
 * a decimal number, the reading of a whole number list built on it, and the
 * token count with which the checker compares table shapes. Internal to the
 * library. */
#ifndef DRAVIK_VALUES_NUMBERS_H
#define DRAVIK_VALUES_NUMBERS_H

#include <cstdint>
#include <cstring>

namespace dravik {

/* The characters that separate the numbers of a list, as a table: the
 * list reader tests every character between two numbers. */
struct NumberSeparators {
    bool of[256] = {};
    constexpr NumberSeparators()
    {
        for (const char *c = ", \t\n\r\\"; *c; c++)
            of[(unsigned char)*c] = true;
    }
};
inline constexpr NumberSeparators kNumberSeparators;

/* Whether c separates the numbers of a list: a comma, blank, tab, line
 * feed, carriage return or backslash. */
inline bool is_number_separator(char c) { return kNumberSeparators.of[(unsigned char)c]; }

/* Converts the number at p as the C library's text-to-double conversion
 * does (leading white space, optional sign, decimal fraction and exponent,
 * also inf, nan and hexadecimal forms), never reading at or past limit,
 * which must be the end of a NUL-terminated text or lie inside it. Returns
 * false when no number starts there (*end is then p). Independent of the
 * locale for decimal numbers. */
bool scan_double(const char *p, const char *limit, double *value, const char **end);

/* Exact powers of ten: every one up to 1e22 is a double. */
inline constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

/* The number at p in a NUL-terminated text when it is of the plain kind
 * that table values nearly all are: an optional sign, then digits with an
 * optional fraction (at least one digit, at most 19, forming an integer
 * below 2^53 and at most 22 after the point), followed by anything but an
 * exponent or a hexadecimal mark. Such a number is one division of two
 * exact doubles, which gives what scan_double gives; false (nothing read)
 * for any other text, which scan_double then reads. */
inline bool scan_plain_decimal(const char *p, double *value, const char **end)
{
    const char *s = *p == '-' || *p == '+' ? p + 1 : p;
    uint64_t mantissa = 0;
    const char *q = s;
    for (; (unsigned char)(*q - '0') < 10; q++)
        mantissa = mantissa * 10 + (uint64_t)(*q - '0');
    size_t digits = (size_t)(q - s);
    size_t fraction = 0;
    if (*q == '.') {
        const char *f = ++q;
        for (; (unsigned char)(*q - '0') < 10; q++)
            mantissa = mantissa * 10 + (uint64_t)(*q - '0');
        fraction = (size_t)(q - f);
        digits += fraction;
    }
    if (digits == 0 || digits > 19 || fraction > 22 || mantissa > (uint64_t(1) << 53) ||
        *q == 'e' || *q == 'E' || *q == 'x' || *q == 'X')
        return false;
    double v = (double)mantissa / kExactPowersOfTen[fraction];
    *value = *p == '-' ? -v : v;
    *end = q;
    return true;
}

/* Reads a list of numbers: after each number the text may end, or a run of
 * separators (comma, blank, tab, line feed, carriage return, backslash)
 * leads to the next one; reading stops where no number can be read. Calls
 * each(value, start) for every number in order, start being where its
 * conversion began; returns how many there were. When stop is given it is
 * set to where reading stopped: the end of the text when all of it was
 * numbers and separators. */
template <typename Each>
int32_t read_number_list(const char *text, Each each, const char **stop = nullptr)
{
    if (!text)
        return 0;
    const char *limit = nullptr; /* the end of the text, found when first needed */
    const char *p = text;
    int32_t count = 0;
    double v;
    const char *end;
    for (;;) {
        if (!scan_plain_decimal(p, &v, &end)) {
            if (!limit)
                limit = p + std::strlen(p);
            if (!scan_double(p, limit, &v, &end))
                break;
        }
        each(v, p);
        count++;
        p = end;
        while (is_number_separator(*p)) /* the terminating NUL is none */
            p++;
        if (*p == '\0')
            break;
    }
    if (stop)
        *stop = p;
    return count;
}

/* Whether the rest of a text, from p, holds only separators (what a number
 * list may end with). */
inline bool only_separators(const char *p)
{
    while (*p && (is_number_separator(*p) || *p == '\v' || *p == '\f'))
        p++;
    return *p == '\0';
}

/* The next number token at text: separators (blank, tab, comma, line feed,
 * backslash) are skipped, then the longest run of "+-0123456789Ee." is the
 * token. Returns the end of the token and sets *start to its start; with
 * no token, returns text itself. Tokens are not validated as numbers. */
const char *next_number_token(const char *text, const char **start);

/* The number of number tokens at the start of text (0 for null). */
int32_t count_numbers_in_text(const char *text);

} // namespace dravik

#endif
