// engine_fixture.h -- a fresh engine state with a dictionary loaded from bytes.
#ifndef ZOP_ENGINE_FIXTURE_H
#define ZOP_ENGINE_FIXTURE_H

#include <gtest/gtest.h>

#include <string>

#include "dict.h"
#include "engine.h"
#include "test_util.h"
#include "zop.h"

namespace zop_test {

// Loads "#ZopDic 1.00\n" + body into state with error mode 1 and seed 0, without
// stirring the seed or preparing fixed tags.
inline void LoadBody(zop::EngineState& state, const std::string& body) {
  state.error_mode = ZOP_ERRMODE_STDERR;
  ASSERT_EQ(ZOP_DIC_OK, zop::LoadDictionary(WriteTempFile("#ZopDic 1.00\n" + body).c_str(),
                                            state.tag_list, state.error_mode));
  state.loaded = 1;
}

}  // namespace zop_test

#endif  // ZOP_ENGINE_FIXTURE_H
