// open.h -- what an editor makes of a dictionary file that it opens: the text it shows, and
// each place where saving that text in the file's encoding would not give the bytes back.
#ifndef ZOPDIC_OPEN_H
#define ZOPDIC_OPEN_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "problem.h"

namespace zopdic {

// The line end that an editor writes at every line of the text it saves.
enum class LineEnd : uint8_t { kLf, kCrLf };

struct OpenedFile {
  bool utf8 = false;  // UTF-8 by check's rule (NoteUtf8Dictionary); Shift_JIS otherwise
  std::string text;   // in UTF-8, with the file's own line ends; each run of bytes that is
                      // no character stands as U+FFFD
  LineEnd line_end = LineEnd::kLf;  // CR LF where the file has at least as many as LF alone
  bool exact = true;  // saving text with line_end gives the file's bytes back
  std::vector<Problem> problems;  // each place that saving changes, by line and column of
                                  // the file, with its offset and length in the file's bytes
};

// Judges bytes as an editor opens them: it splits lines at LF, CR LF and a CR alone, and
// writes one line end throughout. The places it names: what the conversion to UTF-8 says
// (bytes that are no character, characters that convert back to other bytes, and the
// characters whose second byte the library reads apart, which stay exact), each CR alone
// (which the library keeps in its line), and the first line end of the kind that the save
// does not write. Never fails (std::bad_alloc aside).
OpenedFile OpenAsEditor(std::string_view bytes);

}  // namespace zopdic

#endif  // ZOPDIC_OPEN_H
