/* Helpers shared by the fuzz targets: a private scratch directory for the
 * files a target writes and reads, file writing, and the silent message
 * handler and print sink that keep the library quiet while it is fuzzed. */
#ifndef DRAVIK_FUZZ_SUPPORT_H
#define DRAVIK_FUZZ_SUPPORT_H

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ko4dr_dravik.h"

namespace fuzz {

/* The scratch directory of this process, removed with the files in it
 * when the process exits normally. */
inline std::string &scratch_dir()
{
    static std::string dir;
    return dir;
}

inline void remove_scratch_dir()
{
    const std::string &dir = scratch_dir();
    if (dir.empty())
        return;
    if (DIR *d = ::opendir(dir.c_str())) {
        std::vector<std::string> names;
        while (const dirent *e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.push_back(dir + "/" + e->d_name);
        ::closedir(d);
        for (const std::string &name : names)
            ::unlink(name.c_str());
    }
    ::rmdir(dir.c_str());
}

/* Creates a fresh directory for this process (under DRAVIK_FUZZ_SCRATCH,
 * else /dev/shm when it is there, else /tmp) and returns its path; aborts
 * when none can be made, since a target without it would test nothing. */
inline std::string make_scratch_dir(const char *tag)
{
    std::string base;
    if (const char *env = std::getenv("DRAVIK_FUZZ_SCRATCH"))
        base = env;
    else if (::access("/dev/shm", W_OK) == 0)
        base = "/dev/shm";
    else
        base = "/tmp";
    std::string tmpl = base + "/dravik-" + tag + "-XXXXXX";
    if (!::mkdtemp(tmpl.data()))
        std::abort();
    scratch_dir() = tmpl;
    std::atexit(remove_scratch_dir);
    return tmpl;
}

/* The targets work inside their scratch directory (so that the reader's
 * include search, which starts in the working directory, finds nothing
 * else). libFuzzer parses its arguments after LLVMFuzzerInitialize and
 * writes crash files relative to the working directory, so before the
 * change of directory this turns every relative path among the arguments
 * (corpus folders and files, and the values of the path flags) into an
 * absolute one, and adds -artifact_prefix=<directory>/ when none is given,
 * so that findings land where the fuzzer was started. The program's own
 * path stays as given (libFuzzer refuses a changed one): a process that
 * starts workers with it stays in the directory it was started from (see
 * enter_scratch). */
inline void absolute_arguments(int *argc, char ***argv)
{
    static const char *const path_flags[] = {"dict", "artifact_prefix", "exact_artifact_path",
                                             "merge_control_file", "features_dir",
                                             "data_flow_trace"};
    static std::vector<std::string> storage;
    static std::vector<char *> pointers;
    if (!argc || !argv || *argc < 1)
        return;
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd))
        return;
    auto absolute = [&](const std::string &path) {
        return path.empty() || path[0] == '/' ? path : std::string(cwd) + "/" + path;
    };
    bool prefix_given = false;
    storage.clear();
    for (int i = 0; i < *argc; i++) {
        std::string arg = (*argv)[i];
        if (i > 0 && arg[0] == '-') {
            size_t eq = arg.find('=');
            std::string name = arg.substr(1, eq == std::string::npos ? eq : eq - 1);
            for (const char *flag : path_flags)
                if (eq != std::string::npos && name == flag)
                    arg = arg.substr(0, eq + 1) + absolute(arg.substr(eq + 1));
            prefix_given = prefix_given || name == "artifact_prefix";
        } else if (i > 0) {
            arg = absolute(arg);
        }
        storage.push_back(arg);
    }
    if (!prefix_given)
        storage.push_back(std::string("-artifact_prefix=") + cwd + "/");
    pointers.clear();
    for (std::string &arg : storage)
        pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    *argc = (int)storage.size();
    *argv = pointers.data();
}

/* Whether these are the arguments of a process that only runs workers
 * (-fork, -jobs or -workers with a count other than 0): libFuzzer starts
 * the workers, without those flags, from its working directory with the
 * program path it was given, and writes the -jobs logs there. */
inline bool runs_workers(int argc, char **argv)
{
    for (int i = 1; i < argc; i++)
        for (const char *flag : {"-fork=", "-jobs=", "-workers="})
            if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0 &&
                std::atoi(argv[i] + std::strlen(flag)) != 0)
                return true;
    return false;
}

/* Makes the scratch directory dir the working directory of a process that
 * runs inputs; one that only runs workers stays where it was started, so
 * that the logs of -jobs land there rather than in a directory removed at
 * exit. Aborts when the change fails. */
inline void enter_scratch(const std::string &dir, int argc, char **argv)
{
    if (!runs_workers(argc, argv) && ::chdir(dir.c_str()) != 0)
        std::abort();
}

/* Writes size bytes of data to path; false when the file cannot be
 * written completely. */
inline bool write_file(const std::string &path, const void *data, size_t size)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0)
        ok = false;
    return ok;
}

/* The whole content of path, empty when it cannot be read. */
inline std::string read_file(const std::string &path)
{
    std::string text;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return text;
    char buffer[16384];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    std::fclose(f);
    return text;
}

/* Accepts every report; the targets look at return codes, not texts. */
inline void silent_handler(ko4drSeverityT, ko4drErrorT, ko4drStringT, ko4drErrorT *err)
{
    *err = KO4DR_NO_ERROR;
}

/* Swallows what the library would print on standard output or error. */
inline void silent_sink(int, const char *, void *) {}

/* Opens the store with the silent handler installed (ko4drPIInit puts the
 * default handler back each time). */
inline void open_quiet_store()
{
    ko4drErrorT err;
    ko4drPIInit(&err);
    ko4drPISetMessageHandler(silent_handler, &err);
}

/* A report sink that reads every field of each record it gets, so that a
 * record whose texts or arrays are not what it says shows up under the
 * sanitizer. */
inline void touch_report(const dravik_report *r, void *)
{
    size_t n = std::strlen(r->rule) + std::strlen(r->file) + std::strlen(r->path) +
               std::strlen(r->text) + std::strlen(r->message) + std::strlen(r->related_file) +
               std::strlen(r->hint);
    for (int32_t i = 0; i < r->more_count; i++)
        n += std::strlen(r->more[i]);
    for (int32_t i = 0; i < r->value_count; i++)
        n += std::strlen(r->values[i]);
    volatile size_t sink = n + (size_t)r->line + (size_t)r->related_line;
    (void)sink;
}

} // namespace fuzz

#endif
