// tag_view.h -- a tag list as plain values, oldest first, for comparing loads; shared by
// the reliability tests and the load fuzzer.
#ifndef ZOP_TAG_VIEW_H
#define ZOP_TAG_VIEW_H

#include <algorithm>
#include <string>
#include <vector>

#include "dict.h"

namespace zop_test {

struct TagView {
  std::string head;                // kind character and name
  std::vector<std::string> words;  // oldest first
  bool operator==(const TagView&) const = default;
};

// The tags of a list, oldest first.
inline std::vector<TagView> Tags(const zop::TagList& list) {
  std::vector<TagView> tags;
  for (const zop::Tag* t = list.head; t; t = t->next) {
    TagView v;
    v.head = (t->is_fixed ? "+" : t->allows_repeat ? "-" : "*") + std::string(t->name);
    const zop::Word* words = zop::WordsOf(list, *t);
    for (int32_t i = 0; i < t->word_count; ++i) v.words.emplace_back(zop::View(words[i]));
    tags.push_back(std::move(v));
  }
  std::reverse(tags.begin(), tags.end());
  return tags;
}

// A load cut short holds the oldest tags of the whole load, the newest of them with the
// oldest of its words.
inline bool IsBeginningOf(const std::vector<TagView>& partial, const std::vector<TagView>& whole) {
  if (partial.size() > whole.size()) return false;
  for (size_t i = 0; i < partial.size(); ++i) {
    const TagView& p = partial[i];
    const TagView& w = whole[i];
    if (p.head != w.head || p.words.size() > w.words.size()) return false;
    if (i + 1 < partial.size() && p.words.size() != w.words.size()) return false;
    if (!std::equal(p.words.begin(), p.words.end(), w.words.begin())) return false;
  }
  return true;
}

}  // namespace zop_test

#endif  // ZOP_TAG_VIEW_H
