/* Output helpers shared by every command: the formats a command can print
 * in, JSON and CSV quoting that always yields valid text, and the shortest
 * decimal form of a double that reads back as the same value. */
#ifndef DRAVIK_CLI_OUTPUT_H
#define DRAVIK_CLI_OUTPUT_H

#include <cstdio>
#include <string>
#include <string_view>

namespace cli {

enum class Format { Text, Json, Csv };

/* Parses a --format value: "text", "json" or "csv". False for anything
 * else, leaving format unchanged. */
bool parse_format(std::string_view word, Format &format);

/* Appends text to out as a JSON string literal (with its quotes). Control
 * characters are escaped and bytes that are not valid UTF-8 become U+FFFD,
 * so the result is valid JSON for any input. */
void json_string(std::string &out, std::string_view text);

/* Appends ,"key": and text as a JSON string, or null when text is empty. */
void json_text_field(std::string &out, const char *key, std::string_view text);

/* Appends a JSON number for v; null for NaN and infinities, which JSON
 * cannot hold. */
void json_number(std::string &out, double v);

/* Appends text to out as one CSV field (RFC 4180): quoted, with doubled
 * quotes, when it holds a comma, a quote or a line break. Invalid UTF-8
 * becomes U+FFFD as in json_string. */
void csv_field(std::string &out, std::string_view text);

/* Appends the shortest decimal text that reads back as v ("nan", "inf" and
 * "-inf" for the values without one). */
void append_number(std::string &out, double v);

/* The shortest decimal text of v, as append_number writes it. */
std::string number_text(double v);

/* Appends the UTF-8 form of text to out, bytes that are not valid UTF-8
 * replaced by U+FFFD. */
void append_valid_utf8(std::string &out, std::string_view text);

/* Writes the whole of text to stream (an output error is left to the
 * caller's final flush check). */
inline void put(std::FILE *stream, std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stream);
}

/* Output built in pieces and written to a stream whenever it has grown
 * past a chunk, so that output of any size costs one chunk of memory:
 * append to text(), then call piece_done(). The rest is written by
 * flush() or the destructor. */
class ChunkedOutput {
public:
    explicit ChunkedOutput(std::FILE *stream) : stream_(stream) {}
    ~ChunkedOutput() { flush(); }
    ChunkedOutput(const ChunkedOutput &) = delete;
    ChunkedOutput &operator=(const ChunkedOutput &) = delete;
    std::string &text() { return text_; }
    void piece_done()
    {
        if (text_.size() >= kChunk)
            flush();
    }
    void flush()
    {
        put(stream_, text_);
        text_.clear();
    }

private:
    static constexpr size_t kChunk = 1 << 16;
    std::FILE *stream_;
    std::string text_;
};

/* Flushes standard output; false (after a message on standard error naming
 * the reason) when the output could not be written, for instance to a full
 * disk. */
bool finish_stdout();

} // namespace cli

#endif
