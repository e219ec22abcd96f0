// zopdic.cpp -- zopdic: a workbench for dictionary authors (check, sample, stats, convert).
// Its own messages are English UTF-8; exit status 0 success, 1 failure, 2 usage error.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "checks/check.h"
#include "checks/pipeline.h"
#include "text/convert.h"
#include "lsp/server.h"
#include "system/output.h"
#include "sample/sample.h"
#include "dictionary/scan.h"
#include "checks/stats.h"
#include "text.h"
#include "text/utf8.h"

namespace {

using zopdic::Problem;
using zopdic::Severity;

constexpr int kUsageError = 2;

const char kProgramHelp[] =
    "Usage: zopdic COMMAND [OPTION]... FILE...\n"
    "A workbench for authors of zop dictionaries (Shift_JIS files that begin with\n"
    "\"#ZopDic 1.00\").\n"
    "\n"
    "Commands:\n"
    "  check FILE...   report every problem in each dictionary, as FILE:LINE: text\n"
    "  sample FILE     print maxims made by the engine from the dictionary\n"
    "  stats FILE      count tags, words and references, and estimate the maxims\n"
    "  convert FILE    convert a dictionary written in UTF-8 to Shift_JIS, or back\n"
    "  lsp             serve editors over the Language Server Protocol on stdin/stdout\n"
    "\n"
    "check, sample and stats read a dictionary written in UTF-8 with --from-utf8.\n"
    "\n"
    "Options:\n"
    "  -h, --help      show this help and exit\n"
    "      --version   show the version and exit\n"
    "\n"
    "Run 'zopdic COMMAND --help' for the options of a command. See zopdic(1).\n";

const char kCheckHelp[] =
    "Usage: zopdic check FILE... [--from-utf8] [--all]\n"
    "Report every problem in each dictionary FILE, one per line as\n"
    "  FILE:LINE: error: TEXT   or   FILE:LINE: warning: TEXT\n"
    "with LINE the physical line of the file, then one summary line for the file.\n"
    "After 20 problems of one kind in a file, one line counts the rest of that kind.\n"
    "Errors are what stops the library: a missing or wrong header, a bad tag line, a\n"
    "fixed tag whose preparation can run past the pass limit, no tag Main, a file\n"
    "written in UTF-8. Warnings are what makes maxims other than the author may expect.\n"
    "\n"
    "Options:\n"
    "      --from-utf8 each FILE is UTF-8: check it as 'zopdic convert' converts it\n"
    "                  (a file that does not convert gets the errors of convert)\n"
    "      --all       list every problem, however many of one kind\n"
    "  -h, --help      show this help and exit\n"
    "      --version   show the version and exit\n"
    "\n"
    "Exit status: 0 when no file has an error, 1 when one has, 2 on a usage error.\n";

const char kSampleHelp[] =
    "Usage: zopdic sample FILE [-n COUNT] [--seed SEED] [--start TAG] [--raw]\n"
    "                          [--from-utf8] [--trace]\n"
    "Print COUNT maxims made by the engine from the dictionary FILE, one after another,\n"
    "each followed by a line break unless it ends in one.\n"
    "\n"
    "Options:\n"
    "  -n, --count COUNT  how many maxims to make (default 10)\n"
    "      --seed SEED    start from this seed (0 to 4294967295, or 0x... in hex): the\n"
    "                     file is loaded as if at 00:00:00.000 UTC, then SEED replaces\n"
    "                     the engine's seed, so that a seed repeats a run exactly;\n"
    "                     without it the clock stirs the seed, as in the library\n"
    "      --start TAG    expand $TAG in place of $Main\n"
    "      --raw          write the Shift_JIS bytes as they are (default: UTF-8)\n"
    "      --from-utf8    FILE is UTF-8: convert it in memory as 'zopdic convert' does\n"
    "                     and sample the result\n"
    "      --trace        show how each maxim is made on standard error, just before\n"
    "                     the maxim: the fixed tags prepared, then pass after pass each\n"
    "                     reference replaced, with the word chosen and its FILE:LINE,\n"
    "                     and the library's messages where they arise; the maxims on\n"
    "                     standard output stay the same (read both: 2>&1 | less)\n"
    "  -h, --help         show this help and exit\n"
    "      --version      show the version and exit\n"
    "\n"
    "Exit status: 0 when every maxim was made; 1 when the file does not load (or does\n"
    "not convert), the library would end the process, or a maxim ran past the pass\n"
    "limit; 2 on a usage error.\n";

const char kStatsHelp[] =
    "Usage: zopdic stats FILE [--from-utf8]\n"
    "Count the tags of each kind, the words and the references of the dictionary FILE,\n"
    "and show the deepest chain of references from Main, how many tags Main reaches,\n"
    "how many passes a maxim can need and an upper bound on the number of different\n"
    "maxims (see zopdic(1) for how it is counted).\n"
    "\n"
    "Options:\n"
    "      --from-utf8 FILE is UTF-8: convert it in memory as 'zopdic convert' does\n"
    "  -h, --help      show this help and exit\n"
    "      --version   show the version and exit\n"
    "\n"
    "Exit status: 0 on success; 1 when the file cannot be read (or does not convert)\n"
    "or the library would not load it (the counts are still shown); 2 on a usage error.\n";

const char kConvertHelp[] =
    "Usage: zopdic convert FILE [-o OUT] [--to-utf8]\n"
    "Convert the dictionary FILE from UTF-8 to Shift_JIS (code page 932), the encoding\n"
    "the library reads, or with --to-utf8 from Shift_JIS to UTF-8, and write it to OUT\n"
    "or to standard output. Line ends stay as they are; a byte order mark at the start\n"
    "is dropped. Every character that the other encoding cannot hold, and every byte\n"
    "that is no character, is reported on standard error as\n"
    "  FILE:LINE:COLUMN: error: TEXT\n"
    "with COLUMN counting characters as an editor does, and then nothing is written:\n"
    "OUT is replaced only by a whole conversion. A yen sign (U+00A5) converts to the\n"
    "byte 0x5C, which the library reads as a backslash; it gets a warning.\n"
    "\n"
    "Options:\n"
    "  -o, --output OUT  write to the file OUT (it may be FILE itself)\n"
    "      --to-utf8     from Shift_JIS to UTF-8\n"
    "  -h, --help        show this help and exit\n"
    "      --version     show the version and exit\n"
    "\n"
    "Exit status: 0 when the file was converted and written; 1 when it does not convert\n"
    "or cannot be read or written; 2 on a usage error.\n";

const char kLspHelp[] =
    "Usage: zopdic lsp [--pause MS] [--stdio] [--clientProcessId=PID]\n"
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
    "exit comes without shutdown; 2 on a usage error.\n";

// Writes text to standard output. Returns the exit status: 0, or 1 when it was lost.
int Print(const char* command, std::string_view text) {
  int e = zopdic::WriteOut(stdout, text);
  return e ? zopdic::OutputLost(stderr, command, e) : 0;
}

int PrintVersion(const char* command) {
  return Print(command, std::string("zopdic (zop) ") + ZOPDIC_VERSION + "\n");
}

int Usage(const char* command, const std::string& problem) {
  std::fprintf(stderr, "zopdic: %s%s%s\n", command, *command ? ": " : "", problem.c_str());
  std::fprintf(stderr, "Try 'zopdic%s%s --help'.\n", *command ? " " : "", command);
  return kUsageError;
}

// The arguments of one command: options in any order, then or among the files.
struct Args {
  std::vector<std::string> files;
  bool help = false;
  bool version = false;
};

// Handles --help, --version and "--"; hands every other option to option(name, value
// getter). Returns 0 to go on, or the exit status when a usage error was reported.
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

template <typename ValueFn>
int NoOptions(const char* command, const std::string& name, bool, ValueFn&) {
  return Usage(command, "unknown option '" + name + "'");
}

constexpr int kGoOn = -1;

enum class Files : uint8_t { kAny, kOne };

// Parses the arguments of a command and does what every command does alike: reports a
// usage error, answers --help and --version, and refuses no file or, for a command of
// one file, more than one. Returns the exit status when the command is done, or kGoOn.
template <typename OptionFn>
int ParseCommand(const char* command, const char* help, Files files, int argc, char** argv,
                 Args& args, OptionFn option) {
  int r = ParseArgs(argc, argv, args, option);
  if (r != 0) return r;
  if (args.help) return Print(command, help);
  if (args.version) return PrintVersion(command);
  if (args.files.empty()) return Usage(command, "no dictionary given");
  if (files == Files::kOne && args.files.size() > 1) {
    return Usage(command, "only one dictionary, please");
  }
  return kGoOn;
}

// Digits only, within max.
bool ParseNumber(const std::string& s, uint64_t max, uint64_t& out) {
  if (s.empty()) return false;
  int base = 10;
  std::string digits = s;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    digits = s.substr(2);
  }
  if (digits.empty()) return false;
  for (char c : digits) {
    if (base == 10 ? !std::isdigit(static_cast<unsigned char>(c))
                   : !std::isxdigit(static_cast<unsigned char>(c))) {
      return false;
    }
  }
  errno = 0;
  unsigned long long v = std::strtoull(digits.c_str(), nullptr, base);
  if (errno == ERANGE || v > max) return false;
  out = v;
  return true;
}

