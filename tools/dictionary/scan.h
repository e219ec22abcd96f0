// scan.h -- reads a dictionary with the loader's own rules and keeps what the checks need.
// Lines are the file's physical lines; the loader's pieces of 499 bytes map onto them.
#ifndef ZOPDIC_SCAN_H
#define ZOPDIC_SCAN_H

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dictionary/graph.h"
#include "problem.h"

namespace zopdic {

// Interned byte strings (tag names and referenced names), numbered from 0 in the order
// they are first met. Open addressing over one block of names: a large dictionary looks
// up a name for every reference, and each lookup should touch as little memory as can be.
struct NameTable {
  std::string arena;            // the names back to back
  std::vector<uint32_t> ends;   // per id: where its name ends in arena
  std::vector<uint64_t> slots;  // (hash << 32) | (id + 1), or 0 for a free slot
};

// Whether name is a tag name that the library can look up: one or more of the engine's
// tag-name characters (ASCII letters, digits and underscores).
bool IsTagName(std::string_view name);

// Returns the id of name, adding it when it is new.
uint32_t Intern(NameTable& table, std::string_view name);

// The id of name, or kNone when it was never interned.
uint32_t FindName(const NameTable& table, std::string_view name);

inline size_t NameCount(const NameTable& table) { return table.ends.size(); }

// The name with the given id; the view lasts until the next Intern.
inline std::string_view NameOf(const NameTable& table, uint32_t id) {
  uint32_t begin = id == 0 ? 0 : table.ends[id - 1];
  return std::string_view(table.arena).substr(begin, table.ends[id] - begin);
}

// What finishing makes of the bytes right after a reference's name, as far as they can
// lengthen the name once the reference is left in a fixed tag's prepared text.
enum class Tail : uint8_t {
  kClosed,  // a byte that is not a name character comes first: the name stays as it is
  kOpen,    // the word ends first: what follows the word decides
  kRef,     // another reference (or an escaped '$') comes first
};

struct Ref {
  uint32_t name = 0;        // id of the name referred to
  uint32_t line = 0;        // line of its '$'
  uint32_t merged = kNone;  // id of the name with the name characters that finishing puts
                            // right after it (before `tail`), when there are any
  Tail tail = Tail::kClosed;
  uint32_t offset = kNone;  // of its '$' in the bytes read (kNone past 4 GiB)
};

// A word as its word line gives it, with the lines it continues onto: the scan's view of
// what the engine holds as a zop::Word.
struct WordLine {
  uint32_t line = 0;        // line of its first piece
  uint32_t ref_end = 0;     // its references are refs[ref_end of the word before, ref_end)
  uint32_t length = 0;      // bytes of the stored text (joins and end marker included)
  uint8_t first_byte = 0;   // first byte of the stored text, 0 for an empty one
  uint32_t kept = 0;        // bytes that finishing keeps wherever the word is put, whatever
                            // its references become (a lower bound)
};

// A tag line, invalid ones included, with the range of its words: the scan's view of what
// the engine holds as a zop::Tag.
struct TagLine {
  uint32_t name = 0;        // id of the bytes after the kind character
  uint32_t line = 0;
  uint32_t word_begin = 0;  // its words are words[word_begin, word_end)
  uint32_t word_end = 0;
  char kind = '*';          // '*', '+' or '-'
  bool valid = true;        // false for a tag line that the library refuses
  uint32_t offset = kNone;  // of its kind character in the bytes read (kNone past 4 GiB)
};

struct DicScan {
  int32_t load_result = 0;      // what the loader returns: 0, 1 (cannot open), 2 or 4
  uint32_t stop_line = 0;       // the line at which the loader stops with 2 or 4
  uint32_t tags_before_stop = 0;  // tags the loader has read when it stops
  std::string open_error;       // the system's reason when the file cannot be opened
  uint32_t lines = 0;           // physical lines read
  NameTable names;
  std::vector<TagLine> tags;    // in file order, invalid tag lines included
  std::vector<WordLine> words;  // in file order; each tag's words are contiguous
  std::vector<Ref> refs;        // in file order
  std::vector<std::string> texts;  // stored text of each word, when asked for
  std::vector<Problem> problems;   // what the lines themselves show
};

// Reads the file at path as the loader does, with every problem that single lines show
// (header, tag lines, pieces, NUL and 0x1A bytes, broken double-byte characters, lines
// swallowed by a continuation). A file that cannot be opened gives load_result 1 and
// nothing else. With keep_texts, texts holds each word as the loader stores it.
DicScan ScanDictionary(const char* path, bool keep_texts);

// The same reading of a dictionary held in memory: the size bytes at data, read as a
// file that holds them would be.
DicScan ScanDictionary(const void* data, size_t size, bool keep_texts);

// The message of a command about a file that the library does not load with result
// (1 to 4): "zopdic: COMMAND: PATH: ..." with the system's reason for 1, and PATH:LINE,
// the line where the loader stops, for 2 and 4. Ends in a line break. The words are in
// language.
std::string LoadFailureLine(std::string_view command, std::string_view path, int32_t result,
                            uint32_t line, std::string_view reason,
                            Language language = Language::kEnglish);

// What LoadFailureLine says of the file after its PATH[:LINE]: the same words, without the
// line break.
std::string LoadFailureText(int32_t result, std::string_view reason,
                            Language language = Language::kEnglish);

}  // namespace zopdic

#endif  // ZOPDIC_SCAN_H
