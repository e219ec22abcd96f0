// suggest.cpp -- edit distances with a cut-off, over the few names that share a key of what
// remains after deletions with the name asked about.
#include "checks/suggest.h"

#include <algorithm>

namespace zopdic {
namespace {

// Names up to this long are keyed whole with up to two letters deleted; a longer one by
// each of its halves with up to one deleted, which keeps its keys as few as its letters.
constexpr size_t kWholeUpTo = 16;


// FNV-1a over the bytes of s, continuing from h.
uint64_t Feed(uint64_t h, std::string_view s) {
  for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
  return h;
}

// A key of 32 bits from a hash: its bits mixed down, so that keys differ in their top bits.
uint32_t KeyOf(uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  h ^= h >> 33;
  return static_cast<uint32_t>(h >> 32);
}

// Where the keys of one kind start: a whole short name, or the first or second half of a
// longer name of a given length, so that equal remains of different kinds differ.
uint64_t Seed(size_t length, int half) {
  return Feed(0xcbf29ce484222325ull, std::string_view(reinterpret_cast<const char*>(&length),
                                                      sizeof length)) +
         static_cast<uint64_t>(half);
}

// Calls f(key) with the key of what remains of s after deleting up to most (1 or 2) of its
// letters, each remain once or more, the keys of seed's kind. s is at most 64 long.
template <typename F>
void Deletions(uint64_t seed, std::string_view s, int most, F f) {
  f(KeyOf(Feed(seed, s)));
  const size_t n = s.size();
  for (size_t i = 0; i < n; ++i) {
    // Deleting one letter of a run leaves the same as deleting the first of it.
    if (i > 0 && s[i] == s[i - 1]) continue;
    uint64_t before = Feed(seed, s.substr(0, i));
    f(KeyOf(Feed(before, s.substr(i + 1))));
    if (most < 2) continue;
    for (size_t j = i + 1; j < n; ++j) {
      if (j > i + 1 && s[j] == s[j - 1]) continue;
      f(KeyOf(Feed(Feed(before, s.substr(i + 1, j - i - 1)), s.substr(j + 1))));
    }
  }
}

// Calls f(key) with every key under which the suggester files a name of 1 to 64 letters.
template <typename F>
void KeysOfName(std::string_view name, F f) {
  const size_t c = name.size();
  if (c <= kWholeUpTo) return Deletions(Seed(0, 0), name, 2, f);
  const size_t h = c / 2;
  Deletions(Seed(c, 0), name.substr(0, h), 1, f);
  Deletions(Seed(c, 1), name.substr(h), 1, f);
}

// At least as many keys as KeysOfName gives a name of length c.
size_t MostKeys(size_t c) {
  if (c <= kWholeUpTo) return 1 + c + c * (c - 1) / 2;
  return c + 2;
}

// Calls f(name id) with the names filed under each of keys, some of them more than once.
// The groups of all keys are fetched from memory before any is read, since in a large
// dictionary nearly every one is a cache miss.
template <typename F>
void Lookup(const NameKeys& s, const std::vector<uint32_t>& keys, F f) {
  for (uint32_t key : keys) __builtin_prefetch(&s.starts[uint64_t{key} >> s.shift]);
  for (uint32_t key : keys) {  // by pointer: a group may stand at the end of the entries
    __builtin_prefetch(s.entries.data() + s.starts[uint64_t{key} >> s.shift]);
  }
  for (uint32_t key : keys) {
    const uint64_t group = uint64_t{key} >> s.shift;
    for (uint32_t e = s.starts[group]; e < s.starts[group + 1]; ++e) {
      if (static_cast<uint32_t>(s.entries[e] >> 32) == key) {
        f(static_cast<uint32_t>(s.entries[e]));
      }
    }
  }
}

// The names that may be within limit edits of name: every one that is, and some that are
// not, some more than once. A name within limit (at most 2) edits of a short one shares a
// whole remain after up to limit deletions from each. A longer name, cut into halves, keeps
// one half within one edit of the part of name it is aligned with, a part whose length
// differs from the half's by at most one: the edits split between the halves, and a swap
// across the cut costs one edit on each side.
std::vector<uint32_t> Candidates(const NameKeys& s, std::string_view name, uint32_t limit) {
  std::vector<uint32_t> keys;
  auto add = [&](uint32_t key) { keys.push_back(key); };
  const size_t n = name.size();
  if (n <= kWholeUpTo + limit) Deletions(Seed(0, 0), name, static_cast<int>(limit), add);
  const size_t low = std::max(kWholeUpTo + 1, n > limit ? n - limit : 0);
  const size_t high = std::min(kLongestCompared, n + limit);
  for (size_t c = low; c <= high; ++c) {
    const size_t h = c / 2;
    for (size_t part = h > 0 ? h - 1 : 0; part <= h + 1 && part <= n; ++part) {
      Deletions(Seed(c, 0), name.substr(0, part), 1, add);
    }
    for (size_t part = c - h - 1; part <= c - h + 1 && part <= n; ++part) {
      Deletions(Seed(c, 1), name.substr(n - part), 1, add);
    }
  }
  std::vector<uint32_t> found;
  Lookup(s, keys, [&](uint32_t id) { found.push_back(id); });
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

}  // namespace

uint32_t NameDistance(std::string_view a, std::string_view b, uint32_t limit) {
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

namespace {

// The names of the effective tags of m that a suggestion may give (1 to 64 letters), with
// their ids, those of at most longest letters.
void GatherNames(const Model& m, size_t longest, std::vector<std::string_view>& names,
                 std::vector<uint32_t>& ids) {
  for (uint32_t t = 0; t < m.tag_count; ++t) {
    if (!m.effective[t]) continue;
    uint32_t name = m.scan.tags[t].name;
    std::string_view text = NameOf(m.scan.names, name);
    if (text.empty() || text.size() > longest) continue;
    names.push_back(text);
    ids.push_back(name);
  }
}

// Files each of names (with its id) under every key that keys_of(name, f) gives f, at most
// most keys in all.
template <typename K>
NameKeys MakeKeys(const std::vector<std::string_view>& names, const std::vector<uint32_t>& ids,
                  size_t most, K keys_of_name) {
  NameKeys s;
  // About two entries a group at most, groups chosen by the top bits of the key.
  uint32_t bits = 1;
  while (bits < 31 && (size_t{1} << bits) < most / 2) ++bits;
  s.shift = 32 - bits;
  s.starts.assign((size_t{1} << bits) + 1, 0);
  // The keys of a name at a time, their groups fetched before any is written, as in Lookup.
  std::vector<uint32_t> keys;
  auto keys_of = [&](std::string_view text, uint32_t* groups) {
    keys.clear();
    keys_of_name(text, [&](uint32_t key) { keys.push_back(key); });
    for (uint32_t key : keys) __builtin_prefetch(&groups[key >> s.shift], 1);
  };
  for (std::string_view text : names) {
    keys_of(text, s.starts.data() + 1);
    for (uint32_t key : keys) ++s.starts[(key >> s.shift) + 1];
  }
  for (size_t g = 1; g < s.starts.size(); ++g) s.starts[g] += s.starts[g - 1];
  s.entries.resize(s.starts.back());
  std::vector<uint32_t> next(s.starts.begin(), s.starts.end() - 1);
  for (size_t i = 0; i < names.size(); ++i) {
    keys_of(names[i], next.data());
    for (uint32_t key : keys) __builtin_prefetch(s.entries.data() + next[key >> s.shift], 1);
    for (uint32_t key : keys) s.entries[next[key >> s.shift]++] = (uint64_t{key} << 32) | ids[i];
  }
  return s;
}

// The keys of names within two edits: every name under KeysOfName.
const NameKeys& FarKeys(const NameSuggester& s) {
  std::call_once(s.far->made, [&s] {
    std::vector<std::string_view> names;
    std::vector<uint32_t> ids;
    GatherNames(*s.model, kLongestCompared, names, ids);
    size_t most = 0;
    for (std::string_view text : names) most += MostKeys(text.size());
    s.far->keys = MakeKeys(names, ids, most, [](std::string_view text, auto f) { KeysOfName(text, f); });
  });
  return s.far->keys;
}

}  // namespace

NameSuggester MakeSuggester(const Model& m) {
  NameSuggester s;
  s.model = &m;
  s.far = std::make_unique<FarNameKeys>();
  std::vector<std::string_view> names;
  std::vector<uint32_t> ids;
  GatherNames(m, kLongestCompared, names, ids);
  size_t most = 0;
  for (std::string_view text : names) most += 1 + text.size();
  s.near = MakeKeys(names, ids, most, [](std::string_view text, auto f) {
    Deletions(Seed(0, 0), text, 1, f);
  });
  return s;
}

uint32_t NearestName(const NameSuggester& s, std::string_view name) {
  if (name.empty() || name.size() > kLongestCompared) return kNone;
  const Model& m = *s.model;
  uint32_t own = FindName(m.scan.names, name);
  if (own != kNone && own < m.resolved.size() && Target(m, own) != kNone) return kNone;
  const uint32_t limit = name.size() <= 4 ? 1 : 2;
  // Most slips are one edit, and a name one edit away settles the answer alone: the only
  // one is meant, two or more leave none clearly meant. Such a name shares a remain after at
  // most one deletion from each with name, which the near keys hold, so these few keys are
  // looked up before the many of two deletions.
  {
    std::vector<uint32_t> keys;
    Deletions(Seed(0, 0), name, 1, [&](uint32_t key) { keys.push_back(key); });
    uint32_t near = kNone;
    bool settled = false;
    Lookup(s.near, keys, [&](uint32_t id) {
      if (settled || id == near || NameDistance(name, NameOf(m.scan.names, id), 1) != 1) return;
      if (near != kNone) settled = true;  // a second name one edit away
      near = id;
    });
    if (settled) return kNone;
    if (near != kNone || limit == 1) return near;
  }
  uint32_t best = kNone, best_distance = limit + 1;
  bool tied = false;
  for (uint32_t id : Candidates(FarKeys(s), name, limit)) {
    uint32_t d = NameDistance(name, NameOf(m.scan.names, id), best_distance);
    if (d < best_distance) {
      best = id;
      best_distance = d;
      tied = false;
    } else if (d == best_distance && d <= limit && id != best) {
      tied = true;
    }
    // No other name is nearer than one edit, so a second name at one edit settles it.
    if (tied && best_distance == 1) return kNone;
  }
  return best_distance <= limit && !tied ? best : kNone;
}

}  // namespace zopdic
