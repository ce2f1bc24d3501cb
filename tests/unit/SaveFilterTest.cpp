// Which logged lines a save file leaves out: those that only look at saved
// state or would replay or overwrite a file. A CLOSE line is kept, so that a
// replay closes what the session closed.
#include <gtest/gtest.h>

#include <string_view>

#include "engine/DBEngine.h"

namespace {

struct FilterCase {
    std::string_view line;
    bool skipped;
};

TEST(SaveFilter, LeavesOutSaveShowAndOpenLinesOnly) {
    const FilterCase cases[] = {
        {"SAVE x ;", true},
        {"SHOW T ;", true},
        {"OPEN x ;", true},
        {"SHOWING ;", true},           // a prefix test, as the words are matched
        {"  \t\v\f\rSAVE x ;", true},  // white space before the word is looked past
        {"CLOSE T ;", false},
        {"  CLOSE T ;", false},
        {"CREATE TABLE T ( a INTEGER ) ;", false},
        {"INSERT INTO T VALUES FROM ( 1 ) ;", false},
        {"EXIT ;", false},
        {"show T ;", false},  // keywords are upper case only
        {"SAV", false},
        {"", false},
        {"   ", false},
    };
    for (const FilterCase& c : cases) {
        EXPECT_EQ(isSkippedWhenSaving(c.line), c.skipped) << '"' << c.line << '"';
    }
}

}  // namespace
