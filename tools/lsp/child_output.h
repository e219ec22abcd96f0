// child_output.h -- what is kept of a child's output, for each system's form of child.h:
// the first bytes of a stream, or, through a LineFilter, the lines it keeps.
#ifndef ZOPDIC_LSP_CHILD_OUTPUT_H
#define ZOPDIC_LSP_CHILD_OUTPUT_H

#include <cstddef>
#include <string>
#include <string_view>

#include "lsp/child.h"

namespace zopdic {

// One stream of a child, read in pieces as they come. Without a filter the first kept
// bytes are kept; with one, the whole lines it keeps while they fit in kept bytes (each
// with its line feed), and no line longer than kept bytes.
struct KeptOutput {
  std::string* out = nullptr;
  size_t kept = 0;
  const LineFilter* keep = nullptr;  // null or empty: every byte
  std::string line;                  // the line so far
  bool too_long = false;             // the line is longer than kept, and dropped
};

// What is kept of a stream into out: kept bytes, of the lines that keep keeps.
KeptOutput KeepOutput(std::string& out, size_t kept, const LineFilter* keep);
void AddOutput(KeptOutput& output, std::string_view bytes);
// At the end of the stream: a last line without its line feed is a line too.
void EndOutput(KeptOutput& output);

}  // namespace zopdic

#endif  // ZOPDIC_LSP_CHILD_OUTPUT_H
