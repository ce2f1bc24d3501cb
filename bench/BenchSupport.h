// Helpers shared by the micro-benchmarks: a sink for the shell's console
// output and generators of test tables.
#pragma once

#include <cstdint>
#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

#include "io/OutputSink.h"
#include "storage/Attribute.h"
#include "storage/Relation.h"

namespace bench {

// A stream buffer that throws its bytes away but is filled and drained like
// the buffer behind std::cout, so formatting costs what it costs in the shell.
// It is a sink, as standard output's channel is, so that the statement path
// writes into it as directly.
class DiscardingBuffer : public OutputSink {
  public:
    DiscardingBuffer() { setp(buffer, buffer + sizeof buffer); }

  protected:
    int_type overflow(int_type c) override {
        setp(buffer, buffer + sizeof buffer);
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            sputc(traits_type::to_char_type(c));
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* /*text*/, std::streamsize count) override {
        setp(buffer, buffer + sizeof buffer);
        return count;
    }
    int sync() override {
        setp(buffer, buffer + sizeof buffer);
        return 0;
    }

  private:
    char buffer[8192];
};

// Sends std::cout to a DiscardingBuffer while it lives. The benchmark
// reporter writes to std::cout too, so this only wraps a benchmark's body.
class DiscardOutput {
  public:
    DiscardOutput() : saved(std::cout.rdbuf(&sink)) {}
    ~DiscardOutput() { std::cout.rdbuf(saved); }
    DiscardOutput(const DiscardOutput&) = delete;
    DiscardOutput& operator=(const DiscardOutput&) = delete;
    //! The buffer std::cout writes into, as a sink.
    OutputSink& output() { return sink; }

  private:
    DiscardingBuffer sink;
    std::streambuf* saved;
};

// A table shaped like the save files of bench/run: an INTEGER column and two
// VARCHAR(20) columns. Row i holds i + offset, "name<i + offset>" and one of
// 1000 city names, so rows are distinct within one table, and two tables
// built with offsets less than `rows` apart share rows.
inline Relation makeTable(int32_t rows, int32_t offset = 0) {
    Attribute id("id", "INTEGER", true, 0);
    Attribute name("name", "VARCHAR", false, 20);
    Attribute city("city", "VARCHAR", false, 20);
    for (int32_t i = 0; i < rows; ++i) {
        const int32_t k = i + offset;
        id.addCell(std::to_string(k));
        name.addCell("name" + std::to_string(k));
        city.addCell("city" + std::to_string(k % 1000));
    }
    return Relation("Bench", {std::move(id), std::move(name), std::move(city)});
}

// The INSERT INTO line that bench/run writes for row i.
inline std::string insertLine(int64_t i) {
    return "INSERT INTO Bench VALUES FROM ( " + std::to_string(i) + " , \"name" +
           std::to_string(i) + "\" , \"city" + std::to_string(i % 1000) + "\" ) ;";
}

inline const char* createLine() {
    return "CREATE TABLE Bench ( id INTEGER , name VARCHAR(20) , city VARCHAR(20) ) ;";
}

}  // namespace bench
