// Conditions, joins and INTERSECT in a query, on the sailors, boats and
// reservations of a course's exercises: tables of queries and the columns
// and rows they give, or the message that refuses them; the notes a person
// is given; how the joins ran (EXPLAIN's plan); INTO from a replayed file.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "CaptureOutput.h"
#include "TestTables.h"
#include "engine/DBEngine.h"
#include "io/FileSystem.h"
#include "language/Tokenizer.h"
#include "queries/QueryEvaluator.h"
#include "queries/QueryParser.h"
#include "statements/Dispatcher.h"
#include "statements/Session.h"

namespace {

// Sailors ( sid INTEGER , sname VARCHAR(10) , rating INTEGER , age DECIMAL(4) ):
//   22 Dustin 7 45.0, 29 Brutus 1 33.0, 31 Lubber 8 55.5, 58 Rusty 10 35.0
// Boats ( bid INTEGER , bname VARCHAR(10) , color VARCHAR(6) ):
//   101 Interlake blue, 102 Interlake red, 103 Clipper green
// Reserves ( sid INTEGER , bid INTEGER , day VARCHAR(4) ):
//   22 101 d1, 22 103 d2, 31 102 d3, 58 103 d4, 022 101 d5 (022 is 22 as a number)
// Codes ( sid VARCHAR(4) ): 22, 022 (text: only the first is 22)
class Joins : public testing::Test {
  protected:
    Joins() {
        std::ostringstream discarded;
        Session script(discarded, files, false);
        for (const char* statement : {
                 "CREATE TABLE Sailors ( sid INTEGER , sname VARCHAR(10) , rating INTEGER , "
                 "age DECIMAL(4) ) ;",
                 "INSERT INTO Sailors VALUES FROM ( 22 , \"Dustin\" , 7 , \"45.0\" ) ;",
                 "INSERT INTO Sailors VALUES FROM ( 29 , \"Brutus\" , 1 , \"33.0\" ) ;",
                 "INSERT INTO Sailors VALUES FROM ( 31 , \"Lubber\" , 8 , \"55.5\" ) ;",
                 "INSERT INTO Sailors VALUES FROM ( 58 , \"Rusty\" , 10 , \"35.0\" ) ;",
                 "CREATE TABLE Boats ( bid INTEGER , bname VARCHAR(10) , color VARCHAR(6) ) ;",
                 "INSERT INTO Boats VALUES FROM ( 101 , \"Interlake\" , \"blue\" ) ;",
                 "INSERT INTO Boats VALUES FROM ( 102 , \"Interlake\" , \"red\" ) ;",
                 "INSERT INTO Boats VALUES FROM ( 103 , \"Clipper\" , \"green\" ) ;",
                 "CREATE TABLE Reserves ( sid INTEGER , bid INTEGER , day VARCHAR(4) ) ;",
                 "INSERT INTO Reserves VALUES FROM ( 22 , 101 , \"d1\" ) ;",
                 "INSERT INTO Reserves VALUES FROM ( 22 , 103 , \"d2\" ) ;",
                 "INSERT INTO Reserves VALUES FROM ( 31 , 102 , \"d3\" ) ;",
                 "INSERT INTO Reserves VALUES FROM ( 58 , 103 , \"d4\" ) ;",
                 "INSERT INTO Reserves VALUES FROM ( 022 , 101 , \"d5\" ) ;",
                 "CREATE TABLE Codes ( sid VARCHAR(4) ) ;",
                 "INSERT INTO Codes VALUES FROM ( \"22\" ) ;",
                 "INSERT INTO Codes VALUES FROM ( \"022\" ) ;",
             }) {
            runLine(statement, engine, script);
        }
    }

    struct Answer {
        std::vector<std::string> columns;
        Rows rows;
        std::string failure;  //!< the message that refused it, if any
        QueryRun run;
    };

