// messages.cpp -- lookups in the catalogues that the build compiles in: each language's
// po/LANG.po made by msgfmt into a .mo file, whose bytes are embedded as they are.
// A .mo file holds its messages sorted, so a lookup is a binary search of them.
#include "messages.h"

#include <cstring>

namespace zopdic {

// The embedded .mo files, written by the build (cmake/Catalogue.cmake).
extern const unsigned char kCatalogueJa[];
extern const size_t kCatalogueJaSize;

namespace {

// One language's catalogue, and the index of its plural form for n things (the rule of
// the .po file's Plural-Forms, which the lookup does not read).
struct Catalogue {
  Language language;
  const char* tag;
  const unsigned char* mo;
  const size_t* size;
  size_t (*plural)(uint64_t n);
};

const Catalogue kCatalogues[] = {
    {Language::kJapanese, "ja", kCatalogueJa, &kCatalogueJaSize, [](uint64_t) -> size_t { return 0; }},
};

const Catalogue* CatalogueOf(Language language) {
  for (const Catalogue& c : kCatalogues) {
    if (c.language == language) return &c;
  }
  return nullptr;
}

// The 32-bit word at offset of a .mo file, in the byte order of the host that ran msgfmt,
// which its first word (0x950412de) shows; 0 past the end.
uint32_t Word(const Catalogue& c, size_t offset) {
  if (offset > *c.size || *c.size - offset < 4) return 0;
  const unsigned char* p = c.mo + offset;
  const bool big_endian = c.mo[0] == 0x95;
  return big_endian ? static_cast<uint32_t>(p[3]) | static_cast<uint32_t>(p[2]) << 8 |
                          static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[0]) << 24
                    : static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                          static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The string that entry i of the table at table_offset describes, with its length
// (every form of a plural entry, each ended by a NUL); null when the entry lies outside
// the file or its string has no NUL at its end.
const char* Entry(const Catalogue& c, uint32_t table_offset, uint32_t i, uint32_t* length) {
  const uint64_t at = table_offset + 8ull * i;
  const uint32_t n = Word(c, static_cast<size_t>(at)), offset = Word(c, static_cast<size_t>(at + 4));
  if (at + 8 > *c.size || offset > *c.size || *c.size - offset <= n || c.mo[offset + n] != 0) {
    return nullptr;
  }
  *length = n;
  return reinterpret_cast<const char*>(c.mo + offset);
}

// The translation of message in c, every form of it, or null.
const char* Find(const Catalogue& c, const char* message, uint32_t* length) {
  if (Word(c, 0) != 0x950412deu) return nullptr;  // not a .mo file
  const uint32_t count = Word(c, 8), originals = Word(c, 12), translations = Word(c, 16);
  uint32_t low = 0, high = count;
  while (low < high) {
    const uint32_t mid = low + (high - low) / 2;
    uint32_t n = 0;
    const char* original = Entry(c, originals, mid, &n);
    if (!original) return nullptr;
    const int order = std::strcmp(message, original);  // a plural entry: its first form
    if (order == 0) {
      const char* text = Entry(c, translations, mid, length);
      return text && *length > 0 ? text : nullptr;
    }
    if (order < 0) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  return nullptr;
}

}  // namespace

const char* Translate(Language language, const char* message) {
  const Catalogue* c = CatalogueOf(language);
  uint32_t length = 0;
  const char* text = c && *message ? Find(*c, message, &length) : nullptr;
  return text ? text : message;
}

const char* TranslatePlural(Language language, const char* one, const char* many, uint64_t n) {
  const char* english = n == 1 ? one : many;
  const Catalogue* c = CatalogueOf(language);
  uint32_t length = 0;
  const char* text = c && *one ? Find(*c, one, &length) : nullptr;
  if (!text) return english;
  const char* end = text + length;
  for (size_t form = c->plural(n); form > 0; --form) {
    text += std::strlen(text) + 1;
    if (text >= end) return english;
  }
  return text;
}

Language LanguageOfLocale(std::string_view locale, bool* language_known) {
  const size_t end = locale.find_first_of("_.@");
  const std::string_view code = locale.substr(0, end);
  Language language = Language::kEnglish;
  bool known = code == "en";
  for (const Catalogue& c : kCatalogues) {
    if (code == c.tag) {
      language = c.language;
      known = true;
    }
  }
  if (language_known) *language_known = known;
  return language;
}

Language ChooseLanguage(const char* lc_all, const char* lc_messages, const char* lang,
                        const char* language, const Language* system_language) {
  const char* locale = nullptr;
  for (const char* v : {lc_all, lc_messages, lang}) {
    if (v && *v) {
      locale = v;
      break;
    }
  }
  if (!locale && !system_language) return Language::kEnglish;  // the C locale
  if (locale) {
    const std::string_view l = locale;
    if (l == "C" || l == "POSIX" || l.substr(0, 2) == "C.") return Language::kEnglish;
  }
  std::string_view list = language ? language : "";
  while (!list.empty()) {
    const size_t colon = list.find(':');
    bool known = false;
    const Language chosen = LanguageOfLocale(list.substr(0, colon), &known);
    if (known) return chosen;
    list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
  }
  return locale ? LanguageOfLocale(locale) : *system_language;
}

const char* LanguageTag(Language language) {
  const Catalogue* c = CatalogueOf(language);
  return c ? c->tag : "en";
}

}  // namespace zopdic
