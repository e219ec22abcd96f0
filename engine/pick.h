// pick.h -- tag lookup and the random choice of a word, with repeat avoidance.
// A word given in an expansion is refused on its next ten hits, unless its tag repeats.
#ifndef ZOP_PICK_H
#define ZOP_PICK_H

#include <cstdint>
#include <string_view>

#include "dict.h"
#include "engine.h"
#include "text.h"

namespace zop {

// The newest tag named name, or null after reporting the missing-tag message.
Tag* FindTag(EngineState& state, std::string_view name);

// 1 when FindTag(name) is a fixed tag, else 0; reports a missing tag as FindTag does.
int32_t IsFixedTag(EngineState& state, std::string_view name);

// A word of the tag named name, or a prepared fixed tag's text; null after reporting a
// missing tag or a tag without words. The text is borrowed from the tag list.
const TextBuffer* PickWord(EngineState& state, std::string_view name);

// Starts a new expansion: every word's repeat counter reads 0 from now on.
void ResetUseCounts(TagList& list);

// The repeat counter of word in the current expansion.
inline int32_t UseCount(const TagList& list, const Word& word) {
  return word.expansion == list.expansion ? word.use_count : 0;
}

}  // namespace zop

#endif  // ZOP_PICK_H
