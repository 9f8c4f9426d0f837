/* Numbers inside value strings such as "0.1, 0.2, 0.3": the one scanner of
 * a decimal number, the reading of a whole number list built on it, and the
 * token count with which the checker compares table shapes. Internal to the
 * library. */
#ifndef DRAVIK_VALUES_NUMBERS_H
#define DRAVIK_VALUES_NUMBERS_H

#include <cstdint>
#include <cstring>

namespace dravik {

/* The characters that separate the numbers of a list. */
inline bool is_number_separator(char c)
{
    return c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\\';
}

/* Converts the number at p as the C library's text-to-double conversion
 * does (leading white space, optional sign, decimal fraction and exponent,
 * also inf, nan and hexadecimal forms), never reading at or past limit,
 * which must be the end of a NUL-terminated text or lie inside it. Returns
 * false when no number starts there (*end is then p). Independent of the
 * locale for decimal numbers. */
bool scan_double(const char *p, const char *limit, double *value, const char **end);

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
    const char *limit = text + std::strlen(text);
    const char *p = text;
    int32_t count = 0;
    double v;
    const char *end;
    while (scan_double(p, limit, &v, &end)) {
        each(v, p);
        count++;
        p = end;
        while (p < limit && is_number_separator(*p))
            p++;
        if (p == limit)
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
