// related.h -- the other place in a dictionary that a problem of check is about, where it
// has one: the earlier tag of a name declared again, or the text that a reference's name
// runs together with.
#ifndef ZOPDIC_RELATED_H
#define ZOPDIC_RELATED_H

#include <cstdint>
#include <string_view>

#include "dictionary/scan.h"

namespace zopdic {

// The other place of problem, found among check's problems of scan, which read bytes: its
// offset and length in bytes (length 0 for none).
void RelatedPlace(const DicScan& scan, std::string_view bytes, const Problem& problem,
                  uint64_t& offset, uint32_t& length);

}  // namespace zopdic

#endif  // ZOPDIC_RELATED_H
