// lsp.cpp -- zopdic lsp: the language server, on standard input and output.
#include <cstdint>
#include <string>

#include "commands/args.h"
#include "commands/commands.h"
#include "commands/output.h"
#include "lsp/server.h"

namespace zopdic {
namespace {

// Parses the language server's command line and then hands over to the server loop on standard
// input and output. Options that editors pass by habit are accepted and checked but change
// nothing; of the options, only the pause reaches the server's settings. Any usage error, or a
// request for help or the version, ends the command before the server starts.
constexpr const char* kLspHelp =
    N_("Usage: zopdic lsp [--pause MS] [--stdio] [--clientProcessId=PID]\n"
    "Serve an editor as a language server (LSP 3.17, JSON-RPC over standard input and\n"
    "output): the problems of 'zopdic check' as the author types, go to definition,\n"
    "references, hover, completion after '$', outline, folding, rename, quick fixes and\n"
    "a \"sample\" lens on the Main tag line. The editor's text is checked as 'zopdic\n"
    "convert' converts it. Logs go to standard error.\n"
    "\n"
    "Options:\n"
    "      --pause MS     milliseconds of quiet after a change before it is analysed\n"
    "                     (default 200; 0 analyses every change at once)\n"
    "      --stdio        talk over standard input and output, the only way there is;\n"
    "                     for clients that ask for it\n"
    "      --clientProcessId=PID\n"
    "                     the editor's process, as clients pass it; the server ends\n"
    "                     when its input ends, which it does when the editor ends\n"
    "  -h, --help         show this help and exit\n"
    "      --version      show the version and exit\n"
    "\n"
    "Exit status: 0 after the client's shutdown and exit; 1 when the input ends or\n"
    "exit comes without shutdown; 2 on a usage error.\n");

}  // namespace

int RunLspCommand(int argc, char** argv) {
  Args args;
  LspOptions options;
  options.version = ZOPDIC_VERSION;
  int r = ParseArgs(argc, argv, args, [&](const std::string& name, bool has, auto& value) {
    std::string v;
    if (name == "--stdio") {
      // A throwaway target for Flag, which still refuses "--stdio=x"; there is no other transport
      // to switch from, so the result is not kept.
      bool stdio = false;
      return Flag("lsp", name, has, stdio);
    }
    // Caught by name so that the user learns which transport is served, instead of getting the
    // general unknown option message.
    if (name == "--pipe" || name == "--socket" || name == "--node-ipc") {
      return Usage("lsp", Say(N_("the server talks over standard input and output only, not "
                                 "'%1$s'"),
                              {name}));
    }
    if (name == "--clientProcessId") {
      uint64_t pid = 0;
      if (!value(v)) return Usage("lsp", Say(N_("option '%1$s' needs a value"), {name}));
      // ParseNumber also takes hex, so the prefix test narrows it to decimal: "16" passes and
      // "0x10" does not. The parsed pid is then dropped, as the server does not watch that
      // process.
      if (!ParseNumber(v, INT32_MAX, pid) || v.rfind("0x", 0) == 0) {
        return Usage("lsp", Say(N_("a process id is a number from 0 to 2147483647, not '%1$s'"), {v}));
      }
      return 0;
    }
    if (name != "--pause") return NoOptions("lsp", name, false, value);
    uint64_t ms = 0;
    if (!value(v)) return Usage("lsp", Say(N_("option '%1$s' needs a value"), {name}));
    // Decimal only here too, with both ends allowed: 0 and 60000 pass, 60001 is refused.
    if (!ParseNumber(v, 60000, ms) || v.rfind("0x", 0) == 0) {
      return Usage("lsp", Say(N_("the pause is a number of milliseconds from 0 to 60000, not "
                                 "'%1$s'"),
                              {v}));
    }
    // The cast cannot lose anything, because ms is at most 60000 by now.
    options.pause_ms = static_cast<int>(ms);
    return 0;
  });
  if (r != 0) return r;
  if (args.help) return Print("lsp", Say(kLspHelp));
  if (args.version) return PrintVersion("lsp");
  // Even a lone "-" counts as a file in ParseArgs and is refused here.
  if (!args.files.empty()) {
    return Usage("lsp", Say(N_("the server takes no file: the editor sends them")));
  }
  // 0 and 1 are the descriptors of standard input and output; the server's result becomes the exit
  // status.
  return RunLsp(0, 1, options);
}

}  // namespace zopdic
