#include "shell/Manual.h"

#include <unistd.h>

std::string manualCommand(FileSystem& files, std::string_view builtPage) {
    std::string executable;
    if (!builtPage.empty() && files.readLink("/proc/self/exe", executable) == 0) {
        const size_t slash = executable.rfind('/');
        const std::string page = executable.substr(0, slash == std::string::npos ? 0 : slash + 1) +
                                 std::string(builtPage);
        if (files.access(page, R_OK) == 0) {
            return "man -l " + page;
        }
    }
    return "man dbshell";
}
