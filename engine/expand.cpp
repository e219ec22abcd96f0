// expand.cpp -- ExpandOnce, ExpandAll, FinishText and PrepareFixedTags.
// Each pass is one linear copy of the text; there is no recursion, only passes.
#include "expand.h"

#include <cstring>

#include "pick.h"
#include "report.h"

namespace zop {

// Returns how many references were replaced by text. A reference for which PickWord gives nothing
// vanishes from target without being counted, and a deferred one stays and is not counted either.
int64_t ExpandOnce(EngineState& state, std::string_view source, TextBuffer& target, bool final) {
  int64_t count = 0;
  const char* s = source.data();
  const size_t size = source.size();
  size_t i = 0;
  while (i < size) {
    const void* hit = std::memchr(s + i, '$', size - i);
    size_t dollar = hit ? static_cast<size_t>(static_cast<const char*>(hit) - s) : size;
    AppendBytes(target, std::string_view(s + i, dollar - i));
    if (dollar == size) break;
    size_t end = dollar + 1;
    while (end < size && IsTagNameChar(s[end])) ++end;
    std::string_view name(s + dollar + 1, end - dollar - 1);
    i = end;
    if (!final && IsFixedTag(state, name)) {
      AppendBytes(target, std::string_view(s + dollar, end - dollar));
      // The empty escape keeps the name from growing when what follows it is expanded: with A
      // fixed and B giving "x", "$A$B" becomes "$A\@x", not "$Ax", which would name another tag.
      AppendBytes(target, "\\@");
      Notify(state, &ExpansionObserver::deferred, name);
      continue;
    }
    if (std::optional<std::string_view> word = PickWord(state, name)) {
      AppendBytes(target, *word);
      ++count;
    }
  }
  return count;
}

// Repeats ExpandOnce until a pass replaces nothing. Use counts are reset once, so they run across
// all passes of one expansion. With a limit of 3, three passes may replace text and the fourth
// must replace nothing, or the result is empty.
std::optional<TextBuffer> ExpandAll(EngineState& state, TextBuffer source, bool final) {
  ResetUseCounts(state.tag_list);
  TextBuffer target = NewTextBuffer();
  for (int passes = 0;; ++passes) {
    Notify(state, &ExpansionObserver::pass, passes + 1, final);
    if (ExpandOnce(state, View(source), target, final) == 0) return FinishText(std::move(target));
    if (passes >= kMaxReplacingPasses) {
      Report(state, "%s", kMsgPassLimit);
      return std::nullopt;
    }
    // ExpandOnce only appends, so each pass needs a fresh target.
    source = std::move(target);
    target = NewTextBuffer();
  }
}

TextBuffer FinishText(TextBuffer source) {
  TextBuffer out = NewTextBuffer();
  ReserveText(out, static_cast<int64_t>(source.length) + 1);  // finishing never lengthens
  const unsigned char* s = reinterpret_cast<const unsigned char*>(source.text.get());
  char* d = out.text.get();
  const int32_t length = source.length;  // a local: the byte stores below may alias it
  int32_t n = 0;
  for (int32_t i = 0; i < length;) {
    unsigned char b = s[i];
    // A two-byte character is copied whole, because its second byte may be 0x5C, the code of a
    // backslash, and would otherwise start an escape.
    if (IsSjisLeadByte(b)) {
      d[n++] = static_cast<char>(b);
      if (i + 1 < length && IsSjisTrailByte(s[i + 1])) d[n++] = static_cast<char>(s[++i]);
      ++i;
    } else if (b == '\\') {
      if (i + 1 >= length) break;  // a lone backslash at the end disappears
      unsigned char e = s[i + 1];
      i += 2;
      if (e == 'n') {
        d[n++] = '\n';
      } else if (e == 't') {
        d[n++] = '\t';
      } else if (e != '@') {
        d[n++] = static_cast<char>(e);  // a backslash too
      }
    } else {
      d[n++] = static_cast<char>(b);
      ++i;
    }
  }
  d[n] = '\0';
  out.length = n;
  return out;
}

// Runs from the newest fixed tag to the oldest. References to fixed tags stay in the prepared
// texts, for the final expansion to replace.
void PrepareFixedTags(EngineState& state) {
  TagList& list = state.tag_list;
  for (int32_t i = list.fixed_count - 1; i >= 0; --i) {
    Tag& tag = *list.fixed[i];
    // Cleared before the pick, so that the previous text cannot be picked again.
    tag.fixed_text.reset();
    Notify(state, &ExpansionObserver::fixed_tag, tag);
    std::optional<std::string_view> word = PickWord(state, tag.name);
    if (!word) continue;
    std::optional<TextBuffer> text = ExpandAll(state, NewTextBuffer(*word), false);
    // Passing the limit is fatal here, while in MakeFrom's own expansion it only yields null.
    if (!text) {
      Report(state, "%s", kMsgPrepareFailed);
      EndProcess(1);
    }
    tag.fixed_text = std::move(text);
  }
}

}  // namespace zop
