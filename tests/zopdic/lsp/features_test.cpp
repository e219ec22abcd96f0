// features_test.cpp -- the language server's features as functions of a document's
// analysis and byte offsets of its text, without the protocol: a '|' in a row's text marks
// the place asked about, and ranges are shown as the text they cover.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lsp/analysis.h"
#include "lsp/features/actions.h"
#include "lsp/features/completion.h"
#include "lsp/features/hover.h"
#include "lsp/features/outline.h"
#include "lsp/features/rename.h"

namespace {

using zopdic::Analysis;
using zopdic::TextRange;

// A text with a '|' at the place asked about, analysed without the '|'.
struct Marked {
  std::shared_ptr<Analysis> analysis;
  // A byte offset into the text without its mark, so it is the place of the byte that followed the
  // '|', or the text's size when the mark came last.
  uint64_t at = 0;
};

Marked Mark(std::string text) {
  Marked m;
  // Found before the mark is erased; only the first '|' counts. In a text without one, at stays
  // npos, and only the analysis is of use, as in the test of folds.
  m.at = text.find('|');
  if (m.at != std::string::npos) text.erase(m.at, 1);
  m.analysis = zopdic::AnalyseText(text);
  return m;
}

std::string TextOf(const Analysis& a, TextRange r) {
  // A range is in bytes and its end is exclusive.
  return a.text->substr(r.begin, r.end - r.begin);
}

const std::string kHead = "#ZopDic 1.00\n*Main\n";

// Asking at the $ or inside the name gives the same range, which leaves out the $ and the '.'
// after the name. A refusal says which of the reasons holds, so that the editor can show it.
TEST(LspFeatures, RenameTargetsAndRefusals) {
  struct Case {
    const char* label;
    std::string text;
    std::string shown;    // the range the editor shows, with the placeholder the same
    std::string refusal;  // or why there is nothing to rename
  };
  const Case kCases[] = {
      {"a reference, shown without its $", kHead + "$Th|ing\n*Thing\nx\n", "Thing", ""},
      {"a reference's $", kHead + "|$Thing.\n*Thing\nx\n", "Thing", ""},
      {"a tag line's name", kHead + "$Thing\n*Thi|ng\nx\n", "Thing", ""},
      {"a word", kHead + "wo|rd\n", "", "there is no tag name here to rename"},
      {"an undeclared name", kHead + "$No|ne\n", "",
       "no tag line declares $None, so there is no tag to rename"},
      {"Main", "#ZopDic 1.00\n*Ma|in\nx\n", "",
       "Main cannot be renamed: every maxim begins with it"},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.label);
    Marked m = Mark(k.text);
    zopdic::RenameTarget target = zopdic::RenameTargetAt(*m.analysis, m.at);
    EXPECT_EQ(k.refusal, target.refusal);
    // With a refusal there is no range or placeholder to compare.
    if (!k.refusal.empty()) continue;
    EXPECT_EQ(k.shown, TextOf(*m.analysis, target.range));
    EXPECT_EQ(k.shown, target.placeholder);
  }
}

TEST(LspFeatures, RenamesToNamesThatCannotBeAreRefused) {
  Marked m = Mark(kHead + "$Thing $Thing\n*Th|ing\nx\n*Other\ny\n");
  // The tag's number stays good for each row, since all of them use this one analysis and a rename
  // only returns ranges.
  uint32_t t = zopdic::RenameTargetAt(*m.analysis, m.at).tag;
  struct Case {
    const char* name;
    std::string refusal;
  };
  const Case kCases[] = {
      {"Renamed", ""},
      {"Thing", ""},  // its own name
      {"a-b", "\"a-b\" is not a tag name: a tag name holds only ASCII letters, digits and "
              "underscores"},
      {"", "\"\" is not a tag name: a tag name holds only ASCII letters, digits and underscores"},
      {"Main", "the name Main is where every maxim begins"},
      {"Other", "the tag Other on line 6 already has that name"},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    zopdic::TagRename rename = zopdic::RenameTag(*m.analysis, t, k.name);
    EXPECT_EQ(k.refusal, rename.refusal);
    if (!k.refusal.empty()) continue;
    // The tag line's name, then each reference, in file order.
    ASSERT_EQ(3u, rename.ranges.size());
    // Each range covers the name without its mark or $, so the new name can be put in as it is.
    for (TextRange r : rename.ranges) EXPECT_EQ("Thing", TextOf(*m.analysis, r));
    // The tag line's name comes first although it stands after its references in the text, so the
    // list as a whole is not in the order of the file.
    EXPECT_LT(rename.ranges[1].begin, rename.ranges[0].begin);
  }
}

