// Where HELP sends a person for the manual: the page the build made beside
// the shell when it is there (a shell run where it was built), man's own
// page otherwise (an installed shell, or no /proc to find the executable).
#include <gtest/gtest.h>

#include <string>

#include "io/FileSystem.h"
#include "io/FixedPath.h"
#include "shell/Manual.h"

namespace {

// The executable's path as /proc/self/exe gives it, and the one file that
// can be read.
class PlacedShell : public SystemFiles {
  public:
    PlacedShell(std::string exe, std::string readable)
        : executable(std::move(exe)), page(std::move(readable)) {}
    FileStatus readLink(const char* path, FixedPath& target) override {
        EXPECT_STREQ(path, "/proc/self/exe");
        target.assign(executable);
        return FileStatus::fromErrno(executable.empty() ? ENOENT : 0);
    }
    FileStatus access(const char* path, int /*mode*/) override {
        return FileStatus::fromErrno(path == page ? 0 : ENOENT);
    }

  private:
    std::string executable;
    std::string page;
};

TEST(Manual, NamesTheBuiltPageBesideTheShellElseManDbshell) {
    const struct {
        const char* what;
        const char* executable;
        const char* readable;
        const char* command;
    } cases[] = {
        {"run where it was built", "/src/build/dbshell", "/src/build/gz/dbshell.1.gz",
         "man -l /src/build/gz/dbshell.1.gz"},
        {"installed", "/usr/bin/dbshell", "/src/build/gz/dbshell.1.gz", "man dbshell"},
        {"no /proc", "", "/src/build/gz/dbshell.1.gz", "man dbshell"},
    };
    for (const auto& c : cases) {
        PlacedShell files(c.executable, c.readable);
        EXPECT_EQ(manualCommand(files, "gz/dbshell.1.gz"), c.command) << c.what;
    }
}

}  // namespace
