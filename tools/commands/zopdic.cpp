// zopdic.cpp -- zopdic: a workbench for dictionary authors (check, sample, stats, convert).
// Its own messages are UTF-8, in the language of the locale (English unless it names
// another); exit status 0 success, 1 failure, 2 usage error.
// A command is a file in this folder and a row in the table below.
#include <string>
#include <string_view>

#include "commands/args.h"
#include "commands/commands.h"
#include "commands/output.h"

namespace {

using zopdic::Command;
using zopdic::N_;
using zopdic::Say;

constexpr Command kCommands[] = {
    {"check", "check FILE...", N_("report every problem in each dictionary, as FILE:LINE: text"),
     zopdic::RunCheckCommand},
    {"sample", "sample FILE", N_("print maxims made by the engine from the dictionary"),
     zopdic::RunSampleCommand},
    {"stats", "stats FILE", N_("count tags, words and references, and estimate the maxims"),
     zopdic::RunStatsCommand},
    {"convert", "convert FILE", N_("convert a dictionary written in UTF-8 to Shift_JIS, or back"),
     zopdic::RunConvertCommand},
    {"lsp", "lsp", N_("serve editors over the Language Server Protocol on stdin/stdout"),
     zopdic::RunLspCommand},
    {"import", "import GRAMMAR", "bring a Tracery or polygen grammar over as a UTF-8 dictionary",
     zopdic::RunImportCommand},
};

// Where the help sends a reader for the whole manual: the manual page, or on Windows the
// guide and the page's HTML that lie beside the program in its folder.
#ifdef _WIN32
constexpr const char* kManual =
    N_("README-Windows.txt,\nand doc\\zopdic.1.html, beside zopdic.exe");
#else
constexpr const char* kManual = "zopdic(1)";
#endif

// The column where the summaries of the commands begin in the help.
constexpr size_t kSummaryColumn = 18;

std::string ProgramHelp() {
  std::string help = Say(N_("Usage: zopdic COMMAND [OPTION]... FILE...\n"
                            "A workbench for authors of zop dictionaries (Shift_JIS files that "
                            "begin with\n"
                            "\"#ZopDic 1.00\").\n"
                            "\n"
                            "Commands:\n"));
  for (const Command& c : kCommands) {
    std::string line = std::string("  ") + c.synopsis;
    line.append(line.size() < kSummaryColumn ? kSummaryColumn - line.size() : 1, ' ');
    help += line + Say(c.summary) + "\n";
  }
  help += Say(N_("\n"
                 "check, sample and stats read a dictionary written in UTF-8 with --from-utf8.\n"
                 "\n"
                 "Options:\n"
                 "  -h, --help      show this help and exit\n"
                 "      --version   show the version and exit\n"
                 "\n"
                 "Run 'zopdic COMMAND --help' for the options of a command. See %1$s.\n"),
              {Say(kManual)});
  return help;
}

}  // namespace

int zopdic::RunZopdic(int argc, char** argv) {
  if (argc < 2) return zopdic::Usage("", zopdic::Say(N_("no command given")));
  std::string command = argv[1];
  if (command == "-h" || command == "--help") return zopdic::Print("", ProgramHelp());
  if (command == "--version") return zopdic::PrintVersion("");
  for (const Command& c : kCommands) {
    if (command == c.name) return c.run(argc - 2, argv + 2);
  }
  if (!command.empty() && command[0] == '-') {
    return zopdic::Usage("", zopdic::Say(N_("unknown option '%1$s'"), {command}));
  }
  return zopdic::Usage("", zopdic::Say(N_("unknown command '%1$s'"), {command}));
}

bool zopdic::IsCommandName(const char* name) {
  for (const Command& c : kCommands) {
    if (std::string_view(name) == c.name) return true;
  }
  return false;
}
