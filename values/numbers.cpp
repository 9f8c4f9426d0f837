/* The number scanner and the number-token count over value strings. */
#include "numbers.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>

namespace dravik {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

/* White space as the C library's conversion skips it. */
bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

/* Character classes of the token count: 1 separator, 2 token character. */
struct TokenClasses {
    unsigned char of[256] = {};
    constexpr TokenClasses()
    {
        for (const char *c = " \t,\n\\"; *c; c++)
            of[(unsigned char)*c] = 1;
        for (const char *c = "+-Ee.0123456789"; *c; c++)
            of[(unsigned char)*c] = 2;
    }
};
constexpr TokenClasses token_classes;

/* The unsigned decimal number at p (digits, an optional fraction, an
 * optional exponent) when it has at most 19 digits, forming an integer
 * below 2^53, and a power of ten within 10^-22 .. 10^22: then one
 * multiplication or division of two exact doubles gives the correctly
 * rounded value, exactly what a full conversion gives. False for anything
 * else, which the full conversion then takes. Table values are nearly all
 * of this kind. */
bool short_decimal(const char *p, const char *limit, double *value, const char **end)
{
    uint64_t mantissa = 0; /* may wrap past 19 digits; then it is not used */
    const char *s = p;
    for (; s < limit && is_digit(*s); s++)
        mantissa = mantissa * 10 + (uint64_t)(*s - '0');
    size_t digits = (size_t)(s - p);
    int exponent = 0;
    if (s < limit && *s == '.') {
        const char *fraction = s + 1;
        const char *f = fraction;
        for (; f < limit && is_digit(*f); f++)
            mantissa = mantissa * 10 + (uint64_t)(*f - '0');
        exponent = -(int)(f - fraction);
        digits += (size_t)(f - fraction);
        if (digits == 0)
            return false; /* a point without digits */
        s = f;
    }
    if (digits == 0 || digits > 19)
        return false;
    if (s < limit && (*s == 'e' || *s == 'E')) {
        const char *e = s + 1;
        bool negative = false;
        if (e < limit && (*e == '+' || *e == '-')) {
            negative = *e == '-';
            e++;
        }
        if (e < limit && is_digit(*e)) { /* otherwise the "e" is not part of the number */
            int x = 0;
            for (; e < limit && is_digit(*e); e++) {
                if (x > 1000)
                    return false;
                x = x * 10 + (*e - '0');
            }
            exponent += negative ? -x : x;
            s = e;
        }
    }
    if (mantissa == 0) {
        *value = 0.0;
    } else {
        if (mantissa > (uint64_t(1) << 53) || exponent < -22 || exponent > 22)
            return false;
        double m = (double)mantissa;
        *value = exponent < 0 ? m / kExactPowersOfTen[-exponent] : m * kExactPowersOfTen[exponent];
    }
    *end = s;
    return true;
}

} // namespace

bool scan_double(const char *p, const char *limit, double *value, const char **end)
{
    *end = p;
    const char *s = p;
    while (s < limit && is_space(*s))
        s++;
    const char *digits = s < limit && (*s == '+' || *s == '-') ? s + 1 : s;
    bool decimal =
        digits < limit &&
        (is_digit(*digits) || (*digits == '.' && digits + 1 < limit && is_digit(digits[1])));
    bool hex =
        decimal && digits[0] == '0' && digits + 1 < limit && (digits[1] == 'x' || digits[1] == 'X');
    if (decimal && !hex) {
        double v;
        if (short_decimal(digits, limit, &v, end)) {
            *value = *s == '-' ? -v : v;
            return true;
        }
        auto r = std::from_chars(digits, limit, v);
        if (r.ec == std::errc()) {
            *value = *s == '-' ? -v : v;
            *end = r.ptr;
            return true;
        }
    }
    /* Infinities, NaNs, hexadecimal forms, overflow and underflow: the C
     * library's own conversion, over the NUL-terminated text. */
    if (s == limit)
        return false;
    char *stop = nullptr;
    double v = std::strtod(s, &stop);
    if (stop == s || stop > limit)
        return false;
    *value = v;
    *end = stop;
    return true;
}

const char *next_number_token(const char *text, const char **start)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
    while (token_classes.of[*p] == 1)
        p++;
    const unsigned char *first = p;
    while (token_classes.of[*p] == 2)
        p++;
    if (p == first)
        return text;
    *start = reinterpret_cast<const char *>(first);
    return reinterpret_cast<const char *>(p);
}

int32_t count_numbers_in_text(const char *text)
{
    /* The same walk as repeated next_number_token calls, in one loop: this
     * runs over every table of a library. */
    if (!text)
        return 0;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
    const unsigned char *of = token_classes.of;
    int32_t count = 0;
    for (;;) {
        while (of[*p] == 1)
            p++;
        if (of[*p] != 2)
            return count;
        count++;
        do
            p++;
        while (of[*p] == 2);
    }
}

} // namespace dravik
