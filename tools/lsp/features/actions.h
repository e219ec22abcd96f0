// actions.h -- the fixes offered for a range of a document, and the lens that samples it.
#ifndef ZOPDIC_LSP_ACTIONS_H
#define ZOPDIC_LSP_ACTIONS_H

#include <optional>
#include <string>
#include <vector>

#include "lsp/analysis.h"
#include "problem.h"

namespace zopdic {

// One replacement in the document's text.
struct TextEdit {
  TextRange range;   // what it replaces
  std::string text;  // by what
};

struct QuickFix {
  std::string title;
  bool preferred = false;       // the fix to take when there is one to take
  std::vector<TextEdit> edits;  // in the order of the text, none overlapping
  ProblemKind kind;             // of the problem it mends
};

// The fixes for the problems that meet range (ends included):
// - a reference to an undeclared name becomes the nearest name, or gets a new tag at the end;
// - an invalid tag line under a tag is escaped as a word; one whose name is followed only
//   by spaces and tabs, or by a comment ('#') after them, loses what follows the name;
// - a header that differs from "#ZopDic 1.00" in case only is written as the header;
// - without Main, a tag whose name is main in other case is renamed Main, with its
//   references;
// - a yen sign that becomes a backslash is written as the full-width yen sign;
// - a tag declared twice loses its earlier declaration, whose words lookups never find,
//   or takes its words into the later one (which changes the maxims).
// Where the document has more than one problem of a fix's kind that has a preferred fix,
// a last fix mends them all at once.
// Their titles are in language.
std::vector<QuickFix> QuickFixes(const Analysis& a, TextRange range,
                                 Language language = Language::kEnglish);

// A lens that samples the document from a tag.
struct SampleLens {
  TextRange range;  // the name of the tag line
  std::string tag;  // the tag whose reference the sample expands in place of $Main
};

// The sample lenses of the document: one on the name of each tag line that lookups find,
// in the order of the text.
std::vector<SampleLens> SampleLenses(const Analysis& a);

// Whether the document has a tag of that name that a sample can start from.
bool CanSampleFrom(const Analysis& a, std::string_view tag);

}  // namespace zopdic

#endif  // ZOPDIC_LSP_ACTIONS_H
