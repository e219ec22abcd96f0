// expand_test.cpp -- passes, the pass limit, finishing and the preparation of fixed tags.
#include <gtest/gtest.h>

#include <string>

#include "engine_fixture.h"
#include "expand.h"
#include "pick.h"
#include "random.h"
#include "report.h"

namespace zop {
namespace {

using zop_test::LoadBody;
using zop_test::Sjis;

// Main's word ends in the escape \n, and Verb's second word runs over two lines, joined by a
// backslash at the end of the first. The join is kept as \@, which the passes below show in the
// middle of "sings a \@long song".
const char kWorkedExample[] =
    "*Main\n$Who $Verb.\\n\n+Who\nAlice\nBob\n-Verb\nlaughs\nsings a \\\nlong song\n";

std::string Finish(const std::string& s) {
  // The result of FinishText is a temporary, so its text is copied into the returned string before
  // it goes away.
  return FinishText(NewTextBuffer(s)).text.get();
}

// Expands text with final passes and returns the maxim, or "<none>".
std::string Expand(EngineState& state, const std::string& text, bool final = true) {
  std::optional<TextBuffer> r = ExpandAll(state, NewTextBuffer(text), final);
  // No value means that the pass limit was exceeded. A maxim that came out empty is still "", so a
  // test can tell the two apart.
  return r ? std::string(r->text.get()) : "<none>";
}

// What one ExpandOnce call must leave in its target, and how many references it must say it
// replaced. A count of 0 is what ends the passes.
struct OncePass {
  std::string text;
  int64_t count;
};

// Calls ExpandOnce directly to see the text between passes: $Main becomes its word, then $Who and
// $Verb are replaced in the same pass, and a third pass copies the text unchanged. Escapes stay
// undecoded until Finish.
TEST(ExpandOnce, WorkedExamplePassByPass) {
  EngineState state;
  LoadBody(state, kWorkedExample);
  // Main has one word; Verb must give word 0 (read last): find a seed that does that.
  for (uint32_t s = 0;; ++s) {
    uint32_t replay = s;
    // Picking Main's single word also takes a draw, so it is replayed before Verb's. Who takes
    // none, because its fixed text is set by hand below.
    NextRandom(replay, 0);
    if (NextRandom(replay, 1) == 0) {
      state.seed = s;
      break;
    }
  }
  LookupTag(state.tag_list, "Who")->fixed_text = NewTextBuffer("Bob");
  ResetUseCounts(state.tag_list);
  const OncePass kPasses[] = {
      {"$Who $Verb.\\n\\@", 1},
      {"Bob sings a \\@long song.\\n\\@", 2},
      {"Bob sings a \\@long song.\\n\\@", 0},
  };
  TextBuffer source = NewTextBuffer("$Main");
  for (const OncePass& p : kPasses) {
    SCOPED_TRACE(p.text);
    TextBuffer target = NewTextBuffer();
    EXPECT_EQ(p.count, ExpandOnce(state, View(source), target, true));
    EXPECT_EQ(p.text, target.text.get());
    source = std::move(target);
  }
  EXPECT_EQ("Bob sings a long song.\n", Finish(source.text.get()));
}

TEST(PrepareFixedTags, GivesEachFixedTagOneFinishedWord) {
  EngineState state;
  LoadBody(state, kWorkedExample);
  PrepareFixedTags(state);
  const Tag* who = LookupTag(state.tag_list, "Who");
  ASSERT_TRUE(who->fixed_text);
  std::string text = who->fixed_text->text.get();
  // The seed is not steered here, so either word of Who is right.
  EXPECT_TRUE(text == "Alice" || text == "Bob") << text;
  EXPECT_FALSE(LookupTag(state.tag_list, "Verb")->fixed_text);
}

// Hero keeps "$Name" as a reference although Name has a text of its own. The loop then sees $Main
// become $Hero, that become "$Name the brave" and that "Taro the brave": three replacing passes,
// and a fourth that returns 0 and leaves the loop.
TEST(PrepareFixedTags, DefersReferencesToFixedTagsAndFinishesThemLater) {
  EngineState state;
  LoadBody(state, "+Hero\n$Name the brave\n+Name\nTaro\n*Main\n$Hero\n");
  PrepareFixedTags(state);
  EXPECT_STREQ("Taro", LookupTag(state.tag_list, "Name")->fixed_text->text.get());
  EXPECT_STREQ("$Name the brave", LookupTag(state.tag_list, "Hero")->fixed_text->text.get());
  ResetUseCounts(state.tag_list);
  TextBuffer source = NewTextBuffer("$Main");
  int replacing = 0;
  for (;;) {
    TextBuffer target = NewTextBuffer();
    if (ExpandOnce(state, View(source), target, true) == 0) break;
    ++replacing;
    source = std::move(target);
  }
  EXPECT_EQ(3, replacing);
  EXPECT_EQ("Taro the brave", Expand(state, "$Main"));
}

// Every event of an observer as a line: "fixed Hero", "pass 1 final", "Name: Taro
// (word 2)" with the word's place in the tag list's word array, "deferred Name", and
// messages as "message <text>".
struct Recorder {
  // Base for turning a word pointer into its index, so it must be the list of the state being
  // watched.
  const TagList* list = nullptr;
  std::string events;
};

// The lambdas capture nothing and reach the recorder through context, so the recorder must outlive
// the observer.
ExpansionObserver RecordingObserver(Recorder& recorder) {
  ExpansionObserver o;
  o.context = &recorder;
  o.fixed_tag = [](void* c, const Tag& tag) {
    static_cast<Recorder*>(c)->events += "fixed " + std::string(tag.name) + "\n";
  };
  o.pass = [](void* c, int32_t pass, bool final) {
    static_cast<Recorder*>(c)->events +=
        "pass " + std::to_string(pass) + (final ? " final" : " preparing") + "\n";
  };
  o.given = [](void* c, std::string_view name, const Tag&, const Word* word, std::string_view text) {
    Recorder& r = *static_cast<Recorder*>(c);
    // A null word means that the text came from a fixed tag's prepared text and not from a pick.
    r.events += std::string(name) + ": " + std::string(text) +
                (word ? " (word " + std::to_string(word - r.list->words.get()) + ")" : " (fixed)") +
                "\n";
  };
  o.deferred = [](void* c, std::string_view name) {
    static_cast<Recorder*>(c)->events += "deferred " + std::string(name) + "\n";
  };
  o.reported = [](void* c, const char* message) {
    static_cast<Recorder*>(c)->events += "message " + std::string(message) + "\n";
  };
  return o;
}

// Name is prepared before Hero although it is declared after it, while word numbers follow the
// order of reading. Deferred and missing references do not count as replacements, so Hero's
// preparation ends after one pass. Silent mode does not keep messages from the observer, and each
// carries its own line feed before the recorder's.
TEST(ExpansionObserver, SeesPreparationsPassesWordsAndMessagesInOrder) {
  EngineState state;
  LoadBody(state, "+Hero\n$Name the brave$Nobody\n+Name\nTaro\n*Main\n$Hero\n");
  Recorder recorder{&state.tag_list, ""};
  const ExpansionObserver observer = RecordingObserver(recorder);
  state.observer = &observer;
  state.error_mode = ZOP_ERRMODE_SILENT;
  ASSERT_STREQ("Taro the brave", MakeKakugen(state));
  EXPECT_EQ(
      "fixed Name\n"
      "Name: Taro (word 1)\n"
      "pass 1 preparing\n"
      "fixed Hero\n"
      "Hero: $Name the brave$Nobody\\@ (word 0)\n"
      "pass 1 preparing\n"
      "deferred Name\n" +
          Sjis("message タグ Nobody は存在しません。\n") + "\n" +
          Sjis("message タグ Nobody は存在しません。\n") + "\n" +
          "pass 1 final\n"
          "Main: $Hero\\@ (word 2)\n"
          "pass 2 final\n"
          "Hero: $Name the brave (fixed)\n"
          "pass 3 final\n"
          "Name: Taro (fixed)\n"
          "pass 4 final\n",
      recorder.events);
}

// A chain of n plain tags T1 -> T2 -> ... -> Tn, where Tn holds "end"; T1 is Main.
std::string Chain(int n) {
  std::string body;
  for (int i = 1; i <= n; ++i) {
    body += "*" + (i == 1 ? std::string("Main") : "T" + std::to_string(i)) + "\n";
    // Each tag refers only to the next one, so a pass resolves a single link and "end" appears in
    // pass n.
    body += i == n ? std::string("end\n") : "$T" + std::to_string(i + 1) + "\n";
  }
  return body;
}

// The limit strikes when a 17th pass still replaces something. Chain(16) reaches "end" in pass 16
// and its 17th pass finds nothing to do, which is allowed; Chain(17) needs that pass for its last
// link. A word that refers to itself fails the same way.
TEST(ExpandAll, AllowsSixteenReplacingPassesAndNoMore) {
  {
    EngineState state;
    LoadBody(state, Chain(16));  // 16 replacing passes
    testing::internal::CaptureStderr();
    EXPECT_EQ("end", Expand(state, "$Main"));
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
  }
  {
    EngineState state;
    LoadBody(state, Chain(17));
    testing::internal::CaptureStderr();
    EXPECT_EQ("<none>", Expand(state, "$Main"));
    EXPECT_EQ(Sjis("展開の回数が規定値を越えました。\n\n"), testing::internal::GetCapturedStderr());
  }
  {
    EngineState state;
    LoadBody(state, "*Main\nx$Main\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ("<none>", Expand(state, "$Main"));
    EXPECT_EQ(Sjis("展開の回数が規定値を越えました。\n\n"), testing::internal::GetCapturedStderr());
  }
}

TEST(ExpandAll, ATextWithoutReferencesTakesOnePass) {
  EngineState state;
  LoadBody(state, "*Main\nx\n");
  EXPECT_EQ("plain \\ text", Expand(state, "plain \\\\ text"));
  // Without a reference nothing is picked, so the seed keeps its initial 0.
  EXPECT_EQ(0u, state.seed);
}

struct ExpandCase {
  std::string body;
  std::string text;
  std::string maxim;
  std::string err;  // UTF-8, converted before comparing
  const char* label;
};

TEST(ExpandAll, ReferencesAndEscapes) {
  // In the third case $A is replaced although a backslash stands before it. That backslash then
  // meets the word's first letter, so \nice finishes as a line feed and "ice", while \x is just x.
  const ExpandCase kCases[] = {
      {"*A\nx\n", "$ ", " ", "タグ  は存在しません。\n\n", "an empty name is looked up"},
      {"*A\nx\n*", "[$]", "[]", "タグ  には word が存在しません。\n\n", "an empty-named tag answers '$'"},
      {"*A\nnice\n*B\nx\n", "[\\$A][\\$B]", "[\nice][x]", "", "a backslash does not protect $"},
      {"*Who\nW\n", "$Who,$Who\\@x", "W,Wx", "", "references end at the first non-name byte"},
      {"*A\n\n", "<$A>", "<>", "タグ A には word が存在しません。\n\n", "a tag without words"},
      {"*A\na\\\\nb\n", "$A", "a\\nb", "", "plain words are finished once"},
      {"*A\n$Missing\n", "$A!", "!", "タグ Missing は存在しません。\n\n", "missing inner tag"},
      {"*A\nx\n", "a$A$A$A,b", "axxx,b", "", "adjacent references each take a word"},
  };
  for (const ExpandCase& c : kCases) {
    SCOPED_TRACE(c.label);
    // A fresh state for each case keeps seed, use counts and tags from carrying over.
    EngineState state;
    LoadBody(state, c.body);
    // Only one capture of stderr can be open at a time, so each round must end its own with
    // GetCapturedStderr.
    testing::internal::CaptureStderr();
    std::string maxim = Expand(state, c.text);
    EXPECT_EQ(Sjis(c.err), testing::internal::GetCapturedStderr());
    EXPECT_EQ(c.maxim, maxim);
  }
}

// A pass that is not final looks the name up once to see whether the tag is fixed and again to
// pick a word, and each failed lookup reports. F has no words, but a deferred tag is never picked
// from.
TEST(ExpandAll, NonFinalPassesReportAMissingTagTwice) {
  EngineState state;
  LoadBody(state, "*A\nx\n+F\n\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ("<$F>", Expand(state, "<$Nope$F>", false));  // F is deferred, without message
  EXPECT_EQ(Sjis("タグ Nope は存在しません。\n\nタグ Nope は存在しません。\n\n"),
            testing::internal::GetCapturedStderr());
}

// Preparation finishes the word once, turning two backslashes and n into the escape \n; finishing
// the maxim turns that into a line feed. A plain word goes through the second step only.
TEST(ExpandAll, EscapesInFixedWordsAreDecodedTwice) {
  EngineState state;
  LoadBody(state, "+F\na\\\\nb\n*Main\n$F\n");
  PrepareFixedTags(state);
  EXPECT_STREQ("a\\nb", LookupTag(state.tag_list, "F")->fixed_text->text.get());
  EXPECT_EQ("a\nb", Expand(state, "$Main"));
}

// Finishing A's text removes the \@ that closed the deferred $B. When $A and $D are replaced in
// one pass, "$B" and "d" join into "$Bd", and the next pass looks up a tag named Bd.
TEST(ExpandAll, ADeferredReferenceRunsIntoWhatFollowsIt) {
  EngineState state;
  LoadBody(state, "*Main\n$A$D\n+A\n$B\n+B\nb\n*D\nd\n");
  PrepareFixedTags(state);
  EXPECT_STREQ("$B", LookupTag(state.tag_list, "A")->fixed_text->text.get());
  testing::internal::CaptureStderr();
  EXPECT_EQ("", Expand(state, "$Main"));
  EXPECT_EQ(Sjis("タグ Bd は存在しません。\n\n"), testing::internal::GetCapturedStderr());
}

// While F is prepared its own reference is only deferred, so preparation succeeds. In the maxim
// every pass swaps $F for "x$F" again until the limit is reached.
TEST(PrepareFixedTags, ASelfReferenceInAFixedTagFailsOnlyInTheMaxim) {
  EngineState state;
  LoadBody(state, "+F\nx$F\n*Main\n<$F>\n");
  PrepareFixedTags(state);
  EXPECT_STREQ("x$F", LookupTag(state.tag_list, "F")->fixed_text->text.get());
  testing::internal::CaptureStderr();
  EXPECT_EQ("<none>", Expand(state, "$Main"));
  EXPECT_EQ(Sjis("展開の回数が規定値を越えました。\n\n"), testing::internal::GetCapturedStderr());
}

// P is a plain tag, so its reference is expanded during preparation and not deferred, and it never
// ends. The engine then exits with code 1, which is why this runs in a child process.
TEST(PrepareFixedTags, AFixedTagThatCannotBePreparedEndsTheProcess) {
  zop_test::ChildResult r = zop_test::RunInChild([] {
    EngineState state;
    LoadBody(state, "+F\n$P\n*P\n$P\n");
    PrepareFixedTags(state);
    std::printf("not reached\n");
    return 0;
  });
  EXPECT_EQ(1, r.exit_code);
  EXPECT_EQ("", r.out);
  EXPECT_EQ(Sjis("展開の回数が規定値を越えました。\n\n作成に失敗しました。\n\n"), r.err);
}

struct FinishCase {
  std::string source;
  std::string finished;
  const char* label;
};

// A lead byte claims the next byte if that can be a trail byte, even 0x5C, so the n after it stays
// a letter. With a backslash before it, the lead byte is copied alone and the 0x5C is free to
// start the escape \n.
TEST(FinishText, DecodesEscapesAndStepsOverDoubleByteCharacters) {
  const FinishCase kCases[] = {
      {"a\\tb\\\\c\\qd\\", "a\tb\\cqd", "tab, backslash, other byte, final backslash"},
      {"\\n\\@x", "\nx", "line feed and the empty escape"},
      {"\x83\x5c\x6e", "\x83\x5c\x6e", "a double-byte 0x5C is not an escape"},
      {"\\\x83\x5c\x6e", "\x83\n", "an escaped lead byte stands alone"},
      {"\x83\\n", "\x83\\n", "a lead byte takes a backslash as its trail byte"},
      {"\x83\x20\\n", "\x83 \n", "a lead byte without a trail byte"},
      {"\x83", "\x83", "a lead byte at the very end"},
      {"\xf0\\n", "\xf0\n", "0xF0 is a single byte"},
      {"", "", "the empty text"},
      {"\\", "", "a lone backslash"},
  };
  for (const FinishCase& c : kCases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.finished, Finish(c.source));
  }
}

}  // namespace
}  // namespace zop
