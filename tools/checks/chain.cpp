// chain.cpp -- chains of tags written out for messages.
// A chain names tags only: the lines of its references are for the message to choose.
#include "checks/chain.h"

namespace zopdic {
namespace {

// Steps that a message shows of a chain; a longer one ends in "...".
constexpr size_t kShownSteps = 24;

}  // namespace

std::string ChainText(const Model& m, const std::vector<std::string>& head,
                      const std::vector<Step>& steps, bool truncated) {
  std::string out;
  size_t shown = 0;
  for (const std::string& name : head) {
    if (shown++ > 0) out += kArrow;
    out += name;
  }
  for (const Step& s : steps) {
    if (shown == kShownSteps) {
      truncated = true;
      break;
    }
    if (shown++ > 0) out += kArrow;
    out += TagName(m, s.node % m.tag_count);
  }
  if (truncated) out += std::string(kArrow) + "...";
  return out;
}

std::string ChainText(const Model& m, const std::vector<std::string>& head, const Walk& walk) {
  return ChainText(m, head, walk.steps, walk.truncated);
}

// A long path that runs into a cycle shows its first third of the steps, then the cycle.
std::string DescribePath(PathFollower& t, const Model& m, const std::vector<std::string>& head,
                         uint32_t start, bool& cycle) {
  Walk walk = Follow(t, start, kShownSteps);
  cycle = walk.cycle;
  if (!walk.truncated) return ChainText(m, head, walk);
  uint32_t c = CycleOf(t, start);
  if (c == kNone) return ChainText(m, head, walk);
  cycle = true;
  walk.steps.resize(kShownSteps / 3);
  Walk round = Follow(t, t.p.rep[c], kShownSteps);
  return ChainText(m, head, walk.steps, false) + kArrow + "..." + kArrow + ChainText(m, {}, round);
}

}  // namespace zopdic
