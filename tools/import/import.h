// import.h -- a grammar of another random-text tool (Tracery, polygen) brought over as a
// dictionary in the UTF-8 authoring form, with the report of what did not come across
// exactly and what check makes of the dictionary.
#ifndef ZOPDIC_IMPORT_IMPORT_H
#define ZOPDIC_IMPORT_IMPORT_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "problem.h"

namespace zopdic {

enum class GrammarFormat : uint8_t { kDetect, kTracery, kPolygen };

struct ImportOptions {
  GrammarFormat from = GrammarFormat::kDetect;
  bool no_repeats = false;  // plain tags (*) instead of repeatable ones (-)
  std::string start;        // the symbol that becomes Main; empty: the format's own
  std::string replace;      // written for each character that Shift_JIS cannot hold
  std::string encoding;     // of a polygen file that is not UTF-8; empty: Latin-1
};

struct ImportResult {
  bool ok = false;
  std::string error;  // when !ok: why the bytes are no grammar; nothing was made
  GrammarFormat format = GrammarFormat::kDetect;
  std::string dictionary;              // the UTF-8 authoring form
  std::vector<Problem> notes;          // what did not come across exactly, by place
  std::vector<Place> places;           // of each note in the grammar's bytes
  std::vector<Problem> checked;        // check's problems of the dictionary
  std::vector<Place> checked_places;   // of each in the dictionary
  uint64_t symbols = 0, rules = 0, tags = 0, words = 0, refs = 0;
  uint64_t dropped = 0, approximated = 0, renamed = 0;
  uint64_t errors = 0, warnings = 0;   // check's
  bool exact() const { return dropped == 0 && approximated == 0; }
};

// Imports the grammar bytes. name stands for the dictionary in check's texts. Never
// fails otherwise than with ok false and the reason in error.
ImportResult ImportGrammar(std::string_view bytes, const ImportOptions& options,
                           const std::string& name);

// The report for people, in language: a line for each note (at most 20 of a kind, then a line that
// counts the rest), "GRAMMAR:LINE:COLUMN: dropped|approximated|renamed: TEXT"; check's
// problems of the dictionary as check prints them under dictionary_name; and the summary.
std::string ImportReport(const std::string& grammar_name, const std::string& dictionary_name,
                         const ImportResult& r, const ImportOptions& options,
                         Language language = Language::kEnglish);

// The same as JSON Lines: each note and each of check's problems as the object that
// check --json writes for a problem, with the member "file", then one line
// {"summary":{...}}.
std::string ImportReportJson(const std::string& grammar_name, const std::string& dictionary_name,
                             const ImportResult& r, Language language = Language::kEnglish);

// "dropped", "approximated" or "renamed" for a note's kind, in language.
const char* NoteWord(ProblemKind kind, Language language = Language::kEnglish);

}  // namespace zopdic

#endif  // ZOPDIC_IMPORT_IMPORT_H
