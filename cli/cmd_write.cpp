/* dravik write: reads a library and writes it back, keeping only the cells
 * that match the --cell patterns when any are given. */
#include <sys/stat.h>
#include <unistd.h>

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "commands.h"
#include "tree.h"

namespace cli {

namespace {

const char kHelp[] =
    "usage: dravik write [OPTIONS] FILE -o OUT\n"
    "\n"
    "Reads the library FILE (- for standard input) and writes it to OUT in the\n"
    "fixed layout, compressed with gzip when OUT ends in .gz.\n"
    "\n"
    "Options:\n"
    "  -o, --output OUT   the file to write (created or replaced)\n"
    "  --cell PATTERN     keep only the cells whose name matches PATTERN (with the\n"
    "                     wildcards * and ?, letter case ignored, as the library's\n"
    "                     cell filter ignores it); may be given several times, a\n"
    "                     cell is kept when it matches one. A PATTERN that matches\n"
    "                     no cell is an error, and nothing is written.\n"
    "  --fixed-floats     write every floating value in the fixed form (six\n"
    "                     decimals) even where that loses digits; by default a\n"
    "                     value the fixed form cannot hold is written exactly\n"
    "\n"
    "Exit status: 0 written; 1 a --cell PATTERN matched no cell; 2 FILE cannot\n"
    "be read or has a syntax error, OUT cannot be written, or bad usage.\n";

/* Deletes the cells of lib that match none of patterns; every pattern
 * must match a cell, else its text is returned and nothing is deleted. */
std::string keep_cells(Group lib, const std::vector<std::string> &patterns, long &kept)
{
    std::vector<Group> drop;
    std::vector<bool> used(patterns.size(), false);
    kept = 0;
    for (Group c : sub_groups(lib)) {
        if (group_type(c) != "cell")
            continue;
        bool keep = false;
        for (size_t p = 0; p < patterns.size(); p++)
            if (names_match(c, patterns[p], true))
                keep = used[p] = true;
        if (keep)
            kept++;
        else
            drop.push_back(c);
    }
    for (size_t p = 0; p < patterns.size(); p++)
        if (!used[p])
            return patterns[p];
    ko4drErrorT err;
    for (Group c : drop)
        ko4drObjectDelete(c, &err);
    return "";
}

/* Whether text ends with suffix. */
bool ends_with(const std::string &text, const char *suffix)
{
    size_t n = std::strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

/* Removes path when it is a regular file: an incomplete file is worse than
 * none. */
void remove_incomplete(const std::string &path)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        unlink(path.c_str());
}

/* Writes lib to path as text; "" on success, else why not (the file then
 * removed when it was left half written). */
std::string write_plain(Group lib, const std::string &path)
{
    ko4drErrorT err;
    errno = 0;
    ko4drWriteDravikFile(path.c_str(), lib, nullptr, &err);
    int reason = errno;
    if (err == KO4DR_NO_ERROR)
        return "";
    if (err == KO4DR_INTERNAL_SYSTEM_ERROR)
        remove_incomplete(path);
    return reason ? std::strerror(reason) : code_name(err);
}

/* Writes lib to path compressed with gzip: the library writes its text
 * into a pipe, from which a thread compresses it into the file as it
 * comes, so no plain copy is made. "" on success, else why not (the file
 * then removed). */
std::string write_compressed(Group lib, const std::string &path)
{
    gzFile gz = gzopen(path.c_str(), "wb6");
    if (!gz)
        return errno ? std::strerror(errno) : "cannot create the compressed file";
    int fds[2];
    if (pipe(fds) != 0) {
        std::string why = std::strerror(errno);
        gzclose(gz);
        remove_incomplete(path);
        return why;
    }
    std::string compress_problem;
    std::thread compressor([&] {
        char buffer[1 << 16];
        for (;;) {
            ssize_t got = read(fds[0], buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            if (compress_problem.empty() && gzwrite(gz, buffer, (unsigned)got) != (int)got) {
                int zerr = 0;
                const char *text = gzerror(gz, &zerr);
                compress_problem = zerr == Z_ERRNO ? std::strerror(errno) : text;
            }
        }
        close(fds[0]);
    });
    std::string why = write_plain(lib, "/dev/fd/" + std::to_string(fds[1]));
    close(fds[1]); /* the end of the text for the compressor */
    compressor.join();
    if (gzclose(gz) != Z_OK && compress_problem.empty())
        compress_problem = "the compressed file could not be finished";
    if (why.empty())
        why = compress_problem;
    if (!why.empty())
        remove_incomplete(path);
    return why;
}

/* dravik write: reads FILE, applies the cell patterns and writes OUT;
 * an output that failed half way is removed. */
int run(const Invocation &inv)
{
    const std::vector<std::string> &ops = inv.args.operands;
    const std::string *out = inv.args.last("output");
    if (ops.empty())
        return usage_error(inv.command, "no FILE given", "usage: dravik write FILE -o OUT");
    if (ops.size() > 1)
        return usage_error(inv.command, "more than one FILE given ('" + ops[1] + "')",
                           "name the output with -o OUT");
    if (!out || out->empty())
        return usage_error(inv.command, "no output file given", "add -o OUT");
    std::vector<std::string> patterns = inv.args.all("cell");
    for (const auto &p : patterns)
        if (p.empty())
            return usage_error(inv.command, "an empty --cell PATTERN", "use --cell '*' for all");

    QuerySession session(inv);
    ReadResult read;
    if (!session.ok() || !session.read(ops[0], read))
        return kExitFailed;
    if (read.groups.size() > 1)
        std::fprintf(stderr,
                     "dravik write: %s holds %zu top-level groups; only the first is "
                     "written\n",
                     ops[0].c_str(), read.groups.size());
    Group lib = read.groups[0];
    long kept = 0;
    if (!patterns.empty()) {
        std::string unmatched = keep_cells(lib, patterns, kept);
        if (!unmatched.empty()) {
            std::fprintf(stderr,
                         "dravik write: no cell of %s matches '%s'; nothing written (run "
                         "'dravik stats --cells %s' for the cell names)\n",
                         ops[0].c_str(), unmatched.c_str(), ops[0].c_str());
            return kExitFound;
        }
    }
    dravik_set_exact_floats(inv.args.has("fixed-floats") ? 0 : 1);
    std::string why = ends_with(*out, ".gz") ? write_compressed(lib, *out) : write_plain(lib, *out);
    if (!why.empty()) {
        std::fprintf(stderr, "dravik write: cannot write %s: %s\n", out->c_str(), why.c_str());
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace

// Options with a value name take an argument and are read with last or all; fixed-floats has
// nullptr there and is only tested with has.
const Command write_command = {
    "write", "read a library and write it back, optionally only the cells matching --cell",
    kHelp,   {{"output", 'o', "OUT"}, {"cell", 0, "PATTERN"}, {"fixed-floats", 0, nullptr}},
    run,
};

} // namespace cli
