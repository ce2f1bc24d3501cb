/*
 * Finds the running executable's directory through its link and picks the local page only if it is
 * readable there.
 */
#include "shell/Manual.h"

#include <unistd.h>

#include "io/FixedPath.h"

std::string manualCommand(FileSystem& files, std::string_view builtPage) {
    FixedPath executable;
    if (!builtPage.empty() && files.readLink("/proc/self/exe", executable).ok()) {
        const std::string_view path = executable.view();
        const size_t slash = path.rfind('/');
        // The slash stays with the directory: /opt/b/dbshell gives /opt/b/ before the page.
        const std::string page =
            std::string(path.substr(0, slash == std::string_view::npos ? 0 : slash + 1)) +
            std::string(builtPage);
        if (files.access(page.c_str(), R_OK).ok()) {
            return "man -l " + page;
        }
    }
    return "man dbshell";
}
