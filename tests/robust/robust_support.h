// Support for the hostile-input and misuse tests: a capture of everything
// the library reports (handler) and prints (print sink), a scratch
// directory, and the full cycle a caller runs on a file (read, write,
// check, extract every table, a further read, quit) with the properties it
// must show whatever the input. Running it in a child process is in
// robust_child.h.
#ifndef DRAVIK_TEST_ROBUST_SUPPORT_H
#define DRAVIK_TEST_ROBUST_SUPPORT_H

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <time.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ko4dr_dravik.h"

/* ---- Build flavour and sizes ------------------------------------------- */

#if defined(__SANITIZE_ADDRESS__)
#define DRAVIK_ROBUST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DRAVIK_ROBUST_SANITIZED 1
#endif
#endif

namespace dravik_robust {

#ifdef DRAVIK_ROBUST_SANITIZED
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

/* DRAVIK_ROBUST_FULL=1 runs the big inputs at the sizes of the robustness
 * issue (minutes, gigabytes); by default they are scaled so that each test
 * stays within a few seconds, smaller still under the sanitizers. */
inline bool full_size()
{
    const char *v = std::getenv("DRAVIK_ROBUST_FULL");
    return v && *v && std::strcmp(v, "0") != 0;
}

/* DRAVIK_ROBUST_FAULTS=1 runs the tests that are skipped because they
 * show a known fault, to see them fail (or pass once it is fixed). */
inline bool run_known_faults()
{
    const char *v = std::getenv("DRAVIK_ROBUST_FAULTS");
    return v && *v && std::strcmp(v, "0") != 0;
}

/* DRAVIK_ROBUST_TIMING=1 holds the big inputs' processor times to linear
 * growth (bench/robust_scale.sh sets it). Times are a benchmark's business,
 * so an ordinary test run only prints them. */
inline bool timing_checked()
{
    const char *v = std::getenv("DRAVIK_ROBUST_TIMING");
    return v && *v && std::strcmp(v, "0") != 0;
}

inline size_t pick_size(size_t full, size_t normal, size_t sanitized)
{
    if (full_size())
        return full;
    return kSanitized ? sanitized : normal;
}

/* ---- What the library says ---------------------------------------------- */

/* The step of the cycle that was running when something was reported. */
enum Phase { kRead, kWrite, kCheck, kExtract, kNextRead, kQuit, kOther, kPhases };

inline const char *phase_name(int p)
{
    static const char *const names[] = {"read", "write", "check", "extract",
                                        "next read", "quit", "other"};
    return p >= 0 && p < kPhases ? names[p] : "?";
}

struct Report {
    int phase;
    int severity;
    int code;
    std::string text;
};

/* Everything reported and printed, by phase. Kept texts are bounded so that
 * ten million reports cost counts, not memory: the first kKeptReports
 * reports and kKeptBytes bytes of each stream per phase are kept. */
struct Said {
    static constexpr size_t kKeptReports = 200;
    static constexpr size_t kKeptBytes = 4u << 20;

    std::vector<Report> reports;         /* the first ones, in order */
    uint64_t report_count[kPhases] = {}; /* all of them */
    std::string printed[kPhases][3];     /* [phase][stream 1 or 2], the first bytes */
    uint64_t printed_bytes[kPhases][3] = {};
    uint64_t empty_texts[kPhases][3] = {}; /* texts of length 0 (a NUL byte echoed) */

