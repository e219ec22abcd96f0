// import_fuzzer.cpp -- imports any bytes as a Tracery grammar (or tells them no grammar)
// with options that the first byte chooses, and aborts where the dictionary breaks the
// format's rules: a line past a piece, a tag line the loader refuses, a continuation into
// nothing or into a tag line, a byte that ends a line or the file, or a fixed tag whose
// preparation can run past the pass limit.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "import/import.h"
#include "problem.h"

namespace {

using zop_fuzz::Require;

bool BreaksTheFormat(zopdic::ProblemKind k) {
  using K = zopdic::ProblemKind;
  return k == K::kLongLine || k == K::kNulByte || k == K::kTagWithoutName ||
         k == K::kInvalidTagName || k == K::kContinuedIntoNothing || k == K::kSwallowedTagLine ||
         k == K::kEmptyFile || k == K::kBadHeader || k == K::kEofByte ||
         k == K::kPreparationPasses || k == K::kBrokenCharacter;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  zopdic::ImportOptions options;
  options.from = (data[0] & 1) ? zopdic::GrammarFormat::kTracery : zopdic::GrammarFormat::kDetect;
  options.no_repeats = (data[0] & 2) != 0;
  if (data[0] & 4) options.replace = "〓";
  if (data[0] & 8) options.start = "s";
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  zopdic::ImportResult r = zopdic::ImportGrammar(bytes, options, "out");
  if (!r.ok) {
    Require(!r.error.empty(), "a refusal without a reason");
    Require(r.dictionary.empty(), "a refusal with a dictionary");
    return 0;
  }
  Require(r.dictionary.rfind("#ZopDic 1.00\n", 0) == 0, "a dictionary without its header");
  Require(r.places.size() == r.notes.size(), "a note without its place");
  for (const zopdic::Problem& p : r.checked) {
    Require(!BreaksTheFormat(p.kind), zopdic::ProblemCode(p.kind));
  }
  return 0;
}
