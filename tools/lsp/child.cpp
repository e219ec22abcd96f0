// child.cpp -- what is kept of a child's output, the same on every system.
#include "lsp/child_output.h"

namespace zopdic {

namespace {

// KeepOutput stores only the address of the caller's filter, so that filter must outlive the
// KeptOutput.
bool Filtered(const KeptOutput& o) { return o.keep != nullptr && *o.keep; }

void EndLine(KeptOutput& o) {
  // The strict comparison leaves room for the line feed: with kept 10 and 4 bytes in out, a line
  // of 5 fits and one of 6 does not.
  if (!o.too_long && (*o.keep)(o.line) && o.out->size() + o.line.size() < o.kept) {
    *o.out += o.line;
    *o.out += '\n';
  }
  o.line.clear();
  o.too_long = false;
}

}  // namespace

KeptOutput KeepOutput(std::string& out, size_t kept, const LineFilter* keep) {
  KeptOutput o;
  o.out = &out;
  o.kept = kept;
  o.keep = keep;
  return o;
}

void AddOutput(KeptOutput& o, std::string_view bytes) {
  if (!Filtered(o)) {
    if (o.out->size() < o.kept) o.out->append(bytes.substr(0, o.kept - o.out->size()));
    return;
  }
  while (!bytes.empty()) {
    size_t lf = bytes.find('\n');
    std::string_view piece = bytes.substr(0, lf);
    if (!o.too_long) {
      o.line.append(piece);
      // Clearing the line bounds its memory; its later pieces are skipped until EndLine, at the
      // line feed, resets too_long.
      if (o.line.size() > o.kept) {
        o.too_long = true;
        o.line.clear();
      }
    }
    if (lf == std::string_view::npos) return;
    EndLine(o);
    bytes.remove_prefix(lf + 1);
  }
}

void EndOutput(KeptOutput& o) {
  if (Filtered(o) && !o.line.empty()) EndLine(o);
}

}  // namespace zopdic
