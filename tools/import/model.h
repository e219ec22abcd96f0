// model.h -- a grammar brought over from another tool, as the tags and words it becomes:
// each word a run of literal text and references, each piece knowing where in the
// grammar's file it came from, and the report of what did not come across exactly.
#ifndef ZOPDIC_IMPORT_MODEL_H
#define ZOPDIC_IMPORT_MODEL_H

#include <cstdint>
#include <string>
#include <vector>

#include "problem.h"

namespace zopdic::grammar {

// A place in the grammar's bytes.
constexpr uint64_t kNoPlace = UINT64_MAX;

// The places of the bytes of a text, four bytes each (a text holds millions of them):
// kNoPlace is kept as UINT32_MAX, and so is a place past 4 GiB.
using BytePlaces = std::vector<uint32_t>;

// A place kept in BytePlaces, as a place.
inline uint64_t PlaceOf(uint32_t at) { return at == UINT32_MAX ? kNoPlace : at; }

// A place as BytePlaces keep it.
inline uint32_t Kept(uint64_t at) { return at >= UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(at); }

// Literal text (UTF-8, as the maxim is to show it) or a reference to a tag.
struct Piece {
  bool is_ref = false;
  std::string text;         // the literal text
  BytePlaces at;            // for literal text: the grammar offset of each of its bytes
  uint32_t tag = 0;         // for a reference: the tag it refers to
  uint64_t ref_at = kNoPlace;  // for a reference: its place
};

struct Word {
  std::vector<Piece> pieces;
  uint64_t at = kNoPlace;  // the rule's place
};

enum class TagKind : uint8_t { kPlain, kFixed, kRepeatable };

struct Tag {
  std::string name;  // a tag name (ASCII letters, digits, underscores)
  TagKind kind = TagKind::kRepeatable;
  std::vector<Word> words;
  uint64_t at = kNoPlace;  // the symbol's place
  bool from_grammar = true;  // a symbol of the grammar; false for a tag the import made
  bool declared = true;      // false: a name the grammar refers to but never defines,
                             // which gets no tag line
};

// What an import says about one construct: kImportDropped, kImportApproximated or
// kImportRenamed, its place in the grammar, and its message (a format of the table in
// messages.h with its arguments).
struct Note {
  ProblemKind kind;
  uint64_t at = kNoPlace;
  const char* format = "";
  MessageArgs args;
};

// The dictionary being made: its tags (Main among them) and what was noted.
struct Dictionary {
  std::vector<Tag> tags;
  std::vector<Note> notes;
  std::vector<std::string> comments;  // lines to write at the top, after the header
  uint64_t symbols = 0;  // the grammar's symbols and rules, as the summary counts them
  uint64_t rules = 0;
};

// What every grammar's reader is told.
struct ReadOptions {
  std::string start;                       // the symbol that becomes Main; empty: the format's own
  TagKind kind = TagKind::kRepeatable;     // the kind of the tags of symbols
};

// Appends a note.
inline void AddNote(Dictionary& d, ProblemKind kind, uint64_t at, const char* format,
                    MessageArgs args = {}) {
  d.notes.push_back(Note{kind, at, format, std::move(args)});
}

// Adds literal text, each byte placed at at (kNoPlace: the word's own place).
inline void AppendText(Word& w, const std::string& text, uint64_t at) {
  if (w.pieces.empty() || w.pieces.back().is_ref) w.pieces.push_back(Piece{});
  Piece& p = w.pieces.back();
  p.text += text;
  p.at.insert(p.at.end(), text.size(), Kept(at));
}

// Adds a reference to tag.
inline void AppendRef(Word& w, uint32_t tag, uint64_t at) {
  Piece p;
  p.is_ref = true;
  p.tag = tag;
  p.ref_at = at;
  w.pieces.push_back(std::move(p));
}

}  // namespace zopdic::grammar

#endif  // ZOPDIC_IMPORT_MODEL_H
