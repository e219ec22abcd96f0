// hover.h -- what the editor shows over a name: a tag's kind, words and reach, or why a
// reference finds nothing.
#ifndef ZOPDIC_LSP_HOVER_H
#define ZOPDIC_LSP_HOVER_H

#include <cstdint>
#include <string>
#include <unordered_map>

#include "lsp/analysis.h"

namespace zopdic {

struct HoverInfo {
  bool found = false;    // false: no reference, tag line or word line at the place
  TextRange range;       // the reference with its '$', the tag line's name, or the word line
  std::string markdown;  // what to show
  bool counted = false;  // a tag line or word line: the sample's figures belong to it
};

// How often the maxims of a seeded sample used each word line: the hover's figures.
struct UsageFigures {
  bool running = false;  // the sample is still being made: no figures yet
  bool made = false;     // the sample gave its counts; otherwise message says why not
  std::string message;
  uint64_t maxims = 0;   // maxims asked for
  uint64_t counted = 0;  // maxims made, whose words were counted
  std::string seed;
  std::unordered_map<uint32_t, uint64_t> words;  // by a word's first line: times used, when any
};

// What to show over offset, in language, with the figures of a tag line or word line where
// usage is given (they are left out where it is null).
HoverInfo HoverAt(const Analysis& a, uint64_t offset, const UsageFigures* usage = nullptr,
                  Language language = Language::kEnglish);

}  // namespace zopdic

#endif  // ZOPDIC_LSP_HOVER_H
