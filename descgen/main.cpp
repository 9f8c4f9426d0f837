/* descgen: compiles the syntax description files in ./desc into the syntax
 * tables (syntax_decls.c, syntax_decls.h), the name enumerations and the
 * keyword files of the name lookups, written into the current directory.
 * Takes no arguments. */
#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "emit.h"
#include "grammar.hpp"
#include "model.h"
#include "scanner.h"

#if defined(__SANITIZE_ADDRESS__)
#define DESCGEN_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DESCGEN_LEAK_CHECKED 1
#endif
#endif
#ifdef DESCGEN_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

static const char desc_dir[] = "desc";
static const char desc_prefix[] = "syntax.";

/* True for a description file name: "syntax." followed by at least two
 * characters. */
static bool is_description(const char *name)
{
    return std::strncmp(name, desc_prefix, sizeof desc_prefix - 1) == 0 &&
           std::strlen(name) > 8;
}

/* The description file names in ./desc, in descending byte order so that
 * runs do not depend on the order the directory lists them in. Ends the
 * process with DESCGEN_NO_DESC_DIRECTORY when ./desc cannot be listed and
 * with DESCGEN_TOO_MANY_DESCRIPTIONS when there are more files than the
 * technology array holds. */
static std::vector<std::string> list_descriptions()
{
    DIR *dir = opendir("./desc");
    if (!dir)
        descgen_exit(DESCGEN_NO_DESC_DIRECTORY,
                     "Error: can't list the directory ./desc (%s); run descgen where desc/ "
                     "holds the description files\n",
                     std::strerror(errno));
    std::vector<std::string> names;
    while (const dirent *entry = readdir(dir))
        if (is_description(entry->d_name))
            names.emplace_back(entry->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end(), std::greater<std::string>());
    if (names.size() > DESCGEN_MAX_TECHS)
        descgen_exit(DESCGEN_TOO_MANY_DESCRIPTIONS,
                     "Error: ./desc holds %zu description files; at most %d can be processed\n",
                     names.size(), (int)DESCGEN_MAX_TECHS);
    return names;
}

/* The technology name of a description file: the text after "syntax." up
 * to the next point or the end. */
static char *technology_name(const std::string &file)
{
    std::string rest = file.substr(sizeof desc_prefix - 1);
    return descgen_copy_text(rest.data(), std::min(rest.find('.'), rest.size()));
}

/* The whole text of path; ends the process with
 * DESCGEN_CANT_OPEN_DESCRIPTION when it cannot be read. */
static std::string read_description(const std::string &path)
{
    FILE *file = std::fopen(path.c_str(), "r");
    std::string text;
    bool ok = file != nullptr;
    if (file) {
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            text.append(buffer, n);
        ok = !std::ferror(file);
        std::fclose(file);
    }
    if (!ok)
        descgen_exit(DESCGEN_CANT_OPEN_DESCRIPTION,
                     "Had trouble opening %s. Fix the problem and re-run\n", path.c_str());
    return text;
}

/* Reads one description file into the technology slot at
 * dravsynt_tech_count; a file with a syntax error leaves the slot to the
 * next file. */
static void process_description(const std::string &file)
{
    dravsynt_technology &tech = dravsynt_techs[dravsynt_tech_count];
    tech.group_hash = descgen_new_table(DESCGEN_GLOBAL_SLOTS);
    dravsynt_groups = tech.group_hash;
    tech.name = technology_name(file);

    std::string path = std::string(desc_dir) + "/" + file;
    std::printf("Processing %s\n", path.c_str());
    syntax_scanner_set_input(read_description(path));
    descgen_reset_parse_state();
    syntax_parser_parse();
}

int main()
{
#ifdef DESCGEN_LEAK_CHECKED
    __lsan_disable(); /* every record lives until the process ends */
#endif
    dravsynt_allgroups = descgen_new_table(DESCGEN_GLOBAL_SLOTS);
    dravsynt_attrs = descgen_new_table(DESCGEN_GLOBAL_SLOTS);

    for (const std::string &file : list_descriptions())
        process_description(file);
    dravsynt_techs[dravsynt_tech_count].name = nullptr;

    emit_syntax_decls();
    emit_name_files();
    std::printf("...Done.");
    return DESCGEN_DONE;
}
