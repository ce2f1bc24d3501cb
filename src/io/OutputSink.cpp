/*
 * When a piece does not fit the put area, these overrides take it: StringSink moves its buffer
 * into its string first, ForwardingSink passes it straight on.
 */
#include "io/OutputSink.h"

StringSink::StringSink(size_t bufferSize) : buffer(bufferSize) {
    setp(buffer.data(), buffer.data() + buffer.size());
}

std::string StringSink::str() {
    sync();
    return text;
}

void StringSink::clear() {
    sync();
    text.clear();
}

int StringSink::overflow(int c) {
    sync();
    if (c != traits_type::eof()) {
        text += traits_type::to_char_type(c);
    }
    return traits_type::not_eof(c);
}

std::streamsize StringSink::xsputn(const char* piece, std::streamsize count) {
    // Held bytes came earlier, so they join the text first.
    sync();
    text.append(piece, static_cast<size_t>(count));
    return count;
}

int StringSink::sync() {
    text.append(pbase(), static_cast<size_t>(pptr() - pbase()));
    // Without this reset the next sync would append the same bytes again.
    setp(buffer.data(), buffer.data() + buffer.size());
    return 0;
}

int ForwardingSink::overflow(int c) {
    // End-of-file carries no byte to forward.
    if (c == traits_type::eof()) {
        return traits_type::not_eof(c);
    }
    return out.rdbuf()->sputc(traits_type::to_char_type(c));
}

std::streamsize ForwardingSink::xsputn(const char* piece, std::streamsize count) {
    return out.rdbuf()->sputn(piece, count);
}

int ForwardingSink::sync() {
    return out.rdbuf()->pubsync();
}
