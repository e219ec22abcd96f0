// import.cpp -- zopdic import: a Tracery or polygen grammar brought over as a dictionary in
// the UTF-8 authoring form, with the report of what did not come across exactly.
#include <cstdio>
#include <string>

#include "commands/args.h"
#include "commands/commands.h"
#include "commands/output.h"
#include "import/import.h"
#include "system/program.h"
#include "system/output.h"
#include "text/convert.h"
#include "text/utf8.h"

namespace zopdic {
namespace {

// Turns one grammar file into a dictionary and reports what did not come across exactly. The
// command line is parsed into one settings object, which is then passed unchanged through reading,
// importing, writing and reporting. Each step runs only if the one before it succeeded, so a
// grammar that fails to import leaves the output untouched. The dictionary goes to the chosen file
// or standard output, and the report and errors to standard error, so a piped dictionary stays
// free of messages.
const char kImportHelp[] =
    "Usage: zopdic import [--from tracery|polygen] FILE [-o OUT] [OPTION]...\n"
    "Read the grammar FILE of Tracery (a JSON object of symbols and their rules) or of\n"
    "polygen, and write a dictionary in UTF-8 (\"#ZopDic 1.00\" first) that says the same\n"
    "as nearly as the format allows: to OUT, or to standard output. Use it at once with\n"
    "--from-utf8, and convert it to Shift_JIS with 'zopdic convert'.\n"
    "The report goes to standard error: a line for each construct that did not come\n"
    "across exactly, as\n"
    "  FILE:LINE:COLUMN: dropped|approximated|renamed: TEXT\n"
    "then what 'zopdic check --from-utf8' says of the dictionary, and a summary.\n"
    "\n"
    "Options:\n"
    "      --from FORMAT  tracery or polygen (by default, told from the content)\n"
    "  -o, --output OUT   write the dictionary to the file OUT\n"
    "      --start NAME   the symbol that becomes Main (Tracery: origin, polygen: S)\n"
    "      --no-repeats   plain tags (*), which seldom repeat a word, instead of\n"
    "                     repeatable ones (-), which pick freely as the grammar does\n"
    "      --replace CHAR write CHAR for each character that Shift_JIS cannot hold\n"
    "      --encoding ENC the encoding of a polygen file that is not UTF-8 (Latin-1)\n"
    "      --json         write the report as JSON Lines, one problem a line\n"
    "  -h, --help         show this help and exit\n"
    "      --version      show the version and exit\n"
    "\n"
    "Exit status: 0 when everything came across exactly; 1 when something was\n"
    "approximated or dropped (the dictionary is still written) or OUT cannot be written;\n"
    "2 on a usage error or when FILE is no grammar of either kind (nothing is written).\n";

// What the command line sets: options goes to the importer, while output and json only steer where
// the dictionary goes and how the report looks.
struct ImportCommand {
  ImportOptions options;
  std::string output;  // the file to write; standard output when empty
  bool json = false;
};

// Returns 2 when the grammar cannot be read or imported, 1 when the write fails or the result is
// inexact, and 0 otherwise.
int RunImport(const std::string& path, const ImportCommand& c, std::FILE* out, std::FILE* err) {
  std::string source, error;
  if (!ReadWholeFile(path, source, error)) {
    PrintText(err, "zopdic: import: %s: cannot open the file (%s)\n", path.c_str(), error.c_str());
    return kUsageError;
  }
  // Only a label for the importer and the reports; the choice of where to write still rests on
  // c.output being empty.
  const std::string dictionary_name = c.output.empty() ? "(standard output)" : c.output;
  ImportResult r = ImportGrammar(source, c.options, dictionary_name);
  if (!r.ok) {
    PrintText(err, "zopdic: import: %s: %s; nothing was written\n", path.c_str(), r.error.c_str());
    return kUsageError;
  }
  if (!c.output.empty()) {
    if (!WriteOutputFile(c.output, r.dictionary, error)) {
      PrintText(err, "zopdic: import: %s: cannot write the file (%s)\n", c.output.c_str(),
                error.c_str());
      // Leaves before the report, so a failed write is never followed by a report on a dictionary
      // that was not saved.
      return 1;
    }
  } else if (int e = WriteOut(out, r.dictionary)) {
    return OutputLost(err, "import", e);
  }
  // Comes after the write, and even for an exact import; the JSON form takes no import options.
  WriteText(err, c.json ? ImportReportJson(path, dictionary_name, r, ProcessLanguage())
                        : ImportReport(path, dictionary_name, r, c.options, ProcessLanguage()));
  // Status 1 here does not mean that nothing was written: the dictionary is already out, but
  // differs from the grammar somewhere.
  return r.exact() ? 0 : 1;
}

// Whether text is one character that Shift_JIS holds.
bool OneShiftJisCharacter(const std::string& text) {
  if (text.empty()) return false;
  Utf8Char ch = DecodeUtf8(reinterpret_cast<const unsigned char*>(text.data()), text.size());
  // The length test refuses more than one character: "ab" decodes to a character of length 1 in a
  // text of size 2. '$', the backslash and control characters below 0x20 are refused even though
  // Shift_JIS has them.
  if (!ch.valid || ch.length != text.size() || ch.code_point == '$' || ch.code_point == '\\' ||
      ch.code_point < 0x20) {
    return false;
  }
  Conversion to = Convert(text, Direction::kToSjis);
  // Empty snags is stricter than no errors: a character that converts with only a warning, such as
  // the yen sign U+00A5 becoming 0x5C, is refused too.
  return !to.converter_missing && to.errors == 0 && to.snags.empty();
}

}  // namespace

int RunImportCommand(int argc, char** argv) {
  Args args;
  ImportCommand c;
  int r = ParseArgs(argc, argv, args, [&](const std::string& name, bool has, auto& value) {
    if (name == "--no-repeats") return Flag("import", name, has, c.options.no_repeats);
    if (name == "--json") return Flag("import", name, has, c.json);
    std::string v;
    // Unknown names are turned away before value(v) runs, so an unknown last option is reported as
    // unknown, not as lacking a value.
    if (name != "-o" && name != "--output" && name != "--from" && name != "--start" &&
        name != "--replace" && name != "--encoding") {
      return NoOptions("import", name, has, value);
    }
    // The value may be attached or be the next argument, whatever that looks like: "-oOUT",
    // "--output=OUT" and "-o OUT" all give "OUT", and "-o --json" gives "--json".
    if (!value(v)) return Usage("import", "option '" + name + "' needs a value");
    if (name == "-o" || name == "--output") {
      // An empty name must not get through, since an empty output means standard output.
      if (v.empty()) return Usage("import", "the output file needs a name");
      c.output = v;
    } else if (name == "--from") {
      if (v == "tracery") {
        c.options.from = GrammarFormat::kTracery;
      } else if (v == "polygen") {
        c.options.from = GrammarFormat::kPolygen;
      } else {
        return Usage("import", "--from takes tracery or polygen, not '" + v + "'");
      }
    } else if (name == "--start") {
      if (v.empty()) return Usage("import", "--start needs the name of a symbol");
      c.options.start = v;
    } else if (name == "--replace") {
      if (!OneShiftJisCharacter(v)) {
        return Usage("import", "--replace takes one character that Shift_JIS holds, not '" + v + "'");
      }
      c.options.replace = v;
    } else {
      c.options.encoding = v;
    }
    return 0;
  });
  // A usage error found before --help wins over it; parsing stops at --help, so options after it
  // are not examined.
  if (r != 0) return r;
  if (args.help) return Print("import", kImportHelp);
  if (args.version) return PrintVersion("import");
  if (args.files.empty()) return Usage("import", "no grammar given");
  if (args.files.size() > 1) return Usage("import", "only one grammar, please");
  std::fflush(stdout);
  return RunImport(args.files[0], c, stdout, stderr);
}

}  // namespace zopdic
