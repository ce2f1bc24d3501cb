// Hints at a terminal: every numbered syntax error of every statement, every
// value failure, the dispatcher's own mistakes, a missing table and the
// notes after statements that ran give their message exactly as a script
// sees it, then one hint line naming what was expected and what was found.
// A script sees the message alone. Each case also says whether the line
// stays in the log of a session typed at a terminal, which keeps what the
// session did and leaves out its mistakes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CaptureOutput.h"
#include "TestEngine.h"
#include "engine/DBEngine.h"
#include "hints/Hints.h"
#include "io/FileSystem.h"
#include "statements/Dispatcher.h"
#include "statements/Help.h"
#include "statements/Session.h"

namespace {

struct Ran {
    std::string text;  //!< the output after the echo and the announcement
    bool kept;         //!< the log holds the line afterwards
};

// The output of `line` after the echo and the announcement, in a catalog of
// Food ( name VARCHAR(20) , kind VARCHAR(20) ), P ( id INTEGER , name
// VARCHAR(20) ), R ( name VARCHAR(20) , n INTEGER ), Q ( a VARCHAR(20) , b
// VARCHAR(20) , c VARCHAR(20) , n INTEGER ) and N ( x INTEGER , y INTEGER ,
// z INTEGER ), with or without a person at a terminal. UPDATE and DELETE
// have said once already that they change nothing.
Ran run(const std::string& line, bool atTerminal) {
    SystemFiles files;
    std::ostringstream out;
    DBEngine engine(files);
    std::ostringstream setup;
    Session quiet(setup, files, false);
    runLine("CREATE TABLE Food ( name VARCHAR(20) , kind VARCHAR(20) ) ;", engine, quiet);
    runLine("CREATE TABLE P ( id INTEGER , name VARCHAR(20) ) ;", engine, quiet);
    runLine("CREATE TABLE R ( name VARCHAR(20) , n INTEGER ) ;", engine, quiet);
    runLine("CREATE TABLE Q ( a VARCHAR(20) , b VARCHAR(20) , c VARCHAR(20) , n INTEGER ) ;",
            engine, quiet);
    runLine("CREATE TABLE N ( x INTEGER , y INTEGER , z INTEGER ) ;", engine, quiet);
    const size_t logged = engine.viewCommands().size();
    Session session(out, files, atTerminal, atTerminal);
    session.firstUnchangingStatement();
    runLine(line, engine, session);
    std::string text = out.str();
    const size_t echoEnd = text.find('\n');
    text.erase(0, echoEnd + 1);
    const std::string announced = "Command: ";
    const size_t command = text.find(announced);
    if (command != std::string::npos) {
        text.erase(0, text.find('\n', command) + 1);
    }
    // What the dispatcher prints of the tokens left, and SAVE's confirmation,
    // are not the hint's concern.
    for (const char* after : {"arguments: \n", "\nsaved "}) {
        const size_t rest = text.find(after);
        if (rest != std::string::npos) {
            text.erase(rest + (after[0] == '\n' ? 1 : 0));
        }
    }
    return {text, engine.viewCommands().size() > logged};
}

TEST(Hints, EveryMistakeGetsItsMessageThenAHint) {
    ScratchDirectory scratch;  // SAVE and OPEN touch files here
    const struct {
        const char* line;
        const char* message;  // as a script sees it
        const char* hint;     // in the hint line, without its prefix
        bool kept;            // the line stays in the log of a typed session
    } cases[] = {
        // CREATE TABLE
        {"CREATE Pets ( a INTEGER ) ;", "Syntax error! 1\n",
         "CREATE wants TABLE next, found \"Pets\"", false},
        {"CREATE TABLE Pets a INTEGER ) ;", "Syntax error! 2\n",
         "CREATE TABLE Pets wants ( next, found \"a\"", false},
        // A long token is cut before a UTF-8 character that would not fit whole.
        {"CREATE aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\xc3\xa9z ( a INTEGER ) ;",
         "Syntax error! 1\n", "found \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa...\"", false},
        {"CREATE TABLE ;", "Syntax error! 3\n",
         "the name is missing: CREATE TABLE wants the new table's name before ;", false},
        {"CREATE TABLE ( a INTEGER ) ;", "Syntax error! 2\n",
         "the name is missing: CREATE TABLE wants the new table's name before (", false},
        {"CREATE TABLE Pets ( a INTEGER ;", "Syntax error! 3\n",
         "CREATE TABLE Pets ( a INTEGER wants ) next, found \";\"", false},
        {"CREATE TABLE Pets ( a NUMBER ) ;", "Syntax error! 4\n",
         "CREATE TABLE Pets ( a wants a type: INTEGER, or a word and its length as VARCHAR(20) "
         "next, found \"NUMBER\"",
         false},
        {"CREATE TABLE Pets ( a integer ) ;", "Syntax error! 4\n",
         "\"integer\" is no type: INTEGER is upper case only (other type words, as varchar(20), "
         "are kept as written)",
         false},
        {"CREATE TABLE Pets ( a INTEGER , , b INTEGER ) ;", "Syntax error! 5\n",
         "CREATE TABLE Pets ( a INTEGER , wants a column name next, found \",\"", false},
        {"CREATE TABLE Pets ( a INTEGER ) PRIMARY KEY ( a , ) ;", "Syntax error! 5\n",
         "PRIMARY KEY ( a , wants a column name next, found \")\"", false},
        // CREATE TABLE that ran, with a note
        {"CREATE TABLE Food ( a INTEGER ) ;", "",
         "a table named Food exists already: the two now share every INSERT INTO Food; CLOSE "
         "Food ; removes both",
         true},
        {"CREATE TABLE Z ( ) ;", "", "Z has no columns, so it holds no rows", true},
        {"CREATE TABLE Pets ( a INTEGER ) primary key ( a ) ;", "",
         "\"primary\" was not read: a key clause is PRIMARY KEY ( column ), in upper case", true},
        {"CREATE TABLE Pets ( a INTEGER ) PRIMARY key ( a ) ;", "", "\"PRIMARY\" was not read",
         true},
        // INSERT INTO
        {"INSERT Food VALUES FROM ( \"a\" , \"b\" ) ;", "Syntax error! 1\n",
         "INSERT wants INTO next, found \"Food\"", false},
        {"INSERT INTO Food FROM ( \"a\" , \"b\" ) ;", "Syntax error! 2\n",
         "INSERT INTO Food wants VALUES next, found \"FROM\"", false},
        {"INSERT INTO Food VALUES ( \"a\" , \"b\" , \"c\" ) ;", "Syntax error! 2\n",
         "INSERT INTO Food VALUES wants FROM next, found \"(\"", false},
        {"INSERT INTO Food VALUES FROM \"a\" , \"b\" ) ;", "Syntax error! 3\nSyntax error! 2\n",
         "INSERT INTO Food VALUES FROM wants ( next, found '\"a\"'", false},
        {"INSERT INTO", "ERROR! missing semicolon \n",
         "a statement ends with ; as a token of its own, after a blank: \"INSERT INTO ;\"", false},
        {"INSERT INTO Food VALUES FROM RELATION Other ;", "Not yet implemented.\n",
         "VALUES FROM RELATION is not implemented: give the row's 2 values, as in VALUES FROM ( "
         "1 , \"text\" )",
         false},
        {"INSERT INTO Fod VALUES FROM ( \"a\" , \"b\" ) ;",
         "FAILURE TO FIND: could not locate a Relation with this name.",
         "no table is named \"Fod\": did you mean Food?", false},
        {"INSERT INTO Zebra VALUES FROM ( \"a\" , \"b\" ) ;",
         "FAILURE TO FIND: could not locate a Relation with this name.",
         "the tables are Food, P, R, Q, N", false},
        {"INSERT INTO ;", "FAILURE TO FIND: could not locate a Relation with this name.",
         "the name is missing: INSERT INTO wants a table name before ;", false},
        {"INSERT INTO VALUES FROM ( \"a\" ) ;",
         "FAILURE TO FIND: could not locate a Relation with this name.",
         "the name is missing: INSERT INTO wants a table name before VALUES", false},
        // INSERT INTO's values: what the column takes
        {"INSERT INTO P VALUES FROM ( \"x\" , \"y\" ) ;",
         "Incorrect type matching. Tried to insert string.\nThe values should be: INTEGER\n"
         "VARCHAR(20)\n",
         "the INTEGER column id takes a value without quotes, found '\"x\"'", false},
        {"INSERT INTO P VALUES FROM ( 1 , 2 ) ;",
         "Incorrect type matching. Tried to insert integer.\nThe values should be: INTEGER\n"
         "VARCHAR(20)\n",
         "the VARCHAR(20) column name takes a value in double quotes, as \"text\", found \"2\"",
         false},
        // An unclosed quote without a blank is no split value.
        {"INSERT INTO P VALUES FROM ( \"x , \"y\" ) ;",
         "Incorrect type matching. Tried to insert string.\nThe values should be: INTEGER\n"
         "VARCHAR(20)\n",
         "the INTEGER column id takes a value without quotes, found '\"x'", false},
        // SQL gets the query that does what it asks.
        {"SELECT * FROM Food ;", "", "a query is written QUERY Food ;", false},
        {"select name, kind from Food where kind = 'fruit' ;", "",
         "QUERY Food WHERE ( kind \"fruit\" = ) COLUMNS ( name , kind ) ;", false},
        {"SELECT name ;", "", "QUERY table WHERE ( column value = ) COLUMNS ( column , ... ) ;",
         false},
        {"SELECT a , b FROM t WHERE x > 1 AND y <> 'z' ;", "",
         "QUERY t WHERE ( x > 1 AND y <> \"z\" ) COLUMNS ( a , b ) ;", false},
        {"SELECT s.name FROM students s, enrolments e WHERE s.id = e.sid ;", "",
         "QUERY students AS s JOIN enrolments AS e ON ( s.id = e.sid ) COLUMNS ( s.name ) ;",
         false},
        {"select * from Sailors AS S , Reserves R where S.sid = R.sid ;", "",
         "QUERY Sailors AS S JOIN Reserves AS R ;", false},
        {"SELECT name AS who FROM P ;", "", "QUERY P COLUMNS ( name ) RENAME ( who ) ;", false},
        {"SELECT id,name AS who FROM P;", "ERROR! missing semicolon \n",
         "QUERY P COLUMNS ( id , name ) RENAME ( id , who ) ;", false},
        {"SELECT * , name FROM P ;", "", "QUERY table WHERE", false},
        // A line whose tokens ran together is mended whole, once, and what the
        // mended line would meet next is said too.
        {"CREATE TABLE S (id INTEGER, name VARCHAR(20), year DECIMAL(4,1));",
         "ERROR! missing semicolon \n",
         "tokens run together: \"(id\" wants a blank after (; the line mended: \"CREATE TABLE S ( "
         "id INTEGER , name VARCHAR(20) , year DECIMAL(4,1) ) ;\"\n",
         false},
        {"create table S (id INTEGER) ;", "",
         "keywords are upper case; tokens run together: \"(id\" wants a blank after (; the line "
         "mended: \"CREATE table S ( id INTEGER ) ;\"; then: CREATE wants TABLE next, found "
         "\"table\"\n",
         false},
        {"INSERT INTO P VALUES FROM (1, \"Ada Lovelace\");", "ERROR! missing semicolon \n",
         "the line mended: 'INSERT INTO P VALUES FROM ( 1 , \"Ada Lovelace\" ) ;'; then: a "
         "quoted value cannot hold a blank",
         false},
        {"INSERT INTO Food VALUES FROM ( \"a\" , \"EE\" );", "ERROR! missing semicolon \n",
         "; is a token of its own: write a blank before it, as in 'INSERT INTO Food VALUES FROM "
         "( \"a\" , \"EE\" ) ;'\n",
         false},
        {"INSERT INTO Food VALUES FROM ( \"a\",\"b\" ) ;",
         "Incorrect type matching. Tried to insert integer.\nThe values should be: VARCHAR(20)\n"
         "VARCHAR(20)\n",
         "tokens run together: '\"a\",\"b\"' wants a blank before ,; the line mended: 'INSERT "
         "INTO Food VALUES FROM ( \"a\" , \"b\" ) ;'\n",
         false},
        // ... how many values, whatever the message says
        {"INSERT INTO P VALUES FROM ( 1 , \"y\" , 3 ) ;",
         "Too many values trying to be inserted. Only insert 2 values.The values should be: "
         "INTEGER\nVARCHAR(20)\n",
         "the table has 2 columns; 3 values given", false},
        {"INSERT INTO Q VALUES FROM ( \"a\" , \"b\" , \"c\" ) ;",
         "Too many values trying to be inserted. Only insert 4 values.The values should be: "
         "VARCHAR(20)\nVARCHAR(20)\nVARCHAR(20)\nINTEGER\n",
         "the table has 4 columns; 3 values given", false},
        {"INSERT INTO N VALUES FROM ( 1 ) ;", "Syntax error! 4\n",
         "the table has 3 columns; 1 value given", false},
        {"INSERT INTO Food VALUES FROM ( \"a\" ) ;",
         "Incorrect type matching. Tried to insert integer.\nThe values should be: "
         "VARCHAR(20)\nVARCHAR(20)\n",
         "the table has 2 columns; 1 value given", false},
        {"INSERT INTO R VALUES FROM ( \"a\" ;", "Syntax error! 4\n",
         "the table has 2 columns; 1 value given", false},
        // ... a quoted value that blanks split, in the first, a middle or the last column
        {"INSERT INTO Food VALUES FROM ( \"Tom Cat\" , \"cat\" ) ;",
         "Incorrect type matching. Tried to insert integer.\nThe values should be: "
         "VARCHAR(20)\nVARCHAR(20)\n",
         "a quoted value cannot hold a blank, so '\"Tom Cat\"' was read as 2 values", false},
        {"INSERT INTO Q VALUES FROM ( \"a\" , \"Fish and chips\" , \"c\" , 1 ) ;",
         "Incorrect type matching. Tried to insert integer.\nThe values should be: "
         "VARCHAR(20)\nVARCHAR(20)\nVARCHAR(20)\nINTEGER\n",
         "so '\"Fish and chips\"' was read as 3 values", false},
        {"INSERT INTO Food VALUES FROM ( \"a\" , \"Fish and chips\" ) ;",
         "Too many values trying to be inserted. Only insert 2 values.The values should be: "
         "VARCHAR(20)\nVARCHAR(20)\n",
         "so '\"Fish and chips\"' was read as 3 values", false},
        // ... a second statement on the line: the first ran, and is kept
        {"INSERT INTO P VALUES FROM ( 1 , \"a\" ) ; INSERT INTO P VALUES FROM ( 2 , \"b\" ) ;", "",
         "one statement per line: the second, INSERT, did not run", true},
        // UPDATE and DELETE
        {"UPDATE Food ( name = \"a\" ) ;", "Syntax error! 1\n",
         "UPDATE Food wants SET next, found \"(\"", false},
        {"UPDATE Food SET ( name \"a\" = 1 ) ;", "Syntax error! 2\n",
         "UPDATE Food SET ( name wants = next, found '\"a\"'", false},
        {"UPDATE Food SET ( name = ;", "Syntax error! 3\n",
         "wants an assignment of a column, = and a value, or ) next, found the end of the line",
         false},
        {"UPDATE ;", "Syntax error! 3\n", "the name is missing: UPDATE wants a table name before ;",
         false},
        {"UPDATE SET ( name = \"a\" ) ;", "Syntax error! 1\n",
         "the name is missing: UPDATE wants a table name before SET", false},
        {"DELETE Food ;", "Syntax error!\n", "DELETE wants FROM next, found \"Food\"", false},
        {"DELETE FROM ;", "Syntax error! 1\n",
         "the name is missing: DELETE FROM wants a table name before ;", false},
        {"DELETE FROM Food WHERE ( name ;", "Syntax error! 1\n",
         "wants a condition of two operands and an operator, or ) next", false},
        // SHOW, SAVE, OPEN and CLOSE: tokens to spare, names left out or mistyped
        {"CLOSE Food b c ;", "Syntax error!\n",
         "CLOSE Food b wants ; next, found \"c\"; the rest is ignored", true},
        {"CLOSE Food ; CLOSE P ;", "Syntax error!\n",
         "one statement per line: the second, CLOSE, did not run", true},
        {"SAVE pets extra ;", "Syntax error!\n",
         "SAVE pets wants ; next, found \"extra\"; the rest was ignored, and pets.txt was written",
         false},
        {"SHOW Fod ;", "FAILURE TO FIND: could not locate a Relation with this name.",
         "no table is named \"Fod\": did you mean Food?", false},
        {"SHOW ;", "FAILURE TO FIND: could not locate a Relation with this name.",
         "the name is missing: SHOW wants a table name before ;", false},
        {"CLOSE Fod ;", "", "no table is named \"Fod\": did you mean Food?", false},
        {"CLOSE ;", "", "the name is missing: CLOSE wants a table name before ;", false},
        {"OPEN pets.txt ;", "FAILURE TO OPEN: could not read pets.txt.txt.\n",
         "pets.txt.txt: No such file or directory; the name is given without .txt, as in OPEN "
         "pets ;",
         false},
        // Files the system refuses, with its reason
        {"SAVE no-such-folder/x ;", "FAILURE TO SAVE: could not write no-such-folder/x.txt.\n",
         "no-such-folder/x.txt: No such file or directory", false},
        {"OPEN no-such-save-file ;", "FAILURE TO OPEN: could not read no-such-save-file.txt.\n",
         "no-such-save-file.txt: No such file or directory", false},
        // The dispatcher's own: a missing ;, the mended line in the keyword meant
        {"SHOW Food;", "ERROR! missing semicolon \n",
         "; is a token of its own: write a blank before it, as in \"SHOW Food ;\"", false},
        {"help", "ERROR! missing semicolon \n",
         "keywords are upper case; a statement ends with ; as a token of its own, after a blank: "
         "\"HELP ;\"",
         false},
        {"shwo Food;", "ERROR! missing semicolon \n",
         "did you mean SHOW? ; is a token of its own: write a blank before it, as in \"SHOW Food "
         ";\"",
         false},
        {"exit", "ERROR! missing semicolon \n", "EXIT ; or Ctrl-D leaves the shell", false},
        {"exit;", "ERROR! missing semicolon \n", "EXIT ; or Ctrl-D leaves the shell", false},
        {"\\q", "ERROR! missing semicolon \n", "EXIT ; or Ctrl-D leaves the shell", false},
        {"bye", "ERROR! missing semicolon \n",
         "no statement begins with \"bye\"; HELP ; lists the statements", false},
        {"# comment", "ERROR! missing semicolon \n", "no statement begins with \"#\"", false},
        // ... a statement split over lines, as pasted
        {"CREATE TABLE Dogs (", "ERROR! missing semicolon \n", "a statement is one line", false},
        {"name VARCHAR(10) ,", "ERROR! missing semicolon \n", "a statement is one line", false},
        {") ;", "", "a statement is one line", false},
        // ... a first word that is no statement
        {"quit ;", "", "EXIT ; or Ctrl-D leaves the shell", false},
        {"show Food ;", "",
         "no statement begins with \"show\"; keywords are upper case: did you mean SHOW?", false},
        {"SHWO Food ;", "", "no statement begins with \"SHWO\"; did you mean SHOW?", false},
        {"help ;", "", "keywords are upper case: did you mean HELP?", false},
        {"BYE ;", "", "no statement begins with \"BYE\"; HELP ; lists the statements", false},
    };
    // Each run in a directory of its own: a file the script's run saved is
    // no file the terminal's session wrote, which SAVE would not replace.
    const auto runIn = [](const std::string& line, bool atTerminal) {
        const ScratchDirectory own;
        return run(line, atTerminal);
    };
    for (const auto& c : cases) {
        const Ran script = runIn(c.line, false);
        EXPECT_EQ(script.text, c.message) << c.line;
        const Ran terminal = runIn(c.line, true);
        EXPECT_EQ(terminal.kept, c.kept) << c.line;
        const std::string message = c.message;
        ASSERT_EQ(terminal.text.substr(0, message.size()), message) << c.line;
        std::string hint = terminal.text.substr(message.size());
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

TEST(Hints, SaveAndOpenWithoutANameTouchNoFileAtATerminal) {
    ScratchDirectory scratch;
    std::ofstream(";.txt") << "CREATE TABLE Opened ( a INTEGER ) ;\n";
    SystemFiles files;
    DBEngine engine(files);
    std::ostringstream out;
    Session session(out, files, true, true);
    runLine("SAVE ;", engine, session);
    runLine("OPEN ;", engine, session);
    EXPECT_EQ(engine.findTable("Opened"), nullptr) << ";.txt was replayed";
    std::ifstream kept(";.txt");
    std::string first;
    std::getline(kept, first);
    EXPECT_EQ(first, "CREATE TABLE Opened ( a INTEGER ) ;") << ";.txt was written";
    EXPECT_NE(out.str().find("  hint: the name is missing: SAVE wants a name before ;, as in SAVE "
                             "pets ; for the file pets.txt; no file was touched\n"),
              std::string::npos)
        << out.str();
    EXPECT_NE(out.str().find("  hint: the name is missing: OPEN wants a name before ;"),
              std::string::npos);
}

TEST(Hints, UpdateAndDeleteSayOnceInASessionThatTheyChangeNothing) {
    SystemFiles files;
    DBEngine engine(files);
    std::ostringstream out;
    Session session(out, files, true, true);
    runLine("UPDATE T SET ( a = 1 ) ;", engine, session);  // the table need not exist
    runLine("DELETE FROM T ;", engine, session);
    runLine("UPDATE T SET ( a = 2 ) ;", engine, session);
    const std::string text = out.str();
    const std::string note =
        "  hint: UPDATE and DELETE are read and checked, but change no table\n";
    EXPECT_EQ(text.find(note), text.rfind(note)) << text;
    EXPECT_NE(text.find(note), std::string::npos) << text;
    EXPECT_EQ(engine.viewCommands().size(), 3u) << "a statement that ran is kept";
}

TEST(Hints, HelpFitsEightyColumnsAndSetsApartWhatChangesNothing) {
    SystemFiles files;
    DBEngine engine(files);
    std::ostringstream discard;
    Session quiet(discard, files, false);
    for (int i = 0; i < 30; ++i) {
        runLine("CREATE TABLE Table" + std::to_string(i) + " ( a INTEGER ) ;", engine, quiet);
    }
    std::ostringstream out;
    writeHelp(engine, "man -l /build/gz/dbshell.1.gz", out);
    std::istringstream rows(out.str());
    std::string row;
    std::string unchanging;
    bool inUnchanging = false;
    while (std::getline(rows, row)) {
        EXPECT_LE(row.size(), 80u) << row;
        if (row.rfind("Read and checked, but changing no table", 0) == 0) {
            inUnchanging = true;
        } else if (row.rfind("  ", 0) != 0) {
            inUnchanging = false;
        } else if (inUnchanging) {
            unchanging += row + '\n';
        }
    }
    EXPECT_EQ(unchanging,
              "  DELETE FROM table WHERE ( column value = ) ;\n"
              "  UPDATE table SET ( column = value ) WHERE ( column value = ) ;\n");
    EXPECT_NE(out.str().find("Table19 (1 column) and 10 more\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("More: man -l /build/gz/dbshell.1.gz\n"), std::string::npos);

    // HELP at a terminal answers the person and stays out of the log.
    Session session(out, files, true, true);
    const size_t logged = engine.viewCommands().size();
    runLine("HELP ;", engine, session);
    EXPECT_EQ(engine.viewCommands().size(), logged);
}

// A message printed while OPEN replays a file names the file and the line,
// and the files that opened it; an EXIT read from a file ends every replay,
// at a terminal, and the session goes on, while it ends a script.
TEST(Hints, ReplayedLinesNameTheirFileAndLineAndExitEndsOnlyTheReplays) {
    ScratchDirectory scratch;
    std::ofstream("outer.txt") << "CREATE TABLE T ( n INTEGER ) ;\n"
                               << "OPEN inner ;\n"
                               << "INSERT INTO T VALUES FROM ( 4 ) ;\n";
    std::ofstream("inner.txt") << "INSERT INTO T VALUES FROM ( \"two\" ) ;\n"
                               << "INSERT INTO T VALUES FROM ( 2 ) ;\n"
                               << "\n"
                               << "EXIT ;\n"
                               << "INSERT INTO T VALUES FROM ( 3 ) ;\n";
    {
        SystemFiles files;
        DBEngine engine(files);
        std::ostringstream out;
        Session session(out, files, true, true);
        const Outcome outcome = runLine("OPEN outer ;", engine, session);
        EXPECT_TRUE(outcome.endsReplays());
        EXPECT_EQ(session.replayDepth(), 0u);
        const std::string text = out.str();
        EXPECT_NE(text.find("\n  hint: inner.txt:1 (opened at outer.txt:2): the INTEGER column n "
                            "takes a value without quotes"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("\n  hint: inner.txt:4 (opened at outer.txt:2): EXIT in a replayed "
                            "file ends the replays, not the shell"),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.find("( 3 )"), std::string::npos) << "a line after the EXIT ran";
        EXPECT_EQ(text.find("( 4 )"), std::string::npos) << "the outer replay went on";
        EXPECT_EQ(engine.findTable("T")->getRowCount(), 1);
        // Neither the failed INSERT nor the EXIT is kept for a save file.
        EXPECT_EQ(
            loggedLines(engine),
            (std::vector<std::string>{"OPEN outer ;", "CREATE TABLE T ( n INTEGER ) ;",
                                      "OPEN inner ;", "INSERT INTO T VALUES FROM ( 2 ) ;", ""}));
    }
    std::ofstream("inner.txt") << "EXIT ;\n";
    SystemFiles files;
    DBEngine engine(files);
    std::ostringstream out;
    Session script(out, files, false);
    const Outcome outcome = runLine("OPEN outer ;", engine, script);
    EXPECT_TRUE(outcome.endsSession());
    EXPECT_EQ(outcome.status(), 0);
}

TEST(Hints, SaveOntoAFifoSaysTheFileIsNoRegularFile) {
    // No errno names the reason, so the hint does.
    ScratchDirectory scratch;
    ASSERT_EQ(::mkfifo("z.txt", 0644), 0);
    const std::string message = "FAILURE TO SAVE: could not write z.txt.\n";
    EXPECT_EQ(run("SAVE z ;", false).text, message);
    EXPECT_EQ(run("SAVE z ;", true).text,
              message + "  hint: z.txt: not a regular file (a FIFO, device or socket)\n");
}

TEST(Hints, EditDistanceCountsSingleEditsUpToTheLimit) {
    EXPECT_EQ(editDistance("SHOW", "SHOW", 2), 0u);
    EXPECT_EQ(editDistance("SHO", "SHOW", 2), 1u);
    EXPECT_EQ(editDistance("SHWO", "SHOW", 2), 2u);
    EXPECT_EQ(editDistance("SELECT", "DELETE", 2), 3u);
    EXPECT_EQ(editDistance("", "CREATE", 2), 3u);
}

}  // namespace
