// stats.cpp -- zopdic stats: the counts and measures of a dictionary, as lines for people
// or as one JSON object for programs.
#include <cstdio>
#include <string>

#include "checks/encoding.h"
#include "checks/stats.h"
#include "commands/args.h"
#include "commands/commands.h"
#include "commands/output.h"
#include "dictionary/scan.h"
#include "system/json.h"
#include "system/output.h"
#include "system/program.h"

namespace zopdic {
namespace {

// The exit status described at the end rests on the order of steps in RunStatsCommand, which
// prints the counts before it reports a load failure.
constexpr const char* kStatsHelp =
    N_("Usage: zopdic stats FILE [--from-utf8] [--json]\n"
    "Count the tags of each kind, the words and the references of the dictionary FILE,\n"
    "and show the deepest chain of references from Main, how many tags Main reaches,\n"
    "how many passes a maxim can need and an upper bound on the number of different\n"
    "maxims (see zopdic(1) for how it is counted).\n"
    "\n"
    "Options:\n"
    "      --from-utf8 FILE is UTF-8: convert it in memory as 'zopdic convert' does\n"
    "      --json      write the figures as one JSON object on one line, named as in\n"
    "                  zopdic(1): a number, or the text shown where there is none\n"
    "  -h, --help      show this help and exit\n"
    "      --version   show the version and exit\n"
    "\n"
    "Exit status: 0 on success; 1 when the file cannot be read (or does not convert)\n"
    "or the library would not load it (the counts are still shown); 2 on a usage error.\n");

// The figures as one line of JSON: the file, the library's load result and the figures.
std::string StatsJsonLine(const std::string& path, int32_t load_result, const Stats& stats) {
  std::string out = "{\"file\":";
  // The path can hold quotes or backslashes, so it is written through the JSON escaper and not
  // appended as it is.
  AppendJsonString(out, path);
  // The trailing comma is needed because AppendStatsJson continues the same object. For a.txt,
  // loaded without error, the line so far is {"file":"a.txt","loadResult":0, and the closing brace
  // follows the figures.
  out += ",\"loadResult\":" + std::to_string(load_result) + ",";
  AppendStatsJson(out, stats);
  return out + "}\n";
}

}  // namespace

// Scans the dictionary from the file or from converted bytes, then computes and prints its
// figures. A load failure other than an unopened file does not stop the counting, but it still
// makes the exit status 1.
int RunStatsCommand(int argc, char** argv) {
  Args args;
  bool from_utf8 = false, json = false;
  int r = ParseCommand("stats", kStatsHelp, Files::kOne, argc, argv, args,
                       [&](const std::string& name, bool has, auto& value) {
                         if (name == "--json") return Flag("stats", name, has, json);
                         return FromUtf8Option("stats", name, has, value, from_utf8);
                       });
  if (r != kGoOn) return r;
  const std::string& path = args.files[0];
  DicScan scan;
  if (from_utf8) {
    DictionaryFile file;
    if (!ReadConverted("stats", path, file)) return 1;
    // Refers to the bytes of the converted file, so the scan has to run inside this block, while
    // file exists.
    const std::string& bytes = DictionaryBytes(file);
    scan = ScanDictionary(bytes.data(), bytes.size(), false);
  } else {
    scan = ScanDictionary(path.c_str(), false);
  }
  // Result 1 means that the file could not be opened, so there is nothing to count. Other failures
  // go on to the figures.
  if (scan.load_result == 1) {
    WriteText(stderr, "zopdic: stats: " + path + ": " +
                          Say(N_("cannot open the file (%1$s)"), {scan.open_error}) + "\n");
    return 1;
  }
  Stats stats = ComputeStats(scan);
  // Both forms are built whole and written by one Print, so a lost write is noticed in a single
  // place.
  std::string out;
  if (json) {
    out = StatsJsonLine(path, scan.load_result, stats);
  } else {
    for (const StatsLine& line : DescribeStats(stats, ProcessLanguage())) {
      out += line.label + ": " + line.value + "\n";
    }
  }
  // If the figures were lost, Print has already given the reason, and the load failure is not
  // reported on top of it.
  if (Print("stats", out) != 0) return 1;
  // The figures are already out by now. The message goes to standard error, so with --json
  // standard output still holds just the one object.
  if (scan.load_result != 0) {
    WriteText(stderr, LoadFailureLine("stats", path, scan.load_result, scan.stop_line, "",
                                      ProcessLanguage()));
    return 1;
  }
  return 0;
}

}  // namespace zopdic
