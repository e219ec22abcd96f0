// analysis.h -- one reading of an editor's document: the text converted to the bytes that
// the library reads, the map between them, the scan, its model and check's problems. The features
// answer from it in byte offsets of the text; nothing here knows the protocol.
#ifndef ZOPDIC_LSP_ANALYSIS_H
#define ZOPDIC_LSP_ANALYSIS_H

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "checks/pipeline.h"
#include "checks/suggest.h"
#include "dictionary/model.h"
#include "dictionary/scan.h"
#include "problem.h"
#include "text/convert.h"
#include "text/positions.h"

namespace zopdic {

// A byte of the client's text that was no UTF-8, and the offset of the U+FFFD that stands
// for it in the server's text.
struct RepairedByte {
  uint64_t offset = 0;
  uint8_t byte = 0;
  bool operator==(const RepairedByte&) const = default;
};

// A range [begin, end) of byte offsets in a document's text.
struct TextRange {
  uint64_t begin = 0;
  uint64_t end = 0;
  bool operator==(const TextRange&) const = default;
};

// Whether the editor read the file in another encoding than Shift_JIS.
enum class Misread : uint8_t { kNo, kSure };

// One reading of a document, from which every feature answers. The check views its own
// members and never moves, so it is held by pointer; the model refers to its scan.
struct Analysis {
  uint64_t generation = 0;
  std::shared_ptr<const std::string> text;
  LineIndex lines;
  std::unique_ptr<TextCheck> check;  // the text's conversion, map, scan, problems and snags
  Model model;                       // the names and references of check->scan
  Misread misread = Misread::kNo;    // whether the editor read the file in another encoding
  uint64_t misread_at = 0;           // where the text shows it
  // The index of the model's names for suggestions, made once, by the first feature that
  // asks (SuggesterOf): most analyses are never asked.
  mutable std::once_flag suggester_made;
  mutable NameSuggester suggester;

  // The analysis of a check filled by CheckText, with the model of its scan built here.
  // Never fails (std::bad_alloc aside).
  explicit Analysis(std::unique_ptr<TextCheck> filled)
      : check(std::move(filled)), model(BuildModel(check->scan)) {}
};

// The suggester of the analysis's names, made at the first call. Never fails
// (std::bad_alloc aside).
const NameSuggester& SuggesterOf(const Analysis& a);

// Whether the editor read Shift_JIS bytes of text as something else, and where the text
// shows it first (at); repaired are the replacement characters that stand for bytes.
//
Misread LooksMisdecoded(std::string_view text, const std::vector<RepairedByte>& repaired,
                        uint64_t& at);

// The analysis of a text, or null when stale() says the document changed meanwhile: the
// text converted as check --from-utf8 converts a file, and check's problems of the result.
// uri names the document in the problems; the analysis keeps lines, the text's line index.
// A repaired byte is told as the byte it is: with shift_jis_bytes, as a Shift_JIS file's
// byte that is no character (RepairedByteProblem).
std::shared_ptr<Analysis> Analyse(const std::string& uri, std::shared_ptr<const std::string> text,
                                  LineIndex lines, const std::vector<RepairedByte>& repaired,
                                  bool shift_jis_bytes, uint64_t generation,
                                  const std::function<bool()>& stale);

// The analysis of a text made at once (for the features' own tests).
std::shared_ptr<Analysis> AnalyseText(const std::string& text);

}  // namespace zopdic

#endif  // ZOPDIC_LSP_ANALYSIS_H
