/* Fuzz target: any bytes read as a library file. Each top-level group read
 * is written out; the tree read is checked and its tables extracted; then
 * every written file is read again into a fresh store, checked and its
 * tables extracted once more. Nothing may crash, hang, leak or end the
 * process. With DRAVIK_FUZZ_ROUNDTRIP=1 in the environment the target also
 * aborts when text written from a clean read does not read back cleanly, or
 * does not come out the same when written a second time. With
 * DRAVIK_FUZZ_GZIP=1 the input is stored gzip-compressed (two members when
 * it is longer than 64 bytes) before it is read, so that the text behind
 * the decompression is fuzzed rather than the compressed bytes. Inputs
 * whose last byte is odd are written with exact floats on; those whose
 * last byte has its second bit set are read and checked with a report sink
 * and the shipped accepted entries. */
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

#include "fuzz_support.h"
#include "ko4dr_dravik.h"

/* Declared weak so that the target also links against a library without
 * the switch; the writes then use the fixed forms only. */
extern "C" int dravik_set_exact_floats(int on) __attribute__((weak));

namespace {

constexpr int kMaxTops = 2; /* top-level groups written per input */

std::string scratch;       /* this process's directory; also the working directory */
bool roundtrip_oracle = false;
bool compress_input = false;

/* Stores data at path as gzip members: one, or two split in the middle. */
bool write_compressed(const char *path, const uint8_t *data, size_t size)
{
    size_t half = size > 64 ? size / 2 : size;
    const char *modes[2] = {"wb9", "ab1"};
    size_t from[2] = {0, half}, to[2] = {half, size};
    for (int m = 0; m < 2; m++) {
        if (m == 1 && half == size)
            break;
        gzFile f = gzopen(path, modes[m]);
        if (!f)
            return false;
        bool ok = to[m] == from[m] ||
                  gzwrite(f, data + from[m], (unsigned)(to[m] - from[m])) == (int)(to[m] - from[m]);
        if (gzclose(f) != Z_OK || !ok)
            return false;
    }
    return true;
}

/* Reads every axis and entry the record claims to hold, so that a record
 * whose arrays are shorter than its sizes shows up under the sanitizer. */
void touch_table(const dravik_value_data *t)
{
    if (!t)
        return;
    if (t->dim_count < 0 || t->dim_count > 7)
        std::abort();
    volatile double sink = 0;
    size_t product = 1;
    std::vector<int32_t> first(t->dim_count > 0 ? (size_t)t->dim_count : 1, 0);
    for (int32_t d = 0; d < t->dim_count; d++) {
        int32_t n = t->dim_sizes[d];
        if (n < 0)
            std::abort();
        for (int32_t i = 0; i < n; i++)
            sink = sink + t->index_values[d][i];
        product *= (size_t)n;
    }
    for (size_t i = 0; t->entries && i < product; i++)
        sink = sink + t->entries[i];
    sink = sink + dravik_get_element_at(t, first.data(), t->dim_count);
    (void)sink;
}

/* Extracts the table of every group below (and including) root that has a
 * values attribute. Iterative, since read trees may nest deeply. */
void extract_tables(ko4drGroupIdT root)
{
    ko4drErrorT err;
    std::vector<ko4drGroupIdT> todo{root};
    while (!todo.empty()) {
        ko4drGroupIdT g = todo.back();
        todo.pop_back();
        ko4drAttrIdT values = ko4drGroupFindAttrByName(g, "values", &err);
        if (values.v2) {
            dravik_value_data *t = dravik_get_values_data(g);
            touch_table(t);
            dravik_destroy_value_data(t);
        }
        ko4drGroupsIdT children = ko4drGroupGetGroups(g, &err);
        for (ko4drGroupIdT c = ko4drIterNextGroup(children, &err); c.v2;
             c = ko4drIterNextGroup(children, &err))
            todo.push_back(c);
        ko4drIterQuit(children, &err);
    }
}

/* The top-level groups of the store, newest first, at most kMaxTops. */
std::vector<ko4drGroupIdT> top_groups()
{
    ko4drErrorT err;
    std::vector<ko4drGroupIdT> tops;
    ko4drGroupsIdT it = ko4drPIGetGroups(&err);
    for (ko4drGroupIdT g = ko4drIterNextGroup(it, &err); g.v2 && tops.size() < kMaxTops;
         g = ko4drIterNextGroup(it, &err))
        tops.push_back(g);
    ko4drIterQuit(it, &err);
    return tops;
}

std::string out_name(size_t i) { return "out" + std::to_string(i) + ".lib"; }

/* Reads a written file into a fresh store, checks and extracts it, and,
 * under the oracle, writes it again and compares. */
void reread(const std::string &written, bool first_read_clean)
{
    ko4drErrorT err;
    fuzz::open_quiet_store();
    ko4drReadDravikFile(written.c_str(), &err);
    if (roundtrip_oracle && first_read_clean && err != KO4DR_NO_ERROR) {
        std::fprintf(stderr, "written text reads back with error %d\n", (int)err);
        std::abort();
    }
    std::vector<ko4drGroupIdT> tops = top_groups();
    /* An attribute named include_file (what the reader makes of the name
     * when stray bytes stand between it and its parenthesis) is written as
     * the directive it spells, so the text read back includes the file:
     * the second write then rightly differs. */
    std::string first = roundtrip_oracle ? fuzz::read_file(written) : std::string();
    bool spells_include = first.find("include_file") != std::string::npos;
    if (roundtrip_oracle && first_read_clean && tops.size() == 1 && !spells_include) {
        ko4drWriteDravikFile("again.lib", tops[0], nullptr, &err);
        if (fuzz::read_file("again.lib") != first) {
            std::fprintf(stderr, "second write differs from the first\n");
            std::abort();
        }
    }
    for (ko4drGroupIdT g : tops) {
        ko4drCheckDravikLibrary(g, &err);
        extract_tables(g);
    }
    ko4drPIQuit(&err);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::absolute_arguments(argc, argv);
    scratch = fuzz::make_scratch_dir("read");
    /* includes are looked up in the working directory, then on the search
     * path: both are the scratch directory, which holds one include file */
    fuzz::enter_scratch(scratch, *argc, *argv);
    setenv("DRAVIK_PARSER_SEARCH_PATH", scratch.c_str(), 1);
    static const char include_text[] =
        "cell (INC) {\n  area : 1;\n  pin (A) {\n    direction : input;\n  }\n}\n";
    fuzz::write_file(scratch + "/inc.lib", include_text, sizeof include_text - 1);
    dravik_set_print_sink(fuzz::silent_sink, nullptr);
    const char *oracle = std::getenv("DRAVIK_FUZZ_ROUNDTRIP");
    roundtrip_oracle = oracle && *oracle == '1';
    const char *gzip = std::getenv("DRAVIK_FUZZ_GZIP");
    compress_input = gzip && *gzip == '1';
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    for (size_t i = 0; i < kMaxTops; i++)
        ::unlink(out_name(i).c_str());
    ::unlink("again.lib");
    bool stored = compress_input ? write_compressed("input.lib", data, size)
                                 : fuzz::write_file("input.lib", data, size);
    if (!stored)
        return 0;

    bool exact = size > 0 && (data[size - 1] & 1);
    if (dravik_set_exact_floats)
        (void)dravik_set_exact_floats(exact);
    /* the reports as records, and the shipped entries accepted, for half
     * of the inputs */
    bool records = size > 0 && (data[size - 1] & 2);
    (void)dravik_set_report_sink(records ? fuzz::touch_report : nullptr, nullptr);
    if (records)
        dravik_check_accept_kits();

    ko4drErrorT err;
    fuzz::open_quiet_store();
    ko4drReadDravikFile("input.lib", &err);
    bool clean = err == KO4DR_NO_ERROR;
    std::vector<ko4drGroupIdT> tops = top_groups();
    std::vector<std::string> written;
    for (size_t i = 0; i < tops.size(); i++) {
        ko4drWriteDravikFile(out_name(i).c_str(), tops[i], nullptr, &err);
        if (err == KO4DR_NO_ERROR)
            written.push_back(out_name(i));
    }
    for (ko4drGroupIdT g : tops) {
        ko4drCheckDravikLibrary(g, &err);
        extract_tables(g);
    }
    ko4drPIQuit(&err);

    for (const std::string &file : written)
        reread(file, clean);
    if (dravik_set_exact_floats)
        (void)dravik_set_exact_floats(0);
    (void)dravik_set_report_sink(nullptr, nullptr);
    dravik_check_accept_clear();
    return 0;
}
