// tracery.h -- a Tracery grammar (a JSON object of symbols and their rules) read into the
// tags and words it becomes: references, escapes, saved choices and modifiers.
#ifndef ZOPDIC_IMPORT_TRACERY_H
#define ZOPDIC_IMPORT_TRACERY_H

#include <string>
#include <string_view>

#include "import/model.h"

namespace zopdic::grammar {

// Whether bytes look like a Tracery grammar: a JSON object, after spaces and a byte order
// mark.
bool LooksLikeTracery(std::string_view bytes);

// Reads the Tracery grammar bytes into d (with its tag Main). Returns false, with the
// reason in error (a message of messages.h, filled), when bytes are no JSON object of
// rules or options.start names no symbol; every exception of the JSON library is caught.
bool ReadTracery(std::string_view bytes, const ReadOptions& options, Dictionary& d,
                 std::string& error);

}  // namespace zopdic::grammar

#endif  // ZOPDIC_IMPORT_TRACERY_H
