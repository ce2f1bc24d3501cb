// Test helper: a sink that makes a stop request once what has been written
// to it meets a condition, as Ctrl-C would while a statement writes.
#pragma once

#include <cstddef>
#include <functional>
#include <ios>
#include <string>
#include <utility>

#include "io/OutputSink.h"
#include "io/StopRequest.h"

class StoppingSink : public OutputSink {
  public:
    //! Stops once `when(everything written)` holds. Holds no buffer, so the
    //! condition is checked at every piece.
    StoppingSink(StopRequest& stopRequest, std::function<bool(const std::string&)> when)
        : request(stopRequest), condition(std::move(when)) {}
    //! Stops once more than `bytes` bytes have been written.
    static std::function<bool(const std::string&)> pastBytes(size_t bytes) {
        return [bytes](const std::string& text) { return text.size() > bytes; };
    }
    //! Stops once `marker` has been written.
    static std::function<bool(const std::string&)> onText(std::string marker) {
        return [marker = std::move(marker)](const std::string& text) {
            return text.find(marker) != std::string::npos;
        };
    }
    std::string written;

  protected:
    int overflow(int c) override {
        if (c != traits_type::eof()) {
            written += static_cast<char>(c);
            check();
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        written.append(text, static_cast<size_t>(count));
        check();
        return count;
    }

  private:
    void check() {
        if (condition(written)) {
            request.request();
        }
    }
    StopRequest& request;
    std::function<bool(const std::string&)> condition;
};
