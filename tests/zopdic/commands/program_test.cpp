// program_test.cpp -- the zopdic program and its commands as a user starts them: help,
// version, usage errors, and the options that language clients pass to the server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_util.h"
#include "zopdic/runs.h"

namespace {

using zop_test::ChildResult;
using zopdic_test::Lines;
using zopdic_test::Zopdic;

// Help and version end with status 0 and nothing on standard error, for the program itself as well
// as for a command, and a file name before -h does not turn the request into a run of check.
TEST(ZopdicProgram, HelpAndVersionOnTheProgramAndEveryCommand) {
  const std::string version = std::string("zopdic (zop) ") + ZOPDIC_VERSION + "\n";
  struct Case {
    std::vector<std::string> args;
    std::string begins;
  };
  const Case kCases[] = {
      {{"--help"}, "Usage: zopdic COMMAND"},
      {{"-h"}, "Usage: zopdic COMMAND"},
      {{"check", "--help"}, "Usage: zopdic check FILE..."},
      {{"check", "x.dic", "-h"}, "Usage: zopdic check FILE..."},
      {{"sample", "--help"}, "Usage: zopdic sample FILE"},
      {{"stats", "--help"}, "Usage: zopdic stats FILE"},
      {{"lsp", "--help"}, "Usage: zopdic lsp [--pause MS] [--stdio] [--clientProcessId=PID]"},
      {{"--version"}, version},
      {{"check", "--version"}, version},
      {{"sample", "--version"}, version},
      {{"stats", "--version"}, version},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    ChildResult r = Zopdic(c.args);
    EXPECT_EQ(0, r.exit_code);
    // rfind with position 0 tries no later place: it gives 0 when the output begins with the text
    // and npos otherwise. What follows that beginning is left open.
    EXPECT_EQ(0u, r.out.rfind(c.begins, 0)) << r.out;
    EXPECT_EQ("", r.err);
  }
}

// A wrong command line ends with status 2, an empty standard output and two lines on standard
// error: what is wrong and which help to ask for.
TEST(ZopdicProgram, UsageErrorsExitWith2AndPointToTheHelp) {
  struct Case {
    std::vector<std::string> args;
    std::string message;  // the first line of standard error
    // The second line. Before a command is known it names the program's help, as for frob; after
    // that it names the command's own, as for check --every.
    std::string hint;
  };
  // The large numbers sit one past their ranges: 4294967296 is 2^32, where the seed ends at
  // 4294967295, and 2147483648 is 2^31, where a process id ends at 2147483647. Bad values are
  // given both apart and after an equals sign, and the message must quote them the same way.
  const Case kCases[] = {
      {{}, "zopdic: no command given", "Try 'zopdic --help'."},
      {{"frob"}, "zopdic: unknown command 'frob'", "Try 'zopdic --help'."},
      {{"--frob"}, "zopdic: unknown option '--frob'", "Try 'zopdic --help'."},
      {{"check"}, "zopdic: check: no dictionary given", "Try 'zopdic check --help'."},
      {{"check", "--every", "clean.dic"}, "zopdic: check: unknown option '--every'",
       "Try 'zopdic check --help'."},
      {{"check", "--json=yes", "clean.dic"}, "zopdic: check: option '--json' takes no value",
       "Try 'zopdic check --help'."},
      {{"stats", "--json=yes", "clean.dic"}, "zopdic: stats: option '--json' takes no value",
       "Try 'zopdic stats --help'."},
      {{"sample"}, "zopdic: sample: no dictionary given", "Try 'zopdic sample --help'."},
      {{"sample", "a.dic", "b.dic"}, "zopdic: sample: only one dictionary, please",
       "Try 'zopdic sample --help'."},
      {{"sample", "clean.dic", "-n"}, "zopdic: sample: option '-n' needs a value",
       "Try 'zopdic sample --help'."},
      {{"sample", "clean.dic", "-n", "ten"},
       "zopdic: sample: the count must be a number from 0 up, not 'ten'", "Try 'zopdic sample --help'."},
      {{"sample", "clean.dic", "--count=-1"},
       "zopdic: sample: the count must be a number from 0 up, not '-1'", "Try 'zopdic sample --help'."},
      {{"sample", "clean.dic", "--seed", "4294967296"},
       "zopdic: sample: the seed must be a number from 0 to 4294967295, not '4294967296'",
       "Try 'zopdic sample --help'."},
      {{"sample", "clean.dic", "--seed=0x"},
       "zopdic: sample: the seed must be a number from 0 to 4294967295, not '0x'",
       "Try 'zopdic sample --help'."},
      {{"sample", "clean.dic", "--start", "Ma in"},
       "zopdic: sample: a tag name holds only ASCII letters, digits and underscores, not 'Ma in'",
       "Try 'zopdic sample --help'."},
      {{"sample", "clean.dic", "--raw=yes"}, "zopdic: sample: option '--raw' takes no value",
       "Try 'zopdic sample --help'."},
      {{"stats"}, "zopdic: stats: no dictionary given", "Try 'zopdic stats --help'."},
      {{"stats", "a.dic", "b.dic"}, "zopdic: stats: only one dictionary, please",
       "Try 'zopdic stats --help'."},
      {{"stats", "-x", "clean.dic"}, "zopdic: stats: unknown option '-x'", "Try 'zopdic stats --help'."},
      {{"lsp", "--pause", "soon"},
       "zopdic: lsp: the pause is a number of milliseconds from 0 to 60000, not 'soon'",
       "Try 'zopdic lsp --help'."},
      {{"lsp", "a.dic"}, "zopdic: lsp: the server takes no file: the editor sends them",
       "Try 'zopdic lsp --help'."},
      {{"lsp", "--stdio=yes"}, "zopdic: lsp: option '--stdio' takes no value",
       "Try 'zopdic lsp --help'."},
      {{"lsp", "--clientProcessId"}, "zopdic: lsp: option '--clientProcessId' needs a value",
       "Try 'zopdic lsp --help'."},
      {{"lsp", "--clientProcessId=me"},
       "zopdic: lsp: a process id is a number from 0 to 2147483647, not 'me'",
       "Try 'zopdic lsp --help'."},
      {{"lsp", "--clientProcessId", "2147483648"},
       "zopdic: lsp: a process id is a number from 0 to 2147483647, not '2147483648'",
       "Try 'zopdic lsp --help'."},
      {{"lsp", "--socket=5007"},
       "zopdic: lsp: the server talks over standard input and output only, not '--socket'",
       "Try 'zopdic lsp --help'."},
      {{"lsp", "--pipe", "/tmp/p"},
       "zopdic: lsp: the server talks over standard input and output only, not '--pipe'",
       "Try 'zopdic lsp --help'."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    ChildResult r = Zopdic(c.args);
    EXPECT_EQ(2, r.exit_code);
    EXPECT_EQ("", r.out);
    EXPECT_EQ(c.message + "\n" + c.hint + "\n", r.err);
  }
}

// Language clients start a server of standard input and output with --stdio and
// --clientProcessId; the server takes them and answers as without them.
TEST(ZopdicProgram, LspTakesTheOptionsLanguageClientsPass) {
  // Content-Length counts the bytes of the JSON after the blank line, which size() gives: the
  // shutdown message has 44, so it goes out as Content-Length: 44, an empty line and those 44
  // bytes.
  auto framed = [](const std::string& content) {
    return "Content-Length: " + std::to_string(content.size()) + "\r\n\r\n" + content;
  };
  // One whole session, read by each run below. The order matters: by the protocol, a server that
  // gets exit without shutdown before it ends with status 1, not the 0 expected here.
  const std::string in = zop_test::WriteTempFile(
      framed(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}})") +
      framed(R"({"jsonrpc":"2.0","id":2,"method":"shutdown"})") +
      framed(R"({"jsonrpc":"2.0","method":"exit"})"));
  const std::vector<std::string> kCases[] = {
      {"--stdio"},
      {"--clientProcessId=4242"},
      {"--clientProcessId", "4242"},
      {"--stdio", "--clientProcessId=1", "--pause", "0"},  // as vscode-languageclient sends them
  };
  for (const std::vector<std::string>& args : kCases) {
    SCOPED_TRACE(testing::PrintToString(args));
    // The command line is put together here, not by Zopdic, because the session comes in through a
    // shell redirection; quoting keeps each argument one word for the shell.
    std::string command = zop_test::ShellQuote(ZOPDIC_PATH) + " lsp";
    for (const std::string& a : args) command += " " + zop_test::ShellQuote(a);
    ChildResult r = zop_test::RunCommand(".", command + " < " + zop_test::ShellQuote(in));
    EXPECT_EQ(0, r.exit_code) << r.err;
    // The search text begins after the opening brace and ends at the first key of the result, so
    // it pins the order id, jsonrpc, result and leaves the capabilities themselves open.
    EXPECT_NE(std::string::npos, r.out.find(R"("id":1,"jsonrpc":"2.0","result":{"capabilities")"))
        << r.out;
  }
}

// Both runs ask for the same sample: -n 3 against -n3, --seed 7 against --seed=7, and the file
// first against last. An equal seed makes equal output, so a difference would come from how the
// arguments were read.
TEST(ZopdicProgram, OptionsMayComeBeforeOrAfterTheFileAndDoubleDashEndsThem) {
  ChildResult a = Zopdic({"sample", "clean.dic", "-n", "3", "--seed", "7"});
  ChildResult b = Zopdic({"sample", "--seed=7", "-n3", "--", "clean.dic"});
  EXPECT_EQ(0, a.exit_code);
  EXPECT_EQ(a.out, b.out);
  // Equal outputs could both be empty or of a default length; three lines show that the count was
  // read.
  EXPECT_EQ(3u, Lines(a.out).size());
}

}  // namespace
