// publish.cpp -- a document's diagnostics: the problems of its analysis with their ranges,
// the notes of its opening, and at most so many of a kind, sent as one notification.
#include <vector>

#include "checks/related.h"
#include "text/display.h"
#include "lsp/session.h"
#include "system/json.h"

namespace zopdic {

using nlohmann::json;

namespace {

constexpr const char* kReopenHint =
    N_("reopen it as Shift_JIS (code page 932): in Vim and Neovim with :e ++enc=cp932, in VS "
       "Code with \"Reopen with Encoding\" and Japanese (Shift JIS)");

// The text range [begin, end) of a problem.
void ProblemRange(const Analysis& a, size_t i, uint64_t& begin, uint64_t& end) {
  zopdic::ProblemRange(*a.check, i, begin, end);
}

// Appends one diagnostic of document d at [begin, end) of its analysis a.
void AppendDiagnostic(std::string& out, const LspServer& s, const Document& d, const Analysis& a,
                      uint64_t begin, uint64_t end, int severity, const std::string& message,
                      const DiagnosticExtras& extras = {}) {
  AppendDiagnostic(out, Positioned(s, a), d.uri, TextRange{begin, end}, severity, message, extras);
}

// Whether a problem is about how the text converts: what a text decoded in another
// encoding than the file's shows at every character.
bool IsEncodingProblem(ProblemKind kind) {
  switch (kind) {
    case ProblemKind::kNoShiftJisForm:
    case ProblemKind::kUtf8CutShort:
    case ProblemKind::kNotUtf8:
    case ProblemKind::kNotShiftJis:
    case ProblemKind::kYenSign:
    case ProblemKind::kReadApart:
    case ProblemKind::kChangesBack:
    case ProblemKind::kStrayByte:
    case ProblemKind::kBrokenCharacter:
      return true;
    default:
      return false;
  }
}

// The one error of a text that the editor decoded in another encoding than the file's:
// how to reopen it, and how many problems of the encoding it stands for.
void AppendWrongEncoding(std::string& out, const LspServer& s, const Document& d,
                         const Analysis& a) {
  const uint64_t at = a.misread_at;
  std::string_view text = *a.text;
  uint64_t hidden = 0;
  for (const Problem& p : a.check->problems) {
    hidden += IsEncodingProblem(p.kind) ? 1 : 0;
  }
  const Language l = s.language;
  std::string message = FormatMessage(
      Translate(l, N_("the editor did not read this file as Shift_JIS (line %1$s shows what "
                      "Shift_JIS bytes look like read otherwise): %2$s")),
      {std::to_string(PositionOf(text, a.lines, at, s.encoding).line + 1), Translate(l, kReopenHint)});
  if (hidden > 0) {
    const PluralMessage m = NP_(" (%1$s character that does not convert as the editor read them "
                                "are not listed one by one)",
                                " (%1$s characters that do not convert as the editor read them "
                                "are not listed one by one)");
    message += FormatMessage(TranslatePlural(l, m.one, m.many, hidden), {Thousands(hidden)});
  }
  DiagnosticExtras extras;
  extras.code = "wrong-encoding";
  AppendDiagnostic(out, s, d, a, 0, 0, 1, message, extras);
}

// The one diagnostic that counts the problems of a kind not listed, where the first of
// them stands.
void AppendUnlisted(std::string& out, const LspServer& s, const Document& d, const Analysis& a,
                    const Unlisted& c) {
  const Problem& first = a.check->problems[c.first];
  const bool error = first.severity == Severity::kError;
  uint64_t begin = 0, end = 0;
  ProblemRange(a, c.first_hidden, begin, end);
  DiagnosticExtras extras;
  extras.code = ProblemCode(first.kind);
  const uint64_t rest = c.hidden;
  const PluralMessage m =
      error ? NP_("%1$s more error of the kind %2$s, from here on, are not listed: zopdic check "
                  "--all lists them",
                  "%1$s more errors of the kind %2$s, from here on, are not listed: zopdic check "
                  "--all lists them")
            : NP_("%1$s more warning of the kind %2$s, from here on, are not listed: zopdic "
                  "check --all lists them",
                  "%1$s more warnings of the kind %2$s, from here on, are not listed: zopdic "
                  "check --all lists them");
  AppendDiagnostic(out, s, d, a, begin, end, error ? 1 : 2,
                   FormatMessage(TranslatePlural(s.language, m.one, m.many, rest),
                                 {Thousands(rest), extras.code}),
                   extras);
}

}  // namespace

void Publish(LspServer& s, Document& d, const Analysis& a) {
  d.published = a.generation;
  std::string out =
      "{\"jsonrpc\":\"2.0\",\"method\":\"textDocument/publishDiagnostics\","
      "\"params\":{\"uri\":";
  AppendJsonString(out, d.uri);
  out += ",\"diagnostics\":[";
  // A text that the editor decoded in another encoding gets one error that says how to
  // reopen it, in place of a problem at each of its characters when that is sure.
  const bool misdecoded = a.misread == Misread::kSure;
  if (misdecoded) AppendWrongEncoding(out, s, d, a);
  for (const Note& n : d.notes) {
    DiagnosticExtras extras;
    extras.code = n.code;
    AppendDiagnostic(out, s, d, a, n.begin, n.end, n.severity, n.message, extras);
  }
  // Past kShownInEditor problems of a kind and severity, one diagnostic counts the rest.
  Listing listing = ListProblems(a.check->problems, kShownInEditor, [&](const Problem& p) {
    return !misdecoded || !IsEncodingProblem(p.kind);
  });
  for (size_t i = 0; i < a.check->problems.size(); ++i) {
    if (!listing.listed[i]) continue;
    const Problem& p = a.check->problems[i];
    uint64_t begin = 0, end = 0;
    ProblemRange(a, i, begin, end);
    DiagnosticExtras extras;
    extras.code = ProblemCode(p.kind);
    extras.unnecessary = p.kind == ProblemKind::kUnreachedTag;
    uint64_t related = 0;
    uint32_t related_length = 0;
    RelatedPlace(a.check->scan, a.check->conversion.bytes, p, related, related_length);
    if (related_length > 0) {
      extras.related = TextRange{TextOffsetOf(a.check->map, related),
                                 TextOffsetOf(a.check->map, related + related_length)};
      extras.related_message = p.kind == ProblemKind::kRedeclaredTag
                                   ? Translate(s.language, N_("the earlier tag of this name, "
                                                              "which lookups no longer find"))
                                   : Translate(s.language, N_("the text that the name runs "
                                                              "together with"));
    }
    AppendDiagnostic(out, s, d, a, begin, end, p.severity == Severity::kError ? 1 : 2, ProblemText(p, s.language),
                     extras);
  }
  for (const Unlisted& c : listing.unlisted) AppendUnlisted(out, s, d, a, c);
  out += ']';
  if (a.generation == d.generation) out += ",\"version\":" + std::to_string(d.version);
  out += "}}";
  SendContent(s, out);
}

}  // namespace zopdic
