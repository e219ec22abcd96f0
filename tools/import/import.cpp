// import.cpp -- a grammar brought over as a dictionary, and the report of the import.
#include "import/import.h"

#include <algorithm>
#include <tuple>

#include "checks/pipeline.h"
#include "dictionary/scan.h"
#include "import/messages.h"
#include "import/model.h"
#include "import/polygen.h"
#include "import/tracery.h"
#include "import/write.h"
#include "system/json.h"
#include "text/convert.h"
#include "text/utf8.h"

namespace zopdic {

using namespace grammar;

namespace {

namespace msg = import_messages;

// Notes shown of one kind before the rest are only counted, as check shows its problems.
constexpr uint64_t kShownOfAKind = 20;

// The line, column (characters from 1) and length of the character at offset of bytes.
Place PlaceIn(std::string_view bytes, uint64_t offset, uint32_t& line) {
  Place p;
  line = 0;
  if (offset == kNoPlace || offset > bytes.size()) return p;
  line = 1;
  uint64_t line_start = 0;
  for (uint64_t i = 0; i < offset; ++i) {
    // Only a line feed ends a line, so CR LF counts once and a carriage return alone does not
    // count.
    if (bytes[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  p.known = true;
  p.offset = offset;
  p.column = static_cast<uint32_t>(Utf8Characters(bytes, line_start, offset) + 1);
  // At the very end there is no character to measure, so the length is 0 and nothing past the
  // buffer is read.
  p.length = offset < bytes.size()
                 ? UnitLength(reinterpret_cast<const unsigned char*>(bytes.data()) + offset,
                              bytes.size() - offset, Direction::kToSjis)
                 : 0;
  return p;
}

// The kinds of check's problems that ImportGrammar repeats as notes on the grammar, since a limit
// on passes changes what the grammar can give.
bool IsPassLimit(ProblemKind k) {
  return k == ProblemKind::kDeepPasses || k == ProblemKind::kPassCycle ||
         k == ProblemKind::kEveryMaximPasses;
}

std::string Thousands(uint64_t n) { return std::to_string(n); }

}  // namespace

const char* NoteWord(ProblemKind kind, Language language) {
  switch (kind) {
    case ProblemKind::kImportDropped: return Translate(language, N_("dropped"));
    case ProblemKind::kImportRenamed: return Translate(language, N_("renamed"));
    // Every other kind counts as approximated, just as the tally at the end of ImportGrammar does,
    // so the words in the report and the totals agree. A new kind of note needs a case in both.
    default: return Translate(language, N_("approximated"));
  }
}

// Reads the grammar into a Dictionary, writes that out, checks the written text, and only then
// turns the notes gathered in d into r.notes. An early return therefore leaves ok false, with the
// reason in error and no notes.
ImportResult ImportGrammar(std::string_view bytes, const ImportOptions& options,
                           const std::string& name) {
  ImportResult r;
  GrammarFormat format = options.from;
  if (format == GrammarFormat::kDetect) {
    // Polygen is only provisional here: when the format was detected, LooksLikePolygen must agree
    // further down, or the import ends with kNotAGrammar. A format that the caller names skips
    // both tests, so its own reader judges the bytes.
    format = LooksLikeTracery(bytes) ? GrammarFormat::kTracery : GrammarFormat::kPolygen;
  }
  r.format = format;
  Dictionary d;
  ReadOptions read;
  read.start = options.start;
  read.kind = options.no_repeats ? TagKind::kPlain : TagKind::kRepeatable;
  if (format == GrammarFormat::kTracery) {
    if (!ReadTracery(bytes, read, d, r.error)) return r;
    d.comments.push_back(FormatMessage(msg::kHeaderComment, {"Tracery"}));
  } else if (options.from == GrammarFormat::kPolygen || LooksLikePolygen(bytes)) {
    if (!ReadPolygen(bytes, read, options.encoding, d, r.error)) return r;
    // Put in front, so that the header precedes any comments the reader left in d.
    d.comments.insert(d.comments.begin(), FormatMessage(msg::kHeaderComment, {"polygen"}));
  } else {
    r.error = msg::kNotAGrammar;
    return r;
  }
  WriteOptions write;
  // The writer gets the same kind of tag as the reader, so no_repeats governs both.
  write.demoted = read.kind;
  write.replace = options.replace;
  Written written = WriteDictionary(d, write);
  // Set before the check: errors that check finds are counted in r.errors but do not make the
  // import fail.
  r.ok = true;
  r.dictionary = std::move(written.text);
  // Symbols and rules are counted in the grammar, while tags, words and references are those of
  // the dictionary as written; the summary sets the two side by side.
  r.symbols = d.symbols;
  r.rules = d.rules;
  r.tags = written.tags;
  r.words = written.words;
  r.refs = written.refs;

  // What check makes of the dictionary, as check --from-utf8 reads it.
  Conversion conversion = Convert(r.dictionary, Direction::kToSjis, Unconverted::kSubstituted);
  if (!conversion.converter_missing) {
    DicScan scan = ScanDictionary(conversion.bytes.data(), conversion.bytes.size(), false);
    r.checked = CheckProblems(name, r.dictionary, conversion, true, scan);
    r.checked_places = PlaceProblems(r.dictionary, true, conversion, r.checked);
  } else {
    AddProblem(r.checked, 0, Severity::kError, ProblemKind::kNoConverter, kNoConverter);
    // One place with known false for the one problem, so that checked_places stays parallel to
    // checked.
    r.checked_places.resize(1);
  }
  for (const Problem& p : r.checked) {
    (p.severity == Severity::kError ? r.errors : r.warnings) += 1;
    if (!IsPassLimit(p.kind)) continue;
    uint64_t at = p.line >= 1 && p.line <= written.line_at.size() ? written.line_at[p.line - 1]
                                                                  : kNoPlace;
    // The problem stays in r.checked and also becomes a note, so a dictionary that meets the pass
    // limit is not exact(). This must come before the sort, which puts the note among the others.
    AddNote(d, ProblemKind::kImportApproximated, at, msg::kPassLimit, {ProblemText(p)});
  }

  // The notes in the order of their places, each once.
  std::stable_sort(d.notes.begin(), d.notes.end(), [](const Note& a, const Note& b) {
    // Notes without a place get key 0 and the others their offset plus 1, so the former come
    // first, even before a note at offset 0. Being stable, the sort keeps notes of one place in
    // the order they were added.
    return (a.at == kNoPlace ? 0 : a.at + 1) < (b.at == kNoPlace ? 0 : b.at + 1);
  });
  // std::unique compares only neighbours, hence the sort before it.
  d.notes.erase(std::unique(d.notes.begin(), d.notes.end(),
                            [](const Note& a, const Note& b) {
                              // The view makes this compare the text of the formats and not their
                              // addresses.
                              return a.at == b.at && a.kind == b.kind &&
                                     std::string_view(a.format) == b.format && a.args == b.args;
                            }),
                d.notes.end());
  for (const Note& n : d.notes) {
    uint32_t line = 0;
    Place place = PlaceIn(bytes, n.at, line);
    Problem p{line, Severity::kWarning, n.kind, n.format, n.args};
    if (place.known) {
      p.offset = place.offset;
      p.length = static_cast<uint32_t>(place.length);
      p.column = place.column;
    }
    // Notes and places grow together: ImportReportJson reads both with one index.
    r.notes.push_back(std::move(p));
    r.places.push_back(place);
    (n.kind == ProblemKind::kImportDropped    ? r.dropped
     : n.kind == ProblemKind::kImportRenamed ? r.renamed
                                              : r.approximated) += 1;
  }
  return r;
}

std::string ImportReport(const std::string& grammar_name, const std::string& dictionary_name,
                         const ImportResult& r, const ImportOptions& options,
                         Language language) {
  std::string out;
  // The listing flags the notes to print one by one and gives, for the rest, the first note of
  // each kind and how many are hidden.
  Listing listing = ListProblems(r.notes, kShownOfAKind);
  for (size_t i = 0; i < r.notes.size(); ++i) {
    if (!listing.listed[i]) continue;
    const Problem& p = r.notes[i];
    std::string place = grammar_name + ":";
    if (p.line > 0) place += std::to_string(p.line) + ":" + std::to_string(p.column) + ":";
    out += place + " " + NoteWord(p.kind, language) + ": " + ProblemText(p, language) + "\n";
  }
  for (const Unlisted& k : listing.unlisted) {
    const Problem& first = r.notes[k.first];
    std::string text = ProblemText(first, language);
    // The sample is cut at 60 bytes, then moved back while the cut falls on a UTF-8 continuation
    // byte (10xxxxxx). With a three-byte character at bytes 59 to 61 the cut goes from 60 to 59,
    // so no character is split.
    size_t cut = std::min<size_t>(text.size(), 60);
    while (cut < text.size() && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
      --cut;
    }
    out += grammar_name + ": " + NoteWord(first.kind, language) + ": " +
           FormatMessage(Translate(language, msg::kMoreNotes), {Thousands(k.hidden),
                                           text.substr(0, cut) + (cut < text.size() ? "..." : "")}) +
           "\n";
  }
  Listing checked = ListProblems(r.checked, kShownOfAKind);
  for (size_t i = 0; i < r.checked.size(); ++i) {
    if (!checked.listed[i]) continue;
    const Problem& p = r.checked[i];
    std::string place = dictionary_name + ":";
    if (p.line > 0) place += std::to_string(p.line) + ":";
    // Tested apart from the line, since a problem may have a line and no column.
    if (p.column > 0) place += std::to_string(p.column) + ":";
    out += place + " " + SeverityWord(p.severity, language) + ": " + ProblemText(p, language) + "\n";
  }
  for (const Unlisted& k : checked.unlisted) {
    const Problem& first = r.checked[k.first];
    out += dictionary_name + ": " + SeverityWord(first.severity, language) + ": " +
           FormatMessage(Translate(language, msg::kMoreNotes), {Thousands(k.hidden), ProblemText(first, language).substr(0, 60)}) +
           "\n";
  }
  // The kind of tag is taken from options, not from r, so the caller must pass the options that
  // the import was made with.
  out += grammar_name + ": " + Translate(language, options.no_repeats ? msg::kNoRepeatsChosen : msg::kRepeatsChosen) + "\n";
  out += grammar_name + ": " +
         FormatMessage(Translate(language, msg::kSummary),
                       {std::to_string(r.symbols), std::to_string(r.tags), std::to_string(r.rules),
                        std::to_string(r.words), std::to_string(r.refs), std::to_string(r.dropped),
                        std::to_string(r.approximated), std::to_string(r.renamed)}) +
         "\n";
  out += grammar_name + ": " +
         FormatMessage(Translate(language, msg::kSummaryCheck), {std::to_string(r.errors), std::to_string(r.warnings)}) +
         "\n";
  return out;
}

std::string ImportReportJson(const std::string& grammar_name, const std::string& dictionary_name,
                             const ImportResult& r, Language language) {
  std::string out;
  auto put = [&](const std::string& file, const Problem& p, const Place& place) {
    std::string extra = ",\"file\":";
    AppendJsonString(extra, file);
    AppendProblemJson(out, p, place, ProblemText(p, language), extra);
    out += '\n';
  };
  // Every note is written, without the limit of the text report. The index into places is not
  // tested: r must come from ImportGrammar, which keeps the two lists equally long.
  for (size_t i = 0; i < r.notes.size(); ++i) put(grammar_name, r.notes[i], r.places[i]);
  for (size_t i = 0; i < r.checked.size(); ++i) {
    put(dictionary_name, r.checked[i], i < r.checked_places.size() ? r.checked_places[i] : Place{});
  }
  out += "{\"summary\":{\"file\":";
  AppendJsonString(out, grammar_name);
  out += ",\"format\":\"";
  out += r.format == GrammarFormat::kPolygen ? "polygen" : "tracery";
  out += "\",\"symbols\":" + std::to_string(r.symbols) + ",\"tags\":" + std::to_string(r.tags) +
         ",\"rules\":" + std::to_string(r.rules) + ",\"words\":" + std::to_string(r.words) +
         ",\"references\":" + std::to_string(r.refs) + ",\"dropped\":" + std::to_string(r.dropped) +
         ",\"approximated\":" + std::to_string(r.approximated) +
         ",\"renamed\":" + std::to_string(r.renamed) + ",\"errors\":" + std::to_string(r.errors) +
         ",\"warnings\":" + std::to_string(r.warnings) + "}}\n";
  return out;
}

}  // namespace zopdic
