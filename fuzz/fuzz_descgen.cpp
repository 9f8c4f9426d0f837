/* Fuzz target: any bytes as syntax description text through descgen's
 * scanner, grammar and record builders, then through its emitters, all in
 * this process. The input holds up to four descriptions separated by NUL
 * bytes, read one after the other as descgen reads the files of desc/
 * (technologies t0, t1, ...); the emitters then write the tables and name
 * files into a scratch directory.
 *
 * descgen ends the process on some input errors by design (nesting deeper
 * than its group stack, an over-long value list, a complex attribute with
 * a name pattern) through exit. This target is linked with exit wrapped
 * (--wrap=exit): while a description is processed, __wrap_exit jumps back
 * here instead, after checking that the status is one descgen documents
 * for input errors; at any other time it exits as usual. descgen keeps
 * every record until the process ends, so the counted allocator is wrapped
 * as well (--wrap=my_calloc, my_malloc, my_free) and everything it handed
 * out is released after each input. */
#include <unistd.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>

#include "emit.h"
#include "fuzz_support.h"
#include "grammar.hpp"
#include "model.h"
#include "scanner.h"

#if defined(__SANITIZE_ADDRESS__)
#define FUZZ_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FUZZ_LEAK_CHECKED 1
#endif
#endif
#ifdef FUZZ_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

namespace {

constexpr int kMaxDescriptions = 4;

std::jmp_buf back_to_input;  /* where an exit inside descgen returns to */
bool inside_descgen = false; /* an exit now belongs to descgen's run */
int exit_status = 0;         /* the status of that exit */

/* Every block the counted allocator handed out for the current input. */
std::unordered_set<void *> &blocks()
{
    static std::unordered_set<void *> set;
    return set;
}

void release_blocks()
{
    for (void *p : blocks())
        std::free(p);
    blocks().clear();
}

/* The statuses with which descgen may end on description text alone. */
bool input_status(int status)
{
    return status == DESCGEN_NESTING_TOO_DEEP || status == DESCGEN_VALUE_LIST_TOO_LONG ||
           status == DESCGEN_NO_ARGUMENT_LIST;
}

/* Clears descgen's globals as a fresh process would have them. */
void reset_generator()
{
    std::memset(dravsynt_techs, 0, sizeof dravsynt_techs);
    dravsynt_tech_count = 0;
    dravsynt_groups = nullptr;
    synt_lineno = 1;
    descgen_reset_parse_state();
    dravsynt_allgroups = descgen_new_table(DESCGEN_GLOBAL_SLOTS);
    dravsynt_attrs = descgen_new_table(DESCGEN_GLOBAL_SLOTS);
}

/* What main's process_description does for one file, with the text given. */
void process_description(std::string text, int index)
{
    dravsynt_technology &tech = dravsynt_techs[dravsynt_tech_count];
    tech.group_hash = descgen_new_table(DESCGEN_GLOBAL_SLOTS);
    dravsynt_groups = tech.group_hash;
    char name[8];
    std::snprintf(name, sizeof name, "t%d", index);
    tech.name = descgen_copy_text(name, std::strlen(name));
    syntax_scanner_set_input(std::move(text));
    descgen_reset_parse_state();
    syntax_parser_parse();
}

} // namespace

extern "C" {

[[noreturn]] void __real_exit(int status);

[[noreturn]] void __wrap_exit(int status)
{
    if (!inside_descgen)
        __real_exit(status);
    inside_descgen = false;
    exit_status = status;
    std::longjmp(back_to_input, 1);
}

void *__wrap_my_calloc(int32_t size, int32_t numels)
{
    long long bytes = (long long)size * (long long)numels;
    if (size < 0 || numels < 0 || bytes > INT32_MAX)
        return nullptr;
    void *p = std::calloc(bytes > 0 ? (size_t)bytes : 1, 1);
    if (p)
        blocks().insert(p);
    return p;
}

void *__wrap_my_malloc(int32_t size)
{
    if (size < 0)
        return nullptr;
    void *p = std::malloc(size > 0 ? (size_t)size : 1);
    if (p)
        blocks().insert(p);
    return p;
}

void __wrap_my_free(void *ptr)
{
    if (!ptr)
        return;
    if (blocks().erase(ptr) == 0)
        std::abort(); /* a block the allocator never handed out, or freed twice */
    std::free(ptr);
}

int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::absolute_arguments(argc, argv);
    static std::string scratch = fuzz::make_scratch_dir("descgen");
    fuzz::enter_scratch(scratch, *argc, *argv);
    /* descgen reports progress and echoes stray bytes on standard output */
    if (!std::freopen("/dev/null", "w", stdout))
        std::abort();
    return 0;
}

int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
#ifdef FUZZ_LEAK_CHECKED
    /* the parser's own stack is lost when descgen's exit is caught */
    __lsan_disable();
#endif
    inside_descgen = true;
    if (setjmp(back_to_input) == 0) {
        reset_generator();
        size_t start = 0;
        for (int i = 0; i < kMaxDescriptions && start <= text.size(); i++) {
            size_t end = i + 1 < kMaxDescriptions ? text.find('\0', start) : std::string::npos;
            if (end == std::string::npos)
                end = text.size();
            process_description(text.substr(start, end - start), i);
            start = end + 1;
        }
        dravsynt_techs[dravsynt_tech_count].name = nullptr;
        emit_syntax_decls();
        emit_name_files();
        inside_descgen = false;
    } else if (!input_status(exit_status)) {
        std::fprintf(stderr, "descgen exited with status %d on description text\n", exit_status);
        std::abort();
    }
    inside_descgen = false;
#ifdef FUZZ_LEAK_CHECKED
    __lsan_enable();
#endif
    std::fflush(stdout);
    release_blocks();
    return 0;
}

} // extern "C"
