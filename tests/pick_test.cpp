// pick_test.cpp -- FindTag, PickWord and the repeat counters.
#include <gtest/gtest.h>

#include <string>

#include "engine_fixture.h"
#include "pick.h"
#include "random.h"
#include "report.h"

namespace zop {
namespace {

using zop_test::LoadBody;
using zop_test::Sjis;

std::string Pick(EngineState& state, const char* name) {
  std::optional<std::string_view> t = PickWord(state, name);
  return t ? std::string(*t) : "<none>";
}

// The seed after n draws from seed.
uint32_t Advance(uint32_t seed, int n) {
  // The seed takes the same step whatever the range, so a draw with range 0 stands in for one over
  // any number of words.
  for (int i = 0; i < n; ++i) NextRandom(seed, 0);
  return seed;
}

TEST(PickWord, RefusesAGivenWordTenTimesThenGivesItAgain) {
  EngineState state;
  LoadBody(state, "*One\nonly\n");
  ResetUseCounts(state.tag_list);
  EXPECT_EQ("only", Pick(state, "One"));
  EXPECT_EQ(Advance(0, 1), state.seed);
  Word& word = WordAt(state.tag_list, *state.tag_list.head, 0);
  EXPECT_EQ(1, UseCount(state.tag_list, word));
  // Ten hits on the used word are refused and the eleventh is accepted, so both picks together
  // take 1 + 11 = 12 draws.
  EXPECT_EQ("only", Pick(state, "One"));
  EXPECT_EQ(Advance(0, 12), state.seed);  // the second pick drew 11 numbers
  EXPECT_EQ(1, UseCount(state.tag_list, word));
  ResetUseCounts(state.tag_list);
  EXPECT_EQ(0, UseCount(state.tag_list, word));
}

TEST(ResetUseCounts, ClearsEveryCounterWhenTheExpansionNumbersRunOut) {
  EngineState state;
  LoadBody(state, "*One\nonly\n");
  ResetUseCounts(state.tag_list);
  ASSERT_EQ(1u, state.tag_list.expansion);
  EXPECT_EQ("only", Pick(state, "One"));
  Word& word = WordAt(state.tag_list, *state.tag_list.head, 0);
  EXPECT_EQ(1, UseCount(state.tag_list, word));
  // After the last expansion number the count starts again at 1, where the word's
  // counter was set: it must not be read as set.
  state.tag_list.expansion = kExpansionLimit - 1;
  // The counter was set under expansion 1, so under another number it reads as 0 although nothing
  // has cleared it.
  EXPECT_EQ(0, UseCount(state.tag_list, word));
  ResetUseCounts(state.tag_list);
  EXPECT_EQ(1u, state.tag_list.expansion);
  EXPECT_EQ(0, UseCount(state.tag_list, word));
  // One draw came before the wrap and one comes here; a counter still read as set would cost ten
  // refusals more, 12 draws in all.
  EXPECT_EQ("only", Pick(state, "One"));
  EXPECT_EQ(Advance(0, 2), state.seed);  // given at once, without refusals
}

// The same word is hit at every pick, yet none is refused: after i picks the seed has moved
// exactly i steps.
TEST(PickWord, RepeatableTagsDrawOnceAHit) {
  EngineState state;
  LoadBody(state, "-Rep\nonly\n");
  ResetUseCounts(state.tag_list);
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ("only", Pick(state, "Rep"));
    EXPECT_EQ(Advance(0, i), state.seed);
  }
}

TEST(PickWord, TwoWordsAlternateUnlessTheFirstIsHitElevenTimes) {
  // Replays the draws: the second pick gives the other word unless the given word is
  // hit eleven times in a row first.
  for (uint32_t start = 0; start < 2000; start += 7) {
    SCOPED_TRACE(start);
    EngineState state;
    LoadBody(state, "*Two\nolder\nnewer\n");
    state.seed = start;
    ResetUseCounts(state.tag_list);
    uint32_t replay = start;
    // Index 0 is the word read last, so a draw of 0 means newer and 1 means older.
    std::string first = NextRandom(replay, 1) == 0 ? "newer" : "older";
    int same_hits = 0;
    std::string second;
    for (;;) {
      bool same = (NextRandom(replay, 1) == 0 ? "newer" : "older") == first;
      if (!same) {
        second = first == "newer" ? "older" : "newer";
        break;
      }
      // Ten hits are refused and the eleventh gives the same word again, so the second pick takes
      // from 1 to 11 draws.
      if (++same_hits == 11) {
        second = first;
        break;
      }
    }
    EXPECT_EQ(first, Pick(state, "Two"));
    EXPECT_EQ(second, Pick(state, "Two"));
    // Equal seeds show that the picks made as many draws as the replay, not just that they gave
    // the same words.
    EXPECT_EQ(replay, state.seed);
  }
}

TEST(PickWord, APreparedFixedTagGivesItsTextWithoutDrawing) {
  EngineState state;
  LoadBody(state, "+Fix\na\nb\n");
  Tag& tag = *state.tag_list.head;
  tag.fixed_text = NewTextBuffer("prepared");
  EXPECT_EQ("prepared", Pick(state, "Fix"));
  EXPECT_EQ("prepared", Pick(state, "Fix"));
  EXPECT_EQ(0u, state.seed);
  tag.fixed_text.reset();  // without a text it chooses like a plain tag
  ResetUseCounts(state.tag_list);
  EXPECT_NE("<none>", Pick(state, "Fix"));
  EXPECT_EQ(Advance(0, 1), state.seed);
}

TEST(PickWord, TheTagDefinedLaterAnswers) {
  EngineState state;
  LoadBody(state, "*Dup\nfirst\n*Dup\nsecond\n");
  EXPECT_EQ("second", Pick(state, "Dup"));
}

TEST(PickWord, MissingTagsAndTagsWithoutWordsReportAndGiveNone) {
  EngineState state;
  LoadBody(state, "*Empty\n*Full\nx\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ("<none>", Pick(state, "Nope"));
  EXPECT_EQ("<none>", Pick(state, "Empty"));
  EXPECT_EQ("<none>", Pick(state, "full"));  // names are case-sensitive
  EXPECT_EQ(Sjis("タグ Nope は存在しません。\n\nタグ Empty には word が存在しません。\n\n"
                 "タグ full は存在しません。\n\n"),
            testing::internal::GetCapturedStderr());
  // A failed pick draws nothing, so it does not shift the picks that follow.
  EXPECT_EQ(0u, state.seed);
}

TEST(IsFixedTag, TellsFixedTagsAndReportsMissingOnes) {
  EngineState state;
  LoadBody(state, "+F\nx\n*P\ny\n-R\nz\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(1, IsFixedTag(state, "F"));
  EXPECT_EQ(0, IsFixedTag(state, "P"));
  EXPECT_EQ(0, IsFixedTag(state, "R"));
  // A missing tag gives 0 like a plain one; only the message tells them apart.
  EXPECT_EQ(0, IsFixedTag(state, "M"));
  EXPECT_EQ(Sjis("タグ M は存在しません。\n\n"), testing::internal::GetCapturedStderr());
}

TEST(PickWord, ChoosesAmongAMillionWordsByIndex) {
  std::string body = "*Big\n";
  for (int i = 0; i < 1000000; ++i) body += "w" + std::to_string(i) + "\n";
  EngineState state;
  LoadBody(state, body);
  ResetUseCounts(state.tag_list);
  for (int i = 0; i < 50; ++i) {
    // Draws from a copy, so that Pick starts from the same seed. One draw predicts the word only
    // while no word comes up twice, since a repeat would be refused; the run starts from seed 0,
    // so it is the same each time.
    uint32_t replay = state.seed;
    uint32_t k = NextRandom(replay, 999999);
    EXPECT_EQ("w" + std::to_string(999999 - k), Pick(state, "Big"));  // k = 0 is the last read
  }
}

}  // namespace
}  // namespace zop
