// places_test.cpp -- where each word of a maxim lands: the ranges of `zopdic sample
// --events`, and the trace's own copy of the expansion checked against the engine's maxims.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "dictionary/scan.h"
#include "engine.h"
#include "sample/trace.h"
#include "test_util.h"
#include "zop.h"
#include "zopdic/runs.h"

namespace {

using zopdic_test::Lines;
using zopdic_test::Zopdic;

// The word and prepare events of maxim 1 as "kind tag B-E,B-E", with "-" for a word
// event without ranges (a prepared text), "?" where the ranges are left out.
std::string PlacesOf(const std::string& out) {
  std::string shown;
  bool in_maxim = false;
  for (const std::string& line : Lines(out)) {
    nlohmann::json e = nlohmann::json::parse(line);
    if (e["kind"] == "maxim") in_maxim = true;
    if (!in_maxim || (e["kind"] != "word" && e["kind"] != "prepare")) continue;
    if (!shown.empty()) shown += "; ";
    shown += e["kind"].get<std::string>() + " " + e["tag"].get<std::string>() + " ";
    if (!e.contains("out")) {
      shown += "?";
      continue;
    }
    std::string ranges;
    for (const auto& r : e["out"]) {
      if (!ranges.empty()) ranges += ',';
      ranges += std::to_string(r[0].get<int>()) + "-" + std::to_string(r[1].get<int>());
    }
    shown += ranges.empty() ? "-" : ranges;
  }
  return shown;
}

TEST(ZopdicSamplePlaces, EachWordsEventHoldsTheRangesOfTheMaximItsTextBecame) {
  struct Case {
    const char* label;
    std::string dic;     // after the header
    std::string maxim;   // the maxim made, as --events shows it (UTF-8)
    std::string places;  // PlacesOf
  };
  const std::vector<Case> cases = {
      {"nested references", "*Main\n<$A>$B.\n-A\na$B\n-B\nb\n", "<ab>b.",
       "word Main 0-1,3-4,5-6; word A 1-2; word B 4-5; word B 2-3"},
      {"a fixed tag: its preparation's words, in each place it is used",
       "*Main\n$F+$F\n+F\nf$G\n-G\ng\n", "fg+fg",
       "prepare F 0-1,3-4; word G 1-2,4-5; word Main 2-3; word F -"},
      {"a fixed tag kept to the maxim's pass", "*Main\n$F!\n+F\n[$G]\n+G\ng\n", "[g]!",
       "prepare G 1-2; prepare F 0-1,2-3; word Main 3-4; word F -; word G -"},
      {"escapes decoded: \\n, \\t, \\@, \\X", "*Main\nx\\ty\\@$A\\\\\\n\n-A\n\\zA\n",
       "x\ty" "zA\\\n", "word Main 0-3,5-7; word A 3-5"},
      {"Shift_JIS: a trail byte that is a backslash is no escape",
       "*Main\n" + zop_test::Sjis("表") + "n$A\n-A\n" + zop_test::Sjis("日本") + "\n",
       "表n日本", "word Main 0-3; word A 3-7"},
      {"a reference that gives nothing", "*Main\na$Nope-$E.\n-E\n", "a-.",
       "word Main 0-3"},
      {"a word on continuation lines", "*Main\n($A)\n-A\nsings a \\\nlong song\n",
       "(sings a long song)", "word Main 0-1,18-19; word A 1-18"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string dir = zop_test::MakeTempDir();
    std::ofstream(dir + "/c.dic", std::ios::binary) << "#ZopDic 1.00\n" + c.dic;
    zop_test::ChildResult r =
        Zopdic({"sample", "c.dic", "-n", "1", "--seed", "1", "--trace", "--events"}, dir);
    ASSERT_EQ(0, r.exit_code) << r.err;
    std::string maxim;
    for (const std::string& line : Lines(r.out)) {
      nlohmann::json e = nlohmann::json::parse(line);
      if (e["kind"] == "output") maxim = e["text"].get<std::string>();
    }
    EXPECT_EQ(c.maxim, maxim);
    EXPECT_EQ(c.places, PlacesOf(r.out));
  }
}

TEST(ZopdicSamplePlaces, GivenOnlyWithTheTrace) {
  zop_test::ChildResult r = Zopdic({"sample", "clean.dic", "-n", "2", "--events"});
  EXPECT_EQ(std::string::npos, r.out.find("\"out\"")) << r.out;
}

// The records of a sample made in this process, for the replay's check.
struct Records {
  std::vector<zopdic::TraceRecord> maxim;  // of the current maxim
  bool left_out = false;                   // a word's record without ranges
};

void Keep(void* context, const zopdic::TraceRecord& r) {
  auto& k = *static_cast<Records*>(context);
  if (r.kind == zopdic::TraceRecord::kMaxim) k.maxim.clear();
  k.maxim.push_back(r);
}

// Every byte of each maxim belongs to exactly one word's ranges: what the trace's replay
// made is the engine's maxim (where it is not, the ranges are left out and this fails).
// Returns the maxims made.
int ExpectEveryByteOnce(const std::string& label, const std::string& bytes, int maxims) {
  SCOPED_TRACE(label);
  zop::EngineState state;
  zop::SetErrorMode(state, ZOP_ERRMODE_SILENT);
  zopdic::DicScan scan = zopdic::ScanDictionary(bytes.data(), bytes.size(), false);
  Records k;
  zopdic::Trace trace;
  zopdic::StartTracePlaces(trace, state, scan, Keep, &k);
  if (zop::LoadDic(state, bytes.data(), bytes.size()) != ZOP_DIC_OK) return 0;
  int made = 0;
  state.seed = 1;
  zopdic::FlushTrace(&trace);
  for (int m = 1; m <= maxims; ++m) {
    zopdic::TraceMaxim(&trace, static_cast<uint64_t>(m));
    const char* text = zop::MakeKakugen(state);
    const size_t length = text ? static_cast<size_t>(state.result->length) : 0;
    zopdic::TraceMade(&trace, text, length);
    if (!text) continue;
    ++made;
    std::vector<int> owners(length, 0);
    for (const zopdic::TraceRecord& r : k.maxim) {
      if (r.kind != zopdic::TraceRecord::kWord && r.kind != zopdic::TraceRecord::kPrepare) {
        continue;
      }
      EXPECT_TRUE(r.placed) << "maxim " << m << ": the replay did not make the engine's maxim";
      for (auto [begin, end] : r.out) {
        EXPECT_LT(begin, end);
        if (end > length) return made;
        for (uint32_t i = begin; i < end; ++i) ++owners[i];
      }
    }
    for (size_t i = 0; i < length; ++i) {
      if (owners[i] != 1) {
        ADD_FAILURE() << "maxim " << m << " byte " << i << " in " << owners[i] << " ranges";
        break;
      }
    }
  }
  return made;
}

TEST(ZopdicSamplePlaces, TheReplayMakesTheEnginesMaximOfEveryFixture) {
  int made = 0;
  for (const std::string& f : zopdic_test::EveryDictionary()) {
    std::ifstream in(f, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A fixture on which the library ends the process is checked by the program alone.
    zop_test::ChildResult r = Zopdic({"sample", f, "-n", "5", "--seed", "1"});
    if (r.exit_code == 1 && r.err.find("would end the process") != std::string::npos) continue;
    made += ExpectEveryByteOnce(f, bytes, 5);
  }
  EXPECT_GT(made, 0);
}

// Dictionaries of references within references, fixed tags, escapes, Shift_JIS
// characters, continuation lines and names that are no tag.
std::string GeneratedDictionary(uint32_t seed) {
  std::mt19937 random(seed);
  auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  const std::vector<std::string> pieces = {
      "a", "xy", " ", "\\n", "\\t", "\\@", "\\\\", "\\$", "\\", zop_test::Sjis("表"),
      zop_test::Sjis("日本"), "\x95", "$Nope", "$", "$T", "$T"};
  const char* kinds[] = {"*", "-", "+"};
  std::string dic = "#ZopDic 1.00\n*Main\n$T0 $T1 $T2\n";
  for (int tag = 0; tag < 5; ++tag) {
    dic += std::string(kinds[pick(3)]) + "T" + std::to_string(tag) + "\n";
    const size_t words = pick(4);
    for (size_t w = 0; w < words; ++w) {
      const size_t n = 1 + pick(5);
      for (size_t p = 0; p < n; ++p) {
        // A reference to a later tag only, so that every expansion ends (a fixed tag's
        // preparation past the pass limit would end the process).
        std::string piece = pieces[pick(pieces.size())];
        if (piece == "$T") piece = tag < 4 ? "$T" + std::to_string(tag + 1 + pick(4 - tag)) : "";
        dic += piece;
      }
      dic += pick(6) == 0 ? "\\\n" : "\n";
    }
  }
  return dic;
}

TEST(ZopdicSamplePlaces, TheReplayMakesTheEnginesMaximOfGeneratedDictionaries) {
  int made = 0;
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    made += ExpectEveryByteOnce("seed " + std::to_string(seed), GeneratedDictionary(seed), 4);
  }
  EXPECT_GT(made, 300);  // most dictionaries load and make their maxims
}

}  // namespace
