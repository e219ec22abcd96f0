// suggest_test.cpp -- NearestName through its index gives, for every name asked, what a
// comparison with every declared name of a near length gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "checks/suggest.h"
#include "dictionary/model.h"
#include "dictionary/scan.h"

namespace {

// What NearestName was before it had an index, kept as the answer to compare with: every
// effective name of a near length compared in turn, by the same edit distance.
uint32_t ReferenceNearest(const zopdic::Model& m, std::string_view name) {
  using zopdic::kNone;
  std::vector<std::vector<uint32_t>> by_length(zopdic::kLongestCompared + 1);
  for (uint32_t t = 0; t < m.tag_count; ++t) {
    if (!m.effective[t]) continue;
    uint32_t id = m.scan.tags[t].name;
    size_t length = zopdic::NameOf(m.scan.names, id).size();
    if (length == 0 || length > zopdic::kLongestCompared) continue;
    by_length[length].push_back(id);
  }
  if (name.empty() || name.size() > zopdic::kLongestCompared) return kNone;
  uint32_t own = zopdic::FindName(m.scan.names, name);
  if (own != kNone && own < m.resolved.size() && zopdic::Target(m, own) != kNone) return kNone;
  const uint32_t limit = name.size() <= 4 ? 1 : 2;
  uint32_t best = kNone, best_distance = limit + 1;
  bool tied = false;
  size_t low = name.size() > limit ? name.size() - limit : 1;
  size_t high = std::min(zopdic::kLongestCompared, name.size() + limit);
  for (size_t length = low; length <= high; ++length) {
    for (uint32_t id : by_length[length]) {
      uint32_t d = zopdic::NameDistance(name, zopdic::NameOf(m.scan.names, id), best_distance);
      if (d < best_distance) {
        best = id;
        best_distance = d;
        tied = false;
      } else if (d == best_distance && d <= limit && id != best) {
        tied = true;
      }
    }
  }
  return best_distance <= limit && !tied ? best : kNone;
}

// name with edits random edits (a letter added, removed, changed, or neighbours swapped)
// in the letters of alphabet.
std::string Edited(std::mt19937& rng, std::string name, int edits, const std::string& alphabet) {
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  for (int e = 0; e < edits; ++e) {
    switch (pick(4)) {
      case 0: name.insert(name.begin() + static_cast<long>(pick(name.size() + 1)),
                          alphabet[pick(alphabet.size())]);
        break;
      case 1: if (!name.empty()) name.erase(pick(name.size()), 1);
        break;
      case 2: if (!name.empty()) name[pick(name.size())] = alphabet[pick(alphabet.size())];
        break;
      default:
        if (name.size() >= 2) {
          size_t i = pick(name.size() - 1);
          std::swap(name[i], name[i + 1]);
        }
    }
  }
  return name;
}

// A dictionary with no name to suggest (none, or only names longer than those compared)
// has an empty index, which a lookup must read without stepping past it.
TEST(ZopdicSuggest, NoNameToSuggestIsNoSuggestion) {
  const std::string kDics[] = {
      "#ZopDic 1.00\n",
      "#ZopDic 1.00\n*" + std::string(70, 'a') + "\nx $Foo\n",
  };
  for (const std::string& dic : kDics) {
    SCOPED_TRACE(dic);
    zopdic::DicScan scan = zopdic::ScanDictionary(dic.data(), dic.size(), false);
    zopdic::Model m = zopdic::BuildModel(scan);
    zopdic::NameSuggester s = zopdic::MakeSuggester(m);
    for (const char* asked : {"Foo", "a", "Main"}) EXPECT_EQ(zopdic::kNone, zopdic::NearestName(s, asked));
  }
}

TEST(ZopdicSuggest, TheIndexAnswersAsComparingEveryNameDoes) {
  // Each family of name sets: its letters, how long a name is, and how many it has. Few
  // letters make many names as near as each other; the lengths cross from whole names to
  // halves (16 and 17) and past the longest compared (64).
  struct Family {
    const char* label;
    std::string alphabet;
    size_t shortest, longest, names;
  };
  const Family kFamilies[] = {
      {"two letters, short", "ab", 1, 9, 40},
      {"three letters, around the cut", "abc", 12, 21, 120},
      {"many letters, short", "abcdefgXYZ019_", 1, 8, 300},
      {"few letters, long", "aB1", 10, 24, 150},
      {"around the longest", "ab", 58, 68, 60},
      {"every length", "aAbB_", 1, 70, 200},
  };
  std::mt19937 rng(31);
  size_t suggested = 0, unsuggested = 0;
  for (const Family& f : kFamilies) {
    SCOPED_TRACE(f.label);
    for (int set = 0; set < 40; ++set) {
      auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
      std::vector<std::string> names;
      for (size_t i = 0; i < f.names; ++i) {
        if (!names.empty() && pick(3) == 0) {  // near an earlier name, so that one is meant
          names.push_back(Edited(rng, names[pick(names.size())], 1 + static_cast<int>(pick(2)),
                                 f.alphabet));
        } else {
          std::string name;
          size_t length = f.shortest + pick(f.longest - f.shortest + 1);
          for (size_t k = 0; k < length; ++k) name += f.alphabet[pick(f.alphabet.size())];
          names.push_back(name);
        }
        if (names.back().empty()) names.back() = f.alphabet.substr(0, 1);
      }
      std::string dic = "#ZopDic 1.00\n";
      for (size_t i = 0; i < names.size(); ++i) {
        dic += "*" + names[i] + "\n";
        if (pick(2)) dic += "a word\n";
        if (pick(20) == 0) dic += "*" + names[pick(i + 1)] + "\n";  // declared again
      }
      zopdic::DicScan scan = zopdic::ScanDictionary(dic.data(), dic.size(), false);
      zopdic::Model m = zopdic::BuildModel(scan);
      zopdic::NameSuggester s = zopdic::MakeSuggester(m);
      for (int q = 0; q < 150; ++q) {
        std::string asked = q % 10 == 0 ? names[pick(names.size())]
                                        : Edited(rng, names[pick(names.size())],
                                                 1 + static_cast<int>(pick(3)), f.alphabet);
        uint32_t expected = ReferenceNearest(m, asked);
        ASSERT_EQ(expected, zopdic::NearestName(s, asked)) << "asked " << asked << " in\n" << dic;
        ++(expected == zopdic::kNone ? unsuggested : suggested);
      }
    }
  }
  EXPECT_GT(suggested, 0u);  // both answers were tried
  EXPECT_GT(unsuggested, 0u);
}

}  // namespace