    //! The columns and rows `query` gives, run as the shell runs it: on the
    //! columns alone first, then on the rows.
    Answer ask(const std::string& query, bool explain = false) {
        line = query;
        tokens = std::make_unique<TokenList>(splitTokens(line));
        const QueryParse parsed = parseQuery(*tokens, 0, tokens->size());
        Answer answer{{}, {}, {}, {}};
        if (parsed.failure) {
            answer.failure = parsed.failure->message;
            return answer;
        }
        QueryRun dry = runQuery(parsed.query, engine, QueryInputs::columnsOnly);
        if (dry.failure) {
            answer.failure = dry.failure->message;
            answer.run = std::move(dry);
            return answer;
        }
        answer.run = runQuery(parsed.query, engine, QueryInputs::rows, nullptr, explain);
        if (answer.run.failure) {
            answer.failure = answer.run.failure->message;
            return answer;
        }
        answer.columns = answer.run.result->get().getAttributeNames();
        answer.rows = rowsOf(answer.run.result->get());
        answer.run.notes = std::move(dry.notes);
        return answer;
    }

    //! The first column of the rows `query` gives, or its failure.
    std::vector<std::string> firstColumn(const std::string& query) {
        Answer answer = ask(query);
        if (!answer.failure.empty()) {
            return {answer.failure};
        }
        std::vector<std::string> cells;
        for (const Row& row : answer.rows) {
            cells.push_back(row.at(0));
        }
        return cells;
    }

