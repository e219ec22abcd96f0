// dict.h -- the in-memory dictionary (Tag and Word records, the tag list) and its loader.
// Records come from NewRecord, whose failure is load result 3; text from AllocOrExit.
#ifndef ZOP_DICT_H
#define ZOP_DICT_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string_view>

#include "text.h"

namespace zop {

struct Word {
  TextBuffer text;             // as stored, joins and end marker included
  std::unique_ptr<Word> next;  // next older word of the same tag
  int32_t use_count = 0;       // repeat counter for PickWord, valid for `expansion`
  uint64_t expansion = 0;      // the expansion that use_count belongs to
};

struct Tag {
  TextBuffer name;                     // without its kind character
  int32_t word_count = 0;
  std::unique_ptr<Word> words;         // newest (last read) first
  std::unique_ptr<Tag> next;           // next older tag of the list
  int32_t is_fixed = 0;                // kind '+'
  std::optional<TextBuffer> fixed_text;
  int32_t allows_repeat = 0;           // kind '-'
  std::unique_ptr<Word*[], FreeDeleter> word_index;  // the words in read order
  int32_t index_capacity = 0;
};

// The tag list, newest first, with the indexes that keep lookups independent of its
// size: a hash of names to the newest tag of each name, and the fixed tags in read order.
struct TagList {
  std::unique_ptr<Tag> head;
  std::unique_ptr<Tag*[], FreeDeleter> slots;  // open addressing; null is a free slot
  uint32_t slot_count = 0;                     // a power of two, or 0
  uint32_t slot_used = 0;
  std::unique_ptr<Tag*[], FreeDeleter> fixed;  // fixed tags, oldest first
  int32_t fixed_count = 0;
  int32_t fixed_capacity = 0;
  uint64_t expansion = 0;  // counters of words whose `expansion` differs read as 0

  TagList() = default;
  TagList(const TagList&) = delete;
  TagList& operator=(const TagList&) = delete;
  ~TagList();  // frees the list in a loop; a chain of destructors would recurse
};

// Counts one record allocation and tells whether the test countdown makes it fail.
bool RecordAllocFails();

// Returns a new default T, or null when the allocation fails.
template <typename T>
std::unique_ptr<T> NewRecord() {
  if (RecordAllocFails()) return nullptr;
  return std::unique_ptr<T>(new (std::nothrow) T);
}

// Resizes a record array (null: allocates one) to size bytes, keeping its contents.
// Returns null on failure and leaves block as it was.
void* ResizeRecordArray(void* block, size_t size);

// Frees every tag of the list newest first, with its name, fixed text and words, and
// leaves the list and its indexes empty. Never fails.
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

// The k-th word from the front of the tag's list (0 is the word read last).
inline Word& WordAt(const Tag& tag, int32_t k) { return *tag.word_index[tag.word_count - 1 - k]; }

}  // namespace zop

#endif  // ZOP_DICT_H
