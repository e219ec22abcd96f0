// places.cpp -- what stands at a place of a document, and the ranges of names.
#include "lsp/features/places.h"

#include <algorithm>

#include "text.h"

namespace zopdic {

// The document offset is first mapped to a byte of the scanned text, since the scan's offsets
// count those bytes. A reference is looked for before a tag line, and at most one of the two
// fields is set.
Spot SpotAt(const Analysis& a, uint64_t offset) {
  const uint64_t byte = ByteOffsetOf(a.check->map, offset);
  const DicScan& scan = a.check->scan;
  Spot spot;
  // Finds the first reference that starts after byte, so the one before it is the last that could
  // cover it. This needs refs to be in offset order.
  auto r = std::upper_bound(scan.refs.begin(), scan.refs.end(), byte,
                            [](uint64_t b, const Ref& ref) { return b < ref.offset; });
  if (r != scan.refs.begin()) {
    const Ref& ref = *(r - 1);
    // The offset is that of the '$', so adding the name's length lands on its last character:
    // "$Abc" at 10 covers bytes 10 to 13, and 14 is outside.
    if (ref.offset != kNone && byte <= ref.offset + NameOf(scan.names, ref.name).size()) {
      spot.ref = static_cast<uint32_t>(r - 1 - scan.refs.begin());
      return spot;
    }
  }
  auto t = std::upper_bound(scan.tags.begin(), scan.tags.end(), byte,
                            [](uint64_t b, const TagLine& tag) { return b < tag.offset; });
  if (t != scan.tags.begin()) {
    const TagLine& tag = *(t - 1);
    if (tag.offset != kNone && byte <= tag.offset + NameOf(scan.names, tag.name).size()) {
      spot.tag = static_cast<uint32_t>(t - 1 - scan.tags.begin());
    }
  }
  return spot;
}

uint32_t TagOfSpot(const Model& m, const Spot& spot) {
  if (spot.tag != kNone) return spot.tag;
  if (spot.ref != kNone) return Target(m, m.scan.refs[spot.ref].name);
  return kNone;
}

TextRange TagNameRange(const Analysis& a, uint32_t t) {
  const TextCheck& check = *a.check;
  const TagLine& tag = check.scan.tags[t];
  // Steps over the kind character. The 64-bit 1 keeps an offset near 4 GiB from wrapping.
  uint64_t b = tag.offset + 1ull;
  uint64_t e = b + NameOf(check.scan.names, tag.name).size();
  return TextRange{TextOffsetOf(check.map, b), TextOffsetOf(check.map, e)};
}

TextRange RefRange(const Analysis& a, uint32_t r, bool with_dollar) {
  const TextCheck& check = *a.check;
  const Ref& ref = check.scan.refs[r];
  uint64_t b = ref.offset + (with_dollar ? 0ull : 1ull);
  uint64_t e = ref.offset + 1ull + NameOf(check.scan.names, ref.name).size();
  return TextRange{TextOffsetOf(check.map, b), TextOffsetOf(check.map, e)};
}

TextRange TagSpan(const Analysis& a, uint32_t t) {
  const DicScan& scan = a.check->scan;
  TextRange span;
  uint64_t e = 0;
  LineBounds(a.check->map, scan.tags[t].line, span.begin, e);
  // The last tag has no next tag line to stop at, so it starts from the file's last line.
  uint32_t last = t + 1 < scan.tags.size() ? scan.tags[t + 1].line - 1 : scan.lines;
  // Blank lines and comments after the last word belong to no tag.
  while (last > scan.tags[t].line) {
    uint64_t lb = 0, le = 0;
    LineBounds(a.check->map, last, lb, le);
    if (le > lb && (*a.text)[lb] != '#') break;
    --last;
  }
  uint64_t lb = 0;
  LineBounds(a.check->map, std::max(last, scan.tags[t].line), lb, span.end);
  return span;
}

// Counts UTF-8 characters, not bytes: each lead byte takes its continuation bytes (10xxxxxx) with
// it, so a cut does not split one.
std::string LineText(const Analysis& a, uint32_t line, size_t max, bool* cut) {
  uint64_t b = 0, e = 0;
  LineBounds(a.check->map, line, b, e);
  std::string_view text = std::string_view(*a.text).substr(b, e - b);
  size_t chars = 0, i = 0;
  while (i < text.size() && chars < max) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    ++chars;
  }
  std::string out(text.substr(0, i));
  if (cut) *cut = i < text.size();
  // The dots are added when the caller passed no cut; a caller that did learns of the cut from the
  // flag and gets the bare text.
  if (i < text.size() && !cut) out += "...";
  return out;
}

const char* KindName(char kind) {
  return kind == '+' ? "fixed" : kind == '-' ? "repeatable" : "plain";
}

std::string WordCount(uint64_t words, Language language) {
  const PluralMessage m = NP_("%1$s word", "%1$s words");
  return FormatMessage(TranslatePlural(language, m.one, m.many, words), {std::to_string(words)});
}

// Each kind has a whole phrase of its own to translate, with the count put in as one piece: a
// plain tag with words 4 up to 7 gives "plain, 3 words".
std::string TagDetail(const TagLine& tag, Language language) {
  const char* kind = tag.kind == '+'   ? N_("fixed, %1$s")
                     : tag.kind == '-' ? N_("repeatable, %1$s")
                                       : N_("plain, %1$s");
  return FormatMessage(Translate(language, kind),
                       {WordCount(tag.word_end - tag.word_begin, language)});
}

}  // namespace zopdic
