// convert.h -- the convert command, and dictionaries read from UTF-8 by the other commands.
// Nothing is written unless the whole file converts (see output.h for how it is written).
#ifndef ZOPDIC_PIPELINE_H
#define ZOPDIC_PIPELINE_H

#include <string>
#include <string_view>
#include <vector>

#include "dictionary/scan.h"
#include "text/convert.h"
#include "text/utf8.h"

namespace zopdic {

// Every problem that check reports for a dictionary read by ReadDictionaryFile (status
// kRead), for a file named path: what the conversion says, each at its line and column,
// what the lines show, and what the whole dictionary shows; sorted by line, with what the
// conversion says first on its line, and each problem once. A Shift_JIS file that is
// UTF-8 gets the note of NoteUtf8Dictionary.
std::vector<Problem> CheckProblems(const std::string& path, const DictionaryFile& file);

// The same for the parts of a file so read (its source, conversion and from_utf8) and
// scan, the scan of the bytes that the library reads, which the caller keeps.
std::vector<Problem> CheckProblems(const std::string& path, std::string_view source,
                                   const Conversion& conversion, bool from_utf8,
                                   const DicScan& scan);

}  // namespace zopdic

#endif  // ZOPDIC_PIPELINE_H
