// problem.cpp -- the codes of the kinds of problems, a problem as JSON, and the listing
// that shows so many of a kind.
#include "problem.h"

#include <unordered_map>

#include "system/json.h"

namespace zopdic {

// Turns problems into what a face shows: a stable code, a message in the user's language, a JSON
// object, or a list cut to so many of each kind. Message text is made late: ProblemText picks the
// translated format, FormatMessage fills in its arguments, and an argument packed by Phrase goes
// through PhraseText, which translates it and calls FormatMessage again, so phrases can nest.
// Nothing here keeps state between calls. A new kind needs its case in the switch below, which has
// no default, so that a compiler can warn of one left out.
const char* ProblemCode(ProblemKind kind) {
  switch (kind) {
    case ProblemKind::kLongLine: return "long-line";
    case ProblemKind::kNulByte: return "nul-byte";
    case ProblemKind::kBrokenCharacter: return "broken-character";
    case ProblemKind::kIgnoredWordLines: return "ignored-word-lines";
    case ProblemKind::kTagWithoutName: return "tag-without-name";
    case ProblemKind::kInvalidTagName: return "invalid-tag-name";
    case ProblemKind::kContinuedIntoNothing: return "continued-into-nothing";
    case ProblemKind::kSwallowedTagLine: return "swallowed-tag-line";
    case ProblemKind::kEmptyFile: return "empty-file";
    case ProblemKind::kBadHeader: return "bad-header";
    case ProblemKind::kEofByte: return "eof-byte";
    case ProblemKind::kLoneCarriageReturns: return "lone-carriage-returns";
    case ProblemKind::kBinaryData: return "binary-data";
    case ProblemKind::kUtf8File: return "utf8-file";
    case ProblemKind::kUtf8ReadAsShiftJis: return "utf8-read-as-shift-jis";
    case ProblemKind::kUtf16File: return "utf16-file";
    case ProblemKind::kNoShiftJisForm: return "no-shift-jis-form";
    case ProblemKind::kUtf8CutShort: return "utf8-cut-short";
    case ProblemKind::kNotUtf8: return "not-utf8";
    case ProblemKind::kNotShiftJis: return "not-shift-jis";
    case ProblemKind::kYenSign: return "yen-sign";
    case ProblemKind::kReadApart: return "read-apart";
    case ProblemKind::kChangesBack: return "changes-back";
    case ProblemKind::kStrayByte: return "stray-byte";
    case ProblemKind::kCarriageReturnInLine: return "carriage-return-in-line";
    case ProblemKind::kMixedLineEnds: return "mixed-line-ends";
    case ProblemKind::kNoMain: return "no-main";
    case ProblemKind::kEmptyReference: return "empty-reference";
    case ProblemKind::kUndeclaredTag: return "undeclared-tag";
    case ProblemKind::kRedeclaredTag: return "redeclared-tag";
    case ProblemKind::kTagWithoutWords: return "tag-without-words";
    case ProblemKind::kUnreachedTag: return "unreached-tag";
    case ProblemKind::kRunsTogether: return "runs-together";
    case ProblemKind::kRunsIntoWord: return "runs-into-word";
    case ProblemKind::kEndRunsTogether: return "end-runs-together";
    case ProblemKind::kEndRunsIntoWord: return "end-runs-into-word";
    case ProblemKind::kPreparedEndRunsIntoWord: return "prepared-end-runs-into-word";
    case ProblemKind::kPreparationPasses: return "preparation-passes";
    case ProblemKind::kPreparationSize: return "preparation-size";
    case ProblemKind::kDeepPasses: return "deep-passes";
    case ProblemKind::kPassCycle: return "pass-cycle";
    case ProblemKind::kMaximSize: return "maxim-size";
    case ProblemKind::kEveryMaximPasses: return "every-maxim-passes";
    case ProblemKind::kEveryMaximSize: return "every-maxim-size";
    case ProblemKind::kCannotOpen: return "cannot-open";
    case ProblemKind::kNoConverter: return "no-converter";
    case ProblemKind::kImportDropped: return "import-dropped";
    case ProblemKind::kImportApproximated: return "import-approximated";
    case ProblemKind::kImportRenamed: return "import-renamed";
  }
  // Reached only by a value that none of the cases names.
  return "problem";
}

namespace {

// Phrase's form: a byte that no argument begins with, the format, and each argument as
// its length in digits, ':' and its bytes.
constexpr char kPhraseMark = '\x1F';

// The text of a phrase in language; what is not a whole phrase gives what it can.
std::string PhraseText(std::string_view phrase, Language language) {
  // Drops the mark, so the caller must have seen that the phrase is not empty and begins with it.
  phrase.remove_prefix(1);
  const size_t end = phrase.find('\0');
  const std::string format(phrase.substr(0, end));
  MessageArgs args;
  // Without a NUL the whole phrase is the format, and it has no arguments.
  std::string_view rest = end == std::string_view::npos ? std::string_view() : phrase.substr(end + 1);
  while (!rest.empty()) {
    size_t length = 0, i = 0;
    // The bound on length stops the digits once they claim more than what is left, so a long run
    // of them cannot overflow; the check after the loop then refuses the argument.
    while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9' && length < rest.size()) {
      length = length * 10 + static_cast<size_t>(rest[i++] - '0');
    }
    // A damaged argument ends the reading, and those before it are kept. The bytes left after the
    // ':' are rest.size() - i - 1, and the test of i before it keeps that from wrapping below
    // zero.
    if (i == rest.size() || rest[i] != ':' || rest.size() - i - 1 < length) break;
    args.emplace_back(rest.substr(i + 1, length));
    rest.remove_prefix(i + 1 + length);
  }
  // The catalogue is searched by the English format, so Phrase must be given the untranslated one.
  return FormatMessage(Translate(language, format.c_str()), args, language);
}

}  // namespace

