// sample.cpp -- zopdic sample: maxims made by the engine from a dictionary, with --trace
// how each came about, and with --events all of it as JSON Lines for programs.
#include <cstdint>
#include <cstdio>
#include <string>

#include "checks/encoding.h"
#include "commands/args.h"
#include "commands/commands.h"
#include "commands/output.h"
#include "dictionary/scan.h"
#include "sample/sample.h"

namespace zopdic {
namespace {

// The seed range named here is the one RunSampleCommand enforces, so the two must change together.
constexpr const char* kSampleHelp =
    N_("Usage: zopdic sample FILE [-n COUNT] [--seed SEED] [--start TAG] [--raw]\n"
    "                          [--from-utf8] [--trace] [--events] [--usage]\n"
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
    "      --events       the machine-readable form, for programs: JSON Lines on\n"
    "                     standard output, one event a line, {\"kind\":...} with\n"
    "                     stable keys: each maxim (\"output\"), the library's messages\n"
    "                     (\"message\"), and where the sample falls short how it ended\n"
    "                     (\"not-loaded\", \"no-tag\", \"past-limit\", \"ended\"), with\n"
    "                     --trace the trace's events too (see zopdic(1)); standard\n"
    "                     error then holds only what the library writes itself; not\n"
    "                     with --raw\n"
    "      --usage        --events with one event (\"usage\") in place of the maxims:\n"
    "                     how often the maxims made used each word line, and each\n"
    "                     tag's words (see zopdic(1))\n"
    "  -h, --help         show this help and exit\n"
    "      --version      show the version and exit\n"
    "\n"
    "Exit status: 0 when every maxim was made; 1 when the file does not load (or does\n"
    "not convert), the library would end the process, or a maxim ran past the pass\n"
    "limit; 2 on a usage error.\n");

}  // namespace

// Gathers the options while ParseCommand runs, checks those that exclude each other, converts the
// file if asked, and hands the rest to RunSample, whose result is the exit status.
int RunSampleCommand(int argc, char** argv) {
  Args args;
  SampleOptions options;
  bool from_utf8 = false;
  // Handles one option by name and returns 0 once it is taken, or else the status of the helper
  // that refused it. It captures by reference, so the variables above are filled in while
  // ParseCommand is still running.
  auto option = [&](const std::string& name, bool has, auto& value) {
    std::string v;
    if (name == "--usage") {
      int flag = Flag("sample", name, has, options.usage);
      // The report of use is a form of the events, so it turns them on as well. That also makes
      // --usage with --raw fail the check after parsing.
      if (flag == 0) options.events = true;
      return flag;
    }
    if (name == "--raw" || name == "--trace" || name == "--events") {
      // The conditional yields the chosen field itself, not a copy of it, so Flag sets the option
      // directly.
      return Flag("sample", name, has,
                  name == "--raw" ? options.raw : name == "--trace" ? options.trace
                                                                    : options.events);
    }
    // Names other than these four go on to the handler of --from-utf8, and its answer is returned
    // as it is. Past this point the option needs a value, and the last else below can only mean
    // the count.
    if (name != "-n" && name != "--count" && name != "--seed" && name != "--start") {
      return FromUtf8Option("sample", name, has, value, from_utf8);
    }
    if (!value(v)) return Usage("sample", Say(N_("option '%1$s' needs a value"), {name}));
    uint64_t n = 0;
    if (name == "--seed") {
      // The upper bound makes the cast to 32 bits below lossless: 4294967295 is taken and
      // 4294967296 is refused.
      if (!ParseNumber(v, UINT32_MAX, n)) {
        return Usage("sample",
                     Say(N_("the seed must be a number from 0 to 4294967295, not '%1$s'"), {v}));
      }
      // Kept apart from the seed because 0 is a valid seed and cannot stand for "none given".
      options.has_seed = true;
      options.seed = static_cast<uint32_t>(n);
    } else if (name == "--start") {
      // The name is given without its dollar sign: Main passes, while $Main is refused because $
      // is not among the characters allowed.
      if (!IsTagName(v)) {
        return Usage("sample", Say(N_("a tag name holds only ASCII letters, digits and "
                                      "underscores, not '%1$s'"),
                                   {v}));
      }
      options.start = v;
    } else {
      // ParseNumber also reads hexadecimal, which is meant for seeds only, so a value that begins
      // with 0x is turned away here: 0x10 is a seed of 16 but no count. The other bound caps the
      // count at 1000000000000.
      if (!ParseNumber(v, 1000000000000ull, n) || v.rfind("0x", 0) == 0) {
        return Usage("sample", Say(N_("the count must be a number from 0 up, not '%1$s'"), {v}));
      }
      options.count = n;
    }
    return 0;
  };
  int r = ParseCommand("sample", kSampleHelp, Files::kOne, argc, argv, args, option);
  // Any other value means that the command is already finished, and it is the exit status.
  if (r != kGoOn) return r;
  // Checked only after all options are read, so their order on the command line does not matter.
  if (options.events && options.raw) {
    return Usage("sample", Say(N_("--events writes UTF-8 text, which --raw does not")));
  }
  // Declared outside the branch so that the converted bytes still exist while RunSample works.
  DictionaryFile file;
  if (from_utf8) {
    if (!ReadConverted("sample", args.files[0], file)) return 1;
    // Tells RunSample to take the dictionary from the converted bytes. The path is still passed to
    // it below.
    options.in_memory = true;
    options.dictionary = DictionaryBytes(file);
  }
  // Sends out whatever stdio still holds before RunSample starts writing to both streams, so that
  // earlier text stays ahead of it.
  std::fflush(stdout);
  return RunSample(args.files[0].c_str(), options, stdout, stderr);
}

}  // namespace zopdic