    /* The reports of one phase (as far as kept). */
    std::vector<Report> of(int phase) const
    {
        std::vector<Report> out;
        for (const Report &r : reports)
            if (r.phase == phase)
                out.push_back(r);
        return out;
    }
};

/* The capture the handler and the sink write into; one per process. */
struct Capture {
    Said said;
    int phase = kOther;
};

inline Capture &capture()
{
    static Capture c;
    return c;
}

inline void capture_handler(ko4drSeverityT severity, ko4drErrorT code, ko4drStringT text,
                            ko4drErrorT *err)
{
    Capture &c = capture();
    c.said.report_count[c.phase]++;
    if (c.said.reports.size() < Said::kKeptReports)
        c.said.reports.push_back({c.phase, (int)severity, (int)code, text ? text : "(null)"});
    if (err)
        *err = KO4DR_NO_ERROR;
}

inline void capture_sink(int stream, const char *text, void *)
{
    Capture &c = capture();
    int s = stream == 2 ? 2 : 1;
    size_t n = text ? std::strlen(text) : 0;
    c.said.printed_bytes[c.phase][s] += n;
    if (n == 0)
        c.said.empty_texts[c.phase][s]++;
    std::string &kept = c.said.printed[c.phase][s];
    if (kept.size() < Said::kKeptBytes)
        kept.append(text ? text : "", std::min(n, Said::kKeptBytes - kept.size()));
}

/* Starts capturing: clears what was said and installs the sink (the
 * handler needs an open store: see open_store). */
inline void start_capture()
{
    capture() = Capture{};
    dravik_set_print_sink(capture_sink, nullptr);
}

inline void stop_capture() { dravik_set_print_sink(nullptr, nullptr); }

/* Opens the store and installs the capturing handler. */
inline ko4drErrorT open_store()
{
    ko4drErrorT err = KO4DR_INTERNAL_SYSTEM_ERROR;
    ko4drPIInit(&err);
    ko4drErrorT ignored;
    ko4drPISetMessageHandler(capture_handler, &ignored);
    return err;
}

/* ---- Files ---------------------------------------------------------------- */

/* A fresh directory under the system's temporary directory, removed with
 * everything in it at the end of the test. */
class ScratchDir {
public:
    ScratchDir()
    {
        const char *tmp = std::getenv("TMPDIR");
        std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/dravik_robust_XXXXXX";
        if (mkdtemp(tmpl.data()))
            path_ = tmpl;
    }
    ~ScratchDir()
    {
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline bool write_file(const std::string &path, const std::string &text)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

inline std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

/* Writes a file piece by piece: emit(put) calls put with each piece, so
 * that files of hundreds of megabytes never need to be held whole. */
inline bool write_file_by_parts(const std::string &path,
                                const std::function<void(const std::function<void(
                                                             const std::string &)> &)> &emit)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = true;
    std::string buffer;
    auto flush = [&] {
        ok = ok && std::fwrite(buffer.data(), 1, buffer.size(), f) == buffer.size();
        buffer.clear();
    };
    emit([&](const std::string &piece) {
        buffer += piece;
        if (buffer.size() >= (1u << 20))
            flush();
    });
    flush();
    return std::fclose(f) == 0 && ok;
}

inline uint64_t file_size(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (uint64_t)st.st_size : 0;
}

/* A small, clean library read after each hostile input, to show that the
 * store and the reader still work. Its only top-level group is the library
 * "after" with the one cell AFTER. */
inline const char *next_library_text()
{
    return "library (after) {\n"
           "  technology (cmos);\n"
           "  delay_model : table_lookup;\n"
           "  cell (AFTER) {\n"
           "    area : 1;\n"
           "  }\n"
           "}\n";
}

/* ---- The cycle -------------------------------------------------------------- */

/* What one table extraction gave. */
struct TableShape {
    std::string type;     /* group type */
    int dims = 0;         /* dim_count */
    int64_t entries = 0;  /* product of the sizes */
    bool consistent = true; /* the record's arrays agree with its sizes */
};

/* The outcome of the cycle a caller runs on one file. */
struct CycleResult {
    ko4drErrorT read = KO4DR_INTERNAL_SYSTEM_ERROR;
    ko4drErrorT write = KO4DR_INTERNAL_SYSTEM_ERROR;
    ko4drErrorT check = KO4DR_INTERNAL_SYSTEM_ERROR;
    ko4drErrorT check_err = KO4DR_INTERNAL_SYSTEM_ERROR; /* what check stored in err */
    ko4drErrorT reread = KO4DR_INTERNAL_SYSTEM_ERROR;    /* of the written file */
    ko4drErrorT next_read = KO4DR_INTERNAL_SYSTEM_ERROR; /* of the clean library */
    ko4drErrorT quit = KO4DR_INTERNAL_SYSTEM_ERROR;
    bool nocheck_after_read = true; /* nocheck mode was still on after the read */
    std::string top_type;   /* type of the group read, "" when none */
    int64_t groups = 0;     /* groups in the tree read */
    int64_t attributes = 0; /* attributes in the tree read */
    std::vector<TableShape> tables;
    bool next_is_newest = false; /* the clean library came first in the listing */
    uint64_t written_bytes = 0;
    double cpu_seconds[kPhases] = {}; /* processor time of each phase */
    Said said;
};

namespace detail {

inline double cpu_now()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

/* The first top-level group (the newest), or the null handle. */
inline ko4drGroupIdT newest_top()
{
    ko4drErrorT err;
    ko4drGroupsIdT it = ko4drPIGetGroups(&err);
    ko4drGroupIdT g = ko4drIterNextGroup(it, &err);
    ko4drIterQuit(it, &err);
    return g;
}

/* Counts the groups and attributes under g, g included. */
inline void count_tree(ko4drGroupIdT root, int64_t *groups, int64_t *attributes)
{
    std::vector<ko4drGroupIdT> pending{root};
    ko4drErrorT err;
    while (!pending.empty()) {
        ko4drGroupIdT g = pending.back();
        pending.pop_back();
        ++*groups;
        ko4drAttrsIdT attrs = ko4drGroupGetAttrs(g, &err);
        while (ko4drIterNextAttr(attrs, &err).v2)
            ++*attributes;
        ko4drIterQuit(attrs, &err);
        ko4drGroupsIdT children = ko4drGroupGetGroups(g, &err);
        for (ko4drGroupIdT c; (c = ko4drIterNextGroup(children, &err)).v2;)
            pending.push_back(c);
        ko4drIterQuit(children, &err);
    }
}

/* Extracts the table of group g and reads every entry of it back, so that
 * the sanitizers see any array shorter than its sizes say. */
inline TableShape extract(ko4drGroupIdT g)
{
    ko4drErrorT err;
    TableShape shape;
    const char *type = ko4drGroupGetGroupType(g, &err);
    shape.type = type ? type : "";
    dravik_value_data *d = dravik_get_values_data(g);
    if (!d) {
        shape.consistent = false;
        return shape;
    }
    shape.dims = d->dim_count;
    bool ok = d->dim_count >= 0 && d->dim_count <= 7;
    int64_t product = 1;
    for (int k = 0; ok && k < d->dim_count; k++) {
        int32_t n = d->dim_sizes[k];
        ok = n >= 0 && ((n == 0) == (d->index_values[k] == nullptr));
        for (int32_t i = 0; ok && i < n; i++)
            (void)d->index_values[k][i];
        product *= n;
    }
    ok = ok && (product == 0) == (d->entries == nullptr);
    shape.entries = product;
    if (ok && product > 0) {
        std::vector<int32_t> at((size_t)d->dim_count, 0);
        for (int64_t e = 0; e < product; e++) {
            double v = dravik_get_element_at(d, at.data(), d->dim_count);
            /* the element function and the flat array agree */
            if (!(v == d->entries[e] || (std::isnan(v) && std::isnan(d->entries[e]))))
                ok = false;
            for (int k = d->dim_count - 1; k >= 0; k--) {
                if (++at[(size_t)k] < d->dim_sizes[k])
                    break;
                at[(size_t)k] = 0;
            }
        }
        /* one past the last index of the first axis is outside the table */
        if (d->dim_count > 0) {
            std::vector<int32_t> past((size_t)d->dim_count, 0);
            past[0] = d->dim_sizes[0];
            ok = ok && std::isnan(dravik_get_element_at(d, past.data(), d->dim_count));
        }
    }
    shape.consistent = ok;
    dravik_destroy_value_data(d);
    return shape;
}

/* Extracts every group under root that has a values attribute. */
inline void extract_all(ko4drGroupIdT root, std::vector<TableShape> *out)
{
    std::vector<ko4drGroupIdT> pending{root};
    ko4drErrorT err;
    while (!pending.empty()) {
        ko4drGroupIdT g = pending.back();
        pending.pop_back();
        if (ko4drGroupFindAttrByName(g, "values", &err).v2)
            out->push_back(extract(g));
        ko4drGroupsIdT children = ko4drGroupGetGroups(g, &err);
        std::vector<ko4drGroupIdT> found;
        for (ko4drGroupIdT c; (c = ko4drIterNextGroup(children, &err)).v2;)
            found.push_back(c);
        ko4drIterQuit(children, &err);
        pending.insert(pending.end(), found.rbegin(), found.rend());
    }
}

} // namespace detail

/* Runs the cycle on the file at path (null is passed on as it is): opens a
 * store, reads the file, writes what was read to written_path, checks it,
 * extracts every table, reads the written file and the clean library at
 * next_path into the same store, and quits. Everything said is captured by
 * phase. */
inline CycleResult run_cycle(const char *path, const std::string &written_path,
                             const std::string &next_path)
{
    CycleResult r;
    start_capture();
    Capture &c = capture();
    ko4drErrorT err;
    c.phase = kOther;
    open_store();
    double t = detail::cpu_now();
    auto mark = [&](int phase) {
        double now = detail::cpu_now();
        r.cpu_seconds[c.phase] += now - t;
        t = now;
        c.phase = phase;
    };

    mark(kRead);
    ko4drReadDravikFile(path, &r.read);
    r.nocheck_after_read = ko4drPIGetNocheckMode(&err) != 0;
    mark(kOther);
    ko4drGroupIdT top = detail::newest_top();
    if (top.v2) {
        const char *type = ko4drGroupGetGroupType(top, &err);
        r.top_type = type ? type : "";
        detail::count_tree(top, &r.groups, &r.attributes);
    }

    mark(kWrite);
    ko4drWriteDravikFile(written_path.c_str(), top, nullptr, &r.write);
    mark(kCheck);
    r.check = ko4drCheckDravikLibrary(top, &r.check_err);
    mark(kExtract);
    if (top.v2)
        detail::extract_all(top, &r.tables);
    mark(kNextRead);
    if (r.write == KO4DR_NO_ERROR) {
        r.written_bytes = file_size(written_path);
        ko4drReadDravikFile(written_path.c_str(), &r.reread);
    }
    ko4drReadDravikFile(next_path.c_str(), &r.next_read);
    ko4drGroupIdT newest = detail::newest_top();
    const char *type = ko4drGroupGetGroupType(newest, &err);
    r.next_is_newest = type && std::string(type) == "library" &&
                       ko4drGroupFindGroupByName(newest, "AFTER", "cell", &err).v2;
    mark(kQuit);
    ko4drPIQuit(&r.quit);
    mark(kOther);
    stop_capture();
    r.said = std::move(c.said);
    c = Capture{};
    return r;
}

/* ---- Texts the reader and the checker produce ------------------------------- */

/* The report of a syntax error (or of another reason the parse stopped)
 * at line of file. */
inline std::string syntax_error_text(const std::string &file, int line,
                                     const std::string &what = "syntax error")
{
    return "===\nERROR === " + what + " file: " + file + ", line number " + std::to_string(line) +
           "\nERROR ===";
}

inline const char *not_a_library_text()
{
    return "The top level group is not of type 'library'! This error is so foul, so heinous, "
           "so serious, \nso major, so fatal, that syntax/semantic checking is terminating!";
}

/* The reports of phase as "severity/code/text" lines, for failure output. */
inline std::string describe(const Said &s, int phase)
{
    std::string out;
    for (const Report &r : s.reports)
        if (r.phase == phase)
            out += std::to_string(r.severity) + "/" + std::to_string(r.code) + "/" +
                   r.text.substr(0, 300) + "\n";
    return out;
}

/* ---- What every cycle must show, whatever its input ------------------------ */

/* The properties of a cycle that hold for any input: the modes are
 * restored, the check returns what it stores, a tree was written exactly
 * when one was read and the written text reads back without error, every
 * table record agrees with its sizes, writing and extracting make no
 * refused calls, the store reads the clean library afterwards, and quitting
 * reports nothing (every iterator the library opened was closed). */
inline void expect_sound_cycle(const CycleResult &r)
{
    EXPECT_FALSE(r.nocheck_after_read) << "nocheck mode is still on after the read";
    EXPECT_TRUE(r.check == KO4DR_NO_ERROR || r.check == KO4DR_SYNTAX_ERROR) << r.check;
    EXPECT_EQ(r.check, r.check_err);
    if (r.top_type.empty()) {
        EXPECT_EQ(r.write, KO4DR_INVALID_OBJECTTYPE) << "writing the null handle";
        EXPECT_EQ(r.check, KO4DR_SYNTAX_ERROR);
    } else {
        EXPECT_EQ(r.write, KO4DR_NO_ERROR);
        EXPECT_EQ(r.reread, KO4DR_NO_ERROR) << "the written text does not read back\n"
                                             << describe(r.said, kNextRead);
    }
    for (const TableShape &t : r.tables)
        EXPECT_TRUE(t.consistent) << "table " << t.type << " with " << t.dims << " axes";
    EXPECT_EQ(r.said.report_count[kWrite], 0u) << describe(r.said, kWrite);
    EXPECT_EQ(r.said.report_count[kExtract], 0u) << describe(r.said, kExtract);
    EXPECT_EQ(r.next_read, KO4DR_NO_ERROR);
    EXPECT_TRUE(r.next_is_newest) << "the clean library read afterwards is not in the store";
    EXPECT_EQ(r.quit, KO4DR_NO_ERROR);
    EXPECT_EQ(r.said.report_count[kQuit], 0u) << describe(r.said, kQuit);
}

/* Replaces every occurrence of from in text by to. */
inline std::string replace_all(std::string text, const std::string &from, const std::string &to)
{
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

} // namespace dravik_robust

#endif
