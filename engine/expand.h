// expand.h -- expansion of tag references pass by pass, and finishing (escapes).
// ExpandAll and FinishText consume the text they are given; ExpandOnce only reads it.
#ifndef ZOP_EXPAND_H
#define ZOP_EXPAND_H

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine.h"
#include "text.h"

namespace zop {

// Passes that may replace references; a further pass that still replaces one fails.
constexpr int kMaxReplacingPasses = 16;

// Copies source to target, replacing each reference ('$' and the name characters after
// it) by a word that PickWord gives, or by nothing when it gives none. In a non-final
// pass a reference to a fixed tag is carried over closed ("$Name\@") instead. Returns
// the number of references replaced.
int64_t ExpandOnce(EngineState& state, std::string_view source, TextBuffer& target, bool final);

// Resets the repeat counters and expands source until a pass replaces nothing, then
// finishes the text. Returns none, after reporting, when a 17th pass still replaces.
std::optional<TextBuffer> ExpandAll(EngineState& state, TextBuffer source, bool final);

// Decodes the escapes \n, \t, \\ and \@ (any other escaped byte stands for itself, and a
// backslash at the very end disappears), stepping over double-byte characters whole.
TextBuffer FinishText(TextBuffer source);

// Gives every fixed tag, newest first, a fresh text: one of its words expanded with
// non-final passes. Ends the process with status 1, after reporting, when an expansion
// runs past the pass limit.
void PrepareFixedTags(EngineState& state);

}  // namespace zop

#endif  // ZOP_EXPAND_H
