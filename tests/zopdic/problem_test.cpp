// problem_test.cpp -- the kinds of the workbench's problems: what each kind's message
// says, in one table of a row for each form of it, and the codes that name the kinds.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "checks/encoding.h"
#include "checks/pipeline.h"
#include "text/convert.h"
#include "checks/open.h"
#include "problem.h"
#include "test_util.h"
#include "zopdic/runs.h"

namespace {

// Where a row's problem is made: the pipeline that every face uses, over the file (read
// as UTF-8 for kCheckFromUtf8), what an editor makes of the bytes, or the real `zopdic check
// --json --from-utf8`, `zopdic check --json` on a name that no file has, and the real
// `zopdic import --json` of a Tracery grammar.
enum class Face { kCheck, kCheckFromUtf8, kOpen, kProgramFromUtf8, kProgramNoFile, kImport };

struct MessageRow {
  zopdic::ProblemKind kind;
  Face face;
  std::string bytes;
  std::string text;  // FILE: the file's path without ".dic"
};

// A dictionary of ten tags, the first of kind `first` and the others plain, each of whose
// words refers ten times to the next: its text grows tenfold at every pass.
std::string TenFold(char first) {
  std::string out;
  for (char t = 'A'; t < 'J'; ++t) {
    out += std::string(1, t == 'A' ? first : '*') + t + "\n";
    for (int i = 0; i < 10; ++i) out += std::string("$") + static_cast<char>(t + 1);
    out += "\n";
  }
  return out + "*J\nxyz\n";
}

// The row's text where the row's face gives a problem of its kind with that text (the
// file's path as FILE), else the text of the first problem of its kind; "" when there is
// none. In language: the text in it of the problem that the English text chooses (the
// program's as a Japanese locale chooses it).
std::string MessageOf(const MessageRow& row, zopdic::Language language = zopdic::Language::kEnglish) {
  std::string path = zop_test::WriteTempFile(row.bytes);
  const std::string stem = path.substr(0, path.size() - 4);
  auto as_file = [&](std::string text) {
    for (size_t at; (at = text.find(stem)) != std::string::npos;) {
      text.replace(at, stem.size(), "FILE");
    }
    return text;
  };
  std::string text, translated;
  auto take = [&](const std::string& given, const std::string& in_language) {
    if (text.empty() || as_file(given) == row.text) {
      text = as_file(given);
      translated = as_file(in_language);
    }
  };
  auto take_kind = [&](const std::vector<zopdic::Problem>& problems) {
    for (const zopdic::Problem& p : problems) {
      if (p.kind == row.kind) take(zopdic::ProblemText(p), zopdic::ProblemText(p, language));
    }
  };
  // The kind's messages in what zopdic prints as JSON Lines (on standard error for the
  // import, whose lines are problems; check's are objects holding them), run in English
  // and in language.
  auto take_printed = [&](const std::vector<std::string>& args, bool on_stderr) {
    auto messages = [&](const zopdic_test::Locale& locale) {
      std::vector<std::string> of_kind;
      zop_test::ChildResult r = zopdic_test::ZopdicIn(locale, args);
      for (const std::string& line : zopdic_test::Lines(on_stderr ? r.err : r.out)) {
        nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        if (!j.is_object()) continue;
        const nlohmann::json problems =
            j.contains("problems") ? j["problems"] : nlohmann::json::array({j});
        for (const nlohmann::json& p : problems) {
          if (p.is_object() && p.value("code", "") == zopdic::ProblemCode(row.kind)) {
            of_kind.push_back(p["message"]);
          }
        }
      }
      return of_kind;
    };
    const std::vector<std::string> english = messages({nullptr, "C", nullptr, nullptr});
    const std::vector<std::string> other = messages(
        {nullptr, nullptr, language == zopdic::Language::kEnglish ? "C" : "ja_JP.UTF-8", nullptr});
    for (size_t i = 0; i < english.size() && i < other.size(); ++i) take(english[i], other[i]);
  };
  switch (row.face) {
    case Face::kCheck:
    case Face::kCheckFromUtf8: {
      zopdic::DictionaryFile file = zopdic::ReadDictionaryFile(
          path, row.face == Face::kCheckFromUtf8, zopdic::Unconverted::kSubstituted);
      take_kind(zopdic::CheckProblems(path, file));
      break;
    }
    case Face::kOpen:
      take_kind(zopdic::OpenAsEditor(row.bytes).problems);
      break;
    case Face::kImport:
      take_printed({"import", "--json", path}, true);
      break;
    case Face::kProgramFromUtf8:
    case Face::kProgramNoFile: {
      if (row.face == Face::kProgramNoFile) path.insert(path.size() - 4, "-gone");
      std::vector<std::string> args = {"check", "--json", path};
      if (row.face == Face::kProgramFromUtf8) args.insert(args.begin() + 2, "--from-utf8");
      take_printed(args, false);
      break;
    }
  }
  return language == zopdic::Language::kEnglish ? text : translated;
}

// Each form of each kind's message: the bytes that make it, and what it says.
std::vector<MessageRow> MessageRows() {
  using K = zopdic::ProblemKind;
  const std::string h = "#ZopDic 1.00\n";
  const std::string run_together =
      h + "*Main\n$Hero$Honor\n+Hero\n$Name\\@kun\n$Name\n+Name\nTaro\n*Honor\nsan\n";
  const std::string run_together_more = h +
      "*Main\n$Title $Hero\n+Title\n$Name$Suffix\n+Hero\n$Sub\\@kun\n*Sub\nSir $Name\n+Name\n"
      "Taro\n*Suffix\nsan\n";
  std::string deep = h + "*Main\n$T1\n";
  for (int i = 1; i < 18; ++i) {
    deep += "*T" + std::to_string(i) + "\n$T" + std::to_string(i + 1) + "\nend\n";
  }
  deep += "*T18\nend\n";
  return {
      {K::kLongLine, Face::kCheck, h + "*Main\n" + std::string(1100, 'a') + "\n",
       "line of 1100 bytes: the library reads a line in pieces of at most 499 bytes and "
       "takes each piece as a line of its own (3 pieces here)"},
      {K::kNulByte, Face::kCheck, h + "*Main\nab" + std::string(1, '\0') + "cd\n",
       "NUL byte: the library ignores the rest of the line after it (2 bytes)"},
      {K::kBrokenCharacter, Face::kCheck, h + "*Main\nab\x81\n",
       "broken double-byte character: the line ends after the lead byte 0x81"},
      {K::kIgnoredWordLines, Face::kCheck, h + "stray\n*Main\nx\n",
       "word line before the first tag line: the library ignores it"},
      {K::kIgnoredWordLines, Face::kCheck, h + "w1\nw2\n*Main\nx\n",
       "word lines before the first tag line: the library ignores them (2 lines, up to line 3)"},
      {K::kTagWithoutName, Face::kCheck, h + "*Main\nx\n*\ny\n",
       "tag line \"*\" has no name; the library stops loading here (load result 4); as a "
       "word it is written with a backslash first, \"\\*\" (the maxim shows \"*\")"},
      {K::kInvalidTagName, Face::kCheck, h + "*Main\nx\n*Bad!\ny\n",
       "invalid tag name in the tag line \"*Bad!\": '!' is not an ASCII letter, digit or "
       "underscore; the library stops loading here (load result 4); as a word it is written "
       "with a backslash first, \"\\*Bad!\" (the maxim shows \"*Bad!\")"},
      {K::kInvalidTagName, Face::kCheck, h + "*Main\nx\n*Bad!\ny\n*Main \nz\n",
       "invalid tag name in the tag line \"*Main \": a space at the end is not an ASCII "
       "letter, digit or underscore; the library would stop loading here too"},
      {K::kContinuedIntoNothing, Face::kCheck, h + "*Main\nx \\",
       "the backslash at the end of the file's last line continues the word into nothing: "
       "the word ends there"},
      {K::kSwallowedTagLine, Face::kCheck, h + "*Main\nx \\\n*Other\ny\n",
       "the line \"*Other\" continues the word of line 3 (which ends in a backslash), so it "
       "is not read as a tag line"},
      {K::kEmptyFile, Face::kCheck, "",
       "the file is empty: its first line must begin with \"#ZopDic 1.00\"; the library "
       "refuses it (load result 2)"},
      {K::kBadHeader, Face::kCheck, "#ZopDic 2.00\n*Main\nx\n",
       "the first line must begin with \"#ZopDic 1.00\", not \"#ZopDic 2.00\"; the library "
       "refuses the file (load result 2)"},
      {K::kEofByte, Face::kCheck, h + "*Main\nx\n\x1Ay\n",
       "the byte 0x1A ends the file for the library: the 2 bytes after it are ignored"},
      {K::kLoneCarriageReturns, Face::kCheck, "#ZopDic 1.00\r*Main\rx\r",
       "the lines of this file end in a carriage return (CR) alone, which the library does "
       "not take for a line end: it reads the file as 1 line; give the file LF or CR LF "
       "line ends (tr '\\r' '\\n' < FILE)"},
      {K::kBinaryData, Face::kCheck, "\x01\x02\x03\x04\xFF\xFE\x05\x06" "binary",
       "this is no dictionary but binary data: it does not begin with \"#ZopDic 1.00\", and "
       "8 of its 14 bytes are control bytes or no character of code page 932; the library "
       "refuses it (load result 2)"},
      {K::kUtf8File, Face::kCheck, h + "*Main\n猫です\n",
       "the file is UTF-8, but the library reads Shift_JIS (code page 932) and would take "
       "its Japanese text for other characters; convert it with 'zopdic convert FILE.dic -o "
       "FILE.sjis.dic' (or check it as converted with 'zopdic check --from-utf8 FILE.dic')"},
      {K::kUtf8ReadAsShiftJis, Face::kCheck, h + "*Main\n猫です\n",
       "broken double-byte characters on this line: UTF-8 text read as Shift_JIS"},
      {K::kUtf8ReadAsShiftJis, Face::kCheck, h + "*Main\n猫です\n犬です\n鳥です\n",
       "broken double-byte characters on 3 lines, from this one to line 5: UTF-8 text read "
       "as Shift_JIS"},
      {K::kUtf16File, Face::kCheck, std::string("\xFF\xFE#\0\n\0", 6),
       "the file is UTF-16 (little-endian, with its byte order mark), as Notepad saves \"UTF-16 "
       "LE\" (once \"Unicode\"), but the library reads Shift_JIS (code page 932); convert it with "
       "'zopdic convert FILE.dic -o FILE.sjis.dic', or save it as \"ANSI\" (Shift_JIS on a "
       "Japanese Windows), or as \"UTF-8\" to check it with 'zopdic check --from-utf8'"},
      {K::kUtf16File, Face::kCheck, std::string("\xFE\xFF\0#\0\n", 6),
       "the file is UTF-16 (big-endian, with its byte order mark), as Notepad saves \"UTF-16 "
       "BE\", but the library reads Shift_JIS (code page 932); convert it with 'zopdic convert "
       "FILE.dic -o FILE.sjis.dic', or save it as \"ANSI\" (Shift_JIS on a Japanese Windows), "
       "or as \"UTF-8\" to check it with 'zopdic check --from-utf8'"},
      {K::kNoShiftJisForm, Face::kCheckFromUtf8, h + "*Main\n😀\n",
       "U+1F600 (😀) has no Shift_JIS form"},
      {K::kUtf8CutShort, Face::kCheckFromUtf8, h + "*Main\nx\xE7\x8C\n",
       "the bytes 0xE7 0x8C begin a UTF-8 character that is cut short"},
      {K::kUtf8CutShort, Face::kCheckFromUtf8, h + "*Main\nx\xE7\n",
       "the byte 0xE7 begins a UTF-8 character that is cut short"},
      {K::kNotUtf8, Face::kCheckFromUtf8, h + "*Main\nx\xFF\n",
       "the byte 0xFF cannot begin a UTF-8 character"},
      {K::kNotShiftJis, Face::kOpen, h + "*Main\na\x85\x40" "b\n",
       "the bytes 0x85 0x40 are not a Shift_JIS character"},
      {K::kYenSign, Face::kCheckFromUtf8, h + "*Main\nx¥y\n",
       "U+00A5 (¥) becomes the byte 0x5C, which the library reads as a backslash; write ￥ "
       "(U+FFE5) for a yen sign"},
      {K::kReadApart, Face::kCheck, h + "*Main\n\xFB\xFC$Hro\n*Hro\nx\n",
       "U+9AD9 (髙) is 0xFB 0xFC in Shift_JIS, and the library reads 0xFB as a character of "
       "its own: 0xFC then stands alone"},
      {K::kChangesBack, Face::kOpen, h + "*Main\n\xED\x40\n",
       "U+7E8A (纊), written 0xED 0x40, converts back to 0xFA 0x5C, its other form in code "
       "page 932: converted to UTF-8 and back, the file changes here"},
      {K::kChangesBack, Face::kCheckFromUtf8, h + "*Main\n\xE3\x80\x9C\n",
       "U+301C (\xE3\x80\x9C) becomes 0x81 0x60 in Shift_JIS, which reads back as U+FF5E "
       "(\xEF\xBD\x9E): converted back to UTF-8 (by zopdic convert --to-utf8, in Notepad or in "
       "an editor), the text shows another character here"},
      {K::kStrayByte, Face::kCheck, h + "*Main\na\x80" "b\n",
       "the byte 0x80 is no character of Shift_JIS, and the library reads it as it is: Vim and "
       "Neovim with the plugin keep it, and so do VS Code and Notepad, which show it as U+0080; "
       "tools on glibc's iconv refuse it, and zopdic convert writes it as U+0080, as Windows' "
       "code page 932 does"},
      {K::kStrayByte, Face::kCheck, h + "*Main\na\xFE" "b\n",
       "the byte 0xFE is no character of Shift_JIS, and the library reads it as it is: Vim and "
       "Neovim with the plugin keep it, and so does Notepad, which shows it as U+F8F2; VS Code "
       "writes it back as '?' (0x3F), tools on glibc's iconv refuse it, and zopdic convert "
       "writes it as U+F8F2, as Windows' code page 932 does"},
      {K::kCarriageReturnInLine, Face::kOpen, h + "*Main\nx\ry\n",
       "the file holds a carriage return inside a line here: the library keeps the CR in "
       "the word, an editor takes it for a line end, and a save writes a line end in its "
       "place"},
      {K::kMixedLineEnds, Face::kOpen, "#ZopDic 1.00\r\n*Main\r\nx\ny\n",
       "the file mixes CR LF and LF line ends; a save writes CR LF throughout"},
      {K::kNoMain, Face::kCheck, h + "*Mian\nx\n",
       "the dictionary has no tag Main, where every maxim begins"},
      {K::kNoMain, Face::kCheck, h + "*main\nx\n",
       "the dictionary has no tag Main, where every maxim begins (line 2 declares main: "
       "names are case-sensitive)"},
      {K::kEmptyReference, Face::kCheck, h + "*Main\n$\n",
       "a '$' without a tag name after it refers to the tag with the empty name, which no "
       "tag line declares; it disappears from the maxims"},
      {K::kUndeclaredTag, Face::kCheck, h + "*Main\n$Gone\n",
       "reference to $Gone, which no tag line declares"},
      {K::kUndeclaredTag, Face::kCheck, h + "*Main\n$Thnig\n*Thing\nx\n",
       "reference to $Thnig, which no tag line declares (did you mean $Thing?)"},
      {K::kRedeclaredTag, Face::kCheck, h + "*Main\nx\n*Main\ny\n",
       "the tag Main is declared again (before on line 2); lookups find only the later one"},
      {K::kTagWithoutWords, Face::kCheck, h + "*Main\nx\n*Lone\n", "the tag Lone has no words"},
      {K::kUnreachedTag, Face::kCheck, h + "*Main\nx\n*Lone\ny\n",
       "the tag Lone is not reached from Main by any chain of references"},
      {K::kRunsTogether, Face::kCheck, run_together,
       "the reference $Name (a fixed tag) runs together with \"kun\" in the prepared text "
       "of the fixed tag Hero, where the \\@ after the name is removed: maxims then refer "
       "to $Namekun or a longer name, which no tag line declares"},
      {K::kRunsIntoWord, Face::kCheck, run_together_more,
       "the reference $Name (a fixed tag) is followed directly by $Suffix: in the prepared "
       "text of the fixed tag Title, a word of Suffix that begins with a letter, digit or "
       "underscore runs into the name"},
      {K::kEndRunsTogether, Face::kCheck, run_together_more,
       "a word of Sub can end in the reference $Name (a fixed tag), which runs together "
       "with \"kun\" after $Sub here in the prepared text of the fixed tag Hero"},
      {K::kEndRunsIntoWord, Face::kCheck, h + "*Main\n$P\n+P\n$X$T\n*X\na$F\n+F\nab\n*T\ncd\n",
       "a word of X can end in the reference $F (a fixed tag), which runs into a word of T "
       "after $X here in the prepared text of the fixed tag P"},
      {K::kPreparedEndRunsIntoWord, Face::kCheck, run_together,
       "the prepared text of the fixed tag Hero can end in the reference $Namekun, which "
       "runs together here with a word of Honor that begins with a letter, digit or "
       "underscore"},
      {K::kPreparationPasses, Face::kCheck,
       h + "*Main\n$Hero\n+Hero\n$Loop\n*Loop\nagain $Loop\n",
       "preparing the fixed tag Hero can run past the pass limit of 16 passes: its "
       "references can go round the cycle Hero → Loop → Loop; the library would then end "
       "the process"},
      {K::kPreparationPasses, Face::kCheck,
       h + "*Main\n$F\n+F\nfine\n*F\n$Loop\n*Loop\nagain $Loop\n",
       "preparing the fixed tag F (from the words of the tag declared again on line 6) can "
       "run past the pass limit of 16 passes: its references can go round the cycle F → "
       "Loop → Loop; the library would then end the process"},
      {K::kPreparationSize, Face::kCheck, h + "*Main\n$A\n" + TenFold('+'),
       "preparing the fixed tag A can make a text longer than 256 MiB; the library would "
       "then end the process"},
      {K::kPreparationSize, Face::kCheck, h + "*Main\n$A\n+A\nfine\n" + TenFold('*'),
       "preparing the fixed tag A (from the words of the tag declared again on line 6) can "
       "make a text longer than 256 MiB; the library would then end the process"},
      {K::kDeepPasses, Face::kCheck, deep,
       "maxims can need 19 replacing passes, past the pass limit of 16: Main → T1 → T2 → T3 → "
       "T4 → T5 → T6 → T7 → T8 → T9 → T10 → T11 → T12 → T13 → T14 → T15 → T16 → T17 → T18; "
       "such a maxim is not made"},
      {K::kPassCycle, Face::kCheck, h + "*Main\nx\n$Main\n",
       "maxims can run past the pass limit of 16 passes: references can go round the cycle "
       "Main → Main; such a maxim is not made"},
      {K::kMaximSize, Face::kCheck, h + "*Main\nx\n$A\n" + TenFold('*'),
       "maxims can grow longer than 256 MiB within the pass limit; the library would then "
       "end the process"},
      {K::kEveryMaximPasses, Face::kCheck, h + "*Main\n$Main\n",
       "every maxim runs past the pass limit of 16 passes: whatever words are chosen, "
       "references go round a cycle, such as Main → Main; no maxim is made"},
      {K::kEveryMaximSize, Face::kCheck, h + "*Main\n$A\n" + TenFold('*'),
       "every maxim grows longer than 256 MiB (unless it runs past the pass limit first): "
       "the shortest text that any choice of words makes is at least 3072 MiB (Main → A → B "
       "→ C → D → E → F → G → H → I → J); the library would end the process"},
      {K::kCannotOpen, Face::kProgramNoFile, "",
       "cannot open the file (No such file or directory); the library's load result would "
       "be 1"},
      {K::kNoConverter, Face::kProgramFromUtf8, h + "*Main\n猫\n",
       "iconv(3) cannot convert between UTF-8 and CP932 on this system"},
      {K::kImportDropped, Face::kImport, R"({"origin": ["#a.shout#"], "a": ["x"]})",
       "the modifier .shout is unknown and dropped: the reference gives the text unmodified"},
      {K::kImportApproximated, Face::kImport, R"({"origin": ["$1"]})",
       "a literal '$', which would begin a reference, is written as the full-width U+FF04 (＄)"},
      {K::kImportRenamed, Face::kImport, R"({"origin": ["#a b#"], "a b": ["x"]})",
       "the symbol 'a b' is the tag a_b"},
  };
}

// What each kind of problem says, a row for each form of its message (most kinds have
// one): where a message's words change, this table changes. Other tests find problems
// by their kinds; those of a command's printed output compare it whole.
TEST(ProblemKinds, EachKindSaysWhatItsRowSays) {
  using K = zopdic::ProblemKind;
  const std::vector<MessageRow> kRows = MessageRows();
  // Every kind: the codes run from the first kind up to the first value that has none.
  for (int k = 0; k < 256 && std::string(zopdic::ProblemCode(static_cast<K>(k))) != "problem";
       ++k) {
    const K kind = static_cast<K>(k);
    SCOPED_TRACE(zopdic::ProblemCode(kind));
    int rows = 0;
    for (const MessageRow& row : kRows) {
      if (row.kind != kind) continue;
      ++rows;
      SCOPED_TRACE(testing::PrintToString(row.bytes));
      std::string text = MessageOf(row);
      if (kind == K::kNoConverter && text.empty()) {
        // Only where iconv has no converter between UTF-8 and CP932.
        std::printf("no-converter: iconv converts between UTF-8 and CP932 here, so its text "
                    "is not shown\n");
        continue;
      }
      EXPECT_NE("", text) << "the row's bytes make no problem of its kind";
      EXPECT_EQ(row.text, text);
    }
    EXPECT_LE(1, rows) << "a kind without a row";
  }
}

// Every form of every kind's message has its Japanese text in the catalogue, and the
// sub-phrases of its arguments theirs: nothing of the English is left but names, codes,
// quoted text and the words that the Japanese keeps (word, Shift_JIS, UTF-8, ...).
TEST(ProblemKinds, EachKindSaysItInJapaneseToo) {
  // English words that only an untranslated message or phrase holds.
  const char* const kEnglish[] = {" the ", " is ", " of ", " a ", " an ", "library", " not ",
                                  " and ", "which", "line ", "character", "reference"};
  using K = zopdic::ProblemKind;
  std::set<int> kinds;  // those with a Japanese text
  for (const MessageRow& row : MessageRows()) {
    SCOPED_TRACE(row.text);
    const std::string english = MessageOf(row);
    const std::string japanese = MessageOf(row, zopdic::Language::kJapanese);
    if (row.kind == K::kNoConverter && english.empty()) {
      kinds.insert(static_cast<int>(row.kind));  // iconv converts here: said above
      continue;
    }
    if (!japanese.empty() && english != japanese) kinds.insert(static_cast<int>(row.kind));
    EXPECT_NE(english, japanese);
    EXPECT_NE(std::string::npos, japanese.find("\xE3")) << japanese;  // kana
    std::string unquoted;  // without what stands in double quotes: the dictionary's text
    bool quoted = false;
    for (char c : japanese) {
      if (c == '"') quoted = !quoted;
      if (!quoted) unquoted += c;
    }
    for (const char* word : kEnglish) {
      EXPECT_EQ(std::string::npos, unquoted.find(word)) << "\"" << word << "\" in " << japanese;
    }
  }
  // Every kind, from the first up to the first value that has no code.
  for (int k = 0; k < 256 && std::string(zopdic::ProblemCode(static_cast<K>(k))) != "problem";
       ++k) {
    EXPECT_EQ(1u, kinds.count(k)) << zopdic::ProblemCode(static_cast<K>(k)) << " has no Japanese text";
  }
}

TEST(ProblemKinds, CodesAreDistinctLowerCaseWords) {
  std::set<std::string> seen;
  for (int k = 0; k <= static_cast<int>(zopdic::ProblemKind::kImportRenamed); ++k) {
    std::string code = zopdic::ProblemCode(static_cast<zopdic::ProblemKind>(k));
    EXPECT_TRUE(seen.insert(code).second) << code;
    EXPECT_EQ(std::string::npos, code.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-"))
        << code;
  }
}

// A message's arguments stand where their numbers say, in any order, so that a
// translation may put them where its language does.
TEST(FormatMessage, PutsEachNumberedArgumentInItsPlace) {
  struct Case {
    const char* label;
    const char* format;
    zopdic::MessageArgs args;
    std::string expected;
  };
  const Case kCases[] = {
      {"in order", "tag %1$s on line %2$s", {"Main", "3"}, "tag Main on line 3"},
      {"in another order, one twice", "%2$s: %1$s (%2$s)", {"a", "b"}, "b: a (b)"},
      {"a percent sign", "100%% of %1$s", {"it"}, "100% of it"},
      {"no such argument", "[%3$s]", {"a"}, "[]"},
      {"a percent sign that numbers nothing", "50% %x %1$d %1$", {"a"}, "50% %x %1$d %1$"},
      {"at the end", "ends %", {}, "ends %"},
      {"an argument that looks like a format", "%1$s", {"%2$s %%"}, "%2$s %%"},
      {"past nine", "%10$s %1$s %12$s", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}, "j a "},
      {"a phrase", "[%1$s]", {zopdic::Phrase("%2$s, %1$s", {"x", "y"})}, "[y, x]"},
      {"a phrase in a phrase", "%1$s",
       {zopdic::Phrase("(%1$s)", {zopdic::Phrase("%1$s!", {"z"})})}, "(z!)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.expected, zopdic::FormatMessage(c.format, c.args));
  }
  // A phrase is made in the language of the message around it, its arguments in the
  // places its translation gives them.
  const std::string byte = zopdic::Phrase(zopdic::N_("the control byte %1$s"), {"0x01"});
  EXPECT_EQ("the control byte 0x01", zopdic::FormatMessage("%1$s", {byte}));
  EXPECT_EQ("制御バイト 0x01", zopdic::FormatMessage("%1$s", {byte}, zopdic::Language::kJapanese));
  // A phrase cut short gives what it holds, its missing arguments nothing.
  EXPECT_EQ("x[]", zopdic::FormatMessage("%1$s", {std::string("\x1F" "x[%1$s]\0" "9:ab", 12)}));
  EXPECT_EQ("", zopdic::FormatMessage("%1$s", {std::string(1, '\x1F')}));
}

// A problem's text is made when it is written, from its message, its arguments and what
// became of it: an error of a refused file is told as what happens once it loads.
TEST(ProblemText, IsItsMessageWithItsArguments) {
  zopdic::Problem p{3, zopdic::Severity::kError, zopdic::ProblemKind::kRedeclaredTag,
                    "the tag %1$s is declared again (before on line %2$s)", {"Who", "2"}};
  EXPECT_EQ("the tag Who is declared again (before on line 2)", zopdic::ProblemText(p));
  p.once_loaded = true;
  EXPECT_EQ("the tag Who is declared again (before on line 2) (once the file loads)",
            zopdic::ProblemText(p));
}

}  // namespace
