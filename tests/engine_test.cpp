// engine_test.cpp -- loading and making on a local engine state, checked against a
// literal model of the algorithms that walks the lists and resets every counter.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <string>

#include "engine_fixture.h"
#include "expand.h"
#include "pick.h"
#include "platform.h"
#include "random.h"
#include "report.h"
#include "testing.h"

namespace zop {
namespace {

using zop_test::Sjis;

// The literal algorithms over the same tag list: lookups walk the list, picks step k
// words back from the newest, counters are reset word by word. Messages are collected as error
// mode 1 writes them.
struct Model {
  explicit Model(const TagList& tags) : list(tags) {}
  const TagList& list;
  uint32_t seed = 0;
  std::map<const Word*, int> use;
  std::map<const Tag*, std::optional<std::string>> fixed;
  std::string messages;
  bool failed = false;  // a fixed tag could not be prepared

  std::string Format(const char* format, const std::string& arg) {
    char buf[kReportBufferSize];
    std::snprintf(buf, sizeof buf, format, arg.c_str());
    return std::string(buf) + "\n";
  }

  const Tag* Find(const std::string& name) {
    for (const Tag* t = list.head; t; t = t->next) {
      if (name == t->name) return t;
    }
    messages += Format(kMsgNoSuchTag, name);
    return nullptr;
  }

  std::optional<std::string> Pick(const std::string& name) {
    const Tag* t = Find(name);
    if (!t) return std::nullopt;
    if (t->is_fixed && fixed[t]) return fixed[t];
    if (t->word_count == 0) {
      messages += Format(kMsgNoWord, name);
      return std::nullopt;
    }
    for (;;) {
      uint32_t k = NextRandom(seed, static_cast<uint32_t>(t->word_count - 1));
      const Word* w = WordsOf(list, *t) + (t->word_count - 1);  // the newest
      for (uint32_t i = 0; i < k; ++i) --w;
      int& count = use[w];
      if (count == 0) {
        count = 1;
        return std::string(w->text);
      }
      if (t->allows_repeat) return std::string(w->text);
      if (count > 10) {
        count = 1;
        return std::string(w->text);
      }
      ++count;
    }
  }

  int Once(const std::string& source, std::string& target, bool final) {
    int count = 0;
    for (size_t i = 0; i < source.size();) {
      if (source[i] != '$') {
        target += source[i++];
        continue;
      }
      size_t end = i + 1;
      while (end < source.size() && IsTagNameChar(source[end])) ++end;
      std::string name = source.substr(i + 1, end - i - 1);
      i = end;
      if (!final) {
        const Tag* t = Find(name);
        if (t && t->is_fixed) {
          target += "$" + name + "\\@";
          continue;
        }
      }
      if (std::optional<std::string> w = Pick(name)) {
        target += *w;
        ++count;
      }
    }
    return count;
  }

  std::optional<std::string> All(std::string source, bool final) {
    use.clear();
    for (int passes = 0;; ++passes) {
      std::string target;
      if (Once(source, target, final) == 0) return std::string(FinishText(NewTextBuffer(target)).text.get());
      if (passes > 15) {
        messages += std::string(kMsgPassLimit) + "\n";
        return std::nullopt;
      }
      source = target;
    }
  }

  void Prepare() {
    for (const Tag* t = list.head; t && !failed; t = t->next) {
      if (!t->is_fixed) continue;
      fixed[t].reset();
      std::optional<std::string> w = Pick(std::string(t->name));
      if (!w) continue;
      fixed[t] = All(*w, false);
      if (!fixed[t]) failed = true;
    }
  }