    ScratchDirectory scratch;
    SystemFiles files;
    DBEngine engine{files};
    std::string line;
    std::unique_ptr<TokenList> tokens;
};

using Names = std::vector<std::string>;

TEST_F(Joins, ConditionsAndTheRowsTheyKeep) {
    const struct {
        const char* condition;
        Names names;
    } cases[] = {
        // Each operator, both orders of a comparison, a value on either side.
        {"rating > 7", {"Lubber", "Rusty"}},
        {"rating >= 8", {"Lubber", "Rusty"}},
        {"rating < 7", {"Brutus"}},
        {"rating <= 7", {"Dustin", "Brutus"}},
        {"rating != 7", {"Brutus", "Lubber", "Rusty"}},
        {"rating <> 7", {"Brutus", "Lubber", "Rusty"}},
        {"rating 7 =", {"Dustin"}},
        {"7 rating =", {"Dustin"}},
        {"10 > rating", {"Dustin", "Brutus", "Lubber"}},
        {"rating 8 >=", {"Lubber", "Rusty"}},
        // Numbers as numbers where both sides are numeric; decimals exactly.
        {"rating = 07", {"Dustin"}},
        {"rating > 9", {"Rusty"}},
        {"age > 9", {"Dustin", "Brutus", "Lubber", "Rusty"}},
        {"age = 45", {"Dustin"}},
        {"age < 35.01", {"Brutus", "Rusty"}},
        {"age >= -1", {"Dustin", "Brutus", "Lubber", "Rusty"}},
        // An integer past 64 bits is a value, compared as text as such a
        // cell is: "7" and "8" sort after "1000...", "1" and "10" before.
        {"rating > 10000000000000000000", {"Dustin", "Lubber"}},
        {"-99999999999999999999 != rating", {"Dustin", "Brutus", "Lubber", "Rusty"}},
        // Text byte by byte: a quoted value, and a number against a text column.
        {"sname > \"M\"", {"Rusty"}},
        {"sname < \"Lubber\"", {"Dustin", "Brutus"}},
        {"sname = \"dustin\"", {}},
        {"rating < \"8\"", {"Dustin", "Brutus", "Rusty"}},  // "10" < "8" as text
        {"sname > 5", {"Dustin", "Brutus", "Lubber", "Rusty"}},
        // Column against column, and qualified names.
        {"sid > rating", {"Dustin", "Brutus", "Lubber", "Rusty"}},
        {"Sailors.rating = 7", {"Dustin"}},
        // AND binds tighter than OR; NOT tighter than both; parentheses.
        {"rating > 1 AND rating < 10", {"Dustin", "Lubber"}},
        {"rating = 1 OR rating = 10", {"Brutus", "Rusty"}},
        {"rating = 1 OR rating = 10 AND sname = \"Rusty\"", {"Brutus", "Rusty"}},
        {"( rating = 1 OR rating = 10 ) AND sname = \"Rusty\"", {"Rusty"}},
        {"rating = 1 AND sname = \"Brutus\" OR rating = 8", {"Brutus", "Lubber"}},
        {"NOT rating > 7", {"Dustin", "Brutus"}},
        {"NOT rating > 7 AND sid > 25", {"Brutus"}},
        {"NOT ( rating > 7 OR sname = \"Brutus\" )", {"Dustin"}},
        {"NOT NOT rating = 1", {"Brutus"}},
        {"( ( ( rating = 8 ) ) )", {"Lubber"}},
    };
    for (const auto& c : cases) {
        const std::string query =
            "Sailors WHERE ( " + std::string(c.condition) + " ) COLUMNS ( sname )";
        EXPECT_EQ(firstColumn(query), c.names) << query;
    }
    // A long chain of ANDs nests no deeper for it.
    std::string chain = "Sailors WHERE ( rating > 0";
    for (int i = 0; i < 100000; ++i) {
        chain += " AND rating > 1";
    }
    EXPECT_EQ(firstColumn(chain + " ) COLUMNS ( sname )"), (Names{"Dustin", "Lubber", "Rusty"}));
}

TEST_F(Joins, RefusedConditionsSayWhy) {
    const std::string noColumn = "Failure to return: the requested attribute does not exist.\n";
    const std::string ambiguous = "FAILURE TO QUERY: the column name is ambiguous.\n";
    const struct {
        const char* query;
        std::string message;
    } cases[] = {
        {"Sailors WHERE ( rating > )", "Syntax error! 3\n"},
        {"Sailors WHERE ( > 7 )", "Syntax error! 3\n"},
        {"Sailors WHERE ( rating = 7 AND )", "Syntax error! 3\n"},
        {"Sailors WHERE ( rating = 7 rating )", "Syntax error! 3\n"},
        {"Sailors WHERE ( ( rating = 7 )", "Syntax error! 3\n"},
        {"Sailors WHERE ( rating 7 )", "Syntax error! 4\n"},
        {"Sailors WHERE ( rating 7 == )", "Syntax error! 4\n"},
        {"Sailors AS", "Syntax error! 1\n"},
        {"Sailors AS ON", "Syntax error! 1\n"},
        {"Sailors JOIN Boats ON rating", "Syntax error! 3\n"},
        {"Sailors WHERE ( ratin = 7 )", noColumn},
        {"Sailors WHERE ( sname = Dustin )", noColumn},  // text is quoted
        {"Sailors WHERE ( Boats.sid = 22 )", noColumn},
        {"( Sailors TIMES Reserves ) WHERE ( sid = 22 )", ambiguous},
        {"( Sailors TIMES Sailors ) WHERE ( Sailors.sid = 22 )", ambiguous},
        {"Sailors AS S JOIN Reserves AS R ON ( sid = 22 )", ambiguous},
        {"Sailors INTERSECT Boats",
         "Failure to intersect: the relations are not union-compatible.\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ask(c.query).failure, c.message) << c.query;
    }
}

TEST_F(Joins, JoinsAndTheirRows) {
    const struct {
        const char* query;
        Names columns;
        Rows rows;
    } cases[] = {
        // Natural, on one shared name; 022 joins 22 as numbers.
        {"Sailors COLUMNS ( sid sname ) JOIN Reserves",
         {"sid", "sname", "bid", "day"},
         {{"22", "Dustin", "101", "d1"},
          {"22", "Dustin", "103", "d2"},
          {"22", "Dustin", "101", "d5"},
          {"31", "Lubber", "102", "d3"},
          {"58", "Rusty", "103", "d4"}}},
        // The smaller side on the left: the left's order all the same.
        {"Reserves JOIN Boats WHERE ( bid != 102 ) COLUMNS ( bid color )",
         {"sid", "bid", "day", "color"},
         {{"22", "101", "d1", "blue"},
          {"22", "103", "d2", "green"},
          {"58", "103", "d4", "green"},
          {"022", "101", "d5", "blue"}}},
        // Two shared names; repeats on both sides.
        {"Reserves JOIN Reserves COLUMNS ( sid bid )",
         {"sid", "bid", "day"},
         {{"22", "101", "d1"},
          {"22", "101", "d1"},
          {"22", "103", "d2"},
          {"31", "102", "d3"},
          {"58", "103", "d4"},
          {"022", "101", "d5"},
          {"022", "101", "d5"}}},
        {"Reserves COLUMNS ( bid ) JOIN Reserves COLUMNS ( bid ) WHERE ( bid < 103 )",
         {"bid"},
         {{"101"}, {"101"}, {"102"}, {"101"}, {"101"}}},
        // No shared name: the product.
        {"Boats COLUMNS ( color ) WHERE ( color != \"red\" ) JOIN Codes",
         {"color", "sid"},
         {{"blue", "22"}, {"blue", "022"}, {"green", "22"}, {"green", "022"}}},
        // A text column against a numeric one compares as text.
        {"Codes JOIN Sailors COLUMNS ( sid sname )", {"sid", "sname"}, {{"22", "Dustin"}}},
        // An empty side.
        {"( Sailors JOIN Reserves WHERE ( day = \"d9\" ) ) COLUMNS ( sname )", {"sname"}, {}},
        {"( Sailors WHERE ( rating > 99 ) JOIN Reserves ) COLUMNS ( day )", {"day"}, {}},
        // ON: an equality, the rest of the condition on the pairs found.
        {"Sailors AS S JOIN Reserves AS R ON ( S.sid = R.sid AND R.day != \"d1\" ) "
         "COLUMNS ( sname day )",
         {"sname", "day"},
         {{"Dustin", "d2"}, {"Dustin", "d5"}, {"Lubber", "d3"}, {"Rusty", "d4"}}},
        // ON without an equality: every pair tried.
        {"Sailors AS S JOIN Sailors AS T ON ( S.rating > T.rating AND T.rating > 1 ) "
         "COLUMNS ( S.sname T.sname )",
         {"sname", "sname"},
         {{"Lubber", "Dustin"}, {"Rusty", "Dustin"}, {"Rusty", "Lubber"}}},
        // A self-join through aliases; a suffix after ON applies to the join.
        {"Reserves AS R1 JOIN Reserves AS R2 ON ( R1.sid = R2.sid AND R1.bid != R2.bid ) "
         "WHERE ( R1.bid < R2.bid ) COLUMNS ( R1.sid R1.bid R2.bid )",
         {"sid", "bid", "bid"},
         {{"22", "101", "103"}, {"022", "101", "103"}}},
        // A WHERE directly over a TIMES: a join on its condition.
        {"( Sailors AS S TIMES Reserves AS R ) WHERE ( S.sid = R.sid AND R.bid = 103 ) "
         "COLUMNS ( sname )",
         {"sname"},
         {{"Dustin"}, {"Rusty"}}},
        {"( Sailors TIMES Boats ) WHERE ( rating > 9 OR color = \"red\" ) COLUMNS ( sname bid )",
         {"sname", "bid"},
         {{"Dustin", "102"},
          {"Brutus", "102"},
          {"Lubber", "102"},
          {"Rusty", "101"},
          {"Rusty", "102"},
          {"Rusty", "103"}}},
        // The shared column of a natural join answers to either table's name.
        {"( Sailors JOIN Reserves ) WHERE ( Reserves.sid = 31 ) COLUMNS ( Sailors.sid sname )",
         {"sid", "sname"},
         {{"31", "Lubber"}}},
        // The sailors who reserved every boat Rusty reserved... here: those
        // who reserved a green boat but never a red one.
        {"( Sailors JOIN Reserves JOIN Boats WHERE ( color = \"green\" ) ) COLUMNS ( sname ) "
         "MINUS ( Sailors JOIN Reserves JOIN Boats WHERE ( color = \"red\" ) ) "
         "COLUMNS ( sname )",
         {"sname"},
         {{"Dustin"}, {"Rusty"}}},
        // INTERSECT: the left's rows found in the right, repeats of the left kept.
        {"Reserves COLUMNS ( sid ) INTERSECT Sailors COLUMNS ( sid )",
         {"sid"},
         {{"22"}, {"22"}, {"31"}, {"58"}}},
        {"Sailors COLUMNS ( sid ) INTERSECT Codes", {"sid"}, {{"22"}}},
    };
    for (const auto& c : cases) {
        const Answer answer = ask(c.query);
        EXPECT_EQ(answer.failure, "") << c.query;
        EXPECT_EQ(answer.columns, c.columns) << c.query;
        EXPECT_EQ(answer.rows, c.rows) << c.query;
    }
}

TEST_F(Joins, NotesForAPerson) {
    const auto notes = [&](const std::string& query) {
        std::vector<Failure::Kind> kinds;
        for (const Failure& note : ask(query).run.notes) {
            kinds.push_back(note.kind);
        }
        return kinds;
    };
    using Kind = Failure::Kind;
    EXPECT_EQ(notes("Sailors JOIN Reserves"), std::vector<Kind>{Kind::joinedOn});
    EXPECT_EQ(ask("Sailors JOIN Reserves").run.notes.at(0).term().columns, Names{"sid"});
    EXPECT_EQ(ask("Sailors JOIN Boats").run.notes.at(0).term().columns, Names{});
    EXPECT_EQ(notes("Sailors WHERE ( rating = \"7\" )"), std::vector<Kind>{Kind::quotedNumber});
    EXPECT_EQ(notes("Sailors WHERE ( sname = \"7\" )"), std::vector<Kind>{});
    // A WHERE after TIMES that names a column the left has too: where it bound.
    EXPECT_EQ(notes("Sailors TIMES Reserves WHERE ( sid = 22 )"),
              std::vector<Kind>{Kind::boundToRight});
    EXPECT_EQ(notes("Sailors TIMES Reserves WHERE ( day = \"d1\" )"), std::vector<Kind>{});
    EXPECT_EQ(notes("( Sailors TIMES Reserves WHERE ( day = \"d1\" ) )"), std::vector<Kind>{});
}

TEST_F(Joins, ThePlanSaysHowEachJoinRan) {
    const auto plan = [&](const std::string& query) {
        const Answer answer = ask(query, true);
        EXPECT_EQ(answer.failure, "") << query;
        return answer.run.plan.empty() ? std::string() : answer.run.plan.back().detail;
    };
    EXPECT_EQ(plan("Sailors JOIN Reserves"), "hash join on sid, built on the left");
    EXPECT_EQ(plan("Reserves JOIN Sailors"), "hash join on sid, built on the right");
    EXPECT_EQ(plan("Sailors JOIN Boats"), "no shared column: the product");
    EXPECT_EQ(plan("( Sailors AS S TIMES Reserves AS R ) WHERE ( R.sid = S.sid AND rating > 7 )"),
              "hash join on S.sid = R.sid, built on the left; the left filtered first");
    EXPECT_EQ(plan("Sailors AS S JOIN Reserves AS R ON ( S.sid = R.sid OR R.bid = 101 )"),
              "product and filter; the rest of the condition on each pair");
    EXPECT_EQ(plan("Sailors AS S JOIN Reserves AS R ON ( S.sid = R.sid AND S.rating > R.bid )"),
              "hash join on S.sid = R.sid, built on the left; the rest of the condition on each "
              "pair");
    // Every operation, inputs first, with its rows.
    const Answer answer = ask("Sailors AS S JOIN Reserves AS R ON ( S.sid = R.sid )", true);
    ASSERT_EQ(answer.run.plan.size(), 5u);
    EXPECT_EQ(answer.run.plan[4].operation, "JOIN ON");
    EXPECT_EQ(answer.run.plan[4].rows, 5);
    EXPECT_EQ(answer.run.plan[4].inputs, (std::vector<size_t>{1, 3}));
    EXPECT_EQ(answer.run.plan[4].columns,
              (Names{"S.sid", "S.sname", "S.rating", "S.age", "R.sid", "R.bid", "R.day"}));
}

// An evaluation of its own, to check the planner and the join against: a
// condition read back from its words and tested on every pair of the
// product, numbers read as thousandths.
struct Operand {
    std::string text;
    bool numeric = false;
    int column = -1;  //!< a column of the pair, or -1 for a value
};

std::optional<long long> thousandths(const std::string& text) {
    size_t at = 0;
    const bool negative = !text.empty() && (text[0] == '-' || text[0] == '+');
    const bool minus = negative && text[0] == '-';
    at = negative ? 1 : 0;
    long long whole = 0;
    const size_t digits = at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) != 0) {
        whole = whole * 10 + (text[at++] - '0');
    }
    if (at == digits) {
        return std::nullopt;
    }
    long long fraction = 0;
    if (at < text.size() && text[at] == '.') {
        const size_t first = ++at;
        long long scale = 100;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) != 0) {
            fraction += (text[at++] - '0') * scale;
            scale /= 10;
        }
        if (at == first) {
            return std::nullopt;
        }
    }
    if (at != text.size()) {
        return std::nullopt;
    }
    const long long value = whole * 1000 + fraction;
    return minus ? -value : value;
}

