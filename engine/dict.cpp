// dict.cpp -- the dictionary reader (tag and word lines) and the tag list's storage.
// Every piece is read straight into the text block where a word would be kept; a word
// line keeps it there, anything else leaves the bytes to be overwritten. Every walk
// over the list is a loop; nothing here recurses, whatever the file holds.
#include "dict.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "bytes.h"
#include "reader.h"
#include "report.h"
#include "testing.h"
#include "zop.h"

namespace zop {

// Each block starts with this header; what it hands out follows it.
struct BlockHeader {
  BlockHeader* older = nullptr;
};

namespace {

int64_t g_record_allocs = 0;
int64_t g_record_fail_at = -1;  // the allocation count that fails, or -1

// Bytes of the first block of each kind and the largest a block grows to. A block of
// text holds a few dozen words at first and some thousands once a dictionary is large.
constexpr size_t kFirstTextBlock = 16 << 10;
constexpr size_t kLargestTextBlock = 8 << 20;
constexpr size_t kFirstRecordBlock = 4 << 10;
constexpr size_t kLargestRecordBlock = 256 << 10;
size_t g_test_block_size = 0;  // every block this size, for tests; 0 for the above

// The record allocator: resizes a record array or block (null: allocates one) to size
// bytes, keeping its contents. Returns null, leaving block as it was, when the system
// has no memory or the test countdown makes this allocation fail.
void* ResizeRecordArray(void* block, size_t size) {
  if (g_record_allocs++ == g_record_fail_at) return nullptr;
  return std::realloc(block, size);
}

// Room a word needs at the top of a text block before its next piece is read: the
// piece with its NUL and slack, and the end marker "\@" that may follow it.
constexpr size_t kWordRoom = kPieceRoom + 2;

constexpr char kHeader[] = "#ZopDic 1.00";
constexpr size_t kHeaderLength = sizeof kHeader - 1;

struct FileCloser {
  void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};

constexpr size_t kBlockHeaderSize = (sizeof(BlockHeader) + alignof(std::max_align_t) - 1) /
                                    alignof(std::max_align_t) * alignof(std::max_align_t);

// The size of the next block that holds at least needed bytes, and the growth after it.
size_t NextBlockSize(Blocks& blocks, size_t first, size_t largest, size_t needed) {
  if (g_test_block_size) return g_test_block_size < needed ? needed : g_test_block_size;
  size_t size = blocks.next_size ? blocks.next_size : first;
  if (size < largest) blocks.next_size = size * 2;
  return size < needed ? needed : size;
}

// Puts a block of size usable bytes at the front of blocks.
void PushBlock(Blocks& blocks, void* memory, size_t size) {
  BlockHeader* block = static_cast<BlockHeader*>(memory);
  block->older = blocks.newest;
  blocks.newest = block;
  blocks.top = static_cast<char*>(memory) + kBlockHeaderSize;
  blocks.end = blocks.top + size;
}

// The top of the text blocks with at least room free bytes there. A new block, when
// one is needed, comes from AllocOrExit: running out of memory for text ends the process.
char* TextRoom(Blocks& text, size_t room) {
  if (static_cast<size_t>(text.end - text.top) >= room) return text.top;
  size_t size = NextBlockSize(text, kFirstTextBlock, kLargestTextBlock, room);
  PushBlock(text, AllocOrExit(nullptr, kBlockHeaderSize + size), size);
  return text.top;
}

// Makes room bytes free after the used bytes of the text at start, which is being built
// at the top of the text blocks, and returns where the text now starts: in a new block,
// copied there, when the newest one is full. A text larger than a block gets a block to
// itself, twice the size it needs, so that a text growing piece by piece is copied a
// bounded number of times per byte.
char* GrowText(Blocks& text, char* start, size_t used, size_t room) {
  if (static_cast<size_t>(text.end - start) >= used + room) return start;
  char* moved = TextRoom(text, 2 * (used + room));
  std::memcpy(moved, start, used);
  return moved;
}

// A record of size bytes (a multiple of the largest alignment) from the record blocks,
// or null when a new block cannot be allocated.
void* RecordRoom(Blocks& records, size_t size) {
  if (static_cast<size_t>(records.end - records.top) < size) {
    size_t block = NextBlockSize(records, kFirstRecordBlock, kLargestRecordBlock, size);
    void* memory = ResizeRecordArray(nullptr, kBlockHeaderSize + block);
    if (!memory) return nullptr;
    PushBlock(records, memory, block);
  }
  void* record = records.top;
  records.top += size;
  return record;
}

void FreeBlocks(Blocks& blocks) {
  BlockHeader* block = blocks.newest;
  while (block) {
    BlockHeader* older = block->older;
    std::free(block);
    block = older;
  }
  blocks = Blocks{};
}

// FNV-1a, with its bits mixed down at the end: the table takes the low bits, and for
// names that differ only in their last digits FNV-1a's low bits alone cluster.
uint32_t HashName(std::string_view name) {
  uint32_t h = 2166136261u;
  for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  return h ^ (h >> 13);
}

// Puts tag, whose name has the given hash, into the name hash, replacing an older tag of
// the same name. The table must have a free slot.
void PutSlot(TagList& list, Tag* tag, uint32_t hash) {
  uint32_t mask = list.slot_count - 1;
  for (uint32_t i = hash & mask;; i = (i + 1) & mask) {
    NameSlot& slot = list.slots[i];
    if (!slot.tag) {
      slot = NameSlot{tag, hash};
      ++list.slot_used;
      return;
    }
    if (slot.hash == hash && slot.tag->name == tag->name) {
      slot.tag = tag;
      return;
    }
  }
}

// Makes sure one more name fits in the hash at most half full. Returns false when the
// new table cannot be allocated; the old one is then kept.
bool ReserveSlot(TagList& list) {
  if (static_cast<uint64_t>(list.slot_used + 1) * 2 <= list.slot_count) return true;
  uint32_t count = list.slot_count ? list.slot_count * 2 : 64;
  auto* slots = static_cast<NameSlot*>(ResizeRecordArray(nullptr, count * sizeof(NameSlot)));
  if (!slots) return false;
  std::fill(slots, slots + count, NameSlot{});
  std::unique_ptr<NameSlot[], FreeDeleter> old(list.slots.release());
  uint32_t old_count = list.slot_count;
  list.slots.reset(slots);
  list.slot_count = count;
  list.slot_used = 0;
  uint32_t mask = count - 1;
  for (uint32_t i = 0; i < old_count; ++i) {  // names are unique in the table: no compares
    if (!old[i].tag) continue;
    uint32_t k = old[i].hash & mask;
    while (slots[k].tag) k = (k + 1) & mask;
    slots[k] = old[i];
    ++list.slot_used;
  }
  return true;
}

// Grows a record array of trivially copyable entries to hold at least needed of them,
// doubling from first. Returns false when the allocation fails; the array is then
// unchanged.
template <typename T>
bool ReserveArray(std::unique_ptr<T[], FreeDeleter>& array, int32_t& capacity, int64_t needed,
                  int32_t first) {
  if (needed <= capacity) return true;
  if (needed > INT32_MAX) return false;
  int64_t grown = capacity ? static_cast<int64_t>(capacity) * 2 : first;
  if (grown > INT32_MAX) grown = INT32_MAX;
  void* block = ResizeRecordArray(array.get(), static_cast<size_t>(grown) * sizeof(T));
  if (!block) return false;
  array.release();
  array.reset(static_cast<T*>(block));
  capacity = static_cast<int32_t>(grown);
  return true;
}

size_t WithoutLineBreak(const char* piece, int length) {
  return length > 0 && piece[length - 1] == '\n' ? static_cast<size_t>(length - 1)
                                                 : static_cast<size_t>(length);
}

bool ContinuesLine(const char* text, size_t n) {
  return n > 0 && text[n - 1] == '\\' &&
         SjisTailState(text, static_cast<int64_t>(n)) == kSjisBetween;
}

// Reads a tag line, which was read to the top of the text blocks: its name stays there.
// Returns 0, or the load result that ends the load.
int32_t AddTag(TagList& list, char* line, int length, int32_t error_mode, Tag*& current) {
  if (line[1] == '\n') {
    ReportError(error_mode, "%s", kMsgNoTagName);
    return ZOP_DIC_BAD_TAG;
  }
  if (line[length - 1] == '\n') line[--length] = '\0';
  for (int i = 1; i < length; ++i) {
    if (!IsTagNameChar(line[i])) {
      ReportError(error_mode, kMsgBadTagName, line);
      return ZOP_DIC_BAD_TAG;
    }
  }
  bool is_fixed = line[0] == '+';
  if (!ReserveSlot(list)) return ZOP_DIC_NO_MEMORY;
  if (is_fixed && !ReserveArray(list.fixed, list.fixed_capacity, list.fixed_count + 1, 4)) {
    return ZOP_DIC_NO_MEMORY;
  }
  constexpr size_t kTagSize = (sizeof(Tag) + alignof(std::max_align_t) - 1) /
                              alignof(std::max_align_t) * alignof(std::max_align_t);
  void* record = RecordRoom(list.records, kTagSize);
  if (!record) return ZOP_DIC_NO_MEMORY;
  Tag* tag = new (record) Tag;
  tag->name = std::string_view(line + 1, static_cast<size_t>(length - 1));  // NUL after it
  list.text.top = line + length + 1;
  tag->first_word = list.word_count;
  tag->is_fixed = is_fixed ? 1 : 0;
  tag->allows_repeat = line[0] == '-' ? 1 : 0;
  tag->next = list.head;
  list.head = tag;
  current = tag;
  PutSlot(list, tag, HashName(tag->name));
  if (is_fixed) list.fixed[list.fixed_count++] = tag;
  return ZOP_DIC_OK;
}

// Reads a word line, which was read to the top of the text blocks, and its continuation
// lines after it, where the word is then kept. Returns 0, or 3 when its record cannot
// be allocated. A word longer than a TextBuffer may hold ends the process as a failed
// resize of one would.
int32_t AddWord(PieceReader& reader, TagList& list, Tag& tag, char* line, int length) {
  int64_t words = static_cast<int64_t>(list.word_count) + 1;
  if (!ReserveArray(list.words, list.word_capacity, words, 64)) {
    return ZOP_DIC_NO_MEMORY;
  }
  char* text = line;
  size_t n = WithoutLineBreak(line, length);
  const char* last = text;  // the line read last, and its length
  size_t last_length = n;
  while (ContinuesLine(last, last_length)) {
    text = GrowText(list.text, text, n, 1 + kWordRoom);
    text[n++] = '@';
    CheckTextSize(static_cast<int64_t>(n) + 1);
    char* next = text + n;
    int read = ReadPiece(reader, next);
    if (read < 0) break;
    last = next;
    if (next[0] == '#' || next[0] == '\n') {  // not part of the word; it keeps its line break
      last_length = static_cast<size_t>(read);
      continue;
    }
    last_length = WithoutLineBreak(next, read);
    n += last_length;
    CheckTextSize(static_cast<int64_t>(n) + 1);
  }
  // A reference at the very end of a word is closed with an empty escape, so that the
  // word can be inserted in front of name characters without running into them.
  if (EndsInReference(text, n)) {
    text[n++] = '\\';
    text[n++] = '@';
  }
  CheckTextSize(static_cast<int64_t>(n) + 1);
  text[n] = '\0';
  list.text.top = text + n + 1;
  list.words[list.word_count++] = Word{text, static_cast<int32_t>(n), 0};
  ++tag.word_count;
  return ZOP_DIC_OK;
}

// Reads the header and then every line into list. Returns the load result, 1 aside.
int32_t ReadDictionary(PieceReader& reader, TagList& list, int32_t error_mode) {
  char header[kPieceRoom];  // read apart, so that a refused file leaves the old list be
  int length = ReadPiece(reader, header);
  if (length < 0 || static_cast<size_t>(length) < kHeaderLength ||
      std::memcmp(header, kHeader, kHeaderLength) != 0) {
    return ZOP_DIC_BAD_HEADER;
  }

  FreeTagList(list);
  Tag* current = nullptr;
  for (;;) {
    char* line = TextRoom(list.text, kWordRoom);
    if ((length = ReadPiece(reader, line)) < 0) return ZOP_DIC_OK;
    char first = line[0];
    int32_t r = ZOP_DIC_OK;
    if (first == '#' || first == '\n') continue;
    if (first == '*' || first == '+' || first == '-') {
      r = AddTag(list, line, length, error_mode, current);
    } else if (current) {
      r = AddWord(reader, list, *current, line, length);
    }
    if (r != ZOP_DIC_OK) return r;
  }
}

}  // namespace

void SetRecordAllocFailAfter(int64_t n) { g_record_fail_at = n < 0 ? -1 : g_record_allocs + n; }

int64_t RecordAllocCount() { return g_record_allocs; }

void SetBlockSize(size_t bytes) { g_test_block_size = bytes; }

TagList::~TagList() { FreeTagList(*this); }

void FreeTagList(TagList& list) {
  // Fixed texts are the only memory a tag owns; every fixed tag is in the fixed array.
  for (int32_t i = 0; i < list.fixed_count; ++i) list.fixed[i]->fixed_text.reset();
  list.head = nullptr;
  FreeBlocks(list.records);
  FreeBlocks(list.text);
  list.words.reset();
  list.word_count = 0;
  list.word_capacity = 0;
  list.slots.reset();
  list.slot_count = 0;
  list.slot_used = 0;
  list.fixed.reset();
  list.fixed_count = 0;
  list.fixed_capacity = 0;
}

Tag* LookupTag(const TagList& list, std::string_view name) {
  if (list.slot_count == 0) return nullptr;
  const uint32_t mask = list.slot_count - 1;
  const uint32_t hash = HashName(name);
  for (uint32_t i = hash & mask;; i = (i + 1) & mask) {
    const NameSlot& slot = list.slots[i];
    if (!slot.tag) return nullptr;
    if (slot.hash == hash && slot.tag->name == name) return slot.tag;
  }
}

int32_t LoadDictionary(const char* path, TagList& list, int32_t error_mode) {
  if (!path) return ZOP_DIC_OPEN_FAILED;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "rb"));
  if (!file) return ZOP_DIC_OPEN_FAILED;
  struct stat info {};
  if (fstat(fileno(file.get()), &info) != 0 || S_ISDIR(info.st_mode)) return ZOP_DIC_OPEN_FAILED;
  PieceReader reader;
  StartReading(reader, file.get());
  return ReadDictionary(reader, list, error_mode);
}

int32_t LoadDictionary(const void* data, size_t size, TagList& list, int32_t error_mode) {
  PieceReader reader;
  StartReading(reader, data, size);
  return ReadDictionary(reader, list, error_mode);
}

}  // namespace zop
