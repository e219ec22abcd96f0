// problem.h -- a problem that the workbench finds: its kind (with the stable code that
// names it to programs and editors), severity, place, and its message as a format and
// the arguments it numbers, made into text only when a face writes the problem.
#ifndef ZOPDIC_PROBLEM_H
#define ZOPDIC_PROBLEM_H

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "messages.h"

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
  kUtf16File,            // a UTF-16 file, by its byte order mark
  kNoShiftJisForm,       // a character that Shift_JIS cannot hold
  kUtf8CutShort,         // bytes that begin a UTF-8 character and end too soon
  kNotUtf8,              // a byte that cannot begin a UTF-8 character
  kNotShiftJis,          // bytes that are no Shift_JIS character
  kYenSign,              // the yen sign, which becomes a backslash
  kReadApart,            // a character whose second byte the library reads apart
  kChangesBack,          // a character that converts back to other bytes
  kStrayByte,            // a byte that is no character, which the library reads as it is
  // What an editor changes of a file that it opens and saves.
  kCarriageReturnInLine, // a CR alone, which an editor takes for a line end
  kMixedLineEnds,        // CR LF and LF line ends in one file, which a save makes one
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
  // What stops a command before it reads the dictionary (line 0: the file as a whole).
  kCannotOpen,           // a file that cannot be read
  kNoConverter,          // iconv has no converter from UTF-8 to Shift_JIS
  // What zopdic import says of a construct of a grammar that did not come across exactly.
  kImportDropped,        // dropped: the dictionary has nothing for it
  kImportApproximated,   // approximated: the dictionary has something near it
  kImportRenamed,        // renamed: a name that is no tag name, given another
};

// The code of a kind: lower-case words joined by '-', never changed once given.
const char* ProblemCode(ProblemKind kind);

enum class Severity : uint8_t { kError, kWarning };

// A problem's place in the bytes read, where it is about a part of its line.
constexpr uint64_t kNoOffset = UINT64_MAX;

// A message's arguments, UTF-8: names, numbers and the texts it quotes, or phrases
// (Phrase) that are messages of their own, translated with the message.
using MessageArgs = std::vector<std::string>;

// An argument that is a message of its own, with its arguments: a part of a sentence
// that the catalogue translates on its own. FormatMessage makes it into text in the
// language of the message around it; elsewhere it is no text to show.
std::string Phrase(const char* format, const MessageArgs& args = {});

struct Problem {
  uint32_t line = 0;  // physical line, from 1
  Severity severity = Severity::kWarning;
  ProblemKind kind;   // what it is about, whatever its message says
  const char* format = "";  // the message (a string literal): its text in English, with
                            // %1$s ... %9$s for its arguments and %% for a percent sign
  MessageArgs args;
  uint64_t offset = kNoOffset;  // first byte of what it is about (a reference, a tag's
  uint32_t length = 0;          // name), and its bytes; kNoOffset: the line as a whole
  uint32_t column = 0;  // the character it is about, from 1, in the file's own encoding,
                        // or 0 when it has none (what a conversion says has one)
  bool once_loaded = false;  // an error of a file that the library refuses, told as a
                             // warning of what happens once it loads
  const char* many = nullptr;  // for a message about count things: format is its form for
  uint64_t count = 0;          // one, many its form for other counts
};

// Appends a problem to problems.
inline void AddProblem(std::vector<Problem>& problems, uint32_t line, Severity severity,
                       ProblemKind kind, const char* format, MessageArgs args = {}) {
  problems.push_back(Problem{line, severity, kind, format, std::move(args)});
}

// Appends a problem whose message is about n things.
inline void AddCountedProblem(std::vector<Problem>& problems, uint32_t line, Severity severity,
                              ProblemKind kind, PluralMessage message, uint64_t n,
                              MessageArgs args = {}) {
  Problem p{line, severity, kind, message.one, std::move(args)};
  p.many = message.many;
  p.count = n;
  problems.push_back(std::move(p));
}

// The same, about the length bytes at offset of its line.
inline void AddProblemAt(std::vector<Problem>& problems, uint32_t line, uint64_t offset,
                         uint32_t length, Severity severity, ProblemKind kind,
                         const char* format, MessageArgs args = {}) {
  problems.push_back(Problem{line, severity, kind, format, std::move(args), offset, length});
}

// The format with each %N$s (N from 1 to 99) replaced by args[N - 1] (nothing where
// there is no such argument; a Phrase made into text in language) and each %% by '%';
// every other byte stays as it is. The format is taken as it is: translating it is the
// caller's (Translate).
std::string FormatMessage(std::string_view format, const MessageArgs& args,
                          Language language = Language::kEnglish);

// The problem's message in language: its format translated, with its arguments.
std::string ProblemText(const Problem& problem, Language language = Language::kEnglish);

// "error" or "warning", or their translation into language.
const char* SeverityWord(Severity severity, Language language = Language::kEnglish);

// A problem's place in the bytes that were checked, the file's own (Shift_JIS, or the
// UTF-8 text of --from-utf8 and of an editor), as every face gives it.
struct Place {
  bool known = false;   // false: the problem is about its line, or the file, as a whole
  uint64_t offset = 0;  // of its first byte
  uint64_t length = 0;  // its bytes
  uint32_t column = 0;  // of its first character, from 1, in the bytes' own encoding
};

// Appends the problem as the JSON object that check --json and the module write:
// {"code","severity","line"[,"column","offset","length"],"message"}, the place where it
// is known and message its text (ProblemText, or a translation of it); extra (members,
// each behind a comma) goes before the closing brace.
void AppendProblemJson(std::string& out, const Problem& problem, const Place& place,
                       std::string_view message, std::string_view extra = {});

// The problems of a kind (and severity) that a list leaves out past the first shown.
struct Unlisted {
  size_t first = 0;         // the kind's first problem
  size_t first_hidden = 0;  // and its first left out
  uint64_t hidden = 0;      // how many are left out
};

// Which problems a list shows when it shows at most shown of each kind and severity:
// listed[i] for each problem, and the kinds with problems left out, in the order of their
// first left out. A problem that counted(problem) refuses is neither listed nor counted.
struct Listing {
  std::vector<bool> listed;
  std::vector<Unlisted> unlisted;
};
Listing ListProblems(const std::vector<Problem>& problems, uint64_t shown,
                     const std::function<bool(const Problem&)>& counted = nullptr);

// Problems of one kind and severity that an editor's list shows (the language server's,
// the playground's) before the rest are counted.
constexpr uint64_t kShownInEditor = 200;

}  // namespace zopdic

#endif  // ZOPDIC_PROBLEM_H
