// write.h -- a dictionary brought over from a grammar, written in the UTF-8 authoring
// form by the format's rules: literal '$' and the characters that would end a line or
// the file replaced, escapes for what a line may not begin with, long words on
// continuation lines that fit the line pieces, the words of fixed tags and all that their
// preparation reaches written for the two decodings they get, and no fixed tag whose
// preparation could run past the pass limit.
#ifndef ZOPDIC_IMPORT_WRITE_H
#define ZOPDIC_IMPORT_WRITE_H

#include <cstdint>
#include <string>
#include <vector>

#include "import/model.h"

namespace zopdic::grammar {

struct WriteOptions {
  TagKind demoted = TagKind::kRepeatable;  // what a fixed tag that cannot be prepared becomes
  std::string replace;  // written for each character that Shift_JIS cannot hold; empty:
                        // the character stays, and the note says the Shift_JIS form loses it
};

struct Written {
  std::string text;               // the dictionary, "#ZopDic 1.00" first, LF line ends
  std::vector<uint64_t> line_at;  // the grammar's place of each line (line 1 first)
  uint64_t tags = 0, words = 0, refs = 0;
};

// Writes the dictionary d, which has the tag Main, adding to d's notes what it could not
// write exactly. Never fails.
Written WriteDictionary(Dictionary& d, const WriteOptions& options);

}  // namespace zopdic::grammar

#endif  // ZOPDIC_IMPORT_WRITE_H
