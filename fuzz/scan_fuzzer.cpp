// scan_fuzzer.cpp -- loads any bytes as a dictionary with the engine's loader and with the
// workbench's scan, from memory and from a file, and aborts where the two read them apart:
// the load's result, the tags it keeps (kind, name, order) or their words (bytes, order).
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "dict.h"
#include "dictionary/scan.h"
#include "fuzz_support.h"
#include "zop.h"

namespace {

using zop_fuzz::Require;

// One tag of a reading, as text: its kind character, its name and its words (oldest
// first), each with its length before it, since a word may hold line breaks.
void AppendTag(std::string& out, char kind, std::string_view name) {
  out += kind;
  out += std::to_string(name.size());
  out += ':';
  out.append(name);
  out += '\n';
}

void AppendWord(std::string& out, std::string_view word) {
  out += ' ';
  out += std::to_string(word.size());
  out += ':';
  out.append(word);
  out += '\n';
}

// What the engine read: its result, then the list in file order.
std::string EngineReading(int32_t result, const zop::TagList& list) {
  std::vector<const zop::Tag*> tags;  // newest first, as the list holds them
  for (const zop::Tag* t = list.head; t; t = t->next) tags.push_back(t);
  std::string out = "result " + std::to_string(result) + "\n";
  for (auto t = tags.rbegin(); t != tags.rend(); ++t) {
    const zop::Tag& tag = **t;
    AppendTag(out, tag.is_fixed ? '+' : tag.allows_repeat ? '-' : '*', tag.name);
    const zop::Word* words = zop::WordsOf(list, tag);
    for (int32_t k = 0; k < tag.word_count; ++k) AppendWord(out, zop::View(words[k]));
  }
  return out;
}

// What the scan says the engine reads: its result, then the tags before the loader stops.
std::string ScanReading(const zopdic::DicScan& scan) {
  std::string out = "result " + std::to_string(scan.load_result) + "\n";
  Require(scan.tags_before_stop <= scan.tags.size(), "the scan stops past its tags");
  Require(scan.texts.size() == scan.words.size(), "the scan kept a text for another count of words");
  for (uint32_t i = 0; i < scan.tags_before_stop; ++i) {
    const zopdic::TagLine& tag = scan.tags[i];
    AppendTag(out, tag.kind, zopdic::NameOf(scan.names, tag.name));
    for (uint32_t w = tag.word_begin; w < tag.word_end; ++w) AppendWord(out, scan.texts[w]);
  }
  return out;
}

[[noreturn]] void Disagree(const char* source, const std::string& engine, const std::string& scan,
                           const char* what) {
  size_t at = 0;
  while (at < engine.size() && at < scan.size() && engine[at] == scan[at]) ++at;
  std::printf("the engine and the scan read %s apart (%s), first at byte %zu of the "
              "readings\n--- engine:\n%s--- scan:\n%s---\n",
              source, what, at, engine.c_str(), scan.c_str());
  std::fflush(stdout);
  std::abort();
}

// Compares one reading of each. ended is true when the engine ended the process (a word
// past the text ceiling): the scan has no such ceiling, so nothing is compared then.
void Compare(const char* source, int32_t result, bool ended, const zop::TagList& list,
             const zopdic::DicScan& scan) {
  if (ended) return;
  std::string engine = EngineReading(result, list);
  std::string read = ScanReading(scan);
  if (engine != read) Disagree(source, engine, read, "result, tags or words");

  // Where the readings stop, and the scan's own records of what the engine holds.
  const uint32_t kept = scan.tags_before_stop;
  for (uint32_t i = 0; i < kept; ++i) {
    if (!scan.tags[i].valid) Disagree(source, engine, read, "an invalid tag before the stop");
  }
  if (result == ZOP_DIC_BAD_TAG) {
    if (kept >= scan.tags.size() || scan.tags[kept].valid ||
        scan.tags[kept].line != scan.stop_line) {
      Disagree(source, engine, read, "the scan stops elsewhere than at an invalid tag line");
    }
  } else if (result == ZOP_DIC_OK) {
    if (kept != scan.tags.size()) Disagree(source, engine, read, "tags past a complete load");
  } else if (result == ZOP_DIC_BAD_HEADER) {
    if (kept != 0) Disagree(source, engine, read, "tags from a refused file");
  }
  int32_t words = 0;
  for (const zop::Tag* t = list.head; t; t = t->next) words += t->word_count;
  uint32_t scan_words = kept < scan.tags.size() ? scan.tags[kept].word_begin
                                                : static_cast<uint32_t>(scan.words.size());
  if (static_cast<int32_t>(scan_words) != words || words != list.word_count) {
    Disagree(source, engine, read, "a count of words");
  }
  for (uint32_t w = 0; w < scan_words; ++w) {
    const zopdic::WordLine& word = scan.words[w];
    const std::string& text = scan.texts[w];
    uint8_t first = text.empty() ? 0 : static_cast<uint8_t>(text[0]);
    if (word.length != text.size() || word.first_byte != first) {
      Disagree(source, engine, read, "a word's length or first byte");
    }
  }
  // The words of each kept tag are where the engine's list holds them.
  uint32_t i = kept;
  for (const zop::Tag* t = list.head; t; t = t->next) {
    const zopdic::TagLine& tag = scan.tags[--i];
    if (static_cast<int32_t>(tag.word_begin) != t->first_word) {
      Disagree(source, engine, read, "where a tag's words begin");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    zop::TagList list;
    int32_t result = -1;
    bool ended = false;
    try {
      result = zop::LoadDictionary(data, size, list, ZOP_ERRMODE_SILENT);
    } catch (const zop_fuzz::ProcessEnded&) {
      ended = true;
    }
    Compare("memory", result, ended, list, zopdic::ScanDictionary(data, size, true));
  }
  const char* path = zop_fuzz::WriteInput(data, size);
  zop::TagList list;
  int32_t result = -1;
  bool ended = false;
  try {
    result = zop::LoadDictionary(path, list, ZOP_ERRMODE_SILENT);
  } catch (const zop_fuzz::ProcessEnded&) {
    ended = true;
  }
  Compare("a file", result, ended, list, zopdic::ScanDictionary(path, true));
  return 0;
}