int threeWay(const Operand& a, const std::string& aText, const Operand& b,
             const std::string& bText) {
    if (a.numeric && b.numeric) {
        const auto x = thousandths(aText);
        const auto y = thousandths(bText);
        if (x && y) {
            return *x < *y ? -1 : (*x > *y ? 1 : 0);
        }
    }
    return aText < bText ? -1 : (aText > bText ? 1 : 0);
}

// A random condition on the pair X (a INTEGER, b VARCHAR, c INTEGER) and Y
// (a INTEGER, d VARCHAR), as words, and its test on a pair's cells.
class RandomCondition {
  public:
    explicit RandomCondition(std::mt19937& random) : rng(random) {}

    std::string words(int depth, std::function<bool(const Row&)>& test) {
        const int kind = depth == 0 ? 0 : pick(5);
        if (kind <= 1) {
            return comparison(test);
        }
        if (kind == 2) {
            std::function<bool(const Row&)> inner;
            const std::string text = "NOT " + words(depth - 1, inner);
            test = [inner](const Row& row) { return !inner(row); };
            return text;
        }
        std::function<bool(const Row&)> left;
        std::function<bool(const Row&)> right;
        const std::string a = words(depth - 1, left);
        const std::string b = words(depth - 1, right);
        if (kind == 3) {
            test = [left, right](const Row& row) { return left(row) && right(row); };
            return "( " + a + " AND " + b + " )";
        }
        test = [left, right](const Row& row) { return left(row) || right(row); };
        return "( " + a + " OR " + b + " )";
    }

