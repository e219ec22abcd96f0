// names.cpp -- the checks of names and references: Main, undeclared names, tags without
// words or unreached, names declared again, and references that run together.
// Problems keep the order in which the checks find them, within a line as well.
#include "checks/names.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "text/display.h"
#include "checks/fewest.h"
#include "dictionary/graph.h"
#include "checks/bounds.h"
#include "dictionary/model.h"
#include "checks/suggest.h"
#include "text.h"

namespace zopdic {
namespace {

// A problem about a reference, placed on its '$' and name.
void AddAtRef(const Model& m, const Ref& ref, std::vector<Problem>& out, Severity severity,
              ProblemKind kind, const char* format, MessageArgs args = {}) {
  uint64_t offset = ref.offset == kNone ? kNoOffset : ref.offset;
  uint32_t length = static_cast<uint32_t>(NameOf(m.scan.names, ref.name).size() + 1);
  AddProblemAt(out, ref.line, offset, length, severity, kind, format, std::move(args));
}

// A problem about a tag line, placed on its name.
void AddAtTag(const Model& m, const TagLine& tag, std::vector<Problem>& out, Severity severity,
              ProblemKind kind, const char* format, MessageArgs args = {}) {
  uint64_t offset = tag.offset == kNone ? kNoOffset : tag.offset + 1ull;
  uint32_t length = static_cast<uint32_t>(NameOf(m.scan.names, tag.name).size());
  AddProblemAt(out, tag.line, offset, length, severity, kind, format, std::move(args));
}

// Whether some word of tag t, put where a reference to t stood, can begin with a name
// character. A fixed tag's word is finished once more first, so an escape or a reference
// at its start may give one too.
bool CanBeginWithNameChar(const Model& m, uint32_t t) {
  const TagLine& tag = m.scan.tags[t];
  for (uint32_t w = tag.word_begin; w < tag.word_end; ++w) {
    char b = static_cast<char>(m.scan.words[w].first_byte);
    if (zop::IsTagNameChar(b)) return true;
    if (m.fixed[t] && (b == '\\' || b == '$')) return true;
  }
  return false;
}

}  // namespace

void CheckMain(const Model& m, std::vector<Problem>& out) {
  if (m.main != kNone) return;
  for (const TagLine& tag : m.scan.tags) {
    if (!tag.valid) continue;
    std::string_view name = NameOf(m.scan.names, tag.name);
    if (name.size() == 4 && std::tolower(static_cast<unsigned char>(name[0])) == 'm' &&
        std::tolower(static_cast<unsigned char>(name[1])) == 'a' &&
        std::tolower(static_cast<unsigned char>(name[2])) == 'i' &&
        std::tolower(static_cast<unsigned char>(name[3])) == 'n') {
      AddProblem(out, 1, Severity::kError, ProblemKind::kNoMain,
                 N_("the dictionary has no tag Main, where every maxim begins (line %1$s declares "
                 "%2$s: names are case-sensitive)"),
                 {std::to_string(tag.line), std::string(name)});
      return;
    }
  }
  AddProblem(out, 1, Severity::kError, ProblemKind::kNoMain,
             N_("the dictionary has no tag Main, where every maxim begins"));
}

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

// What an undeclared reference's message may point to: the declared names by their
// lower-case form, the names that invalid tag lines meant, and the nearest names asked so far.
struct UndeclaredHints {
  std::unordered_map<std::string, uint32_t> folded;  // lower-case name -> a declared name
  std::unordered_map<std::string, uint32_t> refused;  // name a bad tag line meant -> its line
  NameSuggester suggester;  // made at the first reference that may need it
  std::unordered_map<uint32_t, uint32_t> nearest;  // name -> its nearest name, once asked
};

UndeclaredHints CollectHints(const Model& m) {
  UndeclaredHints h;
  for (const TagLine& tag : m.scan.tags) {
    std::string_view name = NameOf(m.scan.names, tag.name);
    if (tag.valid) {
      h.folded.emplace(Lower(name), tag.name);
      continue;
    }
    size_t n = 0;
    while (n < name.size() && zop::IsTagNameChar(name[n])) ++n;
    if (n > 0) h.refused.emplace(std::string(name.substr(0, n)), tag.line);
  }
  return h;
}

// The longest declared name that the undeclared name begins with, where the author may
// mean it followed by name characters, and its length; kNone when no such name exists.
uint32_t FollowedName(const Model& m, std::string_view name, size_t& length) {
  for (size_t n = name.size() - 1; n > 0; --n) {
    uint32_t id = FindName(m.scan.names, name.substr(0, n));
    if (id == kNone || Target(m, id) == kNone) continue;
    length = n;
    return id;
  }
  return kNone;
}

// Adds the problem of a reference to the non-empty undeclared name of ref, with the most
// telling hint: an invalid tag line, a case slip, a run-on name, or the nearest name.
void AddUndeclared(const Model& m, UndeclaredHints& h, const Ref& ref, std::vector<Problem>& out) {
  const uint32_t name_id = ref.name;
  std::string_view name = NameOf(m.scan.names, name_id);
  const std::string ref_text = RefText(m, name_id);
  auto add = [&](const char* format, MessageArgs args) {
    args.insert(args.begin(), ref_text);
    AddAtRef(m, ref, out, Severity::kWarning, ProblemKind::kUndeclaredTag, format, std::move(args));
  };
  auto similar = h.folded.find(Lower(name));
  auto meant = h.refused.find(std::string(name));
  if (meant != h.refused.end()) {
    return add(N_("reference to %1$s, which no tag line declares (the tag line on line %2$s that "
               "would declare it is invalid)"),
               {std::to_string(meant->second)});
  }
  if (similar != h.folded.end()) {
    return add(N_("reference to %1$s, which no tag line declares (did you mean %2$s? names are "
               "case-sensitive)"),
               {RefText(m, similar->second)});
  }
  if (name.size() <= 64) {
    size_t length = 0;
    uint32_t followed = FollowedName(m, name, length);
    if (followed != kNone) {
      return add(N_("reference to %1$s, which no tag line declares (to follow %2$s with name "
                 "characters, write %2$s\\@%3$s)"),
                 {RefText(m, followed), std::string(name.substr(length))});
    }
    if (!h.suggester.model) h.suggester = MakeSuggester(m);
    auto known = h.nearest.find(name_id);
    if (known == h.nearest.end()) {
      known = h.nearest.emplace(name_id, NearestName(h.suggester, name)).first;
    }
    uint32_t near = known->second;
    if (near != kNone) {
      return add(N_("reference to %1$s, which no tag line declares (did you mean %2$s?)"),
                 {RefText(m, near)});
    }
  }
  add(N_("reference to %1$s, which no tag line declares"), {});
}

}  // namespace

