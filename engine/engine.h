// engine.h -- the engine state and the two steps that tie loading and making together.
// The exported functions run these on the one state of the process; tests and tools run
// them on states of their own.
#ifndef ZOP_ENGINE_H
#define ZOP_ENGINE_H

#include <cstddef>
#include <cstdint>
#include <optional>

#include "dict.h"
#include "text.h"

namespace zop {

struct EngineState {
  uint32_t seed = 0;
  TagList tag_list;
  int32_t loaded = 0;      // 1 after a load that returned 0
  int32_t error_mode = 0;  // ZOP_ERRMODE_*
  std::optional<TextBuffer> result;  // the last maxim
};

// Sets the error mode if 0 <= mode <= 2 and returns the mode in force.
int32_t SetErrorMode(EngineState& state, int32_t mode);

// Stirs the seed, loads the dictionary at path and prepares its fixed tags. Returns the
// load result; the state is loaded only after 0. Ends the process when a fixed tag
// cannot be prepared or text memory runs out.
int32_t LoadDic(EngineState& state, const char* path);

// LoadDic over a dictionary held in memory: the size bytes at data, read as a file that
// holds them would be.
int32_t LoadDic(EngineState& state, const void* data, size_t size);

// Makes a maxim into state.result and returns its text, or null when nothing is loaded
// or the expansion ran past its pass limit. Ends the process as LoadDic does.
const char* MakeKakugen(EngineState& state);

}  // namespace zop

#endif  // ZOP_ENGINE_H
