#include "storage/Comparison.h"

#include <algorithm>
#include <cstdint>

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A number's parts: its sign, its integer digits without leading zeros and
// its fraction's digits without trailing zeros, so that two equal numbers
// have equal parts (zero has no digits at all and no sign).
struct NumberParts {
    bool negative = false;
    std::string_view whole;
    std::string_view fraction;
    bool zero() const { return whole.empty() && fraction.empty(); }
};

// Where a number's sign, digits and fraction lie in its text.
struct NumberForm {
    bool negative = false;
    bool hasFraction = false;
    size_t wholeFrom = 0;
    size_t wholeTo = 0;
    size_t fractionFrom = 0;
    size_t fractionTo = 0;
};

// True when `text` is written as a number (an optional sign, digits, an
// optional "." and digits), however many digits; `form` then says where.
bool readForm(std::string_view text, NumberForm& form) {
    size_t at = 0;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
        form.negative = text[at] == '-';
        ++at;
    }
    form.wholeFrom = at;
    while (at < text.size() && isDigit(text[at])) {
        ++at;
    }
    form.wholeTo = at;
    if (form.wholeTo == form.wholeFrom) {
        return false;
    }
    form.fractionFrom = at;
    form.fractionTo = at;
    form.hasFraction = at < text.size() && text[at] == '.';
    if (form.hasFraction) {
        form.fractionFrom = ++at;
        while (at < text.size() && isDigit(text[at])) {
            ++at;
        }
        form.fractionTo = at;
        if (form.fractionTo == form.fractionFrom) {
            return false;
        }
    }
    return at == text.size();
}

// The parts of `text`, when it is a number; false otherwise.
bool readNumber(std::string_view text, NumberParts& parts) {
    NumberForm form;
    if (!readForm(text, form)) {
        return false;
    }
    const bool negative = form.negative;
    const bool hasFraction = form.hasFraction;
    const size_t wholeFrom = form.wholeFrom;
    const size_t wholeTo = form.wholeTo;
    const size_t fractionFrom = form.fractionFrom;
    size_t fractionTo = form.fractionTo;
    if (!hasFraction) {
        // An integer must fit 64 bits: at most 19 digits after the leading
        // zeros, or 19 that do not pass the limit of its sign.
        size_t first = wholeFrom;
        while (first < wholeTo && text[first] == '0') {
            ++first;
        }
        const std::string_view digits = text.substr(first, wholeTo - first);
        constexpr std::string_view largest = "9223372036854775807";
        constexpr std::string_view smallest = "9223372036854775808";
        if (digits.size() > largest.size() ||
            (digits.size() == largest.size() && digits > (negative ? smallest : largest))) {
            return false;
        }
    }
    size_t first = wholeFrom;
    while (first < wholeTo && text[first] == '0') {
        ++first;
    }
    while (fractionTo > fractionFrom && text[fractionTo - 1] == '0') {
        --fractionTo;
    }
    parts.whole = text.substr(first, wholeTo - first);
    parts.fraction = text.substr(fractionFrom, fractionTo - fractionFrom);
    parts.negative = negative && !parts.zero();
    return true;
}

int sign(int value) {
    return value > 0 ? 1 : (value < 0 ? -1 : 0);
}

int compareBytes(std::string_view a, std::string_view b) {
    return sign(a.compare(b));
}

// Magnitudes first by their count of integer digits, then digit by digit;
// fractions without trailing zeros compare as text does.
int compareMagnitudes(const NumberParts& a, const NumberParts& b) {
    if (a.whole.size() != b.whole.size()) {
        return a.whole.size() < b.whole.size() ? -1 : 1;
    }
    if (const int whole = compareBytes(a.whole, b.whole); whole != 0) {
        return whole;
    }
    return compareBytes(a.fraction, b.fraction);
}

int compareParts(const NumberParts& a, const NumberParts& b) {
    if (a.negative != b.negative) {
        return a.negative ? -1 : 1;
    }
    const int magnitude = compareMagnitudes(a, b);
    return a.negative ? -magnitude : magnitude;
}

}  // namespace

bool isNumber(std::string_view text) {
    NumberParts parts;
    return readNumber(text, parts);
}

bool isWrittenAsNumber(std::string_view text) {
    NumberForm form;
    return readForm(text, form);
}

int compareNumbers(std::string_view a, std::string_view b) {
    NumberParts left;
    NumberParts right;
    readNumber(a, left);
    readNumber(b, right);
    return compareParts(left, right);
}

int compareValues(std::string_view a, bool aNumeric, std::string_view b, bool bNumeric) {
    if (a == b) {
        return 0;  // the same text is the same number, or the same text
    }
    if (aNumeric && bNumeric) {
        NumberParts left;
        NumberParts right;
        if (readNumber(a, left) && readNumber(b, right)) {
            return compareParts(left, right);
        }
    }
    return compareBytes(a, b);
}

int orderCells(std::string_view a, std::string_view b, bool numericColumn) {
    if (!numericColumn) {
        return compareBytes(a, b);
    }
    NumberParts left;
    NumberParts right;
    const bool leftNumber = readNumber(a, left);
    const bool rightNumber = readNumber(b, right);
    if (leftNumber && rightNumber) {
        return compareParts(left, right);
    }
    if (leftNumber != rightNumber) {
        return leftNumber ? -1 : 1;
    }
    return compareBytes(a, b);
}

std::string_view numberKey(std::string_view text, std::string& scratch) {
    // Most keys are integers written plainly: up to 18 digits, the first
    // not 0 (or 0 alone), which fit 64 bits and are their own key.
    if (!text.empty() && text.size() <= 18 && (text[0] != '0' || text.size() == 1) &&
        std::all_of(text.begin(), text.end(), isDigit)) {
        return text;
    }
    NumberParts parts;
    if (!readNumber(text, parts)) {
        return text;
    }
    const size_t length = (parts.negative ? 1 : 0) +
                          (parts.whole.empty() ? 1 : parts.whole.size()) +
                          (parts.fraction.empty() ? 0 : 1 + parts.fraction.size());
    if (length == text.size()) {
        return text;  // already its own key: no sign to drop, no zeros to strip
    }
    scratch.clear();
    if (parts.negative) {
        scratch += '-';
    }
    if (parts.whole.empty()) {
        scratch += '0';
    } else {
        scratch += parts.whole;
    }
    if (!parts.fraction.empty()) {
        scratch += '.';
        scratch += parts.fraction;
    }
    return scratch;
}