// Packs the format and arguments into one string that can stand among ordinary arguments. With the
// arguments "ab" and "", the format and its NUL are followed by 2:ab0: and nothing more. As
// lengths are counted in bytes, an argument may itself hold digits, ':', NUL or another phrase.
std::string Phrase(const char* format, const MessageArgs& args) {
  std::string phrase(1, kPhraseMark);
  phrase += format;
  phrase += '\0';
  for (const std::string& a : args) phrase += std::to_string(a.size()) + ":" + a;
  return phrase;
}

// Goes through the format once and never scans what it has inserted, so a '%' inside an argument
// stays as it is.
std::string FormatMessage(std::string_view format, const MessageArgs& args, Language language) {
  std::string out;
  out.reserve(format.size());
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    size_t digits = 0;
    // Counts at most two digits after the '%', so "%100$s" is no placeholder and is copied as
    // written.
    while (c == '%' && digits < 2 && i + 1 + digits < format.size() &&
           format[i + 1 + digits] >= '0' && format[i + 1 + digits] <= '9') {
      ++digits;
    }
    if (c == '%' && i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      // Steps over the second '%', which would otherwise begin a placeholder of its own.
      ++i;
    } else if (digits > 0 && format[i + 1] != '0' && i + digits + 2 < format.size() &&
               format[i + digits + 1] == '$' && format[i + digits + 2] == 's') {
      // One or two digits, the first not 0, so the conversion cannot fail and the subtraction
      // cannot wrap: "%12$s" gives index 11.
      const size_t n = static_cast<size_t>(std::stoul(std::string(format.substr(i + 1, digits)))) - 1;
      if (n < args.size()) {
        const std::string& a = args[n];
        if (!a.empty() && a[0] == kPhraseMark) {
          out += PhraseText(a, language);
        } else {
          out += a;
        }
      }
      // Skips the digits, '$' and 's', and the loop's own step takes the '%'. This happens for a
      // missing argument too, which leaves no trace in the text.
      i += digits + 2;
    } else {
      out += c;
    }
  }
  return out;
}

// The count only chooses between the forms; a message that shows the number must also have it
// among its arguments.
std::string ProblemText(const Problem& p, Language language) {
  const char* format = p.many ? TranslatePlural(language, p.format, p.many, p.count)
                              : Translate(language, p.format);
  std::string text = FormatMessage(format, p.args, language);
  // The finished text goes in as a plain argument, its phrases already translated, so this outer
  // call needs no language.
  return p.once_loaded ? FormatMessage(Translate(language, N_("%1$s (once the file loads)")), {text})
                       : text;
}

const char* SeverityWord(Severity severity, Language language) {
  return Translate(language, severity == Severity::kError ? N_("error") : N_("warning"));
}

void AppendProblemJson(std::string& out, const Problem& p, const Place& at,
                       std::string_view message, std::string_view extra) {
  out += "{\"code\":";
  AppendJsonString(out, ProblemCode(p.kind));
  out += ",\"severity\":\"";
  // Written in English whatever language message is in, as programs compare this value.
  out += SeverityWord(p.severity);
  out += "\",\"line\":" + std::to_string(p.line);
  // The place comes from at, not from the offset, length and column that p itself carries.
  if (at.known) {
    out += ",\"column\":" + std::to_string(at.column) + ",\"offset\":" +
           std::to_string(at.offset) + ",\"length\":" + std::to_string(at.length);
  }
  out += ",\"message\":";
  AppendJsonString(out, message);
  out += extra;
  out += '}';
}

// Takes one pass in the order of problems. With shown at 2 and one kind at indexes 0, 1, 4 and 7,
// it lists 0 and 1 and adds one entry with first 0, first_hidden 4 and hidden 2. With shown at 0
// nothing is listed, and first equals first_hidden.
Listing ListProblems(const std::vector<Problem>& problems, uint64_t shown,
                     const std::function<bool(const Problem&)>& counted) {
  Listing l;
  l.listed.assign(problems.size(), false);
  struct Seen {
    uint64_t count = 0;
    size_t first = 0;
    size_t unlisted = 0;  // its index in l.unlisted + 1, or 0
  };
  std::unordered_map<unsigned, Seen> kinds;
  for (size_t i = 0; i < problems.size(); ++i) {
    const Problem& p = problems[i];
    if (counted && !counted(p)) continue;
    // Doubling the kind leaves the lowest bit for the severity, so errors and warnings of one kind
    // are counted apart: kind 1 has key 3 for errors and 2 for warnings.
    Seen& k = kinds[static_cast<unsigned>(p.kind) * 2u + (p.severity == Severity::kError ? 1u : 0u)];
    if (k.count++ == 0) k.first = i;
    if (k.count <= shown) {
      l.listed[i] = true;
      continue;
    }
    if (k.unlisted == 0) {
      l.unlisted.push_back(Unlisted{k.first, i, 0});
      // The size after the push is the index plus 1. An index stays good when the vector grows,
      // where a pointer to the entry would not.
      k.unlisted = l.unlisted.size();
    }
    ++l.unlisted[k.unlisted - 1].hidden;
  }
  return l;
}

}  // namespace zopdic
