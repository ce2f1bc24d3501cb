/*
 * Maps the outcome codes of table and algebra operations to fixed text, keeping no state. The
 * views the switches give refer to string literals, so they stay valid for the whole run; only the
 * save message is built anew, as a string its caller owns.
 */
#include "display/Messages.h"

std::string_view messageFor(TableChange change) {
    switch (change) {
        case TableChange::done:
            return {};
        case TableChange::sizesDiffer:
            return "Failure to insert: the sizes do not match.";
        case TableChange::attributesDiffer:
            return "Failure to insert: the attributes do not match.";
        case TableChange::outOfBounds:
            return "Failure to delete: the requested index is out of bounds.";
        case TableChange::noSuchAttribute:
            return "Failure to return: the requested attribute does not exist.";
    }
    // Reached by a value no case names, which then reads as no message.
    return {};
}

std::string_view messageFor(AlgebraFailure failure) {
    switch (failure) {
        case AlgebraFailure::none:
            return {};
        case AlgebraFailure::noSuchAttribute:
            // Shares the table operation's text, so that the two wordings cannot drift apart.
            return messageFor(TableChange::noSuchAttribute);
        case AlgebraFailure::unionIncompatible:
            return "Failure to union: the relations are not union-compatible.\n"
                   "returning the first relation.\n";
        case AlgebraFailure::diffIncompatible:
            return "Failure to diff: the relations are not union-compatible.\n"
                   "returning the first relation.\n";
        case AlgebraFailure::intersectIncompatible:
            return "Failure to intersect: the relations are not union-compatible.\n";
        case AlgebraFailure::renameCountsDiffer:
            return "FAILURE TO RENAME: number of attributes do not match.\n";
        case AlgebraFailure::renameNamesDiffer:
            return "FAILURE TO RENAME: the attributes to be renamed do not exist in the "
                   "relation.\n";
    }
    return {};
}

std::string_view firstLineOf(std::string_view message) {
    const size_t end = message.find('\n');
    // The + 1 keeps the line feed: in "ab\ncd" it is found at 2, and 3 bytes are given. The result
    // views the caller's bytes and must not outlive them.
    return end == std::string_view::npos ? message : message.substr(0, end + 1);
}

std::string saveFailedMessage(std::string_view file) {
    std::string message = "FAILURE TO SAVE: could not write ";
    message += file;
    message += ".\n";
    return message;
}