  std::optional<std::string> Make() {
    Prepare();
    return failed ? std::nullopt : All("$Main", true);
  }
};

// A random grammar: tags of every kind, some names declared twice, words with
// references to declared and undeclared tags, escapes and double-byte characters.
// References point forward, but for at most one "$Main" outside Main, so that texts
// stay small even when they loop.
std::string RandomDictionary(std::mt19937& rng) {
  static const char* kPieces[] = {"a", " ", "\\n", "\\t", "\\\\", "\\@", "\x83\x5c", "\x95\x5c",
                                  "x", "\\", ",", "$"};
  int tags = 2 + static_cast<int>(rng() % 8);
  bool looped = false;
  std::string body;
  for (int t = 0; t < tags; ++t) {
    const char kinds[] = "**+-";
    body += kinds[rng() % 4];
    int named = t > 1 && rng() % 6 == 0 ? 1 + static_cast<int>(rng() % static_cast<unsigned>(t)) : t;
    body += t == 0 ? std::string("Main") : "T" + std::to_string(named);
    body += "\n";
    int words = static_cast<int>(rng() % 4);
    for (int w = 0; w < words; ++w) {
      int parts = 1 + static_cast<int>(rng() % 5);
      for (int p = 0; p < parts; ++p) {
        if (t > 0 && !looped && rng() % 20 == 0) {
          body += "$Main";
          looped = true;
        } else if (rng() % 3 == 0) {
          body += "$T" + std::to_string(t + 1 + static_cast<int>(rng() % static_cast<unsigned>(tags - t)));
        } else {
          body += kPieces[rng() % (sizeof kPieces / sizeof *kPieces)];
        }
      }
      body += "\n";
    }
  }
  return body;
}

// An observer that only counts: watching an expansion must change nothing in it.
struct Counts {
  int events = 0;
};

ExpansionObserver CountingObserver(Counts& counts) {
  ExpansionObserver o;
  o.context = &counts;
  o.fixed_tag = [](void* c, const Tag&) { ++static_cast<Counts*>(c)->events; };
  o.pass = [](void* c, int32_t, bool) { ++static_cast<Counts*>(c)->events; };
  o.given = [](void* c, std::string_view, const Tag&, const Word*, std::string_view) {
    ++static_cast<Counts*>(c)->events;
  };
  o.deferred = [](void* c, std::string_view) { ++static_cast<Counts*>(c)->events; };
  o.reported = [](void* c, const char*) { ++static_cast<Counts*>(c)->events; };
  return o;
}

TEST(MakeKakugen, MatchesTheLiteralAlgorithmsChoiceForChoice) {
  std::mt19937 rng(2024);
  Counts counts;
  const ExpansionObserver observer = CountingObserver(counts);
  int compared = 0;
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    std::string body = RandomDictionary(rng);
    SCOPED_TRACE(body);
    EngineState state;
    zop_test::LoadBody(state, body);
    if (round % 2) state.observer = &observer;  // every other round is watched
    uint32_t start = static_cast<uint32_t>(rng());
    Model model(state.tag_list);
    model.seed = start;
    model.Prepare();
    if (model.failed) continue;  // the engine would end the process here
    state.seed = start;
    testing::internal::CaptureStderr();
    PrepareFixedTags(state);
    bool ended = false;
    std::string maxims, expected;
    for (int i = 0; i < 6 && !ended; ++i) {
      std::optional<std::string> m = model.Make();
      if (model.failed) {
        ended = true;
        break;
      }
      const char* text = MakeKakugen(state);
      maxims += text ? text : "<none>";
      maxims += '|';
      expected += m ? *m : "<none>";
      expected += '|';
    }
    std::string err = testing::internal::GetCapturedStderr();
    if (ended) continue;
    EXPECT_EQ(expected, maxims);
    EXPECT_EQ(model.messages, err);
    EXPECT_EQ(model.seed, state.seed);
    ++compared;
  }
  EXPECT_GT(compared, 200);
  EXPECT_GT(counts.events, 1000);
}

TEST(LoadDic, StirsTheSeedPreparesFixedTagsAndMarksTheState) {
  ClockReading noon{12, 34, 56, 789};
  SetClockOverride(&noon);
  EngineState state;
  state.error_mode = ZOP_ERRMODE_SILENT;
  std::string plain = zop_test::WriteTempFile("#ZopDic 1.00\n*Main\nx\n");
  EXPECT_EQ(ZOP_DIC_OK, LoadDic(state, plain.c_str()));
  EXPECT_EQ(1031743731u, state.seed);
  EXPECT_EQ(1, state.loaded);
  EXPECT_EQ(ZOP_DIC_OK, LoadDic(state, plain.c_str()));
  EXPECT_EQ(2u * 1031743731u, state.seed);  // no fixed tags: nothing drawn between
  EXPECT_EQ(ZOP_DIC_OPEN_FAILED, LoadDic(state, "/nonexistent"));
  EXPECT_EQ(3u * 1031743731u, state.seed);  // stirred whatever the result
  EXPECT_EQ(0, state.loaded);
  EXPECT_EQ(nullptr, MakeKakugen(state));

  std::string fixed = zop_test::WriteTempFile("#ZopDic 1.00\n+F\na\nb\n*Main\n$F\n");
  EXPECT_EQ(ZOP_DIC_OK, LoadDic(state, fixed.c_str()));
  uint32_t replay = 4u * 1031743731u;
  NextRandom(replay, 1);  // the preparation of F
  EXPECT_EQ(replay, state.seed);
  EXPECT_TRUE(LookupTag(state.tag_list, "F")->fixed_text);
  SetClockOverride(nullptr);
}

TEST(MakeKakugen, KeepsTheLastMaximUntilTheNextOne) {
  EngineState state;
  zop_test::LoadBody(state, "*Main\n$X\n*X\nx\n");
  const char* first = MakeKakugen(state);
  ASSERT_NE(nullptr, first);
  EXPECT_STREQ("x", first);
  EXPECT_EQ(first, state.result->text.get());
  state.loaded = 0;
  EXPECT_EQ(nullptr, MakeKakugen(state));
  EXPECT_STREQ("x", state.result->text.get());  // a call that finds nothing loaded frees nothing
}

TEST(SetErrorMode, AcceptsOnlyTheThreeModes) {
  EngineState state;
  EXPECT_EQ(0, SetErrorMode(state, -1));
  EXPECT_EQ(2, SetErrorMode(state, 2));
  EXPECT_EQ(2, SetErrorMode(state, 3));
  EXPECT_EQ(2, SetErrorMode(state, -1));
  EXPECT_EQ(1, SetErrorMode(state, 1));
  EXPECT_EQ(0, SetErrorMode(state, 0));
}

}  // namespace
}  // namespace zop

