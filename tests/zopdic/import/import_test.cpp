// import_test.cpp -- zopdic import, run for real: grammars of each construct and what
// they become, maxims of the import that the grammar can make, and input that is no
// grammar.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "test_util.h"
#include "zopdic/runs.h"

namespace {

using zopdic_test::Lines;
using zopdic_test::ReadFile;
using zopdic_test::Zopdic;

// What one run of zopdic import left behind: its exit status, the dictionary from standard output
// and the report from standard error.
struct Imported {
  int status = -1;
  std::string dictionary;
  std::string report;
};

// Without -o the import writes the dictionary to standard output and its messages to standard
// error, so the two come back apart. The options go after the grammar's path.
Imported Import(const std::string& grammar, std::vector<std::string> options = {}) {
  std::string path = zop_test::WriteTempFile(grammar);
  std::vector<std::string> args = {"import", path};
  args.insert(args.end(), options.begin(), options.end());
  zop_test::ChildResult r = Zopdic(args);
  return {r.exit_code, r.out, r.err};
}

// The dictionary's lines after the header and the comment under it.
std::vector<std::string> Body(const std::string& dictionary) {
  // Starting at 1 leaves out the header, and an empty dictionary gives an empty body. Comment
  // lines are dropped wherever they stand; a word that begins with # is kept, as it is written \#.
  // Empty lines are kept too, so a stray one shows up as a difference.
  std::vector<std::string> lines = Lines(dictionary);
  std::vector<std::string> body;
  for (size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].empty() || lines[i][0] != '#') body.push_back(lines[i]);
  }
  return body;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// The whole body is compared, so the order of the tags is pinned as well: those made by the import
