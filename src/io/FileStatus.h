// FileStatus: how a file call ended, as every file call of the shell gives
// it back: done, failed with the system's errno, or refused because the file
// is no regular file (a FIFO, a device, a socket), which no errno names.
#pragma once

#include <cstdint>

//! A plain value, small enough to pass in registers; done by default.
class FileStatus {
  public:
    enum class Kind : uint8_t {
        done,            //!< the call succeeded
        systemError,     //!< a system call failed; error() says why
        notRegularFile,  //!< the file is a FIFO, a device or a socket
    };

    constexpr FileStatus() = default;
    //! The status a system call's errno stands for: done for 0.
    static constexpr FileStatus fromErrno(int error) {
        return error == 0 ? FileStatus() : FileStatus(Kind::systemError, error);
    }
    static constexpr FileStatus notRegular() { return FileStatus(Kind::notRegularFile, 0); }

    constexpr Kind kind() const { return state; }
    constexpr bool ok() const { return state == Kind::done; }
    constexpr bool failed() const { return state != Kind::done; }
    //! The errno of a failed system call; 0 for any other kind.
    constexpr int error() const { return errorNumber; }
    constexpr bool operator==(const FileStatus&) const = default;

  private:
    constexpr FileStatus(Kind kind, int error) : state(kind), errorNumber(error) {}
    Kind state = Kind::done;
    int errorNumber = 0;
};
