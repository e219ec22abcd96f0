// messages.h -- the workbench's messages in the languages of its catalogue (po/), looked
// up with the language as a parameter, so that each face speaks its own user's language.
// English is the language the messages are written in; a message without a translation
// stays English.
#ifndef ZOPDIC_MESSAGES_H
#define ZOPDIC_MESSAGES_H

#include <cstdint>
#include <string>
#include <string_view>

namespace zopdic {

// A language of the catalogue. kEnglish has no catalogue: its texts are the messages.
enum class Language : uint8_t { kEnglish, kJapanese };

// Marks a message for the catalogue where it is written, for xgettext; it is the message.
constexpr const char* N_(const char* message) { return message; }

// A message about a number of things, in its English forms for one and for any other
// count; NP_ marks it for xgettext as N_ does.
struct PluralMessage {
  const char* one;
  const char* many;
};
constexpr PluralMessage NP_(const char* one, const char* many) { return {one, many}; }

// The translation of message into language: the catalogue's text, or message itself for
// English and for a message that the language's catalogue lacks or leaves untranslated.
// The text is a string constant that lives as long as the program.
const char* Translate(Language language, const char* message);

// The form of a message about n things: one (for 1 in English) or many, translated by the
// language's plural rule; as Translate where the catalogue lacks the message.
const char* TranslatePlural(Language language, const char* one, const char* many, uint64_t n);

// The language that a locale value names: Japanese for "ja" and "ja_..." ("ja_JP.UTF-8",
// "ja_JP@..."), English for "en..." (language_known true for both); English with
// language_known false for "C", "POSIX" and any other value.
Language LanguageOfLocale(std::string_view locale, bool* language_known = nullptr);

// The language that gettext's variables choose, given their values (null where unset):
// the first of lc_all, lc_messages and lang that is set and not empty is the locale, and
// where none is, the system's language (system_language; null where the system has none,
// as on POSIX systems, where the locale is then C). A locale of C or POSIX (or C.UTF-8 and
// the like) gives English; any other lets the first entry of language's list (entries
// between ':') that names a known language choose, and else gives its own language.
Language ChooseLanguage(const char* lc_all, const char* lc_messages, const char* lang,
                        const char* language, const Language* system_language);

// The language tag of language ("en", "ja"), as the module and the tests name it.
const char* LanguageTag(Language language);

}  // namespace zopdic

#endif  // ZOPDIC_MESSAGES_H