void CheckUndeclared(const Model& m, std::vector<Problem>& out) {
  UndeclaredHints hints = CollectHints(m);
  std::vector<std::pair<uint32_t, uint32_t>> shown;  // (line, name) already reported in the word
  for (uint32_t w = 0; w < m.scan.words.size(); ++w) {
    shown.clear();
    for (uint32_t r = RefBegin(m.scan, w); r < m.scan.words[w].ref_end; ++r) {
      const Ref& ref = m.scan.refs[r];
      if (Target(m, ref.name) != kNone) continue;
      std::pair<uint32_t, uint32_t> key{ref.line, ref.name};
      if (std::find(shown.begin(), shown.end(), key) != shown.end()) continue;
      shown.push_back(key);
      if (NameOf(m.scan.names, ref.name).empty()) {
        AddAtRef(m, ref, out, Severity::kWarning, ProblemKind::kEmptyReference,
               N_("a '$' without a tag name after it refers to the tag with the empty name, which "
               "no tag line declares; it disappears from the maxims"));
        continue;
      }
      AddUndeclared(m, hints, ref, out);
    }
  }
}

void CheckTags(const Model& m, const std::vector<uint8_t>* reached, std::vector<Problem>& out) {
  std::vector<uint32_t> last_line(NameCount(m.scan.names), 0);
  for (uint32_t t = 0; t < m.tag_count; ++t) {
    const TagLine& tag = m.scan.tags[t];
    if (!tag.valid) continue;
    std::string name = TagName(m, t);
    if (last_line[tag.name] != 0) {
      AddAtTag(m, tag, out, Severity::kWarning, ProblemKind::kRedeclaredTag,
               N_("the tag %1$s is declared again (before on line %2$s); lookups find only the "
               "later one"),
               {name, std::to_string(last_line[tag.name])});
    }
    last_line[tag.name] = tag.line;
    if (tag.word_end == tag.word_begin) {
      if (name.empty()) {
        AddAtTag(m, tag, out, Severity::kWarning, ProblemKind::kTagWithoutWords,
                 N_("the tag with the empty name (a kind character as the last byte of the file) "
                 "has no words"));
      } else {
        AddAtTag(m, tag, out, Severity::kWarning, ProblemKind::kTagWithoutWords,
                 N_("the tag %1$s has no words"), {name});
      }
    }
    if (reached && m.effective[t] && !(*reached)[t]) {
      AddAtTag(m, tag, out, Severity::kWarning, ProblemKind::kUnreachedTag,
               N_("the tag %1$s is not reached from Main by any chain of references"), {name});
    }
  }
}

