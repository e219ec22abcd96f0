// suggest.cpp -- edit distances with a cut-off, over the names of one length band at a time.
#include "checks/suggest.h"

#include <algorithm>

namespace zopdic {
namespace {

// The longest name compared: a longer reference is no typing slip.
constexpr size_t kLongestCompared = 64;

// The edit distance of a and b (with swaps of neighbours), or limit + 1 when it is more
// than limit.
uint32_t Distance(std::string_view a, std::string_view b, uint32_t limit) {
  const size_t n = a.size(), m = b.size();
  uint32_t rows[3][kLongestCompared + 1];
  uint32_t* before = rows[0];
  uint32_t* prev = rows[1];
  uint32_t* cur = rows[2];
  for (size_t j = 0; j <= m; ++j) prev[j] = static_cast<uint32_t>(j);
  uint32_t prev_min = 0;
  for (size_t i = 1; i <= n; ++i) {
    cur[0] = static_cast<uint32_t>(i);
    uint32_t row_min = cur[0];
    for (size_t j = 1; j <= m; ++j) {
      uint32_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      uint32_t d = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d = std::min(d, before[j - 2] + 1);
      }
      cur[j] = d;
      row_min = std::min(row_min, d);
    }
    // A swap reaches back two rows, so two rows past the limit end the search.
    if (row_min > limit && prev_min > limit) return limit + 1;
    prev_min = row_min;
    uint32_t* t = before;
    before = prev;
    prev = cur;
    cur = t;
  }
  return std::min(prev[m], limit + 1);
}

}  // namespace

NameSuggester MakeSuggester(const Model& m) {
  NameSuggester s;
  s.model = &m;
  s.by_length.resize(kLongestCompared + 1);
  for (uint32_t t = 0; t < m.tag_count; ++t) {
    if (!m.effective[t]) continue;
    uint32_t name = m.scan.tags[t].name;
    size_t length = NameOf(m.scan.names, name).size();
    if (length == 0 || length > kLongestCompared) continue;
    s.by_length[length].push_back(name);
  }
  return s;
}

uint32_t NearestName(const NameSuggester& s, std::string_view name) {
  if (name.empty() || name.size() > kLongestCompared) return kNone;
  const Model& m = *s.model;
  uint32_t own = FindName(m.scan.names, name);
  if (own != kNone && own < m.resolved.size() && Target(m, own) != kNone) return kNone;
  const uint32_t limit = name.size() <= 4 ? 1 : 2;
  uint32_t best = kNone, best_distance = limit + 1;
  bool tied = false;
  size_t low = name.size() > limit ? name.size() - limit : 1;
  size_t high = std::min(kLongestCompared, name.size() + limit);
  for (size_t length = low; length <= high; ++length) {
    for (uint32_t id : s.by_length[length]) {
      uint32_t d = Distance(name, NameOf(m.scan.names, id), best_distance);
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

}  // namespace zopdic
