// pick.cpp -- FindTag and PickWord over the name hash and the per-tag word index.
// Every hit on a word draws one random number, refused hits included.
#include "pick.h"

#include "random.h"
#include "report.h"

namespace zop {
namespace {

// Names in messages are cut to what the message buffer can show anyway.
void ReportName(int32_t mode, const char* format, std::string_view name) {
  int shown = name.size() < kReportBufferSize ? static_cast<int>(name.size()) : kReportBufferSize;
  TextBuffer copy = NewTextBuffer(name.substr(0, static_cast<size_t>(shown)));
  ReportError(mode, format, copy.text.get());
}

}  // namespace

Tag* FindTag(EngineState& state, std::string_view name) {
  Tag* tag = LookupTag(state.tag_list, name);
  if (!tag) ReportName(state.error_mode, kMsgNoSuchTag, name);
  return tag;
}

int32_t IsFixedTag(EngineState& state, std::string_view name) {
  Tag* tag = FindTag(state, name);
  return tag ? tag->is_fixed : 0;
}

const TextBuffer* PickWord(EngineState& state, std::string_view name) {
  Tag* tag = FindTag(state, name);
  if (!tag) return nullptr;
  if (tag->is_fixed && tag->fixed_text) return &*tag->fixed_text;
  if (tag->word_count == 0) {
    ReportName(state.error_mode, kMsgNoWord, name);
    return nullptr;
  }
  const uint64_t expansion = state.tag_list.expansion;
  for (;;) {
    uint32_t k = NextRandom(state.seed, static_cast<uint32_t>(tag->word_count - 1));
    Word& word = WordAt(*tag, static_cast<int32_t>(k));
    if (word.expansion != expansion) {
      word.expansion = expansion;
      word.use_count = 0;
    }
    if (word.use_count == 0) {
      word.use_count = 1;
      return &word.text;
    }
    if (tag->allows_repeat) return &word.text;
    if (word.use_count > 10) {  // refused ten times: give it again
      word.use_count = 1;
      return &word.text;
    }
    ++word.use_count;
  }
}

void ResetUseCounts(TagList& list) { ++list.expansion; }

}  // namespace zop
