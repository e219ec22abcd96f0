// zop.cpp -- the three exported functions and the one engine state of the process.
// The state is never destroyed: the library frees nothing when it is unloaded.
#include "zop.h"

#include "engine.h"

namespace {

zop::EngineState& State() {
  static zop::EngineState* state = new zop::EngineState;
  return *state;
}

}  // namespace

extern "C" ZOP_API int32_t ZOP_SetErrorMode(int32_t mode) noexcept {
  return zop::SetErrorMode(State(), mode);
}

extern "C" ZOP_API int32_t ZOP_LoadDic(const char* path) noexcept {
  return zop::LoadDic(State(), path);
}

extern "C" ZOP_API const char* ZOP_MakeKakugen(void) noexcept {
  return zop::MakeKakugen(State());
}
