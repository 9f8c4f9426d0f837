/* Output helpers: format names, JSON and CSV quoting over arbitrary bytes,
 * shortest round-trip numbers. */
#include "output.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

namespace cli {

namespace {

/* The length of the valid UTF-8 sequence that starts text[0], or 0 when
 * the bytes there are not one (a stray continuation byte, an overlong
 * form, a surrogate, a code point above U+10FFFF or a cut sequence). */
size_t utf8_sequence(std::string_view text)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const size_t n = text.size();
    const unsigned c = p[0];
    if (c < 0x80)
        return 1;
    size_t len;
    unsigned cp;
    if ((c & 0xE0) == 0xC0) {
        len = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (n < len)
        return 0;
    for (size_t i = 1; i < len; i++) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    static const unsigned kMin[5] = {0, 0, 0x80, 0x800, 0x10000}; /* below: overlong */
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

const char kReplacement[] = "\xEF\xBF\xBD"; /* U+FFFD */

/* Appends the byte sequence at text[i] (a byte of 0x80 or above) when it
 * is valid UTF-8, else the replacement character for its first byte;
 * returns the position after what it consumed. */
size_t append_non_ascii(std::string &out, std::string_view text, size_t i)
{
    size_t len = utf8_sequence(text.substr(i));
    if (len == 0) {
        out.append(kReplacement);
        return i + 1;
    }
    out.append(text.data() + i, len);
    return i + len;
}

} // namespace

bool parse_format(std::string_view word, Format &format)
{
    if (word == "text")
        format = Format::Text;
    else if (word == "json")
        format = Format::Json;
    else if (word == "csv")
        format = Format::Csv;
    else
        return false;
    return true;
}

void append_valid_utf8(std::string &out, std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        size_t run = i; /* plain ASCII is copied in runs */
        while (run < text.size() && (unsigned char)text[run] < 0x80)
            run++;
        out.append(text.data() + i, run - i);
        i = run;
        if (i == text.size())
            break;
        i = append_non_ascii(out, text, i);
    }
}

void json_text_field(std::string &out, const char *key, std::string_view text)
{
    out.append(",\"").append(key).append("\":");
    if (text.empty())
        out.append("null");
    else
        json_string(out, text);
}

void json_string(std::string &out, std::string_view text)
{
    out.push_back('"');
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = (unsigned char)text[i];
        if (c >= 0x80) {
            i = append_non_ascii(out, text, i);
            continue;
        }
        switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04x", c);
                out.append(esc);
            } else {
                out.push_back((char)c);
            }
        }
        i++;
    }
    out.push_back('"');
}

void json_number(std::string &out, double v)
{
    if (!std::isfinite(v)) {
        out.append("null");
        return;
    }
    append_number(out, v);
}

void csv_field(std::string &out, std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        append_valid_utf8(out, text);
        return;
    }
    out.push_back('"');
    size_t start = 0;
    for (size_t q = text.find('"'); q != std::string_view::npos; q = text.find('"', start)) {
        append_valid_utf8(out, text.substr(start, q - start + 1));
        out.push_back('"');
        start = q + 1;
    }
    append_valid_utf8(out, text.substr(start));
    out.push_back('"');
}

void append_number(std::string &out, double v)
{
    if (std::isnan(v)) {
        out.append("nan");
        return;
    }
    if (std::isinf(v)) {
        out.append(v < 0 ? "-inf" : "inf");
        return;
    }
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, v);
    out.append(text, result.ptr);
}

std::string number_text(double v)
{
    std::string s;
    append_number(s, v);
    return s;
}

bool finish_stdout()
{
    errno = 0;
    bool failed = std::fflush(stdout) != 0 || std::ferror(stdout);
    if (failed) {
        std::fprintf(stderr, "dravik: cannot write the output: %s\n",
                     errno ? std::strerror(errno) : "write error");
    }
    return !failed;
}

} // namespace cli
