/* Support for the tests of the dravik program: running it as a user would
 * (a child process with its own output streams, optionally on a terminal),
 * scratch folders, and strict JSON and CSV parsers to check what it
 * prints. */
#ifndef DRAVIK_TESTS_CLI_SUPPORT_H
#define DRAVIK_TESTS_CLI_SUPPORT_H

#include <string>
#include <string_view>
#include <vector>

namespace clitest {

/* What one run of the program gave. */
struct Result {
    int status = -1; /* the exit status; -1 when it did not exit normally */
    std::string out, err;
};

/* Runs the dravik program with args in the tests' folder, with the
 * environment variables env ("NAME=value") added, standard input empty.
 * When on_terminal is set, standard error is a pseudo-terminal whose
 * output is returned in err. */
Result dravik(const std::vector<std::string> &args, const std::vector<std::string> &env = {},
              bool on_terminal = false);

/* The same with input as the program's standard input. */
Result dravik_with_input(const std::vector<std::string> &args, const std::string &input);

/* A bundled example file. */
std::string example(const std::string &name);

/* A test fixture library of tests/data. */
std::string fixture(const std::string &name);

/* The lines of text, without their newlines. */
std::vector<std::string> lines(const std::string &text);

/* A scratch folder, removed with what it holds at the end of the test. */
class Scratch {
public:
    Scratch();
    ~Scratch();
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
    /* The path of name in the folder. */
    std::string path(const std::string &name) const { return dir_ + "/" + name; }
    /* Writes text to name and returns its path. */
    std::string write(const std::string &name, const std::string &text) const;

private:
    std::string dir_;
};

/* The whole text of a file ("" when it cannot be read). */
std::string read_file(const std::string &path);

/* A copy of text with every occurrence of from replaced by to; fails the
 * test when from does not occur. */
std::string replaced(std::string text, const std::string &from, const std::string &to);

/* A JSON value, parsed strictly (RFC 8259, UTF-8 checked). */
struct Json {
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<Json> items;       /* of an array */
    std::vector<std::string> keys; /* of an object, in order ... */
    std::vector<Json> values;      /* ... with their values */

    /* The member named key, or null. */
    const Json *get(const std::string &key) const;
    /* The text of member key, or "" when it is missing or not a string. */
    std::string str(const std::string &key) const;
};

/* Parses text as exactly one JSON value (blanks around it allowed); false
 * with a reason in error otherwise. */
bool parse_json(std::string_view text, Json &value, std::string &error);

/* Parses every line of text as one JSON object; false with the line and
 * the reason in error when one is not. */
bool parse_json_lines(const std::string &text, std::vector<Json> &objects, std::string &error);

/* Parses text as CSV (RFC 4180, rows ended by CRLF or LF, each row with as
 * many fields as the first); false with a reason otherwise. */
bool parse_csv(const std::string &text, std::vector<std::vector<std::string>> &rows,
               std::string &error);

} // namespace clitest

#endif
