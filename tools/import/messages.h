// messages.h -- every message of zopdic import, in one table: English formats whose
// arguments are numbered (%1$s), so that a catalogue can give them in another language.
#ifndef ZOPDIC_IMPORT_MESSAGES_H
#define ZOPDIC_IMPORT_MESSAGES_H

#include "problem.h"  // N_, which marks a message for the catalogue

namespace zopdic::import_messages {

// Input that is no grammar (exit status 2; nothing is written).
inline constexpr const char* kNotAGrammar =
    N_("neither a Tracery grammar (a JSON object of rules) nor a polygen grammar (definitions "
    "NAME ::= ... ;)");
// The third argument is a text of its own that says what is broken.
inline constexpr const char* kBrokenJson = N_("the JSON is broken at line %1$s, column %2$s: %3$s");
inline constexpr const char* kJsonNotObject =
    N_("the JSON is not an object of rules: a Tracery grammar is {\"symbol\": [\"rule\", ...], ...}");
inline constexpr const char* kNoSymbols = N_("the grammar has no symbol with rules");
inline constexpr const char* kNoStart = N_("the grammar has no symbol %1$s to start from");
// Takes a position and, as the third argument, the reason. The four texts that follow name no line
// or column themselves.
inline constexpr const char* kPolygenSyntax = N_("line %1$s, column %2$s: %3$s");
inline constexpr const char* kExpectedDefinition = N_("a definition NAME ::= ... ; expected");
inline constexpr const char* kUnexpected = N_("'%1$s' is not expected here");
inline constexpr const char* kUnclosedAtEnd = N_("the file ends before '%1$s' is closed");
inline constexpr const char* kUnclosedString = N_("a quoted string is not closed");
inline constexpr const char* kUnknownEncoding = N_("no converter from the encoding %1$s");

// What did not come across exactly.
inline constexpr const char* kDollarSign =
    N_("a literal '$', which would begin a reference, is written as the full-width U+FF04 (＄)");
// U+FFE5 has a two-byte code of its own in code page 932, so it cannot be confused with byte 5C,
// the backslash.
inline constexpr const char* kYenSign =
    N_("the yen sign U+00A5 would become a backslash in Shift_JIS; it is written as U+FFE5 (￥)");
inline constexpr const char* kNulCharacter = N_("a NUL character, which would end its line, is dropped");
// U+001A is Ctrl-Z, the old end-of-file mark of DOS text files.
inline constexpr const char* kEofCharacter =
    N_("the character U+001A, which would end the dictionary, is dropped");
inline constexpr const char* kLoneCr = N_("a carriage return alone is written as a line break");
// The counterpart of kReplaced for an import without --replace: here the character stays in the
// dictionary, there the replacement stands in its place.
inline constexpr const char* kNoShiftJis =
    N_("%1$s has no Shift_JIS form: the dictionary keeps it, but convert refuses it (--replace "
    "CHAR writes CHAR instead)");
inline constexpr const char* kReplaced = N_("%1$s has no Shift_JIS form and is written as %2$s");
inline constexpr const char* kChangesBack =
    N_("%1$s converts to Shift_JIS and back as %2$s, since code page 932 holds it twice");
inline constexpr const char* kInvalidUtf8 = N_("bytes that are no UTF-8 character are written as U+FFFD");
inline constexpr const char* kRenamed = N_("the symbol '%1$s' is the tag %2$s");
inline constexpr const char* kMainRenamed =
    N_("the symbol 'Main' is the tag %1$s, since Main is the start of every maxim");
inline constexpr const char* kNoOrigin =
    N_("the grammar has no symbol origin: Main refers to the symbols that no other refers to "
    "(%1$s)");
inline constexpr const char* kFixedTooDeep =
    N_("the saved choice %1$s could need more than 16 replacing passes to prepare, which ends "
    "the library's process: it is a tag of the same words chosen at each reference instead");
// This message and the next two report the same loss and differ in what $%2$s gives afterwards: a
// value among all those saved, the symbol's own rules, or the choice that the start symbol's rules
// save.
inline constexpr const char* kSavedChoiceElsewhere =
    N_("the saved choice [%1$s:...] outside the start symbol's rules is dropped: $%2$s picks "
    "among the values saved anywhere at each reference");
inline constexpr const char* kSavedChoiceDropped =
    N_("the saved choice [%1$s:...] outside the start symbol's rules is dropped: $%2$s keeps "
    "the symbol's own rules");
inline constexpr const char* kSavedChoiceOutside =
    N_("the saved choice [%1$s:...] outside the start symbol's rules is dropped: $%2$s is the "
    "choice that the start symbol's rules save");
inline constexpr const char* kTooDeep =
    N_("brackets nested this deep are kept as literal text");
inline constexpr const char* kSavedChoiceHides =
    N_("the saved choice %1$s hides the symbol of that name in every maxim, also where the "
    "start symbol's rule that is chosen does not save it");
inline constexpr const char* kSavedChoices =
    N_("the start symbol's rules save %1$s differently: one of their values is chosen for the "
    "whole maxim, whichever rule is chosen");
inline constexpr const char* kPop = N_("the action [%1$s:POP] is dropped; the dictionary has no stack");
inline constexpr const char* kFunctionAction =
    N_("the action [%1$s], which runs a symbol for what it saves, is dropped");
inline constexpr const char* kUnclosed = N_("an unclosed '%1$s' is kept as literal text");
// ParseModifier also returns false for replace without two parameters, so that is no known
// modifier either.
inline constexpr const char* kUnknownModifier =
    N_("the modifier .%1$s is unknown and dropped: the reference gives the text unmodified");
// For example, where the saved choice gives "cat", its capitalised form is drawn separately and
// may give "Dog" in the same maxim.
inline constexpr const char* kModifierOfChoice =
    N_("the modifier .%1$s of the saved choice %2$s makes a choice of its own: it may give "
    "another value than $%2$s");
inline constexpr const char* kModifierOfUndeclared =
    N_("the modifier .%1$s of a symbol that the grammar does not declare is dropped");
// A symbol whose rule refers to its own plural would need the plural of the plural, and so on.
// Derive stops after kLongestDerivation (4) modifiers over one tag, returns the tag as it is and
// keeps the refusal in ds.cycles.
inline constexpr const char* kModifierCycle =
    N_("the modifier .%1$s meets a cycle of derivations (a symbol whose rules refer to it with "
    "modifiers) and is dropped there");
// The bound in words is that of DerivedBound: a grammar of 1 MiB may have 4 MiB of derived words,
// one of 3 MiB may have 6 MiB. Change this text together with kMostDerivedBytes.
inline constexpr const char* kModifierTooLong =
    N_("the modifier .%1$s would make the derived words longer than the import keeps (twice "
    "the grammar, and at least 4 MiB, in all) and is dropped there: its symbol's words "
    "stand unmodified");
// With .replace(ab,x), a literal "a" in front of a reference that gives "b" stays "ab", since
// neither part holds the whole pattern.
inline constexpr const char* kModifierAcross =
    N_("the modifier .replace(%1$s,%2$s) is applied to each part of the text apart, so a match "
    "that spans a reference is missed");
inline constexpr const char* kNotARule =
    N_("the value of '%1$s' is not a rule (a string) or a list of rules: it is dropped");
inline constexpr const char* kDuplicateSymbol =
    N_("the symbol '%1$s' is declared again: the later declaration holds, as in JSON");
// ImportGrammar fills the argument with the full text of check's problem and places the note where
// the dictionary's line came from in the grammar.
inline constexpr const char* kPassLimit =
    N_("the engine stops at 16 replacing passes where the grammar goes on: %1$s");

// The chances differ: if one of two alternatives unfolds a symbol of two, unfolding gives each of
// the three results 1/3, while choosing by symbol gives 1/4, 1/4 and 1/2.
inline constexpr const char* kUnfolding =
    N_("the unfolding %1$s is not done: each alternative is chosen as its own symbol chooses it, "
    "not as the unfolded alternatives would be");
inline constexpr const char* kLabel =
    N_("the label %1$s is dropped: the dictionary chooses among every alternative");
// The orders grow as the factorial: 4 parts have 24, 6 parts have 720.
inline constexpr const char* kPermutationBound =
    N_("a permutation of %1$s parts has more orders than the %2$s that are written");
// A derived copy of a fixed tag would make a choice of its own, so Derive leaves the tag unchanged
// and keeps the case in ds.kept_fixed.
inline constexpr const char* kFixedKeepsCase =
    N_("the fixed choice %1$s is not capitalised, so that every reference gives the one choice");
inline constexpr const char* kRedefined = N_("the symbol %1$s is defined again: the later definition holds");
inline constexpr const char* kEmptyStart =
    N_("a leading space may stay where a maxim begins with a part that can be empty");

// The summary, after the notes.
inline constexpr const char* kSummary =
    N_("%1$s symbols → %2$s tags, %3$s rules → %4$s words, %5$s references; %6$s dropped, %7$s "
    "approximated, %8$s renamed");
// Counts only the problems of the dictionary in r.checked; the notes on the grammar are in
// kSummary.
inline constexpr const char* kSummaryCheck =
    N_("the dictionary, checked as 'zopdic check --from-utf8' checks it: errors %1$s, warnings %2$s");
// Serves both lists of the report. The first argument is the number hidden, the second the start
// of the first problem of that kind.
inline constexpr const char* kMoreNotes = N_("%1$s more like \"%2$s\" are not shown");
// ImportReport prints either this or kNoRepeatsChosen, by options.no_repeats.
inline constexpr const char* kRepeatsChosen =
    N_("tags are repeatable (-), as the grammar picks every symbol independently");
inline constexpr const char* kNoRepeatsChosen =
    N_("tags are plain (*): a word given is refused on its next ten hits (--no-repeats)");
inline constexpr const char* kLatin1 = N_("the file is not UTF-8: it is read as %1$s");
// Goes into the dictionary itself, with "Tracery" or "polygen" filled in. ImportGrammar knows no
// language, so this text does not follow the language of the report.
inline constexpr const char* kHeaderComment = N_("Imported from a %1$s grammar by zopdic import.");

}  // namespace zopdic::import_messages

#endif  // ZOPDIC_IMPORT_MESSAGES_H
