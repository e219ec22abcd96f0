// check.cpp -- zopdic check: every problem of each dictionary, as FILE:LINE: lines for
// people or, with --json, as one JSON object a file for programs.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "checks/encoding.h"
#include "commands/args.h"
#include "commands/commands.h"
#include "commands/output.h"
#include "problem.h"
#include "checks/pipeline.h"
#include "system/json.h"
#include "system/output.h"
#include "system/program.h"
#include "text/convert.h"
#include "text/display.h"

namespace zopdic {
namespace {

constexpr const char* kCheckHelp =
    N_("Usage: zopdic check FILE... [--from-utf8] [--all] [--json]\n"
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
    "      --json      write one JSON object a file, one a line: the file, its problems\n"
    "                  (every one, each with its code, line, column and byte offset\n"
    "                  where it has a place, severity and message) and the counts\n"
    "  -h, --help      show this help and exit\n"
    "      --version   show the version and exit\n"
    "\n"
    "Exit status: 0 when no file has an error, 1 when one has, 2 on a usage error.\n");

// The problems of one file, and what they count.
struct FileCheck {
  std::vector<Problem> problems;
  uint64_t errors = 0;
  uint64_t warnings = 0;
};

// Reads and checks the file at path. With from_utf8, reads and converts it as convert
// does, with a substitute for each character or byte that does not convert: convert's
// errors stand at their places, and the rest is checked. A file that cannot be read, or
// that iconv cannot convert at all, has one problem of the file as a whole (line 0).
FileCheck CheckFile(const std::string& path, bool from_utf8, DictionaryFile& file,
                    Language language) {
  file = ReadDictionaryFile(path, from_utf8, Unconverted::kSubstituted, language);
  FileCheck c;
  if (file.status == FileStatus::kCannotOpen) {
    AddProblem(c.problems, 0, Severity::kError, ProblemKind::kCannotOpen,
               N_("cannot open the file (%1$s); the library's load result would be 1"),
               {file.open_error});
  } else if (file.status == FileStatus::kDoesNotConvert) {  // with substitutes, only this
    AddProblem(c.problems, 0, Severity::kError, ProblemKind::kNoConverter, kNoConverter);
  } else {
    c.problems = CheckProblems(path, file);
  }
  for (const Problem& p : c.problems) (p.severity == Severity::kError ? c.errors : c.warnings) += 1;
  return c;
}

std::string Summary(const std::string& path, uint64_t errors, uint64_t warnings,
                    Language language) {
  if (errors == 0 && warnings == 0) return path + ": " + Translate(language, N_("no problems")) + "\n";
  const PluralMessage w = NP_("%1$s warning", "%1$s warnings");
  const std::string counted_warnings = FormatMessage(
      TranslatePlural(language, w.one, w.many, warnings), {std::to_string(warnings)});
  if (errors == 0) return path + ": " + counted_warnings + "\n";
  const PluralMessage e = NP_("%1$s error", "%1$s errors");
  return path + ": " +
         FormatMessage(Translate(language, N_("%1$s, %2$s")),
                       {FormatMessage(TranslatePlural(language, e.one, e.many, errors),
                                      {std::to_string(errors)}),
                        counted_warnings}) +
         "\n";
}

// Problems shown of one kind in a file before the rest of that kind are only counted.
constexpr uint64_t kShownOfAKind = 20;

// Writes the problems of a file as lines for people. Without all, counts the problems of
// a kind past the first 20 in one line.
void PutPlain(const std::string& path, const DictionaryFile& file, const FileCheck& c, bool all,
              Language language, Writer& w) {
  if (file.status == FileStatus::kDoesNotConvert) {  // iconv cannot convert at all
    w.Put(file.report);
    w.Put(Summary(path, c.errors, c.warnings, language));
    return;
  }
  Listing listing = ListProblems(c.problems, all ? UINT64_MAX : kShownOfAKind);
  for (size_t i = 0; i < c.problems.size(); ++i) {
    if (!listing.listed[i]) continue;
    const Problem& p = c.problems[i];
    std::string place;  // none for the file as a whole
    if (p.kind != ProblemKind::kCannotOpen) place = std::to_string(p.line) + ":";
    if (p.column > 0) place += std::to_string(p.column) + ":";
    w.Put(path + ":" + place + " " + SeverityWord(p.severity, language) + ": " +
          ProblemText(p, language) + "\n");
  }
  for (const Unlisted& k : listing.unlisted) {
    const Problem& first = c.problems[k.first];
    bool error = first.severity == Severity::kError;
    const std::string text = ProblemText(first, language);
    size_t cut = std::min<size_t>(text.size(), 60);
    while (cut < text.size() && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
      --cut;  // not inside a UTF-8 character
    }
    std::string like = text.substr(0, cut) + (cut < text.size() ? "..." : "");
    const char* more = error ? N_("%1$s more errors like \"%2$s\" are not shown (--all lists them)")
                             : N_("%1$s more warnings like \"%2$s\" are not shown (--all lists "
                                  "them)");
    w.Put(path + ": " + SeverityWord(first.severity, language) + ": " +
          FormatMessage(Translate(language, more),
                        {Thousands(k.hidden), like}) +
          "\n");
  }
  w.Put(Summary(path, c.errors, c.warnings, language));
}

// Writes the check of a file as one line of JSON.
void PutJson(const std::string& path, const DictionaryFile& file, const FileCheck& c,
             Language language, Writer& w) {
  std::vector<Place> places(c.problems.size());
  if (file.status == FileStatus::kRead) {
    places = PlaceProblems(file.source, file.from_utf8, file.conversion, c.problems);
  }
  std::string out = "{\"file\":";
  AppendJsonString(out, path);
  out += ",\"problems\":[";
  for (size_t i = 0; i < c.problems.size(); ++i) {
    const Problem& p = c.problems[i];
    if (i > 0) out += ',';
    const std::string message = ProblemText(p, language);
    // The message's former key, kept for a release, and kept English: programs that still
    // read it matched its words, which a translation would change under them.
    std::string text = ",\"text\":";
    AppendJsonString(text, language == Language::kEnglish ? message : ProblemText(p));
    AppendProblemJson(out, p, places[i], message, text);
    if (out.size() > (1 << 16)) {
      w.Put(out);
      out.clear();
    }
  }
  out += "],\"errors\":" + std::to_string(c.errors) + ",\"warnings\":" + std::to_string(c.warnings) +
         "}\n";
  w.Put(out);
}

}  // namespace

int RunCheckCommand(int argc, char** argv) {
  Args args;
  bool from_utf8 = false, all = false, json = false;
  int r = ParseCommand("check", kCheckHelp, Files::kAny, argc, argv, args,
                       [&](const std::string& name, bool has, auto& value) {
                         if (name == "--all") return Flag("check", name, has, all);
                         if (name == "--json") return Flag("check", name, has, json);
                         return FromUtf8Option("check", name, has, value, from_utf8);
                       });
  if (r != kGoOn) return r;
  Writer w;
  bool any_error = false;
  const Language language = ProcessLanguage();
  for (size_t i = 0; i < args.files.size() && w.error == 0; ++i) {
    const std::string& path = args.files[i];
    DictionaryFile file;
    FileCheck c = CheckFile(path, from_utf8, file, language);
    if (json) {
      PutJson(path, file, c, language, w);
    } else {
      PutPlain(path, file, c, all, language, w);
    }
    any_error |= c.errors > 0;
  }
  w.Flush();
  if (w.error) return OutputLost(stderr, "check", w.error);
  return any_error ? 1 : 0;
}

}  // namespace zopdic
