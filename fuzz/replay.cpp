/* Runs a fuzz target's entry point once on each file named on the command
 * line, or on each file of each directory named (in name order), without
 * libFuzzer: the regression tests of the ordinary builds. Prints one line
 * per directory and a total; a crash, a sanitizer report or an abort of the
 * target fails the test. */
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) __attribute__((weak));

namespace {

/* The regular files of dir, sorted; empty when it cannot be listed. */
std::vector<std::string> files_of(const std::string &dir)
{
    std::vector<std::string> files;
    DIR *d = opendir(dir.c_str());
    if (!d)
        return files;
    while (const dirent *e = readdir(d)) {
        std::string path = dir + "/" + e->d_name;
        struct stat st;
        if (e->d_name[0] != '.' && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            files.push_back(path);
    }
    closedir(d);
    std::sort(files.begin(), files.end());
    return files;
}

/* Runs the entry point on the content of path. */
void run_one(const std::string &path)
{
    std::string data = fuzz::read_file(path);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(data.data()), data.size());
}

} // namespace

int main(int argc, char **argv)
{
    /* the target may change the working directory: make the paths absolute
     * first */
    std::vector<std::string> args;
    for (int i = 1; i < argc; i++) {
        char *real = realpath(argv[i], nullptr);
        args.push_back(real ? real : argv[i]);
        std::free(real);
    }
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    size_t total = 0;
    for (const std::string &arg : args) {
        struct stat st;
        if (stat(arg.c_str(), &st) != 0) {
            std::fprintf(stderr, "%s: not found, skipped\n", arg.c_str());
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            std::vector<std::string> files = files_of(arg);
            for (const std::string &file : files)
                run_one(file);
            std::fprintf(stderr, "%s: %zu inputs\n", arg.c_str(), files.size());
            total += files.size();
        } else {
            run_one(arg);
            total++;
        }
    }
    std::fprintf(stderr, "%zu inputs run\n", total);
    return 0;
}
