// pick.cpp -- FindTag and PickWord over the name hash and the tag list's word array.
// Every hit on a word draws one random number, refused hits included.
#include "pick.h"

#include <cstdio>

#include "random.h"
#include "report.h"

namespace zop {
namespace {

// Names in messages are cut to what the message buffer can show anyway.
void ReportName(EngineState& state, const char* format, std::string_view name) {
  size_t shown = name.size() < kReportBufferSize ? name.size() : kReportBufferSize;
  TextBuffer copy = NewTextBuffer(std::string_view(name.data(), shown));
  Report(state, format, copy.text.get());
}

// The text that tag gives, shown to the observer on its way.
std::string_view Given(EngineState& state, std::string_view name, const Tag& tag,
                       const Word* word, std::string_view text) {
  Notify(state, &ExpansionObserver::given, name, tag, word, text);
  return text;
}

}  // namespace

void Report(EngineState& state, const char* format, const char* argument) {
  ReportError(state.error_mode, format, argument);
  if (state.observer && state.observer->reported) {
    char message[kReportBufferSize];
    std::snprintf(message, sizeof message, format, argument);
    Notify(state, &ExpansionObserver::reported, static_cast<const char*>(message));
  }
}

Tag* FindTag(EngineState& state, std::string_view name) {
  Tag* tag = LookupTag(state.tag_list, name);
  if (!tag) ReportName(state, kMsgNoSuchTag, name);
  return tag;
}

int32_t IsFixedTag(EngineState& state, std::string_view name) {
  Tag* tag = FindTag(state, name);
  return tag ? tag->is_fixed : 0;
}

std::optional<std::string_view> PickWord(EngineState& state, std::string_view name) {
  Tag* tag = FindTag(state, name);
  if (!tag) return std::nullopt;
  if (tag->is_fixed && tag->fixed_text) {
    return Given(state, name, *tag, nullptr, View(*tag->fixed_text));
  }
  if (tag->word_count == 0) {
    ReportName(state, kMsgNoWord, name);
    return std::nullopt;
  }
  const TagList& list = state.tag_list;
  for (;;) {
    uint32_t k = NextRandom(state.seed, static_cast<uint32_t>(tag->word_count - 1));
    Word& word = WordAt(list, *tag, static_cast<int32_t>(k));
    int32_t count = UseCount(list, word);
    if (count == 0) {
      SetUseCount(list, word, 1);
      return Given(state, name, *tag, &word, View(word));
    }
    if (tag->allows_repeat) return Given(state, name, *tag, &word, View(word));
    if (count > 10) {  // refused ten times: give it again
      SetUseCount(list, word, 1);
      return Given(state, name, *tag, &word, View(word));
    }
    SetUseCount(list, word, count + 1);
  }
}

void ResetUseCounts(TagList& list) {
  if (++list.expansion < kExpansionLimit) return;
  // The expansion numbers ran out: clear every counter once and count from 1 again.
  for (int32_t i = 0; i < list.word_count; ++i) list.words[i].use = 0;
  list.expansion = 1;
}

}  // namespace zop
