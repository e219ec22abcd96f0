// places.h -- what stands at a place of a document, for the editor's features: the
// references and tag lines under a byte of the text, and the ranges of their names.
#ifndef ZOPDIC_LSP_PLACES_H
#define ZOPDIC_LSP_PLACES_H

#include <cstdint>
#include <string>
#include <string_view>

#include "dictionary/model.h"
#include "lsp/analysis.h"

namespace zopdic {

// What stands at a byte of the dictionary: a reference, a tag line's name, or nothing.
struct Spot {
  uint32_t ref = kNone;
  uint32_t tag = kNone;
};

// What stands at offset of the document's text.
Spot SpotAt(const Analysis& a, uint64_t offset);

// The tag of a spot: the tag line itself, or the tag that a reference's lookup finds.
uint32_t TagOfSpot(const Model& m, const Spot& spot);

// The text range of tag line t's name, and of reference r with its '$' or its name only.
TextRange TagNameRange(const Analysis& a, uint32_t t);
TextRange RefRange(const Analysis& a, uint32_t r, bool with_dollar);

// The text range of tag t's lines: its tag line up to the line before the next tag line,
// without the blank lines and comments after its last word.
TextRange TagSpan(const Analysis& a, uint32_t t);

// The text of a physical line, cut to about max characters; cut says whether it was.
std::string LineText(const Analysis& a, uint32_t line, size_t max, bool* cut = nullptr);

// "fixed", "repeatable" or "plain", for a tag's kind character.
const char* KindName(char kind);

// "3 words", in language.
std::string WordCount(uint64_t words, Language language);

// What a list shows beside a tag: its kind and its words ("plain, 3 words"), in language.
std::string TagDetail(const TagLine& tag, Language language);

}  // namespace zopdic

#endif  // ZOPDIC_LSP_PLACES_H
