// Hints at a terminal: every numbered syntax error of every statement, every
// value failure, the dispatcher's own mistakes and a missing table give
// their message exactly as a script sees it, then one hint line naming what
// was expected and what was found. A script sees the message alone.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/DBEngine.h"
#include "io/FileSystem.h"
#include "statements/Dispatcher.h"
#include "statements/Hints.h"
#include "statements/Session.h"

namespace {

// The output of `line` after the echo and the announcement, in a catalog of
// Food ( name VARCHAR(20) , kind VARCHAR(20) ), P ( id INTEGER , name
// VARCHAR(20) ) and R ( name VARCHAR(20) , n INTEGER ), with or without a
// person at a terminal.
std::string messagesOf(const std::string& line, bool atTerminal) {
    SystemFiles files;
    std::ostringstream out;
    DBEngine engine(files);
    std::ostringstream setup;
    Session quiet(setup, files, false);
    parse("CREATE TABLE Food ( name VARCHAR(20) , kind VARCHAR(20) ) ;", engine, quiet);
    parse("CREATE TABLE P ( id INTEGER , name VARCHAR(20) ) ;", engine, quiet);
    parse("CREATE TABLE R ( name VARCHAR(20) , n INTEGER ) ;", engine, quiet);
    out.str("");
    Session session(out, files, atTerminal, atTerminal);
    parse(line, engine, session);
    std::string text = out.str();
    const size_t echoEnd = text.find('\n');
    text.erase(0, echoEnd + 1);
    const std::string announced = "Command: ";
    const size_t command = text.find(announced);
    if (command != std::string::npos) {
        text.erase(0, text.find('\n', command) + 1);
    }
    // What the dispatcher prints of the tokens left is not the hint's concern.
    const size_t rest = text.find("arguments: \n");
    if (rest != std::string::npos) {
        text.erase(rest);
    }
    return text;
}

TEST(Hints, EveryMistakeGetsItsMessageThenAHint) {
    const struct {
        const char* line;
        const char* message;  // as a script sees it
        const char* hint;     // the hint line, without its prefix
    } cases[] = {
        // CREATE TABLE
        {"CREATE Pets ( a INTEGER ) ;", "Syntax error! 1\n",
         "CREATE wants TABLE next, found \"Pets\""},
        {"CREATE TABLE Pets a INTEGER ) ;", "Syntax error! 2\n",
         "CREATE TABLE Pets wants ( next, found \"a\""},
        // A long token is cut before a UTF-8 character that would not fit whole.
        {"CREATE aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\xc3\xa9z ( a INTEGER ) ;",
         "Syntax error! 1\n", "found \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa...\""},
        {"CREATE TABLE ;", "Syntax error! 3\n",
         "CREATE TABLE wants the new table's name next, found \";\""},
        {"CREATE TABLE Pets ( a INTEGER ;", "Syntax error! 3\n",
         "CREATE TABLE Pets ( a INTEGER wants ) next, found \";\""},
        {"CREATE TABLE Pets ( a NUMBER ) ;", "Syntax error! 4\n",
         "CREATE TABLE Pets ( a wants a type: INTEGER, or a word and its length as VARCHAR(20) "
         "next, found \"NUMBER\""},
        {"CREATE TABLE Pets ( a INTEGER , , b INTEGER ) ;", "Syntax error! 5\n",
         "CREATE TABLE Pets ( a INTEGER , wants a column name next, found \",\""},
        {"CREATE TABLE Pets ( a INTEGER ) PRIMARY KEY ( a , ) ;", "Syntax error! 5\n",
         "PRIMARY KEY ( a , wants a column name next, found \")\""},
        // INSERT INTO
        {"INSERT Food VALUES FROM ( \"a\" , \"b\" ) ;", "Syntax error! 1\n",
         "INSERT wants INTO next, found \"Food\""},
        {"INSERT INTO Food FROM ( \"a\" , \"b\" ) ;", "Syntax error! 2\n",
         "INSERT INTO Food wants VALUES next, found \"FROM\""},
        {"INSERT INTO Food VALUES ( \"a\" , \"b\" , \"c\" ) ;", "Syntax error! 2\n",
         "INSERT INTO Food VALUES wants FROM next, found \"(\""},
        {"INSERT INTO Food VALUES FROM \"a\" , \"b\" ) ;", "Syntax error! 3\nSyntax error! 2\n",
         "INSERT INTO Food VALUES FROM wants ( next, found '\"a\"'"},
        {"INSERT INTO", "ERROR! missing semicolon \n",
         "a statement ends with ; as a token of its own, after a blank: \"INSERT INTO ;\""},
        {"INSERT INTO R VALUES FROM ( \"a\" ;", "Syntax error! 4\n",
         "( \"a\" ; wants ) next, found the end of the line"},
        {"INSERT INTO Food VALUES FROM RELATION Other ;", "Not yet implemented.\n",
         "INSERT INTO Food VALUES FROM wants ( and the values: rows taken from a table are not "
         "yet implemented next, found \"RELATION\""},
        {"INSERT INTO Fod VALUES FROM ( \"a\" , \"b\" ) ;",
         "FAILURE TO FIND: could not locate a Relation with this name.",
         "no table is named \"Fod\": did you mean Food?"},
        {"INSERT INTO Zebra VALUES FROM ( \"a\" , \"b\" ) ;",
         "FAILURE TO FIND: could not locate a Relation with this name.",
         "the tables are Food, P, R"},
        // INSERT INTO's values
        {"INSERT INTO P VALUES FROM ( \"x\" , \"y\" ) ;",
         "Incorrect type matching. Tried to insert string.\nThe values should be: INTEGER\n"
         "VARCHAR(20)\n",
         "the INTEGER column id takes a value without quotes, found '\"x\"'"},
        {"INSERT INTO P VALUES FROM ( 1 , 2 ) ;",
         "Incorrect type matching. Tried to insert integer.\nThe values should be: INTEGER\n"
         "VARCHAR(20)\n",
         "the VARCHAR(20) column name takes a value in double quotes, as \"text\", found \"2\""},
        {"INSERT INTO P VALUES FROM ( 1 , \"y\" , 3 ) ;",
         "Too many values trying to be inserted. Only insert 2 values.The values should be: "
         "INTEGER\nVARCHAR(20)\n",
         "the table takes 2 values, one per column, then ), found \"3\""},
        {"INSERT INTO Food VALUES FROM ( \"Tom Cat\" , \"cat\" ) ;",
         "Incorrect type matching. Tried to insert integer.\nThe values should be: "
         "VARCHAR(20)\nVARCHAR(20)\n",
         "a quoted value cannot hold a blank, so '\"Tom' and 'Cat\"' were read as two values"},
        // UPDATE and DELETE
        {"UPDATE Food ( name = \"a\" ) ;", "Syntax error! 1\n",
         "UPDATE Food wants SET next, found \"(\""},
        {"UPDATE Food SET ( name \"a\" = 1 ) ;", "Syntax error! 2\n",
         "UPDATE Food SET ( name wants = next, found '\"a\"'"},
        {"UPDATE Food SET ( name = ;", "Syntax error! 3\n",
         "wants an assignment of a column, = and a value, or ) next, found the end of the line"},
        {"UPDATE ;", "Syntax error! 3\n", "UPDATE wants a table name next, found \";\""},
        {"DELETE Food ;", "Syntax error!\n", "DELETE wants FROM next, found \"Food\""},
        {"DELETE FROM ;", "Syntax error! 1\n", "DELETE FROM wants a table name next, found \";\""},
        {"DELETE FROM Food WHERE ( name ;", "Syntax error! 1\n",
         "wants a condition of two operands and an operator, or ) next"},
        // SHOW, SAVE, OPEN and CLOSE with tokens to spare
        {"CLOSE a b c ;", "Syntax error!\n", "CLOSE a b wants ; next, found \"c\""},
        {"SHOW Fod ;", "FAILURE TO FIND: could not locate a Relation with this name.",
         "no table is named \"Fod\": did you mean Food?"},
        // Files the system refuses, with its reason
        {"SAVE no-such-folder/x ;", "FAILURE TO SAVE: could not write no-such-folder/x.txt.\n",
         "no-such-folder/x.txt: No such file or directory"},
        {"OPEN no-such-save-file ;", "FAILURE TO OPEN: could not read no-such-save-file.txt.\n",
         "no-such-save-file.txt: No such file or directory"},
        // The dispatcher's own
        {"SHOW Food;", "ERROR! missing semicolon \n",
         "; is a token of its own: write a blank before it, as in \"SHOW Food ;\""},
        {"exit", "ERROR! missing semicolon \n", "EXIT ; or Ctrl-D leaves the shell"},
        {"\\q", "ERROR! missing semicolon \n", "EXIT ; or Ctrl-D leaves the shell"},
        {"quit ;", "", "EXIT ; or Ctrl-D leaves the shell"},
        {"show Food ;", "",
         "no statement begins with \"show\"; keywords are upper case: did you mean SHOW?"},
        {"SHWO Food ;", "", "no statement begins with \"SHWO\"; did you mean SHOW?"},
        {"help ;", "", "keywords are upper case: did you mean HELP?"},
        // An unclosed quote without a blank is no split value.
        {"INSERT INTO P VALUES FROM ( \"x , \"y\" ) ;",
         "Incorrect type matching. Tried to insert string.\nThe values should be: INTEGER\n"
         "VARCHAR(20)\n",
         "the INTEGER column id takes a value without quotes, found '\"x'"},
        // SQL gets the query that does what it asks.
        {"SELECT * FROM Food ;", "", "a query is written QUERY Food ;"},
        {"select name, kind from Food where kind = 'fruit' ;", "",
         "QUERY Food WHERE ( kind \"fruit\" = ) COLUMNS ( name , kind ) ;"},
        {"SELECT name ;", "", "QUERY table WHERE ( column value = ) COLUMNS ( column , ... ) ;"},
    };
    for (const auto& c : cases) {
        const std::string script = messagesOf(c.line, false);
        EXPECT_EQ(script, c.message) << c.line;
        const std::string terminal = messagesOf(c.line, true);
        const std::string message = c.message;
        ASSERT_EQ(terminal.substr(0, message.size()), message) << c.line;
        std::string hint = terminal.substr(message.size());
        if (!message.empty() && message.back() != '\n') {
            // The lookup's message ends no line: the hint starts one.
            ASSERT_EQ(hint.front(), '\n') << c.line;
            hint.erase(0, 1);
        }
        ASSERT_EQ(hint.substr(0, std::string(hintPrefix).size()), hintPrefix) << c.line;
        hint.erase(0, hintPrefix.size());
        EXPECT_NE(hint.find(c.hint), std::string::npos)
            << c.line << "\n  hint: " << hint << "  wanted: " << c.hint;
        EXPECT_EQ(hint.back(), '\n') << c.line;
        EXPECT_EQ(hint.find('\n'), hint.size() - 1) << c.line << ": one hint line";
    }
}

TEST(Hints, EditDistanceCountsSingleEditsUpToTheLimit) {
    EXPECT_EQ(editDistance("SHOW", "SHOW", 2), 0u);
    EXPECT_EQ(editDistance("SHO", "SHOW", 2), 1u);
    EXPECT_EQ(editDistance("SHWO", "SHOW", 2), 2u);
    EXPECT_EQ(editDistance("SELECT", "DELETE", 2), 3u);
    EXPECT_EQ(editDistance("", "CREATE", 2), 3u);
}

}  // namespace
