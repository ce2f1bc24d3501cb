// Test helpers: capturing what the shell's classes print to the stream they
// are handed (and checking that nothing goes to std::cout instead), and
// working in a scratch directory.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>

//! Sends everything written to std::cout into a buffer for as long as it
//! lives, so that messages without a line end can be compared exactly.
class CaptureOutput {
  public:
    CaptureOutput() : previous(std::cout.rdbuf(buffer.rdbuf())) {}
    ~CaptureOutput() { std::cout.rdbuf(previous); }
    CaptureOutput(const CaptureOutput&) = delete;
    CaptureOutput& operator=(const CaptureOutput&) = delete;

    //! Everything written so far.
    std::string text() const { return buffer.str(); }
    //! Everything written so far; the buffer starts empty again.
    std::string take() {
        std::string written = buffer.str();
        buffer.str(std::string());
        return written;
    }

  private:
    std::ostringstream buffer;  //!< declared first: it must exist before the swap
    std::streambuf* previous;
};

//! What `print(out)` writes to the stream `out` it is handed. The test fails
//! when anything reaches std::cout meanwhile: the shell's classes write only
//! to the stream they are given.
template <typename Print>
std::string printed(Print&& print) {
    std::ostringstream out;
    CaptureOutput stray;
    print(static_cast<std::ostream&>(out));
    EXPECT_EQ(stray.text(), "") << "written to std::cout instead of the stream handed down";
    return out.str();
}

//! What `print()` writes to `out`, emptied first; the test fails when anything
//! reaches std::cout meanwhile.
template <typename Print>
std::string printedTo(std::ostringstream& out, Print&& print) {
    out.str(std::string());
    CaptureOutput stray;
    print();
    EXPECT_EQ(stray.text(), "") << "written to std::cout instead of the stream handed down";
    return out.str();
}

//! A test whose code under test prints into `out`.
class PrintingTest : public testing::Test {
  protected:
    //! What `print()` writes to `out`, emptied first; the test fails when
    //! anything reaches std::cout meanwhile.
    template <typename Print>
    std::string printed(Print&& print) {
        return printedTo(out, print);
    }

    std::ostringstream out;
};

//! Makes a fresh empty directory the working directory for as long as it
//! lives, then returns to the previous one and removes the scratch directory.
class ScratchDirectory {
  public:
    ScratchDirectory() : previous(std::filesystem::current_path()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "dbshell-test-XXXXXX");
        if (::mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "could not make a scratch directory";
            return;
        }
        path = pattern;
        std::filesystem::current_path(path);
    }
    ~ScratchDirectory() {
        std::filesystem::current_path(previous);
        if (!path.empty()) {
            std::error_code ignored;
            std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
            std::filesystem::remove_all(path, ignored);
        }
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  private:
    std::filesystem::path previous;
    std::filesystem::path path;
};
