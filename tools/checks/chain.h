// chain.h -- chains of tags written out for messages: names joined by arrows, in UTF-8.
// A message shows at most 24 steps of a chain; a longer one is cut and ends in "...".
#ifndef ZOPDIC_CHAIN_H
#define ZOPDIC_CHAIN_H

#include <cstdint>
#include <string>
#include <vector>

#include "dictionary/graph.h"
#include "dictionary/model.h"

namespace zopdic {

constexpr char kArrow[] = " \xE2\x86\x92 ";  // a right arrow in UTF-8, between the steps

// Names head and then the tags of steps, where node numbers from tag_count up stand for
// tag - tag_count; with truncated, or past 24 steps, ends in "...".
std::string ChainText(const Model& m, const std::vector<std::string>& head,
                      const std::vector<Step>& steps, bool truncated);

// The same for a walk, cut where the walk was cut.
std::string ChainText(const Model& m, const std::vector<std::string>& head, const Walk& walk);

// The heaviest path from start for a message: the whole of a short one; the beginning of
// a long one and, when it runs into a cycle, the cycle itself. Sets cycle accordingly.
std::string DescribePath(PathFollower& t, const Model& m, const std::vector<std::string>& head,
                         uint32_t start, bool& cycle);

}  // namespace zopdic

#endif  // ZOPDIC_CHAIN_H
