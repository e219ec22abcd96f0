// zop.cpp -- the three exported functions and the one engine state of the process.
// The state is never destroyed: the library frees nothing when it is unloaded.
#include "zop.h"

#include <new>

#include "engine.h"

namespace {

// Made in static storage when the library is loaded, and never destroyed.
alignas(zop::EngineState) unsigned char g_storage[sizeof(zop::EngineState)];
zop::EngineState* const g_state = new (g_storage) zop::EngineState;

zop::EngineState& State() { return *g_state; }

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
