// json_test.cpp -- check --json and stats --json: JSON Lines that say what the
// plain output says, with the codes of the problems and their places in the file.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "test_util.h"
#include "zopdic/runs.h"

namespace {

using json = nlohmann::json;
using zopdic_test::Lines;
using zopdic_test::Zopdic;

// Each line of out parsed as JSON.
std::vector<json> JsonLines(const std::string& out) {
  std::vector<json> objects;
  for (const std::string& line : Lines(out)) {
    // With the third argument false, a line that does not parse gives a discarded value instead of
    // an exception, so the failure can show the line itself.
    json j = json::parse(line, nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << line;
    // A discarded value is added as well, which keeps one entry for each line and the counts
    // compared by callers true.
    objects.push_back(j);
  }
  return objects;
}

// Builds the counts of the plain summary: 1 gives "1 error", 0 gives "0 warnings".
std::string Counted(uint64_t n, const char* what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

TEST(ZopdicJson, CheckSaysWhatThePlainCheckSaysFileByFile) {
  std::vector<std::string> files = zopdic_test::EveryDictionary();
  // A file that cannot be opened must still get its own JSON object and plain lines, as the count
  // of objects below requires.
  files.push_back(zopdic_test::kData + "/no-such-file.dic");
  struct Case {
    const char* label;
    std::vector<std::string> options;
  };
  const Case kCases[] = {
      {"the fixtures as Shift_JIS", {}},
      {"the fixtures converted from UTF-8", {"--from-utf8"}},
  };
  // FILE:LINE:COLUMN: SEVERITY: TEXT, with LINE and COLUMN where the problem has them.
  const std::regex problem_line(R"(^(?:(\d+):)?(?:(\d+):)? (error|warning): (.*)$)");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    // Plain check folds a long run of like problems into one line unless --all is given; the JSON
    // form lists them without it, so the two match one to one only this way.
    std::vector<std::string> plain_args = {"check", "--all"}, json_args = {"check", "--json"};
    // Both runs get the same options and the same files in the same order, on which the
    // line-by-line comparison rests.
    for (std::vector<std::string>* args : {&plain_args, &json_args}) {
      args->insert(args->end(), c.options.begin(), c.options.end());
      args->insert(args->end(), files.begin(), files.end());
    }
    zop_test::ChildResult plain = Zopdic(plain_args);
    zop_test::ChildResult in_json = Zopdic(json_args);
    EXPECT_EQ(plain.exit_code, in_json.exit_code);
    std::vector<std::string> lines = Lines(plain.out);
    std::vector<json> objects = JsonLines(in_json.out);
    ASSERT_EQ(files.size(), objects.size());
    // One cursor runs through the plain output of all files: each JSON problem uses up one line,
    // and each file one more for its summary.
    size_t at = 0;
    for (size_t f = 0; f < files.size(); ++f) {
      const json& o = objects[f];
      ASSERT_EQ(files[f], o.at("file"));
      uint64_t errors = 0, warnings = 0;
      for (const json& p : o.at("problems")) {
        ASSERT_LT(at, lines.size());
        const std::string& line = lines[at++];
        ASSERT_EQ(0u, line.rfind(files[f] + ":", 0)) << line;
        std::smatch m;
        std::string rest = line.substr(files[f].size() + 1);
        ASSERT_TRUE(std::regex_match(rest, m, problem_line)) << line;
        EXPECT_EQ(m[1].matched ? std::stoul(m[1]) : 0u, p.at("line").get<unsigned>()) << line;
        if (m[2].matched) {
          EXPECT_EQ(std::stoul(m[2]), p.at("column").get<unsigned>()) << line;
        }
        EXPECT_EQ(m[3].str(), p.at("severity")) << line;
        EXPECT_EQ(m[4].str(), p.at("text")) << line;
        std::string code = p.at("code");
        // "problem" is refused as a code because it would not tell one kind from another.
        EXPECT_FALSE(code.empty() || code == "problem") << line;
        // Column and offset come together or not at all.
        EXPECT_EQ(p.contains("column"), p.contains("offset")) << line;
        (p.at("severity") == "error" ? errors : warnings) += 1;
      }
      EXPECT_EQ(errors, o.at("errors").get<uint64_t>());
      EXPECT_EQ(warnings, o.at("warnings").get<uint64_t>());
      ASSERT_LT(at, lines.size());
      // With errors present both counts are written, even "1 error, 0 warnings"; with warnings
      // alone the errors are left out.
      std::string summary = errors + warnings == 0 ? "no problems"
                            : errors == 0 ? Counted(warnings, "warning")
                                          : Counted(errors, "error") + ", " + Counted(warnings, "warning");
      EXPECT_EQ(files[f] + ": " + summary, lines[at++]);
    }
    // Nothing may be left over: a plain line without a JSON counterpart would leave the cursor
    // short of the end.
    EXPECT_EQ(lines.size(), at);
  }
}

TEST(ZopdicJson, CheckPlacesProblemsInTheFilesOwnBytesAndCharacters) {
  struct Case {
    const char* label;
    std::string bytes;
    bool from_utf8;
    std::string code;
    unsigned line;
    unsigned column;    // 0: the problem is about its line as a whole
    std::string there;  // the bytes at its offset
  };
  // Columns count characters and offsets count bytes of the file as given. In the first case the
  // two header lines take 13 + 6 = 19 bytes and the character before $Nope two more, so it is at
  // offset 21 but column 2. With --from-utf8 the offsets still refer to the UTF-8 bytes: the
  // four-byte character after the three-byte one is at offset 22, column 2.
  const Case kCases[] = {
      {"after a double-byte Shift_JIS character", "#ZopDic 1.00\n*Main\n\x82\xA0$Nope\n", false,
       "undeclared-tag", 3, 2, "$Nope"},
      {"after a character of code page 932 that the library reads apart",
       "#ZopDic 1.00\r\n*Main\r\n\xFB\xFC$Nope\r\n", false, "undeclared-tag", 3, 2, "$Nope"},
      {"after a half-width katakana", "#ZopDic 1.00\n*Main\n\xB1\xB2$Nope\n", false,
       "undeclared-tag", 3, 3, "$Nope"},
      {"a character that the library reads apart", "#ZopDic 1.00\n*Main\nab\xFB\xFC\\n\n", false,
       "read-apart", 3, 3, "\xFB\xFC"},
      {"after a three-byte UTF-8 character", "#ZopDic 1.00\n*Main\n\xE3\x81\x82$Nope\n", true,
       "undeclared-tag", 3, 2, "$Nope"},
      {"a character Shift_JIS cannot hold", "#ZopDic 1.00\n*Main\n\xE3\x81\x82\xF0\x9F\x98\x80x\n",
       true, "no-shift-jis-form", 3, 2, "\xF0\x9F\x98\x80"},
      {"a tag name after CR LF line ends", "#ZopDic 1.00\r\n*Main\r\nx\r\n*Main\r\ny\r\n", false,
       "redeclared-tag", 4, 2, "Main"},
      {"a line as a whole", "#ZopDic 1.00\n*Main\n$Main\n", false, "every-maxim-passes", 3, 0, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    std::string path = zop_test::WriteTempFile(c.bytes);
    std::vector<std::string> args = {"check", "--json", path};
    if (c.from_utf8) args.push_back("--from-utf8");
    zop_test::ChildResult r = Zopdic(args);
    std::vector<json> objects = JsonLines(r.out);
    ASSERT_EQ(1u, objects.size()) << r.out;
    // Looks the problem up by code, since a case may raise others too; the pointer stays valid
    // because objects is not changed after this.
    const json* found = nullptr;
    for (const json& p : objects[0].at("problems")) {
      if (p.at("code") == c.code) found = &p;
    }
    ASSERT_NE(nullptr, found) << r.out;
    const json& p = *found;
    EXPECT_EQ(c.line, p.at("line").get<unsigned>());
    // A problem about a whole line must have neither key, and there are then no bytes to compare.
    if (c.column == 0) {
      EXPECT_FALSE(p.contains("column") || p.contains("offset")) << p;
      continue;
    }
    EXPECT_EQ(c.column, p.at("column").get<unsigned>()) << p;
    size_t offset = p.at("offset"), length = p.at("length");
    // Checked before substr, which would silently shorten a length that runs past the end.
    ASSERT_LE(offset + length, c.bytes.size()) << p;
    EXPECT_EQ(c.there, c.bytes.substr(offset, length)) << p;
  }
}

TEST(ZopdicJson, StatsGivesTheFiguresOfThePlainStats) {
  // The key of each line's figure, and those of the figures within its parentheses.
  struct Row {
    const char* label;
    const char* key;
    // The texts are regex fragments, hence the escaped parenthesis, and "names?" accepts the
    // singular after a count of 1.
    std::vector<std::pair<std::string, std::string>> within;  // text before a key's number
  };
  // The rows stand in the order of the plain lines, as they are matched by index.
  const Row kRows[] = {
      {"tags", "tags", {{"\\(", "plain"}, {"plain, ", "fixed"}, {"fixed, ", "repeatable"}}},
      {"words", "words", {}},
      {"references", "references", {{"\\(to ", "differentNames"}, {"names?, ", "toUndeclaredTags"}}},
      {"deepest chain from Main", "deepestChainFromMain", {}},
      {"tags reached from Main", "tagsReachedFromMain", {{" of ", "tagsInUse"}}},
      {"passes a maxim needs", "passesAMaximNeeds", {}},
      {"different maxims", "differentMaxims", {}},
  };
  for (const std::string& file : zopdic_test::EveryDictionary()) {
    SCOPED_TRACE(file);
    zop_test::ChildResult plain = Zopdic({"stats", file});
    zop_test::ChildResult in_json = Zopdic({"stats", "--json", file});
    EXPECT_EQ(plain.exit_code, in_json.exit_code);
    EXPECT_EQ(plain.err, in_json.err);
    std::vector<json> objects = JsonLines(in_json.out);
    ASSERT_EQ(1u, objects.size());
    const json& o = objects[0];
    EXPECT_EQ(file, o.at("file"));
    // loadResult is non-zero exactly when the command exits with a failure.
    EXPECT_EQ(plain.exit_code != 0, o.at("loadResult") != 0);
    std::vector<std::string> lines = Lines(plain.out);
    ASSERT_EQ(std::size(kRows), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      const Row& row = kRows[i];
      std::string prefix = std::string(row.label) + ": ";
      ASSERT_EQ(0u, lines[i].rfind(prefix, 0)) << lines[i];
      std::string value = lines[i].substr(prefix.size());
      const json& figure = o.at(row.key);
      // A figure that is no plain number, such as an unbounded chain, is a string in JSON and must
      // equal the whole text after the label.
      if (figure.is_string()) {
        EXPECT_EQ(value, figure.get<std::string>()) << row.key;
        continue;
      }
      // The anchor and the word boundary keep the number whole: 3 does not match "34", nor a 3
      // later in the line.
      EXPECT_TRUE(std::regex_search(value, std::regex("^(at most )?" + figure.dump() + "\\b")))
          << row.key << ": " << value;
      // These keys sit in the same object, not nested. For "3 (1 plain, 1 fixed, 1 repeatable)"
      // the text before each number tells the three equal figures apart.
      for (const auto& [before, key] : row.within) {
        EXPECT_TRUE(std::regex_search(value, std::regex(before + o.at(key).dump() + "\\b")))
            << key << ": " << value;
      }
    }
  }
}

// Unlike check, which gives an unreadable file an object of its own, stats leaves standard output
// empty and reports on standard error alone.
TEST(ZopdicJson, StatsOfAFileThatCannotBeReadWritesNothing) {
  zop_test::ChildResult r = Zopdic({"stats", "--json", "no-such-file.dic"});
  EXPECT_EQ(1, r.exit_code);
  EXPECT_EQ("", r.out);
  EXPECT_NE(std::string::npos, r.err.find("cannot open the file")) << r.err;
}

}  // namespace
