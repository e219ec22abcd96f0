// pick.h -- tag lookup and the random choice of a word, with repeat avoidance.
// A word given in an expansion is refused on its next ten hits, unless its tag repeats.
#ifndef ZOP_PICK_H
#define ZOP_PICK_H

#include <cstdint>
#include <optional>
#include <string_view>

#include "dict.h"
#include "engine.h"
#include "text.h"

namespace zop {

// Reports the message format, which takes the one string argument, in the state's error
// mode and to its observer. Never fails.
void Report(EngineState& state, const char* format, const char* argument);

// The newest tag named name, or null after reporting the missing-tag message.
Tag* FindTag(EngineState& state, std::string_view name);

// 1 when FindTag(name) is a fixed tag, else 0; reports a missing tag as FindTag does.
int32_t IsFixedTag(EngineState& state, std::string_view name);

// A word of the tag named name, or a prepared fixed tag's text; none after reporting a
// missing tag or a tag without words. The text is borrowed from the tag list.
std::optional<std::string_view> PickWord(EngineState& state, std::string_view name);

// Starts a new expansion: every word's repeat counter reads 0 from now on.
void ResetUseCounts(TagList& list);

// A word's repeat counter shares its field with the expansion it was last set in: the
// low bits hold the counter (it never passes 11), the others the expansion. A counter
// set in another expansion reads as 0, so starting an expansion touches no word.
constexpr uint32_t kUseCountBits = 4;
constexpr uint32_t kUseCountMask = (1u << kUseCountBits) - 1;
constexpr uint32_t kExpansionLimit = 1u << (32 - kUseCountBits);  // ResetUseCounts wraps here

// The repeat counter of word in the current expansion.
inline int32_t UseCount(const TagList& list, const Word& word) {
  if (word.use >> kUseCountBits != list.expansion) return 0;
  return static_cast<int32_t>(word.use & kUseCountMask);
}

// Sets the repeat counter of word in the current expansion.
inline void SetUseCount(const TagList& list, Word& word, int32_t count) {
  word.use = list.expansion << kUseCountBits | static_cast<uint32_t>(count);
}

}  // namespace zop

#endif  // ZOP_PICK_H
