/* Fuzz target: any bytes read as a library file must neither crash nor
 * leak; whatever was read is then written out and the store closed. */
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "ko4dr_dravik.h"

namespace {

std::string input_path;
std::string output_path;

void silent_handler(ko4drSeverityT, ko4drErrorT, ko4drStringT, ko4drErrorT *err)
{
    *err = KO4DR_NO_ERROR;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    char tmpl[] = "/tmp/dravik-fuzz-XXXXXX";
    const char *dir = mkdtemp(tmpl);
    if (!dir)
        std::abort();
    input_path = std::string(dir) + "/input.lib";
    output_path = std::string(dir) + "/output.lib";
    /* the lexer echoes stray bytes to standard output */
    if (!std::freopen("/dev/null", "w", stdout))
        std::abort();
    setenv("DRAVIK_PARSER_SEARCH_PATH", "/nonexistent", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FILE *f = std::fopen(input_path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    ko4drErrorT err;
    ko4drPIInit(&err);
    ko4drPISetMessageHandler(silent_handler, &err);
    ko4drReadDravikFile(input_path.c_str(), &err);
    ko4drGroupsIdT tops = ko4drPIGetGroups(&err);
    for (ko4drGroupIdT g = ko4drIterNextGroup(tops, &err); g.v2; g = ko4drIterNextGroup(tops, &err))
        ko4drWriteDravikFile(output_path.c_str(), g, nullptr, &err);
    ko4drIterQuit(tops, &err);
    ko4drPIQuit(&err);
    return 0;
}