// follow the grammar's own. A modifier is worked out in advance as a further tag: .capitalize.s on
// a, with the rules "#b# cat" and "dog #b#", gives a_Cap_S with "$b_Cap cats" and "Dog $b_S",
// since only the first part takes the capital and only the last the plural.
TEST(ImportTracery, EachConstructBecomesWhatTheFormatAllows) {
  struct Case {
    const char* label;
    std::string grammar;
    std::vector<std::string> options;
    std::string dictionary;  // the lines after the header and comments
    // Renaming a symbol alone still gives 0; 1 goes with the cases whose report tells of something
    // approximated, dropped or otherwise not carried over as it stood.
    int status;
    std::vector<std::string> report;  // texts that the report holds
  };
  const Case kCases[] = {
      {"symbols, rules and references", R"({"origin": ["#a# and #b#"], "a": ["x", "y"], "b": "z"})", {},
       "-Main\n$a and $b\n-a\nx\ny\n-b\nz\n", 0, {"3 symbols → 3 tags, 4 rules → 4 words"}},
      {"--no-repeats makes plain tags", R"({"origin": ["#a#"], "a": ["x", "x"]})", {"--no-repeats"},
       "*Main\n$a\n*a\nx\nx\n", 0, {"tags are plain (*)"}},
      {"a reference runs into name characters", R"({"origin": ["#a#s_1 #a#"], "a": ["x"]})", {},
       "-Main\n$a\\@s_1 $a\n-a\nx\n", 0, {}},
      {"Tracery's escapes, a backslash and a line break",
       R"({"origin": ["\\#a\\# \\[b\\] c\\\\d\ne\tf"]})", {}, "-Main\n\\#a# [b] c\\\\d\\ne\\tf\n", 0, {}},
      {"a line that would be a tag line or a comment, and an empty rule",
       R"({"origin": ["*x", "+y", "-z", "\\#w", ""]})", {}, "-Main\n\\*x\n\\+y\n\\-z\n\\#w\n\\@\n", 0, {}},
      {"a literal dollar sign", R"({"origin": ["$5"]})", {}, "-Main\n＄5\n", 1,
       {":1:14: approximated: a literal '$'"}},
      {"a backslash at the end of a rule continues nothing", R"({"origin": ["a\\\\"]})", {},
       "-Main\na\\\\\\@\n", 0, {}},
      {"names that are no tag names", R"({"origin": ["#my name#-#日本#"], "my name": ["x"], "日本": ["y"]})",
       {}, "-Main\n$my_name-$__\n-my_name\nx\n-__\ny\n", 0,
       {"renamed: the symbol 'my name' is the tag my_name", "renamed: the symbol '日本' is the tag __"}},
      {"a symbol Main that is not the start", R"({"origin": ["#Main#"], "Main": ["x"]})", {},
       "-Main\n$Main_2\n-Main_2\nx\n", 0, {"renamed: the symbol 'Main' is the tag Main_2"}},
      {"--start names the start", R"({"story": ["#a#"], "a": ["x"]})", {"--start", "story"},
       "-Main\n$a\n-a\nx\n", 0, {}},
      {"no origin: Main refers to the roots", R"({"a": ["#b#"], "b": ["x"], "c": ["y"]})", {},
       "-a\n$b\n-b\nx\n-c\ny\n-Main\n$a\n$c\n", 1, {"has no symbol origin: Main refers to", "(a, c)"}},
      {"a saved choice in origin becomes a fixed tag",
       R"({"origin": ["[hero:#name#]#hero# and #hero#"], "name": ["a\\\\b", "c"]})", {},
       "-Main\n$hero and $hero\n-name\na\\\\\\\\b\nc\n+hero\n$name\n", 0, {}},
      {"a saved choice of three values", R"({"origin": ["[x:a,b,c]#x#"]})", {},
       "-Main\n$x\n-x\n$x_1\n$x_2\n$x_3\n+x_1\na\n+x_2\nb\n+x_3\nc\n", 0, {}},
      {"a saved choice inside a tag", R"({"origin": ["#[n:#m#]s#"], "s": ["#n#!"], "m": ["q"]})", {},
       "-Main\n$s\n-s\n$n!\n-m\nq\n+n\n$m\n", 0, {}},
      {"a tag reached from a fixed tag and from Main is written twice",
       R"({"origin": ["[h:#a#]#h##a#"], "a": ["x\\\\"]})", {},
       "-Main\n$h$a\n-a\nx\\\\\\@\n-a_Prep\nx\\\\\\\\\\\\@\n+h\n$a_Prep\n", 0, {}},
      {"a saved choice elsewhere, POP and a set of them",
       R"({"origin": ["#s#[#set#]#p#"], "s": ["[k:v]#k#[k:POP]"], "set": ["[p:they]"]})", {},
       "-Main\n$s$p\n-s\n$k\n-set\n\\@\n-p\nthey\n-k\nv\n", 1,
       {"dropped: the saved choice [k:...] outside", "dropped: the action [k:POP]",
        "dropped: the action [#set#]"}},
      {"modifiers on plain text", R"({"origin": ["#a.capitalize# #a.s# #a.a# #a.ed# #b.capitalizeAll#"], "a": ["box", "fly", "ox"], "b": ["the big-top"]})",
       {}, "-Main\n$a_Cap $a_S $a_A $a_Ed $b_CapAll\n-a\nbox\nfly\nox\n-b\nthe big-top\n-a_Cap\nBox\nFly\nOx\n"
           "-a_S\nboxes\nflies\noxes\n-a_A\na box\na fly\nan ox\n-a_Ed\nboxed\nflied\noxed\n-b_CapAll\nThe Big-Top\n",
       0, {}},
      {"modifiers through references", R"({"origin": ["#a.capitalize.s#"], "a": ["#b# cat", "dog #b#"], "b": ["y"]})",
       {}, "-Main\n$a_Cap_S\n-a\n$b cat\ndog $b\n-b\ny\n-a_Cap_S\n$b_Cap cats\nDog $b_S\n"
           "-b_Cap\nY\n-b_S\nies\n",
       0, {}},
      {"replace, and an unknown modifier", R"({"origin": ["#a.replace(o,0)# #a.shout#"], "a": ["foo"]})", {},
       "-Main\n$a_Rep $a\n-a\nfoo\n-a_Rep\nf00\n", 1, {"dropped: the modifier .shout is unknown"}},
      {"replace through a reference", R"({"origin": ["#a.replace(x,y)#"], "a": ["x#b#"], "b": ["x"]})", {},
       "-Main\n$a_Rep\n-a\nx$b\n-b\nx\n-a_Rep\ny$b_Rep\n-b_Rep\ny\n", 1,
       {"approximated: the modifier .replace(x,y) is applied to each part of the text apart"}},
      {"a character that Shift_JIS cannot hold", R"({"origin": ["a😀b"]})", {}, "-Main\na😀b\n", 1,
       {":1:15: dropped: U+1F600 (😀) has no Shift_JIS form", "errors 1"}},
      {"--replace writes a character in its place", R"({"origin": ["a😀b"]})", {"--replace", "?"},
       "-Main\na?b\n", 1, {"approximated: U+1F600 (😀) has no Shift_JIS form and is written as ?", "errors 0"}},
      {"a yen sign", R"({"origin": ["¥5"]})", {}, "-Main\n￥5\n", 1, {"approximated: the yen sign"}},
      {"a recursive grammar gets check's pass-limit warning", R"({"origin": ["x#origin#", "y"]})", {},
       "-Main\nx$Main\ny\n", 1, {"approximated: the engine stops at 16 replacing passes"}},
      {"a saved choice that could run past the pass limit is no fixed tag",
       R"({"origin": ["[h:#r#]#h#"], "r": ["x#r#", "y"]})", {}, "-Main\n$h\n-r\nx$r\ny\n-h\n$r\n", 1,
       {"the saved choice h could need more than 16 replacing passes"}},
      {"a value that is no rule", R"({"origin": ["a"], "n": 5})", {}, "-Main\na\n", 1,
       {"dropped: the value of 'n' is not a rule"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    Imported r = Import(c.grammar, c.options);
    EXPECT_EQ(c.status, r.status) << r.report;
    // Body leaves the header out, so it is checked here. The test for no lines keeps [0] from
    // reading an empty vector when the import printed nothing.
    EXPECT_EQ("#ZopDic 1.00", Lines(r.dictionary).empty() ? "" : Lines(r.dictionary)[0]);
    EXPECT_EQ(c.dictionary, Joined(Body(r.dictionary))) << r.report;
    for (const std::string& text : c.report) {
      EXPECT_NE(std::string::npos, r.report.find(text)) << text << "\n" << r.report;
    }
  }
}

// A long rule becomes continuation lines that fit the line pieces, and the maxim is the
// rule's text whole, in a fixed tag's word as well as in a plain one.
TEST(ImportTracery, LongRulesFitTheLinePieces) {
  // The four backslashes that C++ leaves in the JSON make one in the maxim. In Shift_JIS the
  // second byte of ソ and of 表 is the backslash's own, so a cut that goes by bytes alone would take
  // them for escapes. The run of 0 to 6 x's shifts each repetition, so the cuts fall at different
  // places in the pattern.
  std::string rule;
  for (int i = 0; i < 300; ++i) rule += "#a#ソ\\\\\\\\#b#" + std::string(i % 7, 'x') + "表 ";
  std::string expected;
  for (int i = 0; i < 300; ++i) expected += "1ソ\\2" + std::string(i % 7, 'x') + "表 ";
  // The second grammar puts the same rule into a saved choice, where escapes are doubled and the
  // cuts fall elsewhere. The rule holds no comma, which would split the choice into several
  // values.
  const struct {
    const char* label;
    std::string grammar;
  } kCases[] = {
      {"a plain tag's word", "{\"origin\": [\"" + rule + "\"], \"a\": [\"1\"], \"b\": [\"2\"]}"},
      {"a fixed tag's word", "{\"origin\": [\"[s:" + rule + "]#s#\"], \"a\": [\"1\"], \"b\": [\"2\"]}"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    std::string dir = zop_test::MakeTempDir();
    std::string grammar = dir + "/g.json", dic = dir + "/g.txt";
    {
      std::ofstream(grammar, std::ios::binary) << c.grammar;
    }
    zop_test::ChildResult r = Zopdic({"import", grammar, "-o", dic});
    ASSERT_EQ(0, r.exit_code) << r.err;
    zop_test::ChildResult sjis = Zopdic({"convert", dic});
    ASSERT_EQ(0, sjis.exit_code) << sjis.err;
    // The limit of 498 bytes holds for the converted text, where a character such as ソ takes two
    // bytes instead of the three of UTF-8, so it is measured after convert.
    for (const std::string& line : Lines(sjis.out)) EXPECT_GE(498u, line.size()) << line;
    // Each tag has a single word, so there is only one possible maxim and the seed does not affect
    // the result.
    zop_test::ChildResult s = Zopdic({"sample", "--from-utf8", dic, "-n", "1", "--seed", "1"});
    // The maxim has 3,897 bytes; comparing inside EXPECT_TRUE keeps both full texts out of a
    // failure message, which shows the first 300 bytes instead.
    EXPECT_TRUE(expected + "\n" == s.out) << s.out.substr(0, 300) << s.err;
  }
}

// Chained replacements with an empty pattern grow a word 65-fold each: past the bound
// on derived text, the modifier is dropped and its symbol's words stand unmodified,
// instead of an import that runs out of memory.
TEST(ImportTracery, DerivedTextHasABound) {
  // Builds one reference to s with four modifiers in a row. At 65-fold each, the ten letters would
  // grow to 650, 42,250, 2,746,250 and at last about 178 million characters.
  std::string grammar = R"({"origin": ["#s)";
  const std::string x64(64, 'x');
  for (int i = 0; i < 4; ++i) grammar += ".replace(," + x64 + ")";
  grammar += R"(#"], "s": ["abcdefghij"]})";
  Imported r = Import(grammar);
  EXPECT_EQ(1, r.status) << r.report;
  EXPECT_NE(std::string::npos, r.report.find("dropped: the modifier .replace(," + x64 + ") would make the "
                                             "derived words longer than the import keeps"))
      << r.report;
  // 8 << 20 is 8,388,608 bytes, far below what four replacements would give, so the bound must
  // have taken effect before the dictionary was written.
  EXPECT_GT(size_t{8} << 20, r.dictionary.size());
  EXPECT_NE(std::string::npos, r.dictionary.find("-s\nabcdefghij\n")) << r.dictionary.substr(0, 300);
}

// A continuation line never begins as a tag line or a comment would, whatever character
// the cut of a long rule puts first: check finds nothing, and the maxim is the rule.
TEST(ImportTracery, AContinuationNeverBeginsAsATagLineOrAComment) {
  // A std::string is walked here because a loop over the bare literal would also visit its closing
  // null character.
  for (char c : std::string("-*+#")) {
    SCOPED_TRACE(std::string("a continuation beginning with ") + c);
    // The 497 x's make c the 498th byte, right where a line of at most 498 bytes has to end, and
    // "Name " after it completes what would read as a tag line. With 1,103 bytes in all, the rule
    // needs at least three lines.
    const std::string rule = std::string(497, 'x') + c + "Name " + std::string(600, 'y');
    // Tracery's '#' is its own escape, \\# in JSON.
    const std::string written = std::string(497, 'x') + (c == '#' ? std::string("\\\\#") : std::string(1, c)) +
                                "Name " + std::string(600, 'y');
    std::string dir = zop_test::MakeTempDir();
    std::string grammar = dir + "/g.json", dic = dir + "/g.txt";
    {
      std::ofstream(grammar, std::ios::binary) << "{\"origin\": [\"" + written + "\"]}";
    }
    zop_test::ChildResult r = Zopdic({"import", grammar, "-o", dic});
    ASSERT_EQ(0, r.exit_code) << r.err;
    zop_test::ChildResult check = Zopdic({"check", "--from-utf8", dic});
    EXPECT_EQ(0, check.exit_code) << check.out;
    EXPECT_EQ(std::string::npos, check.out.find("warning")) << check.out;
    zop_test::ChildResult s = Zopdic({"sample", "--from-utf8", dic, "-n", "1", "--seed", "1"});
    EXPECT_TRUE(rule + "\n" == s.out) << s.out.substr(0, 600) << s.err;
  }
}

// A small matcher of Tracery rules without actions or modifiers: whether a symbol can
// make a text.
struct Matcher {
  std::map<std::string, std::vector<std::string>> grammar;
  // The ends known so far for a symbol at a start position. They belong to the current text and
  // only grow from round to round, which is what lets Makes come to an end.
  std::map<std::pair<std::string, size_t>, std::set<size_t>> memo;
  std::string text;

  // The ends of the texts that symbol can make from text[at], as far as this round of
  // Makes knows them (a symbol met again on its own way round gives what the last round
  // found).
  std::set<std::pair<std::string, size_t>> visiting;
  bool grew = false;
  // A symbol met again at the same place would recurse without end, as name does through "#name#
  // and #name#". It gives its known ends instead, and Makes runs another round. For name at 0 in
  // "Ann and Bob", round one finds only 3, as the inner name knows nothing yet; round two goes on
  // from 3 over " and " to Bob and adds 11; round three adds nothing.
  std::set<size_t> Symbol(const std::string& name, size_t at) {
    auto key = std::make_pair(name, at);
    if (visiting.count(key)) return memo[key];
    visiting.insert(key);
    std::set<size_t> ends = memo[key];
    for (const std::string& rule : grammar[name]) {
      std::set<size_t> r = Rule(rule, 0, at);
      ends.insert(r.begin(), r.end());
    }
    visiting.erase(key);
    // Comparing sizes is enough: ends began as a copy of the stored set and was only added to.
    if (ends.size() != memo[key].size()) grew = true;
    memo[key] = ends;
    return ends;
  }
  // Results of Rule within one round, keyed by the rule's address, which stays put because the
  // rule vectors are not changed during a match. Makes has to clear it before each round: an entry
  // may rest on a symbol whose ends were still incomplete, and keeping it would hide what was
  // found since.
  std::map<std::tuple<const std::string*, size_t, size_t>, std::set<size_t>> rule_memo;
  // The ends of the texts that rule[i..] can make from text[at].
  std::set<size_t> Rule(const std::string& rule, size_t i, size_t at) {
    // With the rule used up, the text made ends where it stands. An empty rule therefore matches
    // without taking a character.
    if (i == rule.size()) return {at};
    auto key = std::make_tuple(&rule, i, at);
    if (auto found = rule_memo.find(key); found != rule_memo.end()) return found->second;
    std::set<size_t> out;
    if (rule[i] == '#') {
      // Each # must have its closing one, and escapes are not understood, so the grammars given to
      // the matcher have to keep to that.
      size_t close = rule.find('#', i + 1);
      // Each end of the symbol is tried, not just the longest. For "#a##b#" on "xy", a can end at
      // 0, 1 or 2, and only the end at 1 leaves the y that b needs.
      for (size_t mid : Symbol(rule.substr(i + 1, close - i - 1), at)) {
        std::set<size_t> r = Rule(rule, close + 1, mid);
        out.insert(r.begin(), r.end());
      }
    } else if (at < text.size() && text[at] == rule[i]) {
      out = Rule(rule, i + 1, at + 1);
    }
    rule_memo[key] = out;
    return out;
  }
  // Starts afresh for each text, then repeats whole rounds from origin until one adds no end. The
  // number of rounds is bounded, since a symbol has at most one end for each position in the text.
  bool Makes(const std::string& maxim) {
    text = maxim;
    memo.clear();
    do {
      grew = false;
      visiting.clear();
      rule_memo.clear();
      Symbol("origin", 0);
    } while (grew);
    // An end at the text's size means that origin makes all of it; a match of only its beginning
    // does not count.
    return memo[{"origin", 0}].count(maxim.size()) > 0;
  }
};

TEST(ImportTracery, EveryMaximOfTheImportIsOneTheGrammarMakes) {
  // The first grammar has a symbol that begins with itself, the second an empty rule and rules
  // that overlap. Their rules hold no quotes or backslashes, so they go into the JSON below
  // unescaped.
  const std::map<std::string, std::vector<std::string>> kGrammars[] = {
      {{"origin", {"#greeting#, #name#!", "#name# says #greeting#"}},
       {"greeting", {"hello", "hi", "good #time#"}},
       {"time", {"morning", "night"}},
       {"name", {"Ann", "Bob", "#name# and #name#"}}},
      {{"origin", {"#a##b#", "#b#"}}, {"a", {"x", "xy", ""}}, {"b", {"y", "#a#z"}}},
  };
  for (const auto& g : kGrammars) {
    std::string json = "{";
    for (const auto& [name, rules] : g) {
      json += (json.size() > 1 ? ", \"" : "\"") + name + "\": [";
      for (size_t i = 0; i < rules.size(); ++i) json += (i ? ", \"" : "\"") + rules[i] + "\"";
      json += "]";
    }
    json += "}";
    SCOPED_TRACE(json);
    std::string dir = zop_test::MakeTempDir();
    {
      std::ofstream(dir + "/g.json", std::ios::binary) << json;
    }
    zop_test::ChildResult r = Zopdic({"import", dir + "/g.json", "-o", dir + "/g.txt"});
    // Status 1 is accepted: the recursive name gets the warning about the pass limit, yet the
    // dictionary is written. Only 2 means that there is nothing to sample.
    ASSERT_NE(2, r.exit_code) << r.err;
    zop_test::ChildResult s =
        Zopdic({"sample", "--from-utf8", dir + "/g.txt", "-n", "200", "--seed", "7"});
    Matcher m;
    m.grammar = g;
    for (const std::string& maxim : Lines(s.out)) EXPECT_TRUE(m.Makes(maxim)) << maxim;
  }
}

TEST(ImportTracery, InputThatIsNoGrammarGetsAMessageAndNoFile) {
  // The binary case gives its length, 5, because a string made from the bare literal would stop at
  // the null byte after the brace. The 100,000 open brackets must end in a message too, not in a
  // stack used up by recursion, and 1E400 is valid JSON that no double can hold.
  const struct {
    const char* label;
    std::string bytes;
    const char* message;
  } kCases[] = {
      {"JSON that is not an object", "[\"origin\", \"a\"]", "neither a Tracery grammar"},
      {"an object of no rules", "{\"n\": 5}", "the grammar has no symbol with rules"},
      {"a truncated file", "{\"origin\": [\"a", "the JSON is broken at line 1"},
      {"invalid UTF-8", "{\"origin\": [\"\xff\"]}", "the JSON is broken at line 1"},
      {"binary data", std::string("{\0\x01\x02\xfe", 5), "the JSON is broken"},
      {"a number beyond a double's range", "{\"origin\": [\"a\"], \"n\": [1E400]}",
       "number overflow"},
      {"deep nesting", "{\"origin\": " + std::string(100000, '[') , "the JSON is broken"},
      {"an empty file", "", "neither a Tracery grammar"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    std::string dir = zop_test::MakeTempDir();
    {
      std::ofstream(dir + "/g.json", std::ios::binary) << c.bytes;
    }
    zop_test::ChildResult r = Zopdic({"import", dir + "/g.json", "-o", dir + "/out.txt"});
    EXPECT_EQ(2, r.exit_code) << r.err;
    EXPECT_NE(std::string::npos, r.err.find(c.message)) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("nothing was written")) << r.err;
    EXPECT_EQ("", r.out);
    // Each case has a directory of its own, so a file found here could only come from this run.
    EXPECT_FALSE(std::ifstream(dir + "/out.txt").good());
  }
}

// The text before the dollar sign, {"origin": [" with its quote, is 13 bytes long: the offset
// counts from 0 and gives 13, the column counts from 1 and gives 14. The summary comes last, after
// one line for each problem.
TEST(ImportTracery, JsonReportHasCheckProblemShape) {
  Imported r = Import(R"({"origin": ["$ #a b#"], "a b": ["x"]})", {"--json"});
  EXPECT_EQ(1, r.status);
  std::vector<std::string> lines = Lines(r.report);
  ASSERT_EQ(3u, lines.size()) << r.report;
  EXPECT_EQ(0u, lines[0].find("{\"code\":\"import-approximated\",\"severity\":\"warning\",\"line\":1,"
                              "\"column\":14,\"offset\":13,\"length\":1,\"message\":\"a literal '$'")) << lines[0];
  EXPECT_EQ(0u, lines[1].find("{\"code\":\"import-renamed\"")) << lines[1];
  EXPECT_EQ(0u, lines[2].find("{\"summary\":{\"file\":")) << lines[2];
}

TEST(ImportTracery, UsageErrors) {
  const struct {
    const char* label;
    std::vector<std::string> args;
    const char* message;
  } kCases[] = {
      {"no grammar", {"import"}, "no grammar given"},
      {"two grammars", {"import", "a", "b"}, "only one grammar"},
      {"an unknown format", {"import", "--from", "yaml", "a"}, "--from takes tracery or polygen"},
      {"a replacement that Shift_JIS cannot hold", {"import", "--replace", "😀", "a"}, "--replace takes one"},
      {"a missing file", {"import", "no-such-file.json"}, "cannot open the file"},
      {"a start that is no symbol", {"import", "--start", "nope", "g.json"}, "no symbol nope"},
  };
  // The case of the unknown start symbol needs a readable grammar, or it would fail on the file
  // before the symbol is looked up.
  std::string dir = zop_test::MakeTempDir();
  {
    std::ofstream(dir + "/g.json") << R"({"origin": ["a"]})";
  }
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    zop_test::ChildResult r = Zopdic(c.args, dir);
    EXPECT_EQ(2, r.exit_code);
    EXPECT_NE(std::string::npos, r.err.find(c.message)) << r.err;
  }
}

// Words carry the space before them, so a part that gives nothing leaves no double space. "S ::=
// hello Who" becomes " hello$Who" with " world" under Who, and Main, which begins the maxim, has
// "hello$Who" without the first space. A tag that can come first gets a _Glued copy for the same
// reason.
TEST(ImportPolygen, EachConstructBecomesWhatTheFormatAllows) {
  struct Case {
    const char* label;
    std::string grammar;
    std::string dictionary;  // the lines after the header and comments
    int status;
    std::vector<std::string> report;
  };
  // Import passes no --from here, so the program has to recognise polygen by itself. Weights count
  // from the lowest: "+ a | b | - c" stands for 1, 0 and -1 and gives three, two and one copies. A
  // fixed tag (+N) holds its words without the space, which stands before each $N instead.
  const Case kCases[] = {
      {"definitions, terminals and the start", "S ::= hello Who ;\nWho ::= world | \"you all\" ;\n",
       "-S\n hello$Who\n-Who\n world\n you all\n-Main\nhello$Who\n", 0, {}},
      {"an assignment is a fixed tag, the space before it in each reference",
       "S ::= N and N ;\nN := a | b ;\n", "-S\n $N and $N\n+N\na\nb\n-Main\n$N and $N\n", 0, {}},
      {"groups, optional parts, glue and nothing", "S ::= x (y | z) [w] ^ v _ u ;\n",
       "-S\n x$S_Group$S_Opt\\@v u\n-S_Group\n y\n z\n-S_Opt\n\\@\n w\n-Main\nx$S_Group$S_Opt\\@v u\n", 0, {}},
      {"weights repeat alternatives", "S ::= + a | b | - c ;\n",
       "-S\n a\n a\n a\n b\n b\n c\n-Main\na\na\na\nb\nb\nc\n", 0, {}},
      {"comments and scoped definitions", "(* a comment (* nested *) *)\nS ::= (X ::= q ; X X) ;\n",
       "-S\n$S_Group\n-X\n q\n-S_Group\n$X$X\n-Main\n$S_Group_Glued\n-S_Group_Glued\n$X_Glued$X\n-X_Glued\nq\n",
       0, {}},
      {"capitalisation", "S ::= \\ a b | \\ N ;\nN ::= c ;\n",
       "-S\n A b\n$N_Cap\n-N\n c\n-N_Cap\n C\n-Main\nA b\n$N_Cap_Glued\n-N_Cap_Glued\nC\n", 0, {}},
      {"a permutation", "S ::= {a} {b} c ;\n",
       "-S\n$S_Perm\n-S_Group\n a\n-S_Group_2\n b\n-S_Perm\n$S_Group$S_Group_2 c\n$S_Group_2$S_Group c\n"
       "-Main\n$S_Perm_Glued\n-S_Perm_Glued\n$S_Group_Glued$S_Group_2 c\n$S_Group_2_Glued$S_Group c\n"
       "-S_Group_Glued\na\n-S_Group_2_Glued\nb\n",
       0, {}},
      {"unfolding and labels are reported", "S ::= >A | A.x ;\nA ::= x: a | b ;\n",
       "-S\n$A\n$A\n-A\n a\n b\n-Main\n$A_Glued\n$A_Glued\n-A_Glued\na\nb\n", 1,
       {"approximated: the unfolding >", "approximated: the label .x", "approximated: the label x:"}},
      {"the I symbol is a comment", "I ::= \"About it\" ;\nS ::= a ;\n", "-S\n a\n-Main\na\n", 0, {}},
      {"a file that is not UTF-8 is Latin-1", "S ::= \"\xBFqu\xE9?\" ;\n", "-S\n ¿qué?\n-Main\n¿qué?\n", 1,
       {"approximated: the file is not UTF-8: it is read as Latin-1", "dropped: U+00E9 (é) has no Shift_JIS form"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    Imported r = Import(c.grammar);
    EXPECT_EQ(c.status, r.status) << r.report;
    EXPECT_EQ(c.dictionary, Joined(Body(r.dictionary))) << r.report;
    for (const std::string& text : c.report) {
      EXPECT_NE(std::string::npos, r.report.find(text)) << text << "\n" << r.report;
    }
  }
}

// A grammar of few maxims: every maxim of the import is one of them, with polygen's
// spaces (also where an optional part at the start gives nothing).
TEST(ImportPolygen, MaximsAreTheGrammarsWithItsSpaces) {
  const std::string grammar =
      "S ::= [\\ the] Animal (sleeps | runs) ^ \".\" | {Animal} {and} {Animal};\n"
      "Animal ::= cat | \"old dog\";\n";
  // The first alternative gives 2 x 2 x 2 = 8 maxims. The second puts three parts in any order:
  // with two choices for each Animal, "and" first, in the middle or last gives 4 each, 12 in all.
  // That makes 20 texts, none with a space at either end.
  std::set<std::string> possible;
  for (std::string the : {"", "The "}) {
    for (std::string a : {"cat", "old dog"}) {
      for (std::string v : {"sleeps", "runs"}) possible.insert(the + a + " " + v + ".");
    }
  }
  for (std::string a : {"cat", "old dog"}) {
    for (std::string b : {"cat", "old dog"}) {
      possible.insert(a + " and " + b);
      possible.insert("and " + a + " " + b);
      possible.insert(a + " " + b + " and");
    }
  }
  std::string dir = zop_test::MakeTempDir();
  {
    std::ofstream(dir + "/g.grm", std::ios::binary) << grammar;
  }
  zop_test::ChildResult r = Zopdic({"import", dir + "/g.grm", "-o", dir + "/g.txt"});
  ASSERT_EQ(0, r.exit_code) << r.err;
  zop_test::ChildResult s = Zopdic({"sample", "--from-utf8", dir + "/g.txt", "-n", "400", "--seed", "3"});
  std::set<std::string> seen;
  for (const std::string& maxim : Lines(s.out)) {
    EXPECT_TRUE(possible.count(maxim)) << "[" << maxim << "]";
    seen.insert(maxim);
  }
  // Without this, an import that gave no maxims, or the same one each time, would pass the loop
  // above.
  EXPECT_LE(6u, seen.size());
}

TEST(ImportPolygen, BrokenGrammarsGetTheirPlaceAndNoFile) {
  // Where a message names a place, it is the bracket at fault, not the point where reading
  // stopped: in "S ::= a (b | c" the open bracket is the ninth character. The 200,000 brackets
  // must get the same message as one, however deep the nesting goes.
  const struct {
    const char* label;
    std::string bytes;
    const char* message;
  } kCases[] = {
      {"an unclosed group", "S ::= a (b | c\n", "line 1, column 9: the file ends before '(' is closed"},
      {"a stray bracket", "S ::= a ) ;\n", "line 1, column 9: ')' is not expected here"},
      {"an unclosed string", "S ::= \"a ;\n", "a quoted string is not closed"},
      {"an unclosed comment", "(* S ::= a ;", "the file ends before '(*' is closed"},
      {"no start symbol", "A ::= a ;\n", "the grammar has no symbol S"},
      {"text before a definition", "hello S ::= a ;", "a definition NAME ::= ... ; expected"},
      {"deep nesting", "S ::= " + std::string(200000, '(') + "a", "the file ends before '(' is closed"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    std::string dir = zop_test::MakeTempDir();
    {
      std::ofstream(dir + "/g.grm", std::ios::binary) << c.bytes;
    }
    zop_test::ChildResult r = Zopdic({"import", dir + "/g.grm", "-o", dir + "/out.txt"});
    EXPECT_EQ(2, r.exit_code) << r.err;
    EXPECT_NE(std::string::npos, r.err.find(c.message)) << r.err;
    EXPECT_FALSE(std::ifstream(dir + "/out.txt").good());
  }
}

}  // namespace