  private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

    Operand operand(std::string& written) {
        // The pair's columns: X.a X.b X.c Y.a Y.d, at 0 1 2 3 4.
        static const char* const columns[] = {"X.a", "X.b", "X.c", "Y.a", "Y.d"};
        static const bool numericColumn[] = {true, false, true, true, false};
        static const char* const numbers[] = {"1", "01", "9", "-1", "1.0", "10", "0"};
        static const char* const texts[] = {"1", "a", "10", "9", ""};
        const int kind = pick(3);
        Operand chosen;
        if (kind == 0) {
            chosen.column = pick(5);
            chosen.numeric = numericColumn[static_cast<size_t>(chosen.column)];
            written = columns[static_cast<size_t>(chosen.column)];
        } else if (kind == 1) {
            chosen.text = numbers[pick(7)];
            chosen.numeric = true;
            written = chosen.text;
        } else {
            chosen.text = texts[pick(5)];
            written = "\"" + chosen.text + "\"";
        }
        return chosen;
    }

    std::string comparison(std::function<bool(const Row&)>& test) {
        static const char* const operators[] = {"=", "!=", "<>", "<", "<=", ">", ">="};
        std::string leftText;
        std::string rightText;
        const Operand left = operand(leftText);
        const Operand right = operand(rightText);
        const int op = pick(7);
        test = [left, right, op](const Row& row) {
            const std::string& a =
                left.column < 0 ? left.text : row[static_cast<size_t>(left.column)];
            const std::string& b =
                right.column < 0 ? right.text : row[static_cast<size_t>(right.column)];
            const int order = threeWay(left, a, right, b);
            switch (op) {
                case 0:
                    return order == 0;
                case 1:
                case 2:
                    return order != 0;
                case 3:
                    return order < 0;
                case 4:
                    return order <= 0;
                case 5:
                    return order > 0;
                default:
                    return order >= 0;
            }
        };
        // Both orders of a comparison.
        return pick(2) == 0 ? leftText + " " + operators[op] + " " + rightText
                            : leftText + " " + rightText + " " + operators[op];
    }

