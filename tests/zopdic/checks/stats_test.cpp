// stats_test.cpp -- zopdic stats: the figures of the worked example and of the sample
// dictionary, the estimate of the number of maxims, and files the library refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_util.h"
#include "zopdic/runs.h"

namespace {

using zop_test::ChildResult;
using zopdic_test::kEngineData;
using zopdic_test::kSampleDic;
using zopdic_test::Lines;
using zopdic_test::Zopdic;

// Runs the stats command as a child process and checks its exit status, standard output and error
// text. The worked example is compared as a whole, which fixes the order of the seven lines that
// later tests pick out by index. Small dictionaries written to temporary files then test the
// estimate on the last line, and fixtures cover cycles, a missing Main and files that fail to
// load. For the sample dictionary the labels are checked and the figures left open.
TEST(ZopdicStats, CountsTheWorkedExample) {
  ChildResult r = Zopdic({"stats", kEngineData + "/worked.dic"});
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ("", r.err);
  EXPECT_EQ(
      "tags: 3 (1 plain, 1 fixed, 1 repeatable)\n"
      "words: 5\n"
      "references: 2 (to 2 different names, 0 to undeclared tags)\n"
      "deepest chain from Main: 2 tags (Main → Who)\n"
      "tags reached from Main: 3 of 3\n"
      "passes a maxim needs: at most 2 (the limit is 16)\n"
      "different maxims: at most 4\n",
      r.out);
}

TEST(ZopdicStats, EstimatesTheNumberOfMaxims) {
  struct Case {
    const char* label;
    std::string body;
    std::string estimate;
  };
  // The first case gives 2 words of A times 3 of B, plus the word plain: 7. The fixed tag F has
  // two words but one choice serves both mentions, so 2 and not 4. An undeclared or wordless tag
  // is a factor of 1, not 0. In the Loop case just the word end is left to count.
  const Case kCases[] = {
      {"words multiply across references and add up within a tag",
       "*Main\n$A$B\nplain\n*A\na1\na2\n*B\nb1\nb2\nb3\n", "at most 7"},
      {"a fixed tag counts once in a word that names it twice", "*Main\n$F and $F\n+F\nx\ny\n",
       "at most 2"},
      {"a reference that gives nothing counts once", "*Main\n$Nobody$Empty\n*Empty\n", "at most 1"},
      {"a word that needs more than 16 passes is not a maxim",
       "*Main\n$Loop\nend\n*Loop\n$Loop\n", "at most 1"},
      {"recursion within the pass limit",
       "*Main\n$X\n*X\na\nb\n$X$X\n", "at most about 10^"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    std::string path = zop_test::WriteTempFile("#ZopDic 1.00\n" + c.body);
    ChildResult r = Zopdic({"stats", path});
    std::vector<std::string> lines = Lines(r.out);
    // Stops here on empty output, since back() on an empty vector is undefined.
    ASSERT_FALSE(lines.empty());
    // rfind with position 0 tests for a prefix, which lets the recursion case leave its exponent
    // open.
    EXPECT_EQ(0u, lines.back().rfind("different maxims: " + c.estimate, 0)) << lines.back();
  }
}

TEST(ZopdicStats, ShowsCyclesMissingMainAndFilesTheLibraryRefuses) {
  ChildResult r = Zopdic({"stats", "passes_cycle.dic"});
  EXPECT_EQ(0, r.exit_code);
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(7u, lines.size()) << r.out;
  EXPECT_EQ("deepest chain from Main: unbounded, through the cycle Main → Again → Again", lines[3]);
  EXPECT_EQ("passes a maxim needs: unbounded (the limit is 16)", lines[5]);

  // A missing Main is no failure: the exit status stays 0, and the empty maxim counts as one maxim
  // that takes one pass.
  r = Zopdic({"stats", "no_main.dic"});
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ(
      "tags: 1 (1 plain, 0 fixed, 0 repeatable)\n"
      "words: 1\n"
      "references: 0 (to 0 different names, 0 to undeclared tags)\n"
      "deepest chain from Main: none (there is no tag Main)\n"
      "tags reached from Main: none\n"
      "passes a maxim needs: 1 (the maxim is empty)\n"
      "different maxims: 1 (the empty maxim)\n",
      r.out);

  // A refused file still gets its figures on standard output, while the reason goes to standard
  // error and the exit status is 1.
  r = Zopdic({"stats", "bad_name.dic"});
  EXPECT_EQ(1, r.exit_code);
  EXPECT_EQ(0u, r.out.rfind("tags: 2 (2 plain, 0 fixed, 0 repeatable; 3 invalid tag lines)\n", 0))
      << r.out;
  EXPECT_EQ("zopdic: stats: bad_name.dic:6: the library stops loading at this tag line, which "
            "has no name or an invalid name (run 'zopdic check' for details)\n",
            r.err);

  r = Zopdic({"stats", "nowhere.dic"});
  EXPECT_EQ(1, r.exit_code);
  EXPECT_EQ("zopdic: stats: nowhere.dic: cannot open the file (No such file or directory)\n", r.err);
}

TEST(ZopdicStats, DescribesTheSampleDictionary) {
  ChildResult r = Zopdic({"stats", kSampleDic});
  EXPECT_EQ(0, r.exit_code);
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(7u, lines.size()) << r.out;
  // The last two labels include "at most", so a sample dictionary with unbounded passes or with no
  // Main would fail here.
  const char* const kLabels[] = {"tags: ", "words: ", "references: ", "deepest chain from Main: ",
                                 "tags reached from Main: ", "passes a maxim needs: at most ",
                                 "different maxims: at most "};
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(0u, lines[i].rfind(kLabels[i], 0)) << lines[i];
}

}  // namespace
