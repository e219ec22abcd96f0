// dict.h -- the in-memory dictionary (Tag and Word records, the tag list) and its loader.
// The list owns its memory in a few large blocks and arrays: records and indexes come
// from the record allocator, whose failure is load result 3; text from AllocOrExit.
#ifndef ZOP_DICT_H
#define ZOP_DICT_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "text.h"

namespace zop {

// A word as stored. Its bytes, NUL-terminated, live in a text block of its tag list.
struct Word {
  const char* text = nullptr;  // as stored, joins and end marker included
  int32_t length = 0;
  uint32_t use = 0;            // repeat counter and its expansion: see UseCount in pick.h
};

// A tag as stored, in a record block of its tag list. Its words are the list's words
// [first_word, first_word + word_count), oldest first, since a tag's words are read one
// after another.
struct Tag {
  std::string_view name;  // without its kind character; a NUL follows it in its block
  int32_t word_count = 0;
  int32_t first_word = 0;
  Tag* next = nullptr;    // next older tag of the list
  int32_t is_fixed = 0;   // kind '+'
  std::optional<TextBuffer> fixed_text;
  int32_t allows_repeat = 0;  // kind '-'
};

// Memory handed out from large blocks, newest block first, all freed at once. What is
// handed out is never moved, so pointers into it stay valid until the blocks are freed.
struct BlockHeader;
struct Blocks {
  BlockHeader* newest = nullptr;
  char* top = nullptr;  // the newest block's free bytes are [top, end)
  char* end = nullptr;
  size_t next_size = 0;  // bytes of the next block, growing as blocks are added
};

// A slot of the name hash: a tag and the hash of its name, which is compared before
// the name itself so that a probe rarely reaches the tag.
struct NameSlot {
  Tag* tag = nullptr;  // null for a free slot
  uint32_t hash = 0;
};

// The tag list, newest first, with its storage and the indexes that keep lookups
// independent of its size: a hash of names to the newest tag of each name, and the
// fixed tags in read order.
struct TagList {
  Tag* head = nullptr;  // the newest tag
  Blocks records;       // the Tag records
  Blocks text;          // the bytes of every name and word
  std::unique_ptr<Word[], FreeDeleter> words;  // every tag's words, in read order
  int32_t word_count = 0;
  int32_t word_capacity = 0;
  std::unique_ptr<NameSlot[], FreeDeleter> slots;  // open addressing
  uint32_t slot_count = 0;                         // a power of two, or 0
  uint32_t slot_used = 0;
  std::unique_ptr<Tag*[], FreeDeleter> fixed;  // fixed tags, oldest first
  int32_t fixed_count = 0;
  int32_t fixed_capacity = 0;
  uint32_t expansion = 0;  // the current expansion, for the repeat counters

  TagList() = default;
  TagList(const TagList&) = delete;
  TagList& operator=(const TagList&) = delete;
  ~TagList();  // FreeTagList
};

// Frees every tag of the list with its name, fixed text and words, and leaves the list
// and its indexes empty: a handful of blocks, whatever the list holds. Never fails.
void FreeTagList(TagList& list);

// Reads the dictionary at path into list and returns a load result (ZOP_DIC_*):
// 1 and 2 leave the old list untouched; otherwise the old list is freed first, and on
// 3 and 4 the list holds what was read before the failure. Result 4 is reported
// through ReportError in the given error mode.
int32_t LoadDictionary(const char* path, TagList& list, int32_t error_mode);

// Reads a dictionary from the size bytes at data exactly as from a file that holds them;
// results as above, 1 aside.
int32_t LoadDictionary(const void* data, size_t size, TagList& list, int32_t error_mode);

// The newest tag named name, or null; reports nothing.
Tag* LookupTag(const TagList& list, std::string_view name);

// The tag's words, oldest first: WordsOf(list, tag)[0 .. tag.word_count).
inline Word* WordsOf(const TagList& list, const Tag& tag) {
  return list.words.get() + tag.first_word;
}

// The k-th word from the front of the tag's list (0 is the word read last).
inline Word& WordAt(const TagList& list, const Tag& tag, int32_t k) {
  return WordsOf(list, tag)[tag.word_count - 1 - k];
}

inline std::string_view View(const Word& word) {
  return {word.text, static_cast<size_t>(word.length)};
}

}  // namespace zop

#endif  // ZOP_DICT_H