// The range runs past the cursor to the name's end: taking Thing at "$Th|in." must give "$Thing."
// and not "$Thingin.".
TEST(LspFeatures, CompletionsReplaceTheWholeName) {
  struct Case {
    const char* label;
    std::string text;
    bool after_dollar;
    std::string name;
  };
  // The last row asks at offset 0, where there is no byte before the cursor to look at for a $.
  const Case kCases[] = {
      {"inside a name", kHead + "$Th|in.\n*Thing\nx\n", true, "Thin"},
      {"inside a whole name", kHead + "$Th|ing.\n*Thing\nx\n", true, "Thing"},
      {"at a name's end", kHead + "$Th|.\n*Thing\nx\n", true, "Th"},
      {"right after the $", kHead + "$|\n*Thing\nx\n", true, ""},
      {"a word", kHead + "Th|in\n*Thing\nx\n", false, ""},
      {"the text's start", "|Thing", false, ""},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.label);
    Marked m = Mark(k.text);
    zopdic::Completions c = zopdic::CompletionsAt(*m.analysis, m.at);
    EXPECT_EQ(k.after_dollar, c.after_dollar);
    if (!k.after_dollar) {
      EXPECT_TRUE(c.items.empty());
      continue;
    }
    EXPECT_EQ(k.name, TextOf(*m.analysis, c.name));
    // Both tags are offered whatever is typed already: Main does not begin with "Th" and is still
    // there.
    ASSERT_EQ(2u, c.items.size());
    EXPECT_EQ("Main", c.items[0].name);
    EXPECT_EQ("Thing", c.items[1].name);
    EXPECT_EQ("plain, 1 word", c.items[1].detail);
  }
}

// A tag's words show in its hover as code spans, so that Markdown takes nothing in them
// for markup: neither a backslash nor a '*' nor a backtick of the word.
TEST(LspFeatures, HoverShowsWordsAsTheyStand) {
  struct Case {
    const char* label;
    std::string word;
    std::string shown;  // the word's item in the hover
  };
  // The fence is one backtick longer than the longest run in the word: "a``b`c" has a run of 2 and
  // gets 3. A word with a backtick at its ends or a space at its start is padded with a space on
  // each side, which Markdown takes off again. Of 61 letters 60 are shown, and the dots stand
  // outside the span.
  const Case kCases[] = {
      {"an escaped @", "$Num\\@0歳", "`$Num\\@0歳`"},
      {"a backslash", "\\\\", "`\\\\`"},
      {"stars", "a *x* b", "`a *x* b`"},
      {"underscores and markup", "__x__ <b>y</b> &amp; [z](w)", "`__x__ <b>y</b> &amp; [z](w)`"},
      {"a backtick inside", "a`b", "``a`b``"},
      {"two backticks inside", "a``b`c", "```a``b`c```"},
      {"backticks at the ends", "`x`", "`` `x` ``"},
      {"a space at the start", " x", "`  x `"},
      {"only backticks", "``", "``` `` ```"},
      {"a long line, cut", std::string(61, 'w'), "`" + std::string(60, 'w') + "`..."},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.label);
    Marked m = Mark(kHead + "$W\n*|W\n" + k.word + "\n");
    zopdic::HoverInfo info = zopdic::HoverAt(*m.analysis, m.at);
    ASSERT_TRUE(info.found);
    // The words are a list after a blank line. The 4 characters skipped are the two newlines, the
    // dash and its space, which leaves the first item's text.
    size_t item = info.markdown.find("\n\n- ");
    ASSERT_NE(std::string::npos, item) << info.markdown;
    item += 4;
    // If the item is the last line, find gives npos, and substr then stops at the end of the text.
    EXPECT_EQ(k.shown, info.markdown.substr(item, info.markdown.find('\n', item) - item))
        << info.markdown;
  }
}

