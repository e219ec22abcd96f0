// check.cpp -- zopdic check: every problem of each dictionary, as FILE:LINE: lines for
// people or, with --json, as one JSON object a file for programs.
#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "commands/args.h"
#include "commands/commands.h"
#include "commands/output.h"
#include "problem.h"
#include "checks/pipeline.h"
#include "checks/stats.h"
#include "system/json.h"
#include "system/output.h"
#include "text/convert.h"
#include "text/cp932.h"
#include "text/display.h"
#include "text/positions.h"

namespace zopdic {
namespace {

const char kCheckHelp[] =
    "Usage: zopdic check FILE... [--from-utf8] [--all] [--json]\n"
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
    "                  where it has a place, severity and text) and the counts\n"
    "  -h, --help      show this help and exit\n"
    "      --version   show the version and exit\n"
    "\n"
    "Exit status: 0 when no file has an error, 1 when one has, 2 on a usage error.\n";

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
FileCheck CheckFile(const std::string& path, bool from_utf8, DictionaryFile& file) {
  file = ReadDictionaryFile(path, from_utf8, Unconverted::kSubstituted);
  FileCheck c;
  if (file.status == FileStatus::kCannotOpen) {
    AddProblem(c.problems, 0, Severity::kError, ProblemKind::kCannotOpen,
               "cannot open the file (" + file.open_error + "); the library's load result would be 1");
  } else if (file.status == FileStatus::kDoesNotConvert) {
    std::string reason = file.report;
    if (reason.rfind("zopdic: ", 0) == 0) reason.erase(0, 8);
    while (!reason.empty() && reason.back() == '\n') reason.pop_back();
    AddProblem(c.problems, 0, Severity::kError, ProblemKind::kNoConverter, reason);
  } else {
    c.problems = CheckProblems(path, file);
  }
  for (const Problem& p : c.problems) (p.severity == Severity::kError ? c.errors : c.warnings) += 1;
  return c;
}

std::string Summary(const std::string& path, uint64_t errors, uint64_t warnings) {
  if (errors == 0 && warnings == 0) return path + ": no problems\n";
  if (errors == 0) return path + ": " + Counted(warnings, "warning", "warnings") + "\n";
  return path + ": " + Counted(errors, "error", "errors") + ", " +
         Counted(warnings, "warning", "warnings") + "\n";
}

const char* SeverityWord(Severity s) { return s == Severity::kError ? "error" : "warning"; }

// Problems shown of one kind in a file before the rest of that kind are only counted.
constexpr uint64_t kShownOfAKind = 20;

// What makes problems of one kind: their kind, and the severity.
unsigned KindKey(const Problem& p) {
  return static_cast<unsigned>(p.kind) * 2u + (p.severity == Severity::kError ? 1u : 0u);
}

// Writes the problems of a file as lines for people. Without all, counts the problems of
// a kind past the first 20 in one line.
void PutPlain(const std::string& path, const DictionaryFile& file, const FileCheck& c, bool all,
              Writer& w) {
  if (file.status == FileStatus::kDoesNotConvert) {  // iconv cannot convert at all
    w.Put(file.report);
    w.Put(Summary(path, c.errors, c.warnings));
    return;
  }
  struct Kind {
    uint64_t seen = 0;
    const Problem* first = nullptr;
  };
  std::unordered_map<unsigned, Kind> kinds;
  std::vector<unsigned> capped;  // kinds with problems not shown, in order of their first
  for (const Problem& p : c.problems) {
    if (!all) {
      unsigned key = KindKey(p);
      Kind& k = kinds[key];
      if (k.seen++ == 0) k.first = &p;
      if (k.seen == kShownOfAKind + 1) capped.push_back(key);
      if (k.seen > kShownOfAKind) continue;
    }
    std::string place;  // none for the file as a whole
    if (p.kind != ProblemKind::kCannotOpen) place = std::to_string(p.line) + ":";
    if (p.column > 0) place += std::to_string(p.column) + ":";
    w.Put(path + ":" + place + " " + SeverityWord(p.severity) + ": " + p.text + "\n");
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
    w.Put(path + ": " + (error ? "error: " : "warning: ") + Thousands(k.seen - kShownOfAKind) +
          " more " + (error ? "errors" : "warnings") + " like \"" + like +
          "\" are not shown (--all lists them)\n");
  }
  w.Put(Summary(path, c.errors, c.warnings));
}

// A problem's place in the file's own bytes: its first byte and bytes, and the column of
// its first character in the file's own encoding (Shift_JIS, or UTF-8 with --from-utf8).
struct Place {
  bool known = false;
  uint64_t offset = 0;
  uint64_t length = 0;
  uint64_t column = 0;
};

// The places of the problems of a file read.
std::vector<Place> Places(const DictionaryFile& file, const std::vector<Problem>& problems) {
  std::vector<Place> places(problems.size());
  if (file.status != FileStatus::kRead) return places;
  std::string_view source = file.source;
  if (!file.from_utf8) {  // what has a column is a character that the library reads apart
    std::vector<Snagged> apart = ReadApartPlaces(source);
    std::vector<size_t> snag_of = SnagsOfProblems(problems, apart);
    for (size_t i = 0; i < problems.size(); ++i) {
      const Problem& p = problems[i];
      if (snag_of[i]) {
        const Snagged& snag = apart[snag_of[i] - 1];
        places[i] = Place{true, snag.offset, snag.length, p.column};
        continue;
      }
      if (p.offset == kNoOffset || p.offset > source.size()) continue;
      uint64_t line_begin = p.offset == 0 ? std::string_view::npos : source.rfind('\n', p.offset - 1);
      line_begin = line_begin == std::string_view::npos ? 0 : line_begin + 1;
      places[i] = Place{true, p.offset, p.length, Cp932Characters(source, line_begin, p.offset) + 1};
    }
    return places;
  }
  const std::vector<Snagged>& snags = file.conversion.snags;
  ByteMap map = MapBytes(source, file.conversion.bytes, snags, true);
  std::vector<size_t> snag_of = SnagsOfProblems(problems, snags);
  for (size_t i = 0; i < problems.size(); ++i) {
    const Problem& p = problems[i];
    const Snagged* snag = snag_of[i] ? &snags[snag_of[i] - 1] : nullptr;
    if (!snag && p.offset == kNoOffset) continue;
    uint64_t begin = 0, end = 0, line_begin = 0, line_end = 0;
    ProblemRange(map, p, snag, begin, end);
    LineBounds(map, p.line, line_begin, line_end);
    uint64_t column = p.column > 0 ? p.column : Utf8Characters(source, line_begin, begin) + 1;
    places[i] = Place{true, begin, end - begin, column};
  }
  return places;
}

// Writes the check of a file as one line of JSON.
void PutJson(const std::string& path, const DictionaryFile& file, const FileCheck& c, Writer& w) {
  std::vector<Place> places = Places(file, c.problems);
  std::string out = "{\"file\":";
  AppendJsonString(out, path);
  out += ",\"problems\":[";
  for (size_t i = 0; i < c.problems.size(); ++i) {
    const Problem& p = c.problems[i];
    if (i > 0) out += ',';
    out += "{\"code\":";
    AppendJsonString(out, ProblemCode(p.kind));
    out += ",\"severity\":\"" + std::string(SeverityWord(p.severity)) + "\"";
    out += ",\"line\":" + std::to_string(p.line);
    const Place& at = places[i];
    if (at.known) {
      out += ",\"column\":" + std::to_string(at.column) + ",\"offset\":" + std::to_string(at.offset) +
             ",\"length\":" + std::to_string(at.length);
    }
    out += ",\"text\":";
    AppendJsonString(out, p.text);
    out += '}';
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
  for (size_t i = 0; i < args.files.size() && w.error == 0; ++i) {
    const std::string& path = args.files[i];
    DictionaryFile file;
    FileCheck c = CheckFile(path, from_utf8, file);
    if (json) {
      PutJson(path, file, c, w);
    } else {
      PutPlain(path, file, c, all, w);
    }
    any_error |= c.errors > 0;
  }
  w.Flush();
  if (w.error) return OutputLost(stderr, "check", w.error);
  return any_error ? 1 : 0;
}

}  // namespace zopdic
