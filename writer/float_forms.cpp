/* The writer's number texts: the printf forms of floating values, made with
 * std::to_chars, and the exact-floats switch that replaces a form which
 * would lose the value by the shortest text that keeps it. */
#include "float_forms.h"
#include "tracer.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ko4dr_dravik.h"

namespace dravik::writer {

bool exact_floats = false;

namespace {

/* A double truncated toward zero as "%d" shows it (saturating, so that an
 * out-of-range value cannot make the conversion undefined; NaN gives 0). */
long truncated(double d)
{
    if (!(d == d))
        return 0;
    if (d >= 2147483647.0)
        return 2147483647L;
    if (d <= -2147483648.0)
        return -2147483648L;
    return (long)d;
}

/* Whether the text would be read as an integer (no point, no exponent). */
bool looks_integer(const char *s, size_t n)
{
    for (size_t i = 0; i < n; i++)
        if (s[i] == '.' || s[i] == 'e' || s[i] == 'E')
            return false;
    return true;
}

/* The printf form of a finite d (or a NaN in Integer form); returns the
 * length written into buf. */
size_t fixed_text(char *buf, double d, Form form)
{
    char *end = buf + kNumberRoom;
    std::to_chars_result r{buf, std::errc()};
    switch (form) {
    case Form::Fixed6: r = std::to_chars(buf, end, d, std::chars_format::fixed, 6); break;
    case Form::Exp6: r = std::to_chars(buf, end, d, std::chars_format::scientific, 6); break;
    case Form::General: r = std::to_chars(buf, end, d, std::chars_format::general, 6); break;
    case Form::Integer: r = std::to_chars(buf, end, truncated(d)); break;
    }
    return r.ec == std::errc() ? (size_t)(r.ptr - buf) : 0;
}

/* The shortest text of a finite d that reads back as the same double, made
 * floating by ".0" when it has neither point nor exponent. */
size_t shortest_text(char *buf, double d)
{
    std::to_chars_result r = std::to_chars(buf, buf + kNumberRoom - 2, d);
    if (r.ec != std::errc())
        return 0;
    size_t n = (size_t)(r.ptr - buf);
    if (looks_integer(buf, n)) {
        buf[n++] = '.';
        buf[n++] = '0';
    }
    return n;
}

} // namespace

bool reads_back_as(const char *s, size_t n, double d)
{
    if (n == 0 || looks_integer(s, n))
        return false;
    const char *b = s[0] == '+' ? s + 1 : s;
    double v = 0.0;
    std::from_chars_result r = std::from_chars(b, s + n, v);
    if (r.ec == std::errc::result_out_of_range) { /* the reader falls back to strtod */
        std::string copy(s, n);
        char *stop = nullptr;
        v = std::strtod(copy.c_str(), &stop);
        if (stop != copy.c_str() + n)
            return false;
    } else if (r.ec != std::errc() || r.ptr != s + n) {
        return false;
    }
    return std::memcmp(&v, &d, sizeof d) == 0;
}

size_t float_text(char *buf, double d, Form form, bool exact)
{
    if (std::isnan(d) && (exact || form != Form::Integer))
        return 0;
    if (std::isinf(d) && (exact || form != Form::Integer)) {
        const char *t = d < 0 ? "-1e999" : "1e999";
        size_t n = std::strlen(t);
        std::memcpy(buf, t, n);
        return n;
    }
    size_t n = fixed_text(buf, d, form);
    if (exact && !reads_back_as(buf, n, d))
        n = shortest_text(buf, d);
    return n;
}

} // namespace dravik::writer

/* Turns exact floats on (on non-zero) or off for the writes that follow;
 * returns the previous setting, 1 or 0. */
extern "C" int dravik_set_exact_floats(int on)
{
    dravik::trace::record(dravik::trace::Call::SetExactFloats, {on != 0 ? 1 : 0});
    int previous = dravik::writer::exact_floats ? 1 : 0;
    dravik::writer::exact_floats = on != 0;
    return previous;
}