TEST(LspFeatures, ATagFoldsAndSpansToItsLastWord) {
  // Lines from 0: the comment and the blank line after Main's last word are no tag's.
  Marked m = Mark(kHead + "a\nb\n# a note\n\n-Other\nc\n");
  std::vector<zopdic::Fold> folds = zopdic::TagFolds(*m.analysis);
  ASSERT_EQ(2u, folds.size());
  EXPECT_EQ(1u, folds[0].first);
  EXPECT_EQ(3u, folds[0].last);
  EXPECT_EQ(6u, folds[1].first);
  EXPECT_EQ(7u, folds[1].last);
  std::vector<zopdic::TagSymbol> symbols = zopdic::TagSymbols(*m.analysis);
  ASSERT_EQ(2u, symbols.size());
  // A symbol's range starts at the tag line's mark and ends before the last word's newline; the
  // selection is the name alone and lies within it.
  EXPECT_EQ("*Main\na\nb", TextOf(*m.analysis, symbols[0].range));
  EXPECT_EQ("Main", TextOf(*m.analysis, symbols[0].selection));
  EXPECT_EQ("Other", symbols[1].name);
  EXPECT_EQ("repeatable, 1 word", symbols[1].detail);
}

TEST(LspFeatures, FixesAreForProblemsThatMeetTheRange) {
  const std::string text = kHead + "$Thnig\n*Thing\nx\n";
  auto analysis = zopdic::AnalyseText(text);
  // The problem covers the bytes from ref up to name_end: the first $ in the text is the misspelt
  // reference, and the newline after it ends the name.
  const uint64_t ref = text.find('$'), name_end = text.find('\n', ref);
  struct Case {
    const char* label;
    TextRange range;
    size_t fixes;
  };
  // A range that only touches the problem at either end counts as meeting it, and so does an empty
  // one, which is a cursor. One byte past name_end is already too far.
  const Case kCases[] = {
      {"the reference", {ref + 2, ref + 2}, 2},
      {"ending where it begins", {0, ref}, 2},
      {"beginning where it ends", {name_end, name_end + 3}, 2},
      {"the line after", {name_end + 1, name_end + 3}, 0},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.label);
    std::vector<zopdic::QuickFix> fixes = zopdic::QuickFixes(*analysis, k.range);
    ASSERT_EQ(k.fixes, fixes.size());
    if (k.fixes == 0) continue;
    EXPECT_EQ("Change $Thnig to $Thing", fixes[0].title);
    EXPECT_TRUE(fixes[0].preferred);
    EXPECT_EQ("$Thnig", TextOf(*analysis, fixes[0].edits.at(0).range));
    EXPECT_EQ("Add the tag Thnig at the end", fixes[1].title);
    // The new tag is an insertion, an empty range at the text's end. The parentheses keep the
    // macro from splitting the braces at their comma.
    EXPECT_EQ((TextRange{text.size(), text.size()}), fixes[1].edits.at(0).range);
  }
}

// The text after a fix's edits, taken from the last to the first.
std::string Applied(const Analysis& a, const zopdic::QuickFix& fix) {
  std::string text = *a.text;
  // Going backwards keeps the offsets of the edits still to come valid, provided that the fix
  // lists them in the order of the text. In the row with two yen signs they stand at bytes 19 and
  // 27; mending the first adds a byte, which would move the second to 28.
  for (auto e = fix.edits.rbegin(); e != fix.edits.rend(); ++e) {
    text.replace(e->range.begin, e->range.end - e->range.begin, e->text);
  }
  return text;
}