    std::mt19937& rng;
};

TEST_F(Joins, RandomJoinsAndConditionsAgreeWithAnEvaluationOfTheirOwn) {
    std::mt19937 random(36);
    const auto cellOf = [&](bool numeric) {
        static const char* const numbers[] = {"0", "1", "01", "-1", "9", "10", "1.0", "x"};
        static const char* const texts[] = {"1", "01", "a", "b", "10", "9", ""};
        return numeric ? numbers[random() % 8] : texts[random() % 7];
    };
    for (int round = 0; round < 300; ++round) {
        // X ( a INTEGER , b VARCHAR , c INTEGER ) and Y ( a INTEGER , d VARCHAR ).
        Rows left(random() % 6);
        Rows right(random() % 6);
        std::vector<Attribute> xColumns{
            {"a", "INTEGER", false}, {"b", "VARCHAR", false}, {"c", "INTEGER", false}};
        std::vector<Attribute> yColumns{{"a", "INTEGER", false}, {"d", "VARCHAR", false}};
        for (Row& row : left) {
            row = {cellOf(true), cellOf(false), cellOf(true)};
            for (size_t c = 0; c < 3; ++c) {
                xColumns[c].addCell(row[c]);
            }
        }
        for (Row& row : right) {
            row = {cellOf(true), cellOf(false)};
            for (size_t c = 0; c < 2; ++c) {
                yColumns[c].addCell(row[c]);
            }
        }
        engine.deleteRelation("L");
        engine.deleteRelation("R");
        engine.createTable(Relation("L", xColumns));
        engine.createTable(Relation("R", yColumns));

        std::function<bool(const Row&)> test;
        const std::string condition = RandomCondition(random).words(2, test);
        // The pairs the condition holds of, the left's order outer.
        Rows expected;
        Rows natural;
        for (const Row& x : left) {
            for (const Row& y : right) {
                Row pair = x;
                pair.insert(pair.end(), y.begin(), y.end());
                if (test(pair)) {
                    expected.push_back(pair);
                }
                if (threeWay({"", true, 0}, x[0], {"", true, 0}, y[0]) == 0) {
                    natural.push_back({x[0], x[1], x[2], y[1]});
                }
            }
        }
        for (const std::string& query : {"( L AS X TIMES R AS Y ) WHERE ( " + condition + " )",
                                         "L AS X JOIN R AS Y ON ( " + condition + " )"}) {
            const Answer answer = ask(query);
            ASSERT_EQ(answer.failure, "") << query;
            EXPECT_EQ(answer.rows, expected) << query;
        }
        EXPECT_EQ(ask("L AS X JOIN R AS Y").rows, natural) << "round " << round;
    }
}

}  // namespace
