// problem.cpp -- the codes of the kinds of problems.
#include "problem.h"

namespace zopdic {

// Maps each problem kind to a fixed text code through one switch, so kUtf8ReadAsShiftJis gives
// "utf8-read-as-shift-jis". The codes don't depend on the order or the numbers of the enumerators,
// so kinds can be moved or inserted in the enum without changing a code already given. The result
// points to a string literal: it lives as long as the program and the caller must not free it. A
// new kind needs its own case here, with a code that no other case returns.
const char* ProblemCode(ProblemKind kind) {
  switch (kind) {
    case ProblemKind::kLongLine: return "long-line";
    case ProblemKind::kNulByte: return "nul-byte";
    // The ProblemKind:: prefix matters here: in this namespace a bare kBrokenCharacter is the
    // message text from problem.h, not the kind.
    case ProblemKind::kBrokenCharacter: return "broken-character";
    case ProblemKind::kIgnoredWordLines: return "ignored-word-lines";
    case ProblemKind::kTagWithoutName: return "tag-without-name";
    case ProblemKind::kInvalidTagName: return "invalid-tag-name";
    case ProblemKind::kContinuedIntoNothing: return "continued-into-nothing";
    case ProblemKind::kSwallowedTagLine: return "swallowed-tag-line";
    case ProblemKind::kEmptyFile: return "empty-file";
    case ProblemKind::kBadHeader: return "bad-header";
    case ProblemKind::kEofByte: return "eof-byte";
    case ProblemKind::kLoneCarriageReturns: return "lone-carriage-returns";
    case ProblemKind::kBinaryData: return "binary-data";
    case ProblemKind::kUtf8File: return "utf8-file";
    case ProblemKind::kUtf8ReadAsShiftJis: return "utf8-read-as-shift-jis";
    case ProblemKind::kNoShiftJisForm: return "no-shift-jis-form";
    case ProblemKind::kUtf8CutShort: return "utf8-cut-short";
    case ProblemKind::kNotUtf8: return "not-utf8";
    case ProblemKind::kNotShiftJis: return "not-shift-jis";
    case ProblemKind::kYenSign: return "yen-sign";
    case ProblemKind::kReadApart: return "read-apart";
    case ProblemKind::kChangesBack: return "changes-back";
    case ProblemKind::kCarriageReturnInLine: return "carriage-return-in-line";
    case ProblemKind::kMixedLineEnds: return "mixed-line-ends";
    case ProblemKind::kNoMain: return "no-main";
    case ProblemKind::kEmptyReference: return "empty-reference";
    case ProblemKind::kUndeclaredTag: return "undeclared-tag";
    case ProblemKind::kRedeclaredTag: return "redeclared-tag";
    case ProblemKind::kTagWithoutWords: return "tag-without-words";
    case ProblemKind::kUnreachedTag: return "unreached-tag";
    case ProblemKind::kRunsTogether: return "runs-together";
    case ProblemKind::kRunsIntoWord: return "runs-into-word";
    case ProblemKind::kEndRunsTogether: return "end-runs-together";
    case ProblemKind::kEndRunsIntoWord: return "end-runs-into-word";
    case ProblemKind::kPreparedEndRunsIntoWord: return "prepared-end-runs-into-word";
    case ProblemKind::kPreparationPasses: return "preparation-passes";
    case ProblemKind::kPreparationSize: return "preparation-size";
    case ProblemKind::kDeepPasses: return "deep-passes";
    case ProblemKind::kPassCycle: return "pass-cycle";
    case ProblemKind::kMaximSize: return "maxim-size";
    case ProblemKind::kEveryMaximPasses: return "every-maxim-passes";
    case ProblemKind::kEveryMaximSize: return "every-maxim-size";
    case ProblemKind::kCannotOpen: return "cannot-open";
    case ProblemKind::kNoConverter: return "no-converter";
  }
  // Reached only by a value that is none of the enumerators. With no default label in the switch,
  // a compiler that checks enum switches can still warn when a new kind has no case.
  return "problem";
}

}  // namespace zopdic