// Writes through one large buffer: a check of a large file can report a great deal.
struct Writer {
  std::string buffer;
  int error = 0;  // the errno of a write that failed
  ~Writer() { Flush(); }
  void Flush() {
    if (error == 0) error = zopdic::WriteOut(stdout, buffer);
    buffer.clear();
  }
  void Put(std::string_view s) {
    buffer += s;
    if (buffer.size() > (1 << 16)) Flush();
  }
};

std::string Count(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string Summary(const std::string& path, uint64_t errors, uint64_t warnings) {
  if (errors == 0 && warnings == 0) return path + ": no problems\n";
  if (errors == 0) return path + ": " + Count(warnings, "warning", "warnings") + "\n";
  return path + ": " + Count(errors, "error", "errors") + ", " +
         Count(warnings, "warning", "warnings") + "\n";
}

// Problems shown of one kind in a file before the rest of that kind are only counted.
constexpr uint64_t kShownOfAKind = 20;

// What makes problems of one kind: their kind, and the severity.
unsigned KindKey(const Problem& p) {
  return static_cast<unsigned>(p.kind) * 2u + (p.severity == Severity::kError ? 1u : 0u);
}

// With from_utf8, reads and converts the file as convert does, with a substitute for each
// character or byte that does not convert: convert's errors stand at their places, and the
// rest is checked. Without all, counts the problems of a kind past the first 20 in one
// line. Returns true when the file has an error.
bool CheckFile(const std::string& path, bool from_utf8, bool all, Writer& w) {
  zopdic::DictionaryFile file =
      zopdic::ReadDictionaryFile(path, from_utf8, zopdic::Unconverted::kSubstituted);
  if (file.status == zopdic::FileStatus::kCannotOpen) {
    w.Put(path + ": error: cannot open the file (" + file.open_error +
          "); the library's load result would be 1\n");
    w.Put(Summary(path, 1, 0));
    return true;
  }
  if (file.status == zopdic::FileStatus::kDoesNotConvert) {  // iconv cannot convert at all
    w.Put(file.report);
    w.Put(Summary(path, 1, 0));
    return true;
  }
  uint64_t errors = 0, warnings = 0;
  struct Kind {
    uint64_t seen = 0;
    const Problem* first = nullptr;
  };
  std::unordered_map<unsigned, Kind> kinds;
  std::vector<unsigned> capped;  // kinds with problems not shown, in order of their first
  std::vector<Problem> problems = zopdic::CheckProblems(path, file);
  for (const Problem& p : problems) {
    (p.severity == Severity::kError ? errors : warnings) += 1;
    if (!all) {
      unsigned key = KindKey(p);
      Kind& k = kinds[key];
      if (k.seen++ == 0) k.first = &p;
      if (k.seen == kShownOfAKind + 1) capped.push_back(key);
      if (k.seen > kShownOfAKind) continue;
    }
    std::string place = std::to_string(p.line);
    if (p.column > 0) place += ":" + std::to_string(p.column);
    w.Put(path + ":" + place + ": " + (p.severity == Severity::kError ? "error: " : "warning: ") +
          p.text + "\n");
  }
  for (unsigned key : capped) {
    const Kind& k = kinds[key];
    bool error = k.first->severity == Severity::kError;
    const std::string& text = k.first->text;
    size_t cut = std::min<size_t>(text.size(), 60);
    while (cut < text.size() && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
      --cut;  // not inside a UTF-8 character
    }
    std::string like = text.substr(0, cut) + (cut < text.size() ? "..." : "");
    w.Put(path + ": " + (error ? "error: " : "warning: ") + zopdic::Thousands(k.seen - kShownOfAKind) +
          " more " + (error ? "errors" : "warnings") + " like \"" + like +
          "\" are not shown (--all lists them)\n");
  }
  w.Put(Summary(path, errors, warnings));
  return errors > 0;
}

// Takes the option --from-utf8 into from_utf8; returns 0, or the status of a usage error.
template <typename ValueFn>
int FromUtf8Option(const char* command, const std::string& name, bool has, ValueFn& value,
                   bool& from_utf8) {
  if (name != "--from-utf8") return NoOptions(command, name, has, value);
  if (has) return Usage(command, "option '--from-utf8' takes no value");
  from_utf8 = true;
  return 0;
}

// ParseCommand for a command whose only option of its own is --from-utf8.
int ParseUtf8Command(const char* command, const char* help, Files files, int argc, char** argv,
                     Args& args, bool& from_utf8) {
  return ParseCommand(command, help, files, argc, argv, args,
                      [&](const std::string& name, bool has, auto& value) {
                        return FromUtf8Option(command, name, has, value, from_utf8);
                      });
}

// Reads and converts the file for a command run with --from-utf8. Returns false, after
// the reason on standard error, when it cannot be read or does not convert.
bool ReadConverted(const char* command, const std::string& path, zopdic::DictionaryFile& file) {
  file = zopdic::ReadDictionaryFile(path, true);
  switch (file.status) {
    case zopdic::FileStatus::kRead:
      return true;
    case zopdic::FileStatus::kCannotOpen:
      std::fprintf(stderr, "zopdic: %s: %s: cannot open the file (%s)\n", command, path.c_str(),
                   file.open_error.c_str());
      return false;
    case zopdic::FileStatus::kDoesNotConvert:
      break;
  }
  std::fputs(file.report.c_str(), stderr);
  uint32_t errors = file.conversion.errors;
  if (errors > 0) {
    std::fprintf(stderr, "zopdic: %s: %s: %s in converting it from UTF-8\n", command,
                 path.c_str(), Count(errors, "error", "errors").c_str());
  }
  return false;
}

int Check(int argc, char** argv) {
  Args args;
  bool from_utf8 = false, all = false;
  int r = ParseCommand("check", kCheckHelp, Files::kAny, argc, argv, args,
                       [&](const std::string& name, bool has, auto& value) {
                         if (name != "--all") {
                           return FromUtf8Option("check", name, has, value, from_utf8);
                         }
                         if (has) return Usage("check", "option '--all' takes no value");
                         all = true;
                         return 0;
                       });
  if (r != kGoOn) return r;
  Writer w;
  bool any_error = false;
  for (size_t i = 0; i < args.files.size() && w.error == 0; ++i) {
    any_error |= CheckFile(args.files[i], from_utf8, all, w);
  }
  w.Flush();
  if (w.error) return zopdic::OutputLost(stderr, "check", w.error);
  return any_error ? 1 : 0;
}

int Sample(int argc, char** argv) {
  Args args;
  zopdic::SampleOptions options;
  bool from_utf8 = false;
  auto option = [&](const std::string& name, bool has, auto& value) {
    std::string v;
    if (name == "--raw" || name == "--trace") {
      if (has) return Usage("sample", "option '" + name + "' takes no value");
      (name == "--raw" ? options.raw : options.trace) = true;
      return 0;
    }
    if (name != "-n" && name != "--count" && name != "--seed" && name != "--start") {
      return FromUtf8Option("sample", name, has, value, from_utf8);
    }
    if (!value(v)) return Usage("sample", "option '" + name + "' needs a value");
    uint64_t n = 0;
    if (name == "--seed") {
      if (!ParseNumber(v, UINT32_MAX, n)) {
        return Usage("sample", "the seed must be a number from 0 to 4294967295, not '" + v + "'");
      }
      options.has_seed = true;
      options.seed = static_cast<uint32_t>(n);
    } else if (name == "--start") {
      bool ok = !v.empty() && std::all_of(v.begin(), v.end(), zop::IsTagNameChar);
      if (!ok) {
        return Usage("sample", "a tag name holds only ASCII letters, digits and underscores, not '" +
                                   v + "'");
      }
      options.start = v;
    } else {
      if (!ParseNumber(v, 1000000000000ull, n) || v.rfind("0x", 0) == 0) {
        return Usage("sample", "the count must be a number from 0 up, not '" + v + "'");
      }
      options.count = n;
    }
    return 0;
  };
  int r = ParseCommand("sample", kSampleHelp, Files::kOne, argc, argv, args, option);
  if (r != kGoOn) return r;
  zopdic::DictionaryFile file;
  if (from_utf8) {
    if (!ReadConverted("sample", args.files[0], file)) return 1;
    options.in_memory = true;
    options.dictionary = zopdic::DictionaryBytes(file);
  }
  std::fflush(stdout);
  return zopdic::RunSample(args.files[0].c_str(), options, stdout, stderr);
}

int Stats(int argc, char** argv) {
  Args args;
  bool from_utf8 = false;
  int r = ParseUtf8Command("stats", kStatsHelp, Files::kOne, argc, argv, args, from_utf8);
  if (r != kGoOn) return r;
  const std::string& path = args.files[0];
  zopdic::DicScan scan;
  if (from_utf8) {
    zopdic::DictionaryFile file;
    if (!ReadConverted("stats", path, file)) return 1;
    const std::string& bytes = zopdic::DictionaryBytes(file);
    scan = zopdic::ScanDictionary(bytes.data(), bytes.size(), false);
  } else {
    scan = zopdic::ScanDictionary(path.c_str(), false);
  }
  if (scan.load_result == 1) {
    std::fprintf(stderr, "zopdic: stats: %s: cannot open the file (%s)\n", path.c_str(),
                 scan.open_error.c_str());
    return 1;
  }
  std::string out;
  for (const zopdic::StatsLine& line : zopdic::DescribeStats(zopdic::ComputeStats(scan))) {
    out += line.label + ": " + line.value + "\n";
  }
  if (Print("stats", out) != 0) return 1;
  if (scan.load_result != 0) {
    std::fputs(zopdic::LoadFailureLine("stats", path, scan.load_result, scan.stop_line, "").c_str(),
               stderr);
    return 1;
  }
  return 0;
}

int Convert(int argc, char** argv) {
  Args args;
  zopdic::ConvertOptions options;
  int r = ParseArgs(argc, argv, args, [&](const std::string& name, bool has, auto& value) {
    if (name == "--to-utf8") {
      if (has) return Usage("convert", "option '--to-utf8' takes no value");
      options.to_utf8 = true;
      return 0;
    }
    if (name != "-o" && name != "--output") return NoOptions("convert", name, has, value);
    if (!value(options.output)) return Usage("convert", "option '" + name + "' needs a value");
    if (options.output.empty()) return Usage("convert", "the output file needs a name");
    return 0;
  });
  if (r != 0) return r;
  if (args.help) return Print("convert", kConvertHelp);
  if (args.version) return PrintVersion("convert");
  if (args.files.empty()) return Usage("convert", "no file given");
  if (args.files.size() > 1) return Usage("convert", "only one file, please");
  std::fflush(stdout);
  return zopdic::RunConvert(args.files[0], options, stdout, stderr);
}

int Lsp(int argc, char** argv) {
  Args args;
  zopdic::LspOptions options;
  int r = ParseArgs(argc, argv, args, [&](const std::string& name, bool has, auto& value) {
    std::string v;
    if (name == "--stdio") {
      if (has) return Usage("lsp", "option '--stdio' takes no value");
      return 0;
    }
    if (name == "--pipe" || name == "--socket" || name == "--node-ipc") {
      return Usage("lsp", "the server talks over standard input and output only, not '" +
                              name + "'");
    }
    if (name == "--clientProcessId") {
      uint64_t pid = 0;
      if (!value(v)) return Usage("lsp", "option '--clientProcessId' needs a value");
      if (!ParseNumber(v, INT32_MAX, pid) || v.rfind("0x", 0) == 0) {
        return Usage("lsp", "a process id is a number from 0 to 2147483647, not '" + v + "'");
      }
      return 0;
    }
    if (name != "--pause") return NoOptions("lsp", name, false, value);
    uint64_t ms = 0;
    if (!value(v)) return Usage("lsp", "option '--pause' needs a value");
    if (!ParseNumber(v, 60000, ms) || v.rfind("0x", 0) == 0) {
      return Usage("lsp", "the pause is a number of milliseconds from 0 to 60000, not '" + v + "'");
    }
    options.pause_ms = static_cast<int>(ms);
    return 0;
  });
  if (r != 0) return r;
  if (args.help) return Print("lsp", kLspHelp);
  if (args.version) return PrintVersion("lsp");
  if (!args.files.empty()) return Usage("lsp", "the server takes no file: the editor sends them");
  return zopdic::RunLsp(0, 1, options);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage("", "no command given");
  std::string command = argv[1];
  if (command == "-h" || command == "--help") return Print("", kProgramHelp);
  if (command == "--version") return PrintVersion("");
  if (command == "check") return Check(argc - 2, argv + 2);
  if (command == "sample") return Sample(argc - 2, argv + 2);
  if (command == "stats") return Stats(argc - 2, argv + 2);
  if (command == "convert") return Convert(argc - 2, argv + 2);
  if (command == "lsp") return Lsp(argc - 2, argv + 2);
  if (!command.empty() && command[0] == '-') return Usage("", "unknown option '" + command + "'");
  return Usage("", "unknown command '" + command + "'");
}
