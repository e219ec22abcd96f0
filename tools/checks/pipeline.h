// pipeline.h -- the one place that runs every check in order: for a file's bytes as zopdic
// check reads them, and for an editor's text, with the range of each problem in it.
// It may use text/, dictionary/ and the other checks; the faces call it and nothing below it.
#ifndef ZOPDIC_PIPELINE_H
#define ZOPDIC_PIPELINE_H

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "checks/encoding.h"
#include "dictionary/scan.h"
#include "problem.h"
#include "text/convert.h"
#include "text/positions.h"
#include "text/utf8.h"

namespace zopdic {

// Adds to problems what only the whole dictionary shows, in this order: a missing Main,
// fixed tags whose preparation can fail, references to undeclared tags, tags without
// words, tags that Main does not reach, names declared twice, references that run
// together in prepared texts, maxims that fail whatever words are chosen, maxims that
// can need more than 16 passes, and maxims that can outgrow 256 MiB. In a file that the
// library refuses (load_result 2 or 4) the errors found here are reported as warnings,
// since the library stops before it meets them.
void CheckDictionary(const DicScan& scan, std::vector<Problem>& problems);

// Every problem that check reports for a dictionary read by ReadDictionaryFile (status
// kRead), for a file named path: what the conversion says, each at its line and column,
// what the lines show, and what the whole dictionary shows; sorted by line, with what the
// conversion says first on its line, and each problem once. A Shift_JIS file that is
// UTF-8 gets the note of NoteUtf8Dictionary.
std::vector<Problem> CheckProblems(const std::string& path, const DictionaryFile& file);

// The same for the parts of a file so read (its source, conversion and from_utf8) and
// scan, the scan of the bytes that the library reads, which the caller keeps.
std::vector<Problem> CheckProblems(const std::string& path, std::string_view source,
                                   const Conversion& conversion, bool from_utf8,
                                   const DicScan& scan);

// Each of check's problems of source, the bytes checked, placed in them: the place of
// what the conversion says (conversion's snags for from_utf8, else the characters that
// the library reads apart), else the bytes the problem is about, mapped from the bytes
// that the library reads to source; a problem about its line or file is not placed.
// Never fails.
std::vector<Place> PlaceProblems(std::string_view source, bool from_utf8,
                                 const Conversion& conversion,
                                 const std::vector<Problem>& problems);

// The places of problems that AddSnagProblems made of snags, one for each, in the source
// converted. Never fails.
std::vector<Place> SnagPlaces(const std::vector<Snagged>& snags,
                              const std::vector<Problem>& problems);

// A dictionary checked for an editor: check's problems, and what places each of them in
// the text that the editor shows. It keeps views of that text, which must outlive it, and
// of its own members, so it is filled in place and never copied or moved.
struct TextCheck {
  Conversion conversion;  // of an editor's UTF-8 text to the bytes that the library reads
                          // (a substitute where it does not convert); empty for Shift_JIS
  ByteMap map;            // between the text and the bytes that the library reads
  DicScan scan;           // of those bytes
  std::vector<Problem> problems;  // check's, sorted by line
  std::vector<size_t> snag_of;    // per problem: its snag of the conversion + 1, or 0
  std::vector<Place> places;      // per problem: its place in the bytes checked (the text,
                                  // or the Shift_JIS bytes of CheckShiftJis)
  bool sjis = false;              // the bytes checked are Shift_JIS (CheckShiftJis)
  TextCheck() = default;
  TextCheck(const TextCheck&) = delete;
  TextCheck& operator=(const TextCheck&) = delete;
};

// Checks an editor's UTF-8 text, converted as check --from-utf8 converts a file, but with
// a substitute in each place that does not convert, so that the rest is checked; name
// stands for the file in the problems' texts. Returns false, with check half filled, as
// soon as stale() says that the answer is no longer wanted. Never fails otherwise.
bool CheckText(const std::string& name, std::string_view text, TextCheck& check,
               const std::function<bool()>& stale);

// Checks the Shift_JIS bytes of a file as check does, and places the problems in them
// and in text, what the bytes convert to in UTF-8, which it makes. Returns false, with
// the problems placed in the bytes but not in text, when some byte is no character (text
// then holds no text).
bool CheckShiftJis(const std::string& name, std::string_view bytes, std::string& text,
                   TextCheck& check);

// The range [begin, end) in the text of check's problem i: its place, else its whole
// line. Never fails.
void ProblemRange(const TextCheck& check, size_t i, uint64_t& begin, uint64_t& end);

}  // namespace zopdic

#endif  // ZOPDIC_PIPELINE_H