// The mistakes authors make most, each mended by its fix into the text it should be.
TEST(LspFeatures, FixesMendTheCommonMistakes) {
  struct Case {
    const char* label;
    std::string text;  // '|' where the fixes are asked for
    std::string title;
    bool preferred;
    std::string mended;
  };
  // The fixes that drop or move the words of a repeated tag are not preferred, since the choice is
  // the author's; nor is the one for all problems of a kind. Some literals are split after \xA5
  // because a hex escape would take a digit that follows it as its own.
  const Case kCases[] = {
      {"a space after a tag's name", kHead + "$Who\n*Who| \nx\n",
       "Remove what follows the tag name Who", true, kHead + "$Who\n*Who\nx\n"},
      {"a comment after a tag's name, with CR LF", "#ZopDic 1.00\r\n*Main\r\n$Who\r\n*|Who\t# people\r\nx\r\n",
       "Remove what follows the tag name Who", true, "#ZopDic 1.00\r\n*Main\r\n$Who\r\n*Who\r\nx\r\n"},
      {"the header in other case", "#zop|dic 1.00\n*Main\nx\n", "Write the header as #ZopDic 1.00",
       true, kHead + "x\n"},
      {"main for Main, at the tag line", "#ZopDic 1.00\n*ma|in\nhi $Who\n*Who\nx $main\n",
       "Rename the tag main to Main, with its reference", true,
       "#ZopDic 1.00\n*Main\nhi $Who\n*Who\nx $Main\n"},
      {"a yen sign", kHead + "\xC2\xA5|5\n", "Write \xC2\xA5 as \xEF\xBF\xA5 (U+FFE5), which stays a yen sign",
       true, kHead + "\xEF\xBF\xA5" "5\n"},
      {"a tag declared again: the earlier removed", kHead + "$A\n*A\nold\n# note\n*|A\nnew\n",
       "Remove the earlier declaration of A (line 4), whose words lookups never find", false,
       kHead + "$A\n# note\n*A\nnew\n"},
      {"a tag declared again: its words moved", kHead + "$A\n*A\nold\n*|A\nnew\n",
       "Move the words of the earlier A (line 4) into this one: the maxims then take them too",
       false, kHead + "$A\n*A\nold\nnew\n"},
      {"a tag declared again on the last line", kHead + "$A\n*A\nold\n*|A",
       "Move the words of the earlier A (line 4) into this one: the maxims then take them too",
       false, kHead + "$A\n*A\nold\n"},
      {"yen signs all at once", kHead + "\xC2\xA5|1 and \xC2\xA5" "2\n",
       "Fix all 2 problems of the kind yen-sign in the document", false,
       kHead + "\xEF\xBF\xA5" "1 and \xEF\xBF\xA5" "2\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    Marked m = Mark(c.text);
    std::vector<zopdic::QuickFix> fixes = zopdic::QuickFixes(*m.analysis, TextRange{m.at, m.at});
    const zopdic::QuickFix* fix = nullptr;
    std::string titles;
    // A place can have several fixes, so the row's is found by its title, and the titles seen are
    // kept for the failure message. The pointer found points into fixes, which must stay unchanged
    // while it is used.
    for (const zopdic::QuickFix& f : fixes) {
      titles += f.title + "; ";
      if (f.title == c.title) fix = &f;
    }
    ASSERT_NE(nullptr, fix) << titles;
    EXPECT_EQ(c.preferred, fix->preferred);
    EXPECT_EQ(c.mended, Applied(*m.analysis, *fix));
    // What a fix mends, the check no longer finds.
    auto mended = zopdic::AnalyseText(c.mended);
    // Only the fix's own kind must be gone, and from the whole text; problems of other kinds may
    // remain.
    for (const zopdic::Problem& p : mended->check->problems) EXPECT_NE(fix->kind, p.kind) << p.line;
  }
}

// A word meant as a word after a tag line is escaped, not cut.
TEST(LspFeatures, AWordOnATagLineIsNotCutAsATrailingSpaceWouldBe) {
  // "-5 apples" begins as a tag line would, but cutting what follows the name would lose a word of
  // the text. Exactly one fix is expected, so that the removal offered for a trailing space or
  // comment is not among them.
  Marked m = Mark(kHead + "x\n-5 ap|ples\n");
  std::vector<zopdic::QuickFix> fixes = zopdic::QuickFixes(*m.analysis, TextRange{m.at, m.at});
  ASSERT_EQ(1u, fixes.size());
  EXPECT_EQ("Escape the line as a word of the tag above (\\-)", fixes[0].title);
}

}  // namespace
