// test_util.h -- helpers shared by the tests: temporary dictionaries, child processes,
// and Shift_JIS text written in UTF-8.
#ifndef ZOP_TEST_UTIL_H
#define ZOP_TEST_UTIL_H

#include <functional>
#include <string>
#include <vector>

namespace zop_test {

// Writes bytes to a new file in a temporary directory that lives as long as the test
// program, and returns its path.
std::string WriteTempFile(const std::string& bytes);

// A fresh empty temporary directory.
std::string MakeTempDir();

// The Shift_JIS (CP932) bytes of a UTF-8 text.
std::string Sjis(const std::string& utf8);

struct ChildResult {
  int exit_code = -1;  // -1 when the child did not exit normally
  std::string out;
  std::string err;
  std::string terminal;  // what reached the pseudo-terminal of RunOnTerminal
};

// Runs body in a child process with stdout and stderr captured; body's return value is
// the exit status unless it ends the process itself. On Windows the child is this test
// program run again for the current test alone, up to the same call of RunInChild, so
// what the test does before that call must not depend on the results of earlier ones.
ChildResult RunInChild(const std::function<int()>& body);

#ifndef _WIN32
// Which standard streams RunOnTerminal puts on the terminal (the others go to pipes).
enum TerminalStreams : int {
  kNoStreamOnTerminal = 0,
  kStdoutOnTerminal = 1,
  kStderrOnTerminal = 2,
  kBothOnTerminal = 3,
};

// Runs body in a child process whose controlling terminal and standard input are a new
// pseudo-terminal in raw mode (no echo, no CR added to line feeds) on which input has
// already been typed; standard output and error go to it as streams says, to out and err
// otherwise. Everything the child writes to the terminal arrives in terminal.
ChildResult RunOnTerminal(const std::function<int()>& body, int streams,
                          const std::string& input = "");
#endif

#ifdef _WIN32
// One argument quoted so that the C runtime's parser of a command line gives it back as
// it is.
std::string QuoteArgument(const std::string& arg);
#endif

// Runs a command line through /bin/sh (cmd.exe on Windows) in dir, with stdin from
// /dev/null.
ChildResult RunCommand(const std::string& dir, const std::string& command);

// Runs program with args (no shell) in dir, with stdin from /dev/null, and collects its
// exit status, stdout and stderr.
ChildResult RunProgram(const std::string& dir, const std::string& program,
                       const std::vector<std::string>& args);

// Quotes s for /bin/sh (cmd.exe on Windows).
std::string ShellQuote(const std::string& s);

// The bytes a program meant to write to a text stream, from the bytes that arrived: on
// Windows the C runtime writes each line feed as CR LF (a lone LF is a test failure),
// elsewhere they are the same bytes.
std::string FromTextStream(const std::string& written);

// Sets the environment variable name of this process, which the programs it runs from
// then on inherit, to value, or unsets it when value is null.
void SetEnvironment(const char* name, const char* value);

}  // namespace zop_test

#endif  // ZOP_TEST_UTIL_H
