// An owned descriptor is closed exactly once, through the file interface
// that opened it: when its owner goes, when it is closed by hand (giving the
// close's error), or when a moved-into descriptor gives up the one it held.
#include <gtest/gtest.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "io/FileSystem.h"

namespace {

// The system's files, recording every descriptor closed; a close may be made
// to fail with `closeFailure` (the descriptor is closed all the same).
class ClosingFiles : public SystemFiles {
  public:
    std::vector<int> closed;
    int closeFailure = 0;

    Descriptor open() {
        Opened opened = openDirectory(".");
        EXPECT_TRUE(opened.file) << opened.status.error();
        return std::move(opened.file);
    }

  protected:
    FileStatus close(int fd) override {
        closed.push_back(fd);
        const FileStatus closing = SystemFiles::close(fd);
        return closeFailure != 0 ? FileStatus::fromErrno(closeFailure) : closing;
    }
};

TEST(Descriptor, ClosedOnceByWhicheverOwnerHoldsItLast) {
    ClosingFiles files;
    int first = -1;
    int second = -1;
    {
        Descriptor a = files.open();
        first = a.get();
        Descriptor b = std::move(a);  // handed over: a holds none
        EXPECT_FALSE(a);              // NOLINT(bugprone-use-after-move)
        EXPECT_EQ(b.get(), first);
        Descriptor c = files.open();
        second = c.get();
        c = std::move(b);  // c gives up its own, and takes b's
        EXPECT_EQ(files.closed, std::vector<int>{second});
        EXPECT_EQ(c.get(), first);
    }
    EXPECT_EQ(files.closed, (std::vector<int>{second, first}));
}

TEST(Descriptor, CloseGivesTheErrorAndLeavesNothingToCloseAgain) {
    ClosingFiles files;
    Descriptor empty;
    EXPECT_TRUE(empty.close().ok());
    EXPECT_EQ(empty.get(), -1);

    Descriptor file = files.open();
    const int fd = file.get();
    files.closeFailure = EIO;
    EXPECT_EQ(file.close(), FileStatus::fromErrno(EIO));
    EXPECT_FALSE(file);
    EXPECT_TRUE(file.close().ok());
    EXPECT_EQ(files.closed, std::vector<int>{fd});
}

}  // namespace
