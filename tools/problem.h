// problem.h -- what a problem of the workbench is about, one kind for each message it
// can give, and the stable code that names the kind to programs and editors.
#ifndef ZOPDIC_PROBLEM_KIND_H
#define ZOPDIC_PROBLEM_KIND_H

#include <cstdint>

namespace zopdic {

enum class ProblemKind : uint8_t {
  // What single lines show.
  kLongLine,             // a line longer than a piece
  kNulByte,              // a NUL byte that cuts the rest of its line
  kBrokenCharacter,      // a double-byte character that the reader cannot finish
  kIgnoredWordLines,     // word lines before the first tag line
  kTagWithoutName,       // a tag line of its kind character alone
  kInvalidTagName,       // a tag line whose name holds a byte that no name holds
  kContinuedIntoNothing, // a backslash at the end of the last line
  kSwallowedTagLine,     // a tag line that a continued word takes as its own
  kEmptyFile,            // no header line at all
  kBadHeader,            // a first line that is not the header
  kEofByte,              // the byte 0x1A before the end
  kLoneCarriageReturns,  // line ends of CR alone
  kBinaryData,           // a file without the header that is no text
  // What the encoding shows.
  kUtf8File,             // a UTF-8 file that the library would read as Shift_JIS
  kUtf8ReadAsShiftJis,   // the broken characters of such a file, summed up
  kNoShiftJisForm,       // a character that Shift_JIS cannot hold
  kUtf8CutShort,         // bytes that begin a UTF-8 character and end too soon
  kNotUtf8,              // a byte that cannot begin a UTF-8 character
  kNotShiftJis,          // bytes that are no Shift_JIS character
  kYenSign,              // the yen sign, which becomes a backslash
  kReadApart,            // a character whose second byte the library reads apart
  kChangesBack,          // a character that converts back to other bytes
  // What only the whole dictionary shows.
  kNoMain,               // no tag Main
  kEmptyReference,       // a '$' without a name after it
  kUndeclaredTag,        // a reference to a name that no tag line declares
  kRedeclaredTag,        // a tag declared again, which hides the earlier one
  kTagWithoutWords,      // a tag with no words
  kUnreachedTag,         // a tag that Main does not reach
  kRunsTogether,         // a reference to a fixed tag that runs together with the text after it
  kRunsIntoWord,         // a reference to a fixed tag that a word after it runs into
  kEndRunsTogether,      // a word ending in such a reference, where text follows it
  kEndRunsIntoWord,      // a word ending in such a reference, where a word follows it
  kPreparedEndRunsIntoWord,  // a prepared text ending in such a reference, where a word follows
  kPreparationPasses,    // a fixed tag whose preparation can run past the pass limit
  kPreparationSize,      // a fixed tag whose preparation can outgrow 256 MiB
  kDeepPasses,           // maxims that can need more passes than the limit
  kPassCycle,            // maxims whose references can go round a cycle
  kMaximSize,            // maxims that can outgrow 256 MiB
  kEveryMaximPasses,     // every maxim runs past the pass limit
  kEveryMaximSize,       // every maxim outgrows 256 MiB
};

// The code of a kind: lower-case words joined by '-', never changed once given.
const char* ProblemCode(ProblemKind kind);

}  // namespace zopdic

#endif  // ZOPDIC_PROBLEM_KIND_H
