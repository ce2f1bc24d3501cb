// The text printed for each refusal that storage and the engine give back.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "display/Messages.h"
#include "engine/DBEngine.h"
#include "storage/Relation.h"

namespace {

// The rows are listed by hand, so a TableChange value added later goes unchecked until it gets a
// row here.
TEST(Messages, EveryTableChangeHasItsText) {
    struct Case {
        TableChange change;
        std::string_view text;
    };
    // No text ends its line: the statement that prints one decides what follows.
    const Case cases[] = {
        {TableChange::done, ""},
        {TableChange::sizesDiffer, "Failure to insert: the sizes do not match."},
        {TableChange::attributesDiffer, "Failure to insert: the attributes do not match."},
        {TableChange::outOfBounds, "Failure to delete: the requested index is out of bounds."},
        {TableChange::noSuchAttribute,
         "Failure to return: the requested attribute does not exist."},
    };
    for (const Case& c : cases) {
        // The cast shows a failing value as its number, and EXPECT_EQ lets the loop go on, so one
        // run reports each wrong text.
        EXPECT_EQ(messageFor(c.change), c.text) << static_cast<int>(c.change);
    }
}

TEST(Messages, EveryAlgebraFailureHasItsText) {
    struct Case {
        AlgebraFailure failure;
        std::string_view text;
    };
    // Line ends differ here: the union, diff and rename texts carry their own, while
    // noSuchAttribute has none and reads exactly as it does for a TableChange. Code that prints
    // one of these can't add a line end blindly.
    const Case cases[] = {
        {AlgebraFailure::none, ""},
        {AlgebraFailure::noSuchAttribute,
         "Failure to return: the requested attribute does not exist."},
        {AlgebraFailure::unionIncompatible,
         "Failure to union: the relations are not union-compatible.\n"
         "returning the first relation.\n"},
        {AlgebraFailure::diffIncompatible,
         "Failure to diff: the relations are not union-compatible.\n"
         "returning the first relation.\n"},
        {AlgebraFailure::renameCountsDiffer,
         "FAILURE TO RENAME: number of attributes do not match.\n"},
        {AlgebraFailure::renameNamesDiffer,
         "FAILURE TO RENAME: the attributes to be renamed do not exist in the relation.\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(messageFor(c.failure), c.text) << static_cast<int>(c.failure);
    }
}

// The lookup text is fixed and leaves its line open; the save text is built around the file's path
// and ends its line.
TEST(Messages, LookupAndSaveFailures) {
    EXPECT_EQ(tableNotFoundMessage, "FAILURE TO FIND: could not locate a Relation with this name.");
    EXPECT_EQ(saveFailedMessage("s.txt"), "FAILURE TO SAVE: could not write s.txt.\n");
    // The path appears whole, directory included, not cut down to s.txt.
    EXPECT_EQ(saveFailedMessage("nowhere/s.txt"),
              "FAILURE TO SAVE: could not write nowhere/s.txt.\n");
}

}  // namespace
