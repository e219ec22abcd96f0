// engine.h -- the engine state and the two steps that tie loading and making together.
// The exported functions run these on the one state of the process; tests and tools run
// them on states of their own.
#ifndef ZOP_ENGINE_H
#define ZOP_ENGINE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "dict.h"
#include "text.h"

namespace zop {

// Watches maxims being made, for tools that show how a text came about. Each member may
// be null; the engine calls none of them when the state has no observer, and what they
// are given lasts only for the call.
struct ExpansionObserver {
  void* context = nullptr;
  // Preparing the fixed tag starts: the next word given is its own, then its passes.
  void (*fixed_tag)(void* context, const Tag& tag) = nullptr;
  // A pass of an expansion starts; passes count from 1 in each expansion.
  void (*pass)(void* context, int32_t pass, bool final) = nullptr;
  // The tag named name gave text: one of its words, or its prepared text (word null).
  void (*given)(void* context, std::string_view name, const Tag& tag, const Word* word,
                std::string_view text) = nullptr;
  // A reference to the fixed tag named name was carried over to a later pass.
  void (*deferred)(void* context, std::string_view name) = nullptr;
  // A message was reported, as error mode 1 writes it less the line break it adds.
  void (*reported)(void* context, const char* message) = nullptr;
};

struct EngineState {
  uint32_t seed = 0;
  TagList tag_list;
  int32_t loaded = 0;      // 1 after a load that returned 0
  int32_t error_mode = 0;  // ZOP_ERRMODE_*
  std::optional<TextBuffer> result;  // the last maxim
  const ExpansionObserver* observer = nullptr;
};

// Calls the observer's member with the observer's context and args, when the state has
// an observer with that member.
template <typename Member, typename... Args>
void Notify(const EngineState& state, Member ExpansionObserver::*member, const Args&... args) {
  if (state.observer && state.observer->*member) {
    (state.observer->*member)(state.observer->context, args...);
  }
}

// Sets the error mode if 0 <= mode <= 2 and returns the mode in force.
int32_t SetErrorMode(EngineState& state, int32_t mode);

// Stirs the seed, loads the dictionary at path and prepares its fixed tags. Returns the
// load result; the state is loaded only after 0. Ends the process when a fixed tag
// cannot be prepared or text memory runs out.
int32_t LoadDic(EngineState& state, const char* path);

// LoadDic over a dictionary held in memory: the size bytes at data, read as a file that
// holds them would be.
int32_t LoadDic(EngineState& state, const void* data, size_t size);

// Makes a maxim from "$" followed by tag into state.result: fresh fixed texts, then the
// passes and finishing. Returns its text, or null when nothing is loaded or the
// expansion ran past its pass limit. Ends the process as LoadDic does.
const char* MakeFrom(EngineState& state, std::string_view tag);

// MakeFrom the tag Main: the maxim of the library's export.
const char* MakeKakugen(EngineState& state);

}  // namespace zop

#endif  // ZOP_ENGINE_H
