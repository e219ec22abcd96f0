// dict.cpp -- the dictionary reader: text-mode lines in pieces, tag and word lines.
// Every walk over a list is a loop; nothing here recurses, whatever the file holds.
#include "dict.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "reader.h"
#include "report.h"
#include "testing.h"
#include "zop.h"

namespace zop {
namespace {

int64_t g_record_allocs = 0;
int64_t g_record_fail_at = -1;  // the allocation count that fails, or -1

constexpr char kHeader[] = "#ZopDic 1.00";
constexpr size_t kHeaderLength = sizeof kHeader - 1;
constexpr int kLineBufferSize = kPieceRoom;

struct FileCloser {
  void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};

uint32_t HashName(std::string_view name) {
  uint32_t h = 2166136261u;  // FNV-1a
  for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

// Puts tag into the name hash, replacing an older tag of the same name. The table must
// have a free slot.
void PutSlot(TagList& list, Tag* tag) {
  uint32_t mask = list.slot_count - 1;
  for (uint32_t i = HashName(View(tag->name)) & mask;; i = (i + 1) & mask) {
    Tag*& slot = list.slots[i];
    if (!slot) {
      slot = tag;
      ++list.slot_used;
      return;
    }
    if (View(slot->name) == View(tag->name)) {
      slot = tag;
      return;
    }
  }
}

// Makes sure one more name fits in the hash at most half full. Returns false when the
// new table cannot be allocated; the old one is then kept.
bool ReserveSlot(TagList& list) {
  if (static_cast<uint64_t>(list.slot_used + 1) * 2 <= list.slot_count) return true;
  uint32_t count = list.slot_count ? list.slot_count * 2 : 64;
  auto* slots = static_cast<Tag**>(ResizeRecordArray(nullptr, count * sizeof(Tag*)));
  if (!slots) return false;
  std::memset(slots, 0, count * sizeof(Tag*));
  std::unique_ptr<Tag*[], FreeDeleter> old(list.slots.release());
  uint32_t old_count = list.slot_count;
  list.slots.reset(slots);
  list.slot_count = count;
  list.slot_used = 0;
  for (uint32_t i = 0; i < old_count; ++i) {
    if (old[i]) PutSlot(list, old[i]);
  }
  return true;
}

// Grows a record array to hold at least needed entries, doubling. Returns false when
// the allocation fails; the array is then unchanged.
template <typename T>
bool ReserveArray(std::unique_ptr<T[], FreeDeleter>& array, int32_t& capacity, int64_t needed) {
  if (needed <= capacity) return true;
  if (needed > INT32_MAX) return false;
  int64_t grown = capacity ? static_cast<int64_t>(capacity) * 2 : 4;
  if (grown > INT32_MAX) grown = INT32_MAX;
  void* block = ResizeRecordArray(array.get(), static_cast<size_t>(grown) * sizeof(T));
  if (!block) return false;
  array.release();
  array.reset(static_cast<T*>(block));
  capacity = static_cast<int32_t>(grown);
  return true;
}

std::string_view WithoutLineBreak(const char* line, int length) {
  std::string_view text(line, static_cast<size_t>(length));
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  return text;
}

bool ContinuesLine(std::string_view text) {
  return !text.empty() && text.back() == '\\' &&
         SjisTailState(text.data(), static_cast<int64_t>(text.size())) == kSjisBetween;
}

// Reads a tag line. Returns 0, or the load result that ends the load.
int32_t AddTag(TagList& list, char (&line)[kLineBufferSize], int length, int32_t error_mode,
               Tag*& current) {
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
  if (is_fixed && !ReserveArray(list.fixed, list.fixed_capacity, list.fixed_count + 1)) {
    return ZOP_DIC_NO_MEMORY;
  }
  std::unique_ptr<Tag> tag = NewRecord<Tag>();
  if (!tag) return ZOP_DIC_NO_MEMORY;
  tag->name = NewTextBuffer(std::string_view(line + 1, static_cast<size_t>(length - 1)));
  tag->is_fixed = is_fixed ? 1 : 0;
  tag->allows_repeat = line[0] == '-' ? 1 : 0;
  current = tag.get();
  PutSlot(list, current);
  if (is_fixed) list.fixed[list.fixed_count++] = current;
  tag->next = std::move(list.head);
  list.head = std::move(tag);
  return ZOP_DIC_OK;
}

// Reads a word line and its continuation lines. Returns 0, or 3 when a record cannot
// be allocated.
int32_t AddWord(PieceReader& reader, Tag& tag, char (&line)[kLineBufferSize], int length) {
  if (!ReserveArray(tag.word_index, tag.index_capacity, static_cast<int64_t>(tag.word_count) + 1)) {
    return ZOP_DIC_NO_MEMORY;
  }
  std::unique_ptr<Word> word = NewRecord<Word>();
  if (!word) return ZOP_DIC_NO_MEMORY;
  std::string_view last = WithoutLineBreak(line, length);
  word->text = NewTextBuffer(last);
  while (ContinuesLine(last)) {
    AppendChar(word->text, '@');
    length = ReadPiece(reader, line);
    if (length < 0) break;
    if (line[0] == '#' || line[0] == '\n') {
      last = std::string_view(line, static_cast<size_t>(length));  // keeps its line break
      continue;
    }
    last = WithoutLineBreak(line, length);
    AppendBytes(word->text, last);
  }
  // A reference at the very end of a word is closed with an empty escape, so that the
  // word can be inserted in front of name characters without running into them.
  int32_t mark = word->text.length - 1;
  while (mark >= 0 && word->text.text[mark] != ' ' && word->text.text[mark] != '$') --mark;
  if (mark >= 0 && word->text.text[mark] == '$') AppendText(word->text, "\\@");
  tag.word_index[tag.word_count++] = word.get();
  word->next = std::move(tag.words);
  tag.words = std::move(word);
  return ZOP_DIC_OK;
}

// Reads the header and then every line into list. Returns the load result, 1 aside.
int32_t ReadDictionary(PieceReader& reader, TagList& list, int32_t error_mode) {
  char line[kLineBufferSize];
  int length = ReadPiece(reader, line);
  if (length < 0 || static_cast<size_t>(length) < kHeaderLength ||
      std::memcmp(line, kHeader, kHeaderLength) != 0) {
    return ZOP_DIC_BAD_HEADER;
  }

  FreeTagList(list);
  Tag* current = nullptr;
  while ((length = ReadPiece(reader, line)) >= 0) {
    char first = line[0];
    int32_t r = ZOP_DIC_OK;
    if (first == '#' || first == '\n') continue;
    if (first == '*' || first == '+' || first == '-') {
      r = AddTag(list, line, length, error_mode, current);
    } else if (current) {
      r = AddWord(reader, *current, line, length);
    }
    if (r != ZOP_DIC_OK) return r;
  }
  return ZOP_DIC_OK;
}

}  // namespace

void SetRecordAllocFailAfter(int64_t n) { g_record_fail_at = n < 0 ? -1 : g_record_allocs + n; }

int64_t RecordAllocCount() { return g_record_allocs; }

bool RecordAllocFails() { return g_record_allocs++ == g_record_fail_at; }

void* ResizeRecordArray(void* block, size_t size) {
  if (RecordAllocFails()) return nullptr;
  return std::realloc(block, size);
}

TagList::~TagList() { FreeTagList(*this); }

void FreeTagList(TagList& list) {
  std::unique_ptr<Tag> tag = std::move(list.head);
  while (tag) {
    std::unique_ptr<Tag> next = std::move(tag->next);
    std::unique_ptr<Word> word = std::move(tag->words);
    while (word) word = std::move(word->next);
    tag = std::move(next);
  }
  list.slots.reset();
  list.slot_count = 0;
  list.slot_used = 0;
  list.fixed.reset();
  list.fixed_count = 0;
  list.fixed_capacity = 0;
}

Tag* LookupTag(const TagList& list, std::string_view name) {
  if (list.slot_count == 0) return nullptr;
  uint32_t mask = list.slot_count - 1;
  for (uint32_t i = HashName(name) & mask;; i = (i + 1) & mask) {
    Tag* tag = list.slots[i];
    if (!tag) return nullptr;
    if (View(tag->name) == name) return tag;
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
