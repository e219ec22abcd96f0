// polygen.h -- a polygen grammar (definitions NAME ::= ... ; and NAME := ... ;) read into
// the tags and words it becomes: alternatives, groups, optional parts, weights,
// permutations, capitalisation and the space that polygen puts between terminals.
#ifndef ZOPDIC_IMPORT_POLYGEN_H
#define ZOPDIC_IMPORT_POLYGEN_H

#include <string>
#include <string_view>

#include "import/model.h"

namespace zopdic::grammar {

// Whether bytes look like a polygen grammar: they hold "::=" or ":=".
bool LooksLikePolygen(std::string_view bytes);

// Reads the polygen grammar bytes into d (with its tag Main). encoding names the
// encoding of a file that is not UTF-8: empty, "latin1" or "iso-8859-1" for Latin-1, or
// "utf-8". Returns false, with the reason in error (a message of messages.h, filled), on
// a syntax error, an unknown encoding, or when options.start names no symbol. Iterative:
// deep nesting needs no deep stack.
bool ReadPolygen(std::string_view bytes, const ReadOptions& options, const std::string& encoding,
                 Dictionary& d, std::string& error);

}  // namespace zopdic::grammar

#endif  // ZOPDIC_IMPORT_POLYGEN_H
