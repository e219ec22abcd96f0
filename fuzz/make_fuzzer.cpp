// make_fuzzer.cpp -- loads any bytes as a dictionary and makes several maxims, loads
// them again and makes one more, in the silent mode and in the stderr mode. Both modes
// must make the same maxims, since messages never change a choice, and every maxim is
// free of references.
#include <cstring>
#include <string>
#include <vector>

#include "engine.h"
#include "fuzz_support.h"
#include "zop.h"

namespace {

using zop_fuzz::Require;

constexpr int kMaxims = 3;

// What one run did, step by step: load results, maxims ("-" for none) and the end.
std::vector<std::string> Run(const char* path, int32_t mode, uint32_t seed) {
  std::vector<std::string> steps;
  zop::EngineState state;
  state.seed = seed;
  zop::SetErrorMode(state, mode);
  zop_fuzz::CapturedStderr err;
  int ended = -1;
  auto make = [&] {
    const char* maxim = zop::MakeKakugen(state);
    if (!maxim) {
      steps.push_back("-");
      Require(!state.result, "a null maxim with a result kept");
      return;
    }
    Require(state.result && maxim == state.result->text.get(), "the maxim is not the result");
    std::string_view text(maxim, static_cast<size_t>(state.result->length));
    Require(std::strlen(maxim) == text.size(), "a NUL inside a maxim");
    Require(text.find('$') == std::string_view::npos, "a reference left in a maxim");
    steps.push_back("=" + std::string(text));
  };
  try {
    for (int load = 0; load < 2; ++load) {
      int32_t r = zop::LoadDic(state, path);
      steps.push_back("load " + std::to_string(r));
      if (r != ZOP_DIC_OK) {
        Require(zop::MakeKakugen(state) == nullptr, "a maxim from a failed load");
        break;
      }
      zop_fuzz::CheckTagList(state.tag_list);
      for (int i = 0; i < (load == 0 ? kMaxims : 1); ++i) make();
    }
  } catch (const zop_fuzz::ProcessEnded& e) {
    ended = e.status;
    steps.push_back("end " + std::to_string(e.status));
  }
  zop_fuzz::CheckStderr(err.Take(), mode, ended);
  return steps;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = zop_fuzz::WriteInput(data, size);
  uint32_t seed = zop_fuzz::HashInput(data, size);
  zop_fuzz::SameInBothModes([&](int32_t mode) { return Run(path, mode, seed); },
                            "the error mode changed what was made");
  return 0;
}
