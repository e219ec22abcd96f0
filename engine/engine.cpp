// engine.cpp -- loading a dictionary and making a maxim on one engine state.
// The steps run in a fixed order, since every random number drawn shapes later choices.
#include "engine.h"

#include "expand.h"
#include "random.h"
#include "zop.h"

namespace zop {

int32_t SetErrorMode(EngineState& state, int32_t mode) {
  if (mode >= ZOP_ERRMODE_DIALOG && mode <= ZOP_ERRMODE_SILENT) state.error_mode = mode;
  return state.error_mode;
}

namespace {

// The steps of a load around reading the dictionary, which read does.
template <typename ReadFn>
int32_t LoadWith(EngineState& state, ReadFn read) {
  MixSeedWithTime(state.seed);
  int32_t r = read();
  if (r == ZOP_DIC_OK) PrepareFixedTags(state);
  state.loaded = r == ZOP_DIC_OK ? 1 : 0;
  return r;
}

}  // namespace

int32_t LoadDic(EngineState& state, const char* path) {
  return LoadWith(state, [&] { return LoadDictionary(path, state.tag_list, state.error_mode); });
}

int32_t LoadDic(EngineState& state, const void* data, size_t size) {
  return LoadWith(state,
                  [&] { return LoadDictionary(data, size, state.tag_list, state.error_mode); });
}

const char* MakeFrom(EngineState& state, std::string_view tag) {
  if (!state.loaded) return nullptr;
  state.result.reset();
  TextBuffer text = NewTextBuffer();
  PrepareFixedTags(state);
  AppendChar(text, '$');
  AppendBytes(text, tag);
  state.result = ExpandAll(state, std::move(text), true);
  return state.result ? state.result->text.get() : nullptr;
}

const char* MakeKakugen(EngineState& state) { return MakeFrom(state, "Main"); }

}  // namespace zop
