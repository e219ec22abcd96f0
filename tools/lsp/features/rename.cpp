// rename.cpp -- PlanRename: the edits, and the renamed bytes read again and compared; and
// the rename an editor asks for at a place.
#include "lsp/features/rename.h"

#include <algorithm>

#include "lsp/features/places.h"

namespace zopdic {

// The joined name is looked up when the tag found is fixed and the scan recorded a merged name;
// joined stays kNone when no tag has that name.
RefReach ReachOf(const Model& m, uint32_t r) {
  const Ref& ref = m.scan.refs[r];
  RefReach reach;
  reach.tag = Target(m, ref.name);
  if (reach.tag != kNone && m.fixed[reach.tag] && ref.merged != kNone) {
    reach.joined = Target(m, ref.merged);
  }
  return reach;
}

std::vector<ReachingRef> RefsReaching(const Model& m, uint32_t t) {
  std::vector<ReachingRef> out;
  // A tag that is not effective gets an empty list, even where references spell its name.
  if (!m.effective[t]) return out;
  for (uint32_t r = 0; r < m.scan.refs.size(); ++r) {
    if (m.scan.refs[r].offset == kNone) continue;
    RefReach reach = ReachOf(m, r);
    // The direct lookup is tested first, so a reference gives at most one entry.
    if (reach.tag == t) {
      out.push_back(ReachingRef{r, false});
    } else if (reach.joined == t) {
      out.push_back(ReachingRef{r, true});
    }
  }
  return out;
}

namespace {

std::string TagText(const Model& m, uint32_t t) {
  if (t == kNone) return Phrase(N_("no tag"));
  return Phrase(N_("the tag %1$s (line %2$s)"), {TagName(m, t), std::to_string(m.scan.tags[t].line)});
}

// What a reference reaches, in words (a Phrase).
std::string ReachText(const Model& m, const RefReach& reach) {
  if (reach.joined == kNone) return TagText(m, reach.tag);
  return Phrase(N_("%1$s and, run together, %2$s"), {TagText(m, reach.tag), TagText(m, reach.joined)});
}

// The fixed tag whose name name lengthens, when a reference to it that runs together may
// make name: kNone for none.
uint32_t FixedPrefixOf(const Model& m, std::string_view name) {
  // The prefix must be strictly shorter: with a fixed tag Col, the name Color gives Col, but Col
  // itself does not match it. The first such tag in file order is returned, not the longest, which
  // is enough to word a refusal.
  for (uint32_t f = 0; f < m.tag_count; ++f) {
    if (!m.effective[f] || !m.fixed[f]) continue;
    std::string_view prefix = NameOf(m.scan.names, m.scan.tags[f].name);
    if (name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix) return f;
  }
  return kNone;
}

}  // namespace

// Works in stages: refuse where joined names are unknown, gather the edits, apply them to a copy,
// scan that copy and compare the two models. A refusal may come after edits were gathered, so
// callers must test refusal before using them.
RenamePlan PlanRename(std::string_view bytes, const Model& m, const std::vector<Problem>& problems,
                      uint32_t t, std::string_view name) {
  RenamePlan plan;
  const DicScan& scan = m.scan;
  const TagLine& tag = scan.tags[t];
  const std::string old_name = TagName(m, t);
  // The names made at these problems cannot be compared afterwards, so the risk is judged from the
  // names alone: a fixed tag changes what is made there, and a longer name may be one of those
  // made, before or after the rename.
  for (const Problem& p : problems) {
    if (p.kind != ProblemKind::kRunsIntoWord && p.kind != ProblemKind::kEndRunsTogether &&
        p.kind != ProblemKind::kEndRunsIntoWord &&
        p.kind != ProblemKind::kPreparedEndRunsIntoWord) {
      continue;
    }
    std::string why;
    if (m.fixed[t]) {
      why = Phrase(N_("names run together from references to fixed tags there, which may begin "
                      "with %1$s"),
                   {old_name});
    } else if (uint32_t f = FixedPrefixOf(m, old_name); f != kNone) {
      why = Phrase(N_("a name run together there from %1$s may be %2$s"),
                   {RefText(m, m.scan.tags[f].name), old_name});
    } else if (uint32_t g = FixedPrefixOf(m, name); g != kNone) {
      why = Phrase(N_("a name run together there from %1$s may be %2$s"),
                   {RefText(m, m.scan.tags[g].name), std::string(name)});
    } else {
      continue;
    }
    plan.refusal = Phrase(N_("renaming %1$s to %2$s could change line %3$s: %4$s"),
                          {old_name, std::string(name), std::to_string(p.line), why});
    return plan;
  }
  if (tag.offset == kNone) {
    plan.refusal = Phrase(N_("the tag line %1$s lies past 4 GiB, where it cannot be edited"),
                          {old_name});
    return plan;
  }
  const uint32_t old_length = static_cast<uint32_t>(old_name.size());
  plan.edits.push_back(NameEdit{tag.offset + 1ull, old_length});
  // References that spell the name of a tag that is not effective do not reach it, so they are
  // left alone and just its tag line is edited.
  if (m.effective[t]) {
    for (uint32_t r = 0; r < scan.refs.size(); ++r) {
      const Ref& ref = scan.refs[r];
      // Compares name ids, so this picks the references that spell the tag's name. One that
      // reaches it by running together has other text and gets no edit; if its reach changes, the
      // last comparison below refuses the rename.
      if (ref.name != tag.name) continue;
      // Such a reference cannot be skipped as RefsReaching does: it would keep the old name and
      // lose its tag.
      if (ref.offset == kNone) {
        plan.refusal = Phrase(N_("the reference %1$s on line %2$s lies past 4 GiB, where it "
                                 "cannot be edited"),
                              {RefText(m, ref.name), std::to_string(ref.line)});
        return plan;
      }
      plan.edits.push_back(NameEdit{ref.offset + 1ull, old_length});
    }
  }
  std::string renamed = ApplyRename(bytes, plan, name);
  DicScan after = ScanDictionary(renamed.data(), renamed.size(), false);
  Model n = BuildModel(after);
  const MessageArgs names{old_name, std::string(name)};
  // Puts the old and new names in front, so the arguments a caller passes start at %3$s.
  auto would_change = [&](const char* what, MessageArgs args) {
    args.insert(args.begin(), names.begin(), names.end());
    return Phrase(what, args);
  };
  // The same tag lines and references, in the same order, or the text reads otherwise.
  const size_t tags = std::min(scan.tags.size(), after.tags.size());
  // Runs one step past the shorter list, and that last step compares the counts. With 3 tag lines
  // before and 4 after, steps 0 to 2 compare pairs and step 3 fails, naming the line of the extra
  // one.
  for (size_t i = 0; i <= tags; ++i) {
    bool same = i < tags ? scan.tags[i].line == after.tags[i].line &&
                               scan.tags[i].valid == after.tags[i].valid &&
                               scan.tags[i].kind == after.tags[i].kind
                         : scan.tags.size() == after.tags.size();
    if (same) continue;
    uint32_t line = i < scan.tags.size() ? scan.tags[i].line : after.tags[i].line;
    plan.refusal = would_change(N_("renaming %1$s to %2$s would change how line %3$s is read"),
                                {std::to_string(line)});
    return plan;
  }
  const size_t refs = std::min(scan.refs.size(), after.refs.size());
  // The same walk for references. Once it passes, index r means the same reference in both scans,
  // which the reach comparison relies on.
  for (size_t i = 0; i <= refs; ++i) {
    bool same = i < refs ? scan.refs[i].line == after.refs[i].line
                         : scan.refs.size() == after.refs.size();
    if (same) continue;
    uint32_t line = i < scan.refs.size() ? scan.refs[i].line : after.refs[i].line;
    plan.refusal = would_change(N_("renaming %1$s to %2$s would change how line %3$s is read"),
                                {std::to_string(line)});
    return plan;
  }
  if (scan.load_result != after.load_result) {
    plan.refusal = would_change(N_("renaming %1$s to %2$s would change whether the library "
                                   "loads the file"),
                                {});
    return plan;
  }
  // Every reference reaches what it reached, the renamed tag under its new name.
  for (uint32_t r = 0; r < refs; ++r) {
    // Reaches are compared by tag index, not by name, so the renamed tag counts as unchanged. An
    // undeclared reference that already spells the new name is caught here: it goes from kNone to
    // the tag.
    RefReach before = ReachOf(m, r);
    RefReach now = ReachOf(n, r);
    if (before == now) continue;
    const Ref& ref = scan.refs[r];
    std::string written = RefText(m, ref.name);
    // The joined name is shown when it finds a tag before or after, since the written name alone
    // would not explain the change.
    if (ref.merged != kNone && (before.joined != kNone || now.joined != kNone)) {
      written = Phrase(N_("%1$s (run together: %2$s)"), {written, RefText(m, ref.merged)});
    }
    plan.refusal = would_change(N_("renaming %1$s to %2$s would change line %3$s: %4$s reaches "
                                   "%5$s, and would reach %6$s"),
                                {std::to_string(ref.line), written, ReachText(m, before),
                                 ReachText(n, now)});
    return plan;
  }
  return plan;
}

std::string ApplyRename(std::string_view bytes, const RenamePlan& plan, std::string_view name) {
  std::vector<NameEdit> edits = plan.edits;
  // The plan lists the tag line first, though references may stand before it, and the copy below
  // moves forward through the bytes.
  std::sort(edits.begin(), edits.end(),
            [](const NameEdit& a, const NameEdit& b) { return a.offset < b.offset; });
  std::string out;
  out.reserve(bytes.size() + edits.size() * name.size());
  uint64_t at = 0;
  for (const NameEdit& e : edits) {
    // An edit that overlaps the one before or runs past the end is skipped, which keeps the
    // lengths given to substr from going below zero. For "$Ab x $Ab" with edits at 1 and 7 of
    // length 2, the name Cde gives "$Cde x $Cde".
    if (e.offset < at || e.offset + e.length > bytes.size()) continue;
    out.append(bytes.substr(at, e.offset - at));
    out.append(name);
    at = e.offset + e.length;
  }
  out.append(bytes.substr(at));
  return out;
}

RenameTarget RenameTargetAt(const Analysis& a, uint64_t offset, Language language) {
  const Model& m = a.model;
  Spot spot = SpotAt(a, offset);
  RenameTarget target;
  if (spot.ref == kNone && spot.tag == kNone) {
    target.refusal = Translate(language, N_("there is no tag name here to rename"));
    return target;
  }
  uint32_t t = TagOfSpot(m, spot);
  // A tag line's spot yields its own tag, so kNone here means the spot is a reference and spot.ref
  // can be used as an index. This test must also come before those that index tags by t.
  if (t == kNone) {
    target.refusal = FormatMessage(Translate(language, N_("no tag line declares %1$s, so there "
                                                          "is no tag to rename")),
                                   {RefText(m, m.scan.refs[spot.ref].name)});
  } else if (!m.scan.tags[t].valid) {
    target.refusal = Translate(language, N_("this tag line is invalid: mend its name first"));
  } else if (t == m.main) {
    target.refusal = Translate(language, N_("Main cannot be renamed: every maxim begins with it"));
  }
  if (!target.refusal.empty()) return target;
  target.tag = t;
  // The '$' is left out so that the range matches the placeholder, which is the bare name.
  target.range = spot.ref != kNone ? RefRange(a, spot.ref, false) : TagNameRange(a, t);
  target.placeholder = TagName(m, t);
  return target;
}

// Checks the name by itself first, then against the other tags, so that PlanRename gets a name
// that meets its precondition; the full scan of the renamed text comes last.
TagRename RenameTag(const Analysis& a, uint32_t t, const std::string& name, Language language) {
  TagRename out;
  if (!IsTagName(name)) {
    out.refusal = FormatMessage(Translate(language, N_("\"%1$s\" is not a tag name: a tag name "
                                                       "holds only ASCII letters, digits and "
                                                       "underscores")),
                                {name});
    return out;
  }
  if (name == "Main") {
    out.refusal = Translate(language, N_("the name Main is where every maxim begins"));
    return out;
  }
  const TextCheck& check = *a.check;
  uint32_t id = FindName(check.scan.names, name);
  // The tag's own present name passes. A name known just from references has an id but no tag
  // line, so it passes the loop too and is left to PlanRename's comparison.
  if (id != kNone && id != check.scan.tags[t].name) {
    for (const TagLine& other : check.scan.tags) {
      if (other.name == id) {
        out.refusal = FormatMessage(Translate(language, N_("the tag %1$s on line %2$s already "
                                                           "has that name")),
                                    {name, std::to_string(other.line)});
        return out;
      }
    }
  }
  // The renamed text is read again: every reference must reach what it reached before.
  RenamePlan plan = PlanRename(check.conversion.bytes, a.model, check.problems, t, name);
  if (!plan.refusal.empty()) {
    out.refusal = FormatMessage("%1$s", {plan.refusal}, language);
    return out;
  }
  // Edits count in the converted bytes, so both ends are mapped back to the document's text. The
  // ranges keep the plan's order, the tag line first.
  for (const NameEdit& e : plan.edits) {
    out.ranges.push_back(
        TextRange{TextOffsetOf(check.map, e.offset), TextOffsetOf(check.map, e.offset + e.length)});
  }
  return out;
}

}  // namespace zopdic
