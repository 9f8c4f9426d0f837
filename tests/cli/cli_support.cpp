/* Support for the dravik program's tests: the child-process runner, the
 * scratch folder, and the strict JSON and CSV parsers. */
#include "cli_support.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace clitest {

namespace {

/* The file the next child takes as standard input ("" for /dev/null). */
std::string child_input = "";

} // namespace

Result dravik_with_input(const std::vector<std::string> &args, const std::string &input)
{
    char path[] = "/tmp/dravik-input-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0)
        return Result();
    for (size_t at = 0; at < input.size();) {
        ssize_t put = write(fd, input.data() + at, input.size() - at);
        if (put <= 0)
            break;
        at += (size_t)put;
    }
    close(fd);
    child_input = path;
    Result r = dravik(args);
    child_input.clear();
    unlink(path);
    return r;
}

Result dravik(const std::vector<std::string> &args, const std::vector<std::string> &env,
              bool on_terminal)
{
    Result r;
    int out[2], err[2];
    int master = -1, slave = -1;
    if (pipe(out) != 0)
        return r;
    if (on_terminal) {
        if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
            return r;
        err[0] = master;
        err[1] = slave;
    } else if (pipe(err) != 0) {
        return r;
    }
    std::string program = DRAVIK_BINARY_DIR "/dravik";
    std::vector<char *> argv{program.data()};
    std::vector<std::string> words = args;
    for (auto &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> extra = env;
    pid_t pid = fork();
    if (pid == 0) {
        int null_in = open(child_input.empty() ? "/dev/null" : child_input.c_str(), O_RDONLY);
        dup2(null_in, 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        for (auto &e : extra)
            putenv(e.data());
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string *sinks[2] = {&r.out, &r.err};
    int open_fds = 2;
    char buffer[65536];
    while (open_fds > 0) {
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            break;
        for (int k = 0; k < 2; k++) {
            if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[k]->append(buffer, (size_t)n);
            } else if (n == 0 || errno != EINTR) { /* a terminal ends with EIO */
                close(fds[k].fd);
                fds[k].fd = -1;
                open_fds--;
            }
        }
    }
    int raw = 0;
    waitpid(pid, &raw, 0);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

// The folder macro must be a string literal, as it is joined to the next literal at compile time.
std::string example(const std::string &name) { return DRAVIK_SOURCE_DIR "/examples/" + name; }

std::string fixture(const std::string &name) { return DRAVIK_SOURCE_DIR "/tests/data/" + name; }

// A final newline adds no empty line: "a\nb\n" and "a\nb" both give two lines, and empty text
// gives none. A carriage return stays in its line.
std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        result.push_back(l);
    return result;
}

Scratch::Scratch()
{
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char tmpl[] = "/tmp/dravik-cli-XXXXXX";
    const char *made = mkdtemp(tmpl);
    dir_ = made ? made : "/tmp";
}

Scratch::~Scratch()
{
    std::error_code ec;
    // /tmp is the fallback when no folder could be made. It is shared with other programs and must
    // not be removed. The error code keeps a failed removal from throwing out of the destructor.
    if (dir_ != "/tmp")
        std::filesystem::remove_all(dir_, ec);
}

std::string Scratch::write(const std::string &name, const std::string &text) const
{
    std::string p = path(name);
    // Binary mode and the string's own length keep NUL bytes and line ends as given. The temporary
    // stream closes at the end of this statement, so the file is complete before its path is
    // returned.
    std::ofstream(p, std::ios::binary) << text;
    return p;
}

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// from must not be empty, since an empty text is found at every position. When from is missing,
// the test is marked failed but goes on with the text unchanged.
std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << "the text to replace is missing: " << from;
    while (at != std::string::npos) {
        text.replace(at, from.size(), to);
        // The search resumes after the inserted text, so a replacement that contains from is not
        // replaced again: "a" to "aa" turns "aba" into "aabaa".
        at = text.find(from, at + to.size());
    }
    return text;
}

// With duplicate keys the first one wins. The pointer leads into this object's values, so it lasts
// only while they are neither changed nor destroyed.
const Json *Json::get(const std::string &key) const
{
    for (size_t i = 0; i < keys.size(); i++)
        if (keys[i] == key)
            return &values[i];
    return nullptr;
}

std::string Json::str(const std::string &key) const
{
    const Json *v = get(key);
    return v && v->kind == String ? v->text : "";
}

namespace {

// Each parsing method starts at p_ and moves it past what it accepts; on failure p_ stays where
// parsing stopped, which gives the offset in the error. The parser holds only a view, so the text
// must outlive it.
class JsonParser {
public:
    explicit JsonParser(std::string_view text) : s_(text) {}

    bool document(Json &v, std::string &error)
    {
        blanks();
        if (!value(v, 0))
            return fail_with(error);
        blanks();
        if (p_ != s_.size()) {
            problem_ = "text after the value";
            return fail_with(error);
        }
        return true;
    }

private:
    bool fail_with(std::string &error)
    {
        error = problem_ + " at offset " + std::to_string(p_);
        return false;
    }
    bool fail(const char *why)
    {
        problem_ = why;
        return false;
    }
    void blanks()
    {
        while (p_ < s_.size() &&
               (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\n' || s_[p_] == '\r'))
            p_++;
    }
    // substr stops at the end of the text, so a cut word such as "tru" just compares unequal.
    // Letters after a full word are left for the caller to reject.
    bool literal(std::string_view word)
    {
        if (s_.substr(p_, word.size()) != word)
            return fail("a bad literal");
        p_ += word.size();
        return true;
    }
    bool value(Json &v, int depth)
    {
        // Bounds the recursion. The outermost value has depth 0, so 65 nested arrays parse and a
        // 66th fails.
        if (depth > 64)
            return fail("nesting too deep");
        if (p_ >= s_.size())
            return fail("a value is missing");
        char c = s_[p_];
        if (c == '{')
            return object(v, depth);
        if (c == '[')
            return array(v, depth);
        if (c == '"') {
            v.kind = Json::String;
            return string(v.text);
        }
        if (c == 't') {
            v.kind = Json::Bool;
            v.boolean = true;
            return literal("true");
        }
        if (c == 'f') {
            v.kind = Json::Bool;
            return literal("false");
        }
        if (c == 'n') {
            v.kind = Json::Null;
            return literal("null");
        }
        return number(v);
    }
    bool object(Json &v, int depth)
    {
        v.kind = Json::Object;
        p_++;
        blanks();
        if (p_ < s_.size() && s_[p_] == '}') {
            p_++;
            return true;
        }
        for (;;) {
            blanks();
            std::string key;
            // When string() has failed, its more exact reason is kept; problem_ is still empty
            // only if no quote was found. This also rejects a comma before the closing brace.
            if (p_ >= s_.size() || s_[p_] != '"' || !string(key))
                return problem_.empty() ? fail("a member name is missing") : false;
            blanks();
            if (p_ >= s_.size() || s_[p_++] != ':')
                return fail("':' is missing");
            blanks();
            Json member;
            if (!value(member, depth + 1))
                return false;
            // Key and value are added together, once the value has parsed, so equal indexes belong
            // together, as get() relies on.
            v.keys.push_back(key);
            v.values.push_back(std::move(member));
            blanks();
            if (p_ < s_.size() && s_[p_] == ',') {
                p_++;
                continue;
            }
            if (p_ < s_.size() && s_[p_] == '}') {
                p_++;
                return true;
            }
            return fail("',' or '}' is missing");
        }
    }
    bool array(Json &v, int depth)
    {
        v.kind = Json::Array;
        p_++;
        blanks();
        if (p_ < s_.size() && s_[p_] == ']') {
            p_++;
            return true;
        }
        // After a comma the loop demands another value, so "[1,]" fails in number() on the
        // bracket.
        for (;;) {
            blanks();
            Json item;
            if (!value(item, depth + 1))
                return false;
            v.items.push_back(std::move(item));
            blanks();
            if (p_ < s_.size() && s_[p_] == ',') {
                p_++;
                continue;
            }
            if (p_ < s_.size() && s_[p_] == ']') {
                p_++;
                return true;
            }
            return fail("',' or ']' is missing");
        }
    }
    bool digits()
    {
        size_t start = p_;
        while (p_ < s_.size() && s_[p_] >= '0' && s_[p_] <= '9')
            p_++;
        return p_ > start;
    }
    bool number(Json &v)
    {
        size_t start = p_;
        if (s_[p_] == '-')
            p_++;
        // A leading zero stands alone: for "012" only the 0 is taken, and the caller then fails on
        // the "1".
        if (p_ < s_.size() && s_[p_] == '0')
            p_++;
        else if (!digits())
            return fail("a bad number");
        if (p_ < s_.size() && s_[p_] == '.') {
            p_++;
            if (!digits())
                return fail("a bad fraction");
        }
        if (p_ < s_.size() && (s_[p_] == 'e' || s_[p_] == 'E')) {
            p_++;
            if (p_ < s_.size() && (s_[p_] == '+' || s_[p_] == '-'))
                p_++;
            if (!digits())
                return fail("a bad exponent");
        }
        v.kind = Json::Number;
        // strtod needs a terminated string, which a view does not promise, hence the copy. The
        // checks above have already kept out forms that strtod accepts and JSON does not, such as
        // hexadecimal.
        v.number = std::strtod(std::string(s_.substr(start, p_ - start)).c_str(), nullptr);
        return true;
    }
    bool hex4(unsigned &cp)
    {
        if (p_ + 4 > s_.size())
            return fail("a short \\u escape");
        cp = 0;
        for (int i = 0; i < 4; i++) {
            char c = s_[p_++];
            cp <<= 4;
            if (c >= '0' && c <= '9')
                cp |= (unsigned)(c - '0');
            else if (c >= 'a' && c <= 'f')
                cp |= (unsigned)(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                cp |= (unsigned)(c - 'A' + 10);
            else
                return fail("a bad \\u escape");
        }
        return true;
    }
    // Writes a code point as one to four bytes, six bits in each byte after the first: 0xE9
    // becomes 0xC3 0xA9.
    static void utf8(std::string &out, unsigned cp)
    {
        if (cp < 0x80) {
            out.push_back((char)cp);
        } else if (cp < 0x800) {
            out.push_back((char)(0xC0 | (cp >> 6)));
            out.push_back((char)(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back((char)(0xE0 | (cp >> 12)));
            out.push_back((char)(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back((char)(0x80 | (cp & 0x3F)));
        } else {
            out.push_back((char)(0xF0 | (cp >> 18)));
            out.push_back((char)(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back((char)(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back((char)(0x80 | (cp & 0x3F)));
        }
    }
    /* A UTF-8 sequence starting at p_; false when it is not a valid one. */
    bool utf8_sequence(std::string &out)
    {
        unsigned char c = (unsigned char)s_[p_];
        // The lead byte's high bits give the length; 0 marks a byte that cannot start a sequence,
        // such as a stray continuation byte.
        size_t len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (len == 0 || p_ + len > s_.size())
            return fail("invalid UTF-8");
        // Leaves only the lead byte's data bits: the mask is 0x1F for two bytes, 0x0F for three
        // and 0x07 for four.
        unsigned cp = c & (0x7F >> len);
        for (size_t i = 1; i < len; i++) {
            unsigned char k = (unsigned char)s_[p_ + i];
            if ((k & 0xC0) != 0x80)
                return fail("invalid UTF-8");
            cp = (cp << 6) | (k & 0x3F);
        }
        // The smallest code point for each length, to reject overlong forms: 0xC0 0xAF decodes to
        // 0x2F, below 0x80. Surrogates are refused too, as UTF-8 does not allow them.
        static const unsigned kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return fail("invalid UTF-8");
        out.append(s_.substr(p_, len));
        p_ += len;
        return true;
    }
    // Decodes into out by appending, so the caller passes an empty string, with p_ on the opening
    // quote.
    bool string(std::string &out)
    {
        p_++; /* the opening quote */
        while (p_ < s_.size()) {
            unsigned char c = (unsigned char)s_[p_];
            if (c == '"') {
                p_++;
                return true;
            }
            if (c < 0x20)
                return fail("a control character in a string");
            if (c >= 0x80) {
                if (!utf8_sequence(out))
                    return false;
                continue;
            }
            p_++;
            if (c != '\\') {
                out.push_back((char)c);
                continue;
            }
            if (p_ >= s_.size())
                return fail("a cut escape");
            char e = s_[p_++];
            switch (e) {
            case '"': out.push_back('"'); break;
            case '\\': out.push_back('\\'); break;
            case '/': out.push_back('/'); break;
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case 'u': {
                unsigned cp;
                if (!hex4(cp))
                    return false;
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    unsigned low;
                    if (s_.substr(p_, 2) != "\\u")
                        return fail("a lone surrogate");
                    p_ += 2;
                    if (!hex4(low) || low < 0xDC00 || low > 0xDFFF)
                        return fail("a lone surrogate");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    return fail("a lone surrogate");
                }
                utf8(out, cp);
                break;
            }
            default: return fail("a bad escape");
            }
        }
        return fail("an unterminated string");
    }

    std::string_view s_;
    size_t p_ = 0;
    std::string problem_;
};

} // namespace

bool parse_json(std::string_view text, Json &value, std::string &error)
{
    // Parsing appends to keys, values and items, so a reused value must first lose its old
    // content.
    value = Json();
    return JsonParser(text).document(value, error);
}

bool parse_json_lines(const std::string &text, std::vector<Json> &objects, std::string &error)
{
    objects.clear();
    // Catches output cut off in its last line, which lines() would hide. Empty text passes with no
    // objects.
    if (!text.empty() && text.back() != '\n') {
        error = "the output does not end with a newline";
        return false;
    }
    size_t n = 0;
    for (const std::string &l : lines(text)) {
        n++;
        Json v;
        std::string why;
        // why stays empty after a successful parse, so it alone decides below. A blank line fails
        // here, as it holds no value.
        if (parse_json(l, v, why) && v.kind != Json::Object)
            why = "not an object";
        if (!why.empty()) {
            error = "line " + std::to_string(n) + " (" + l + "): " + why;
            return false;
        }
        objects.push_back(std::move(v));
    }
    return true;
}

bool parse_csv(const std::string &text, std::vector<std::vector<std::string>> &rows,
               std::string &error)
{
    rows.clear();
    size_t p = 0;
    while (p < text.size()) {
        std::vector<std::string> row;
        // Each turn reads one field. After a comma another field always follows, so "a," gives two
        // fields, the second empty.
        for (;;) {
            std::string field;
            if (p < text.size() && text[p] == '"') {
                p++;
                // Inside quotes, commas and line ends are data, and two quotes stand for one.
                for (;;) {
                    if (p >= text.size()) {
                        error = "an unterminated quoted field in row " +
                                std::to_string(rows.size() + 1);
                        return false;
                    }
                    if (text[p] == '"') {
                        if (p + 1 < text.size() && text[p + 1] == '"') {
                            field.push_back('"');
                            p += 2;
                            continue;
                        }
                        p++;
                        break;
                    }
                    field.push_back(text[p++]);
                }
            } else {
                while (p < text.size() && text[p] != ',' && text[p] != '\n' && text[p] != '\r') {
                    if (text[p] == '"') {
                        error = "a quote inside an unquoted field in row " +
                                std::to_string(rows.size() + 1);
                        return false;
                    }
                    field.push_back(text[p++]);
                }
            }
            row.push_back(field);
            if (p < text.size() && text[p] == ',') {
                p++;
                continue;
            }
            if (p < text.size() && text[p] == '\r')
                p++;
            if (p < text.size() && text[p] != '\n') {
                error = "text after a quoted field in row " + std::to_string(rows.size() + 1);
                return false;
            }
            // Steps over the newline. If the last row has none, p ends one past the size, which
            // the outer loop's test allows.
            p++;
            break;
        }
        // The first row sets the width. A blank line counts as a row with one empty field, so it
        // fails under a wider header.
        if (!rows.empty() && row.size() != rows[0].size()) {
            error = "row " + std::to_string(rows.size() + 1) + " has " +
                    std::to_string(row.size()) + " fields, the header " +
                    std::to_string(rows[0].size());
            return false;
        }
        rows.push_back(std::move(row));
    }
    return true;
}

} // namespace clitest