namespace {

// A reference to a tag from a word of a tag that some fixed tag's preparation expands.
struct Use {
  uint32_t target;  // the tag referred to
  uint32_t ref;
  uint32_t holder;  // the tag whose word holds the reference
  bool operator<(const Use& o) const {
    return target != o.target ? target < o.target : ref < o.ref;
  }
};

// What the run-together checks learn of the preparations, indexed by tag.
struct RunTogether {
  std::vector<uint32_t> source;     // a fixed tag whose preparation expands the tag, or kNone
  std::vector<uint32_t> queue;      // the tags with a source, in the order found
  std::vector<int8_t> begins;       // CanBeginWithNameChar, asked once per tag
  std::vector<uint32_t> ends_open;  // the open reference to a fixed tag a word can end in
  std::vector<uint32_t> work;       // the tags with ends_open, in the order found
  std::vector<Use> users;           // references from the queued tags to tags not fixed
};

// Finds the tags whose words are expanded while some fixed tag is prepared, with one such
// fixed tag each.
void FindPreparedTags(const Model& m, RunTogether& rt) {
  for (uint32_t t = 0; t < m.tag_count; ++t) {
    const TagLine& tag = m.scan.tags[t];
    if (!tag.valid || tag.kind != '+') continue;
    uint32_t newest = m.resolved[tag.name];
    if (!m.live[newest] || (newest != t && m.fixed[newest])) continue;
    if (rt.source[newest] == kNone) {
      rt.source[newest] = t;
      rt.queue.push_back(newest);
    }
  }
  for (size_t i = 0; i < rt.queue.size(); ++i) {
    uint32_t x = rt.queue[i];
    ForEachRef(m, x, [&](uint32_t, uint32_t r) {
      uint32_t t = LiveTarget(m, m.scan.refs[r].name);
      if (t != kNone && !m.fixed[t] && rt.source[t] == kNone) {
        rt.source[t] = rt.source[x];
        rt.queue.push_back(t);
      }
    });
  }
}

bool CanBegin(const Model& m, RunTogether& rt, uint32_t t) {
  if (rt.begins[t] < 0) rt.begins[t] = CanBeginWithNameChar(m, t) ? 1 : 0;
  return rt.begins[t] == 1;
}

// The live tag of the reference right after reference r when r is followed directly by one,
// or kNone.
uint32_t NextTarget(const Model& m, uint32_t r) {
  if (m.scan.refs[r].tail != Tail::kRef || r + 1 >= m.scan.refs.size()) return kNone;
  return LiveTarget(m, m.scan.refs[r + 1].name);
}

std::string MergedText(const Model& m, const Ref& ref) {
  std::string name(NameOf(m.scan.names, ref.merged));
  const bool longer = ref.tail != Tail::kClosed, undeclared = Target(m, ref.merged) == kNone;
  if (!longer && !undeclared) return "$" + name;
  return Phrase(longer ? (undeclared ? N_("%1$s or a longer name, which no tag line declares")
                                     : N_("%1$s or a longer name"))
                       : N_("%1$s, which no tag line declares"),
                {"$" + name});
}

std::string MergedSuffix(const Model& m, const Ref& ref) {
  return Quote(NameOf(m.scan.names, ref.merged).substr(NameOf(m.scan.names, ref.name).size()));
}

// Checks reference r in a word of tag x, which the preparation of a fixed tag expands, and
// notes where the word can end open or refer on to a tag that is not fixed.
void CheckPreparedRef(const Model& m, RunTogether& rt, uint32_t x, uint32_t r,
                      std::vector<Problem>& out) {
  const Ref& ref = m.scan.refs[r];
  if (!IsFixedName(m, ref.name)) {
    uint32_t t = LiveTarget(m, ref.name);
    if (t != kNone) rt.users.push_back(Use{t, r, x});
    return;
  }
  if (ref.merged != kNone) {
    AddAtRef(m, ref, out, Severity::kWarning, ProblemKind::kRunsTogether,
             N_("the reference %1$s (a fixed tag) runs together with %2$s in the prepared text of "
             "the fixed tag %3$s, where the \\@ after the name is removed: maxims then refer to "
             "%4$s"),
             {RefText(m, ref.name), MergedSuffix(m, ref), TagName(m, rt.source[x]),
              MergedText(m, ref)});
  }
  if (ref.tail == Tail::kOpen && rt.ends_open[x] == kNone) {
    rt.ends_open[x] = DeferredName(ref);
    rt.work.push_back(x);
  }
  if (ref.merged != kNone) return;
  uint32_t t = NextTarget(m, r);
  if (t != kNone && !m.fixed[t] && CanBegin(m, rt, t)) {
    AddAtRef(m, ref, out, Severity::kWarning, ProblemKind::kRunsIntoWord,
             N_("the reference %1$s (a fixed tag) is followed directly by %2$s: in the prepared "
             "text of the fixed tag %3$s, a word of %4$s that begins with a letter, digit or "
             "underscore runs into the name"),
             {RefText(m, ref.name), RefText(m, m.scan.refs[r + 1].name), TagName(m, rt.source[x]),
              TagName(m, t)});
  }
}

// Where a word that ends in an open reference to a fixed tag is inserted into a prepared
// text, what follows decides; a word that ends in such an insertion ends open in turn.
void CheckOpenEnds(const Model& m, RunTogether& rt, std::vector<Problem>& out) {
  std::sort(rt.users.begin(), rt.users.end());
  for (size_t i = 0; i < rt.work.size(); ++i) {
    uint32_t x = rt.work[i];
    auto it = std::lower_bound(rt.users.begin(), rt.users.end(), Use{x, 0, 0});
    for (; it != rt.users.end() && it->target == x; ++it) {
      uint32_t r = it->ref;
      uint32_t holder = it->holder;
      const Ref& ref = m.scan.refs[r];
      if (ref.merged != kNone) {
        AddAtRef(m, ref, out, Severity::kWarning, ProblemKind::kEndRunsTogether,
                 N_("a word of %1$s can end in the reference %2$s (a fixed tag), which runs "
                 "together with %3$s after %4$s here in the prepared text of the fixed tag %5$s"),
                 {TagName(m, x), RefText(m, rt.ends_open[x]), MergedSuffix(m, ref),
                  RefText(m, ref.name), TagName(m, rt.source[holder])});
      } else {
        uint32_t t = NextTarget(m, r);
        if (t != kNone && !m.fixed[t] && CanBegin(m, rt, t)) {
          AddAtRef(m, ref, out, Severity::kWarning, ProblemKind::kEndRunsIntoWord,
                   N_("a word of %1$s can end in the reference %2$s (a fixed tag), which runs into "
                   "a word of %3$s after %4$s here in the prepared text of the fixed tag %5$s"),
                   {TagName(m, x), RefText(m, rt.ends_open[x]), TagName(m, t),
                    RefText(m, ref.name), TagName(m, rt.source[holder])});
        }
      }
      if (ref.tail == Tail::kOpen && rt.ends_open[holder] == kNone) {
        rt.ends_open[holder] = rt.ends_open[x];
        rt.work.push_back(holder);
      }
    }
  }
}

// A prepared text that ends in a reference runs together with what a maxim puts right
// after the reference to its fixed tag.
void CheckPreparedEnds(const Model& m, RunTogether& rt, std::vector<Problem>& out) {
  for (uint32_t x = 0; x < m.tag_count; ++x) {
    if (!m.effective[x] || m.fixed[x]) continue;
    ForEachRef(m, x, [&](uint32_t, uint32_t r) {
      const Ref& ref = m.scan.refs[r];
      uint32_t f = LiveTarget(m, ref.name);
      if (f == kNone || !m.fixed[f] || rt.ends_open[f] == kNone) return;
      if (ref.merged != kNone) return;
      uint32_t t = NextTarget(m, r);
      if (t == kNone || !CanBegin(m, rt, t)) return;
      AddAtRef(m, ref, out, Severity::kWarning, ProblemKind::kPreparedEndRunsIntoWord,
               N_("the prepared text of the fixed tag %1$s can end in the reference %2$s, which "
               "runs together here with a word of %3$s that begins with a letter, digit or "
               "underscore"),
               {TagName(m, f), RefText(m, rt.ends_open[f]), TagName(m, t)});
    });
  }
}

}  // namespace

// References to fixed tags that a preparation leaves in a prepared text, whose names can
// run together with the text after them once the text is finished.
void CheckRunTogether(const Model& m, std::vector<Problem>& out) {
  RunTogether rt;
  rt.source.assign(m.tag_count, kNone);
  rt.begins.assign(m.tag_count, -1);
  rt.ends_open.assign(m.tag_count, kNone);
  FindPreparedTags(m, rt);
  for (uint32_t x : rt.queue) {
    ForEachRef(m, x, [&](uint32_t, uint32_t r) { CheckPreparedRef(m, rt, x, r, out); });
  }
  CheckOpenEnds(m, rt, out);
  CheckPreparedEnds(m, rt, out);
}

}  // namespace zopdic
