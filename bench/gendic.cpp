// gendic.cpp -- writes the benchmark inputs: zop_gendic KIND PATH [N].
// The same generators as the in-process benchmarks, for the whole-program comparisons.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dicgen.h"

// Picks a generator by KIND, builds the whole text in memory and writes it only at the end, so a
// rejected request leaves PATH untouched. Returns 2 for a bad request, 1 for a failed write.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: zop_gendic KIND PATH [N]\n"
                 "  grammar | polygen | grammar-tracery | scale | tracery | sized BYTES |\n"
                 "  typos BYTES | manytags TAGS | bigtag WORDS | long REFS | import-tracery BYTES\n");
    return 2;
  }
  const char* kind = argv[1];
  // A missing or non-numeric N becomes 0, which the kinds that need a size refuse; the others
  // ignore it.
  long n = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 0;
  std::string text;
  if (!std::strcmp(kind, "grammar")) {
    text = zopbench::GrammarDic();
  } else if (!std::strcmp(kind, "polygen")) {
    text = zopbench::GrammarPolygen();
  } else if (!std::strcmp(kind, "grammar-tracery")) {
    text = zopbench::GrammarTracery();
  } else if (!std::strcmp(kind, "scale")) {
    text = zopbench::ScaleDic();
  } else if (!std::strcmp(kind, "tracery")) {
    // Draws from the same seeds in the same order as ScaleDic, so both must change together to
    // stay comparable.
    text = zopbench::ScaleTracery();
  } else if (!std::strcmp(kind, "sized") && n > 0) {
    // N also seeds the words, so a larger file does not merely extend a smaller one.
    text = zopbench::SizedDic(static_cast<size_t>(n));
  } else if (!std::strcmp(kind, "typos") && n > 0) {
    text = zopbench::TyposDic(static_cast<size_t>(n));
  } else if (!std::strcmp(kind, "manytags") && n >= 10) {
    // N includes Main and Hero: 10 gives W0 to W7.
    text = zopbench::ManyTagsDic(static_cast<int>(n));
  } else if (!std::strcmp(kind, "bigtag") && n > 0) {
    text = zopbench::BigTagDic(static_cast<int>(n));
  } else if (!std::strcmp(kind, "import-tracery") && n > 0) {
    text = zopbench::ImportTracery(static_cast<size_t>(n));
  } else if (!std::strcmp(kind, "long") && n > 0) {
    text = zopbench::LongMaximDic(static_cast<int>(n));
  } else {
    // A known kind whose N is out of range also ends here.
    std::fprintf(stderr, "zop_gendic: unknown kind or missing N: %s\n", kind);
    return 2;
  }
  if (!zopbench::WriteFile(argv[2], text)) {
    std::perror(argv[2]);
    return 1;
  }
  return 0;
}