namespace zop {
namespace {

TEST(MakeKakugen, AFixedTagThatCannotBePreparedForAMaximEndsTheProcess) {
  // F's older word "ok" prepares; its newer word "$P" never ends. Find a seed whose
  // first draw (at load) gives "ok" and whose second (for the maxim) gives "$P".
  uint32_t seed = 0;
  for (;; ++seed) {
    uint32_t replay = seed;
    if (NextRandom(replay, 1) == 1 && NextRandom(replay, 1) == 0) break;
  }
  zop_test::ChildResult r = zop_test::RunInChild([&] {
    EngineState state;
    zop_test::LoadBody(state, "+F\nok\n$P\n*P\n$P\n*Main\n$F\n");
    state.seed = seed;
    PrepareFixedTags(state);
    std::printf("prepared %s\n", LookupTag(state.tag_list, "F")->fixed_text->text.get());
    std::fflush(stdout);
    MakeKakugen(state);
    std::printf("not reached\n");
    return 0;
  });
  EXPECT_EQ(1, r.exit_code);
  EXPECT_EQ("prepared ok\n", r.out);
  EXPECT_EQ(Sjis("展開の回数が規定値を越えました。\n\n作成に失敗しました。\n\n"), r.err);
}

}  // namespace
}  // namespace zop
