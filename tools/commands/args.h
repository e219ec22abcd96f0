// args.h -- the arguments of a zopdic command: options in any order, among the files.
// Each command names its own options; what every command does alike is here.
#ifndef ZOPDIC_COMMANDS_ARGS_H
#define ZOPDIC_COMMANDS_ARGS_H

#include <cstdint>
#include <string>
#include <vector>

#include "commands/output.h"

namespace zopdic {

// The exit status of a usage error.
constexpr int kUsageError = 2;

// What ParseCommand returns when the command is to go on.
constexpr int kGoOn = -1;

// Reports a usage error of command ("" for the program itself) on standard error.
// Returns kUsageError.
int Usage(const char* command, const std::string& problem);

// The arguments of one command: the files, and whether --help or --version came.
struct Args {
  std::vector<std::string> files;
  bool help = false;
  bool version = false;
};

// Handles --help, --version and "--"; hands every other option to option(name,
// has_value, take_value), where take_value(out) takes the option's value (after '=' or
// the next argument) and returns false when there is none. Returns 0 to go on, or the
// exit status when a usage error was reported.
template <typename OptionFn>
int ParseArgs(int argc, char** argv, Args& args, OptionFn option) {
  bool options_end = false;
  for (int i = 0; i < argc; ++i) {
    std::string arg = argv[i];
    if (options_end || arg.size() < 2 || arg[0] != '-') {
      args.files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_end = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      args.help = true;
      return 0;
    }
    if (arg == "--version") {
      args.version = true;
      return 0;
    }
    std::string name = arg, value;
    bool has_value = false;
    if (arg.rfind("--", 0) == 0) {
      size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
        has_value = true;
      }
    } else if (arg.size() > 2) {
      name = arg.substr(0, 2);
      value = arg.substr(2);
      has_value = true;
    }
    auto take_value = [&](std::string& out) {
      if (has_value) {
        out = value;
        return true;
      }
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    int r = option(name, has_value, take_value);
    if (r != 0) return r;
  }
  return 0;
}

// The answer to an option that the command does not have.
template <typename ValueFn>
int NoOptions(const char* command, const std::string& name, bool, ValueFn&) {
  return Usage(command, Say(N_("unknown option '%1$s'"), {name}));
}

// Takes a flag (an option without a value) into flag; returns 0, or the status of a
// usage error when it came with a value.
inline int Flag(const char* command, const std::string& name, bool has_value, bool& flag) {
  if (has_value) return Usage(command, Say(N_("option '%1$s' takes no value"), {name}));
  flag = true;
  return 0;
}

enum class Files : uint8_t { kAny, kOne };

// Parses the arguments of a command and does what every command does alike: reports a
// usage error, answers --help and --version, and refuses no file or, for a command of
// one file, more than one. Returns the exit status when the command is done, or kGoOn.
template <typename OptionFn>
int ParseCommand(const char* command, const char* help, Files files, int argc, char** argv,
                 Args& args, OptionFn option) {
  int r = ParseArgs(argc, argv, args, option);
  if (r != 0) return r;
  if (args.help) return Print(command, Say(help));
  if (args.version) return PrintVersion(command);
  if (args.files.empty()) return Usage(command, Say(N_("no dictionary given")));
  if (files == Files::kOne && args.files.size() > 1) {
    return Usage(command, Say(N_("only one dictionary, please")));
  }
  return kGoOn;
}

// Takes the option --from-utf8 into from_utf8, and refuses every other; returns 0, or the
// status of a usage error.
template <typename ValueFn>
int FromUtf8Option(const char* command, const std::string& name, bool has, ValueFn& value,
                   bool& from_utf8) {
  if (name != "--from-utf8") return NoOptions(command, name, has, value);
  return Flag(command, name, has, from_utf8);
}

// A number of digits only (or 0x and hex digits), at most max, into out. Returns false
// when s is no such number.
bool ParseNumber(const std::string& s, uint64_t max, uint64_t& out);

}  // namespace zopdic

#endif  // ZOPDIC_COMMANDS_ARGS_H
