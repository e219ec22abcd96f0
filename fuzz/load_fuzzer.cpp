// load_fuzzer.cpp -- loads any bytes as a dictionary, in the silent mode and in the
// stderr mode, and checks the results, the lists and what was written; loads the same
// body again across the reader's chunk boundary, and once more with one record
// allocation failing.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine.h"
#include "fuzz_support.h"
#include "tag_view.h"
#include "testing.h"
#include "zop.h"

namespace {

using zop_fuzz::Require;

constexpr char kHeader[] = "#ZopDic 1.00";

struct Outcome {
  int32_t result = -1;
  int ended = -1;  // the exit status when the load ended the process
  std::string list;
  int64_t record_allocs = 0;
  bool operator==(const Outcome&) const = default;
};

Outcome Load(const char* path, int32_t mode) {
  Outcome out;
  zop::EngineState state;
  zop::SetErrorMode(state, mode);
  zop_fuzz::CapturedStderr err;
  int64_t allocs = zop::RecordAllocCount();
  try {
    out.result = zop::LoadDic(state, path);
  } catch (const zop_fuzz::ProcessEnded& e) {
    out.ended = e.status;
  }
  out.record_allocs = zop::RecordAllocCount() - allocs;
  zop_fuzz::CheckStderr(err.Take(), mode, out.ended);
  zop_fuzz::CheckTagList(state.tag_list);
  out.list = zop_fuzz::DumpTagList(state.tag_list);
  Require(state.loaded == (out.ended == -1 && out.result == ZOP_DIC_OK ? 1 : 0),
          "loaded does not follow the result");
  if (out.ended == -1 && out.result != ZOP_DIC_OK) {
    Require(zop::MakeKakugen(state) == nullptr, "a maxim from a failed load");
  }
  return out;
}

using zop_test::IsBeginningOf;
using zop_test::Tags;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = zop_fuzz::WriteInput(data, size);
  Outcome silent = zop_fuzz::SameInBothModes([&](int32_t mode) { return Load(path, mode); },
                                             "the error mode changed the load");

  bool header = size >= sizeof kHeader - 1 && std::memcmp(data, kHeader, sizeof kHeader - 1) == 0;
  if (silent.ended == -1) {
    Require((silent.result == ZOP_DIC_BAD_HEADER) == !header, "the header test is off");
    Require(silent.result == ZOP_DIC_OK || silent.result == ZOP_DIC_BAD_HEADER ||
                silent.result == ZOP_DIC_BAD_TAG,
            "a result other than 0, 2 or 4");
  }

  // The same body behind a long comment that ends just before the reader's 8 KiB
  // chunk boundary, so that line ends, CR LF pairs and 0x1A bytes fall on both sides
  // of it (the inputs themselves stay shorter than a chunk). The comment's pieces after
  // the first are word lines before any tag, which are ignored: nothing may change.
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  for (std::string_view first : {"#ZopDic 1.00\n", "#ZopDic 1.00\r\n"}) {
    if (!input.starts_with(first)) continue;
    const size_t kChunk = 8192;
    size_t body_at = kChunk - zop_fuzz::HashInput(data, size) % 128;
    std::string shifted(first);
    shifted += '#';
    shifted.append(body_at - shifted.size() - 1, 'p');
    shifted += '\n';
    shifted.append(input.substr(first.size()));
    Outcome moved = Load(
        zop_fuzz::WriteInput(reinterpret_cast<const uint8_t*>(shifted.data()), shifted.size()),
        ZOP_ERRMODE_SILENT);
    Require(moved == silent, "a comment before the body changed the load");
    path = zop_fuzz::WriteInput(data, size);
  }

  if (silent.result != ZOP_DIC_OK && silent.result != ZOP_DIC_BAD_TAG) return 0;
  if (silent.record_allocs == 0) return 0;

  // The same load with one record allocation failing: result 3, and the list holds a
  // beginning of the whole one until the next load that passes the header test.
  int64_t fail_at = zop_fuzz::HashInput(data, size) % silent.record_allocs;
  zop::EngineState state;
  zop::SetErrorMode(state, ZOP_ERRMODE_SILENT);
  zop::SetRecordAllocFailAfter(fail_at);
  int32_t r = zop::LoadDic(state, path);
  zop::SetRecordAllocFailAfter(-1);
  Require(r == ZOP_DIC_NO_MEMORY, "a failed record allocation does not give 3");
  Require(state.loaded == 0, "loaded after result 3");
  Require(zop::MakeKakugen(state) == nullptr, "a maxim from a partial list");
  zop_fuzz::CheckTagList(state.tag_list);
  std::string partial = zop_fuzz::DumpTagList(state.tag_list);
  {
    zop::TagList whole;  // the same file read to its end or to its bad tag line
    zop::LoadDictionary(path, whole, ZOP_ERRMODE_SILENT);
    Require(IsBeginningOf(Tags(state.tag_list), Tags(whole)), "the partial list is not what was read");
  }
  static const char kBad[] = "not a dictionary\n";
  Require(zop::LoadDic(state, zop_fuzz::WriteInput(reinterpret_cast<const uint8_t*>(kBad),
                                                  sizeof kBad - 1)) == ZOP_DIC_BAD_HEADER,
          "a bad header does not give 2");
  Require(zop_fuzz::DumpTagList(state.tag_list) == partial, "a bad header changed the list");
  return 0;
}
