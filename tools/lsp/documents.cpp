// documents.cpp -- the documents the editor has open: their texts kept in step with the
// editor's edits, their analyses, and what saving the editor's text would change in the file.
#include <algorithm>

#include "lsp/memory.h"
#include "lsp/session.h"
#include "lsp/uri.h"
#include "text/convert.h"
#include "checks/open.h"
#include "text/utf8.h"

namespace zopdic {

using nlohmann::json;

namespace {

// Replaces [begin, end) of the text by piece, and updates the line index. The text is
// edited in place unless an analysis still reads it.
void Splice(Document& d, uint64_t begin, uint64_t end, std::string_view piece) {
  if (d.text.use_count() == 1) {
    d.text->replace(begin, end - begin, piece);
  } else {
    const std::string& old = *d.text;
    auto text = std::make_shared<std::string>();
    text->reserve(old.size() - (end - begin) + piece.size());
    text->append(old, 0, begin);
    text->append(piece);
    text->append(old, end, std::string::npos);
    d.text = std::move(text);
  }
  // Lines that begin before the edit stay; the edit and the byte on each side of it are
  // read again, since a CR and an LF may have been joined or parted; the rest shift.
  std::vector<uint64_t>& starts = d.lines.starts;
  const int64_t delta = static_cast<int64_t>(piece.size()) - static_cast<int64_t>(end - begin);
  auto kept = std::lower_bound(starts.begin(), starts.end(), std::max<uint64_t>(begin, 1));
  auto after = std::upper_bound(kept, starts.end(), end + 1);
  for (auto i = after; i != starts.end(); ++i) {
    *i = static_cast<uint64_t>(static_cast<int64_t>(*i) + delta);
  }
  std::vector<uint64_t> fresh;
  const std::string& t = *d.text;
  uint64_t from = begin > 0 ? begin - 1 : 0;
  uint64_t to = std::min<uint64_t>(t.size(), begin + piece.size() + 1);
  for (uint64_t i = from; i < to; ++i) {
    if (t[i] == '\n' || (t[i] == '\r' && (i + 1 >= t.size() || t[i + 1] != '\n'))) {
      fresh.push_back(i + 1);
    }
  }
  auto at = starts.erase(kept, after);
  starts.insert(at, fresh.begin(), fresh.end());
}

// The bytes that the client writes of text in Shift_JIS, and the snags of the conversion
// that map them to the text. A byte that is no character (text/stray.h) is written as
// the client writes it: VS Code (iconv-lite) reads 0x80 as U+0080 and writes it back,
// Neovim with the plugin sends each such byte as it is (a repaired byte here) and writes
// it back; for another client such a byte is not known to come back.
std::string SavedAsShiftJis(const Document& d, Client client, Conversion& c) {
  const std::string& text = *d.text;
  if (client == Client::kUnknown) {
    c = Convert(text, Direction::kToSjis, Unconverted::kSkipped, Strays::kRefused);
    return std::move(c.bytes);
  }
  if (client != Client::kNeovim || d.repaired.empty()) {
    c = Convert(text, Direction::kToSjis);
    return std::move(c.bytes);
  }
  // Each repaired byte's U+FFFD stands as U+F8F0, of as many bytes, which converts to the
  // one byte 0xA0; that byte is then the repaired one. Half a surrogate pair stays U+FFFD.
  auto is_byte = [](const RepairedByte& r) {
    return r.byte != kLoneHighSurrogate && r.byte != kLoneLowSurrogate;
  };
  std::string stand_in = text;
  for (const RepairedByte& r : d.repaired) {
    if (is_byte(r)) stand_in.replace(r.offset, 3, "\xEF\xA3\xB0");
  }
  c = Convert(stand_in, Direction::kToSjis);
  std::string saved = std::move(c.bytes);
  ByteMap map = MapBytes(stand_in, saved, c.snags, false);
  for (const RepairedByte& r : d.repaired) {
    if (!is_byte(r)) continue;
    uint64_t at = ByteOffsetOf(map, r.offset);
    if (at < saved.size()) saved[at] = static_cast<char>(r.byte);
  }
  return saved;
}

// Notes, for a document opened from a file, each place where saving the editor's text in
// the file's encoding would not give the file's bytes back. The copies it makes (the
// file, the text converted, the map between them) are let go as soon as each is done
// with, and given back to the system at the end. The notes are in language.
void CompareWithFile(Document& d, Client client, Language language) {
  std::string path = PathOfFileUri(d.uri, NativePathStyle());
  if (path.empty() || !IsRegularFile(path.c_str())) return;  // no device, no FIFO
  struct GiveBack {  // once the copies below are let go
    ~GiveBack() { GiveBackFreedMemory(); }
  } give_back;
  std::string file, error;
  if (!ReadWholeFile(path, file, error)) return;
  const std::string& text = *d.text;
  // A UTF-16 file, which an editor reads by its byte order mark: what the library reads
  // of it is no dictionary, whatever the editor shows.
  if (Utf16Order order = Utf16OrderOf(file); order != Utf16Order::kNoMark) {
    d.notes.push_back(Note{0, 0, 1,
                           Translate(language,
                                     order == Utf16Order::kLittleEndian
                                         ? N_("the file on disk is UTF-16 (little-endian, with "
                                              "its byte order mark), but the library reads "
                                              "Shift_JIS: save it as Shift_JIS (in VS Code with "
                                              "\"Save with Encoding\" and Japanese (Shift JIS), "
                                              "in Vim and Neovim with :w ++enc=cp932), or "
                                              "convert it with zopdic convert")
                                         : N_("the file on disk is UTF-16 (big-endian, with its "
                                              "byte order mark), but the library reads "
                                              "Shift_JIS: save it as Shift_JIS (in VS Code with "
                                              "\"Save with Encoding\" and Japanese (Shift JIS), "
                                              "in Vim and Neovim with :w ++enc=cp932), or "
                                              "convert it with zopdic convert")),
                           "utf16-file"});
    return;
  }
  const bool utf8 = ReadAsUtf8(file).valid;
  Conversion c;
  const std::string sjis = utf8 ? std::string() : SavedAsShiftJis(d, client, c);
  const std::string& saved = utf8 ? text : sjis;
  if (saved == file) return;
  // The first and the last place that differ, and each line between that differs.
  size_t head = 0;
  size_t n = std::min(saved.size(), file.size());
  while (head < n && saved[head] == file[head]) ++head;
  size_t tail = 0;
  while (tail < n - head && saved[saved.size() - 1 - tail] == file[file.size() - 1 - tail]) {
    ++tail;
  }
  // Why: what the judgement at open finds where the first difference begins.
  std::string why = FormatMessage(Translate(language, N_("the editor's characters here do not "
                                                          "convert back to the file's bytes "
                                                          "(%1$s)")),
                                  {utf8 ? "UTF-8" : "Shift_JIS"});
  for (const Problem& p : OpenAsEditor(file).problems) {
    if (p.kind != ProblemKind::kReadApart && p.offset != kNoOffset && p.offset <= head &&
        head < p.offset + std::max(p.length, 1u)) {  // a character read apart comes back
      why = ProblemText(p, language);
      break;
    }
  }
  std::string().swap(file);  // not needed for the places in the text
  const std::vector<Snagged> none;
  uint64_t begin = 0, end = 0;
  {
    ByteMap map = MapBytes(text, saved, utf8 ? none : c.snags, false);
    begin = TextOffsetOf(map, head);
    end = std::max(begin, TextOffsetOf(map, saved.size() - tail));
  }
  uint64_t line_end = text.find('\n', begin);
  if (line_end == std::string::npos) line_end = text.size();
  end = std::min(std::max(end, begin + 1 <= text.size() ? begin + 1 : begin),
                 std::max(line_end, begin));
  d.notes.push_back(Note{begin, end, 2,
                         FormatMessage(Translate(language, N_("saving from the editor will "
                                                                "change the file: %1$s")),
                                       {why})});
}

// The version of a text document's identifier, or otherwise when it has none. Throws
// nlohmann::json::exception when it is no integer of 64 bits.
int64_t ReadVersion(const json& td, int64_t otherwise) {
  if (!td.contains("version") || td["version"].is_null()) return otherwise;
  return ReadInteger(td["version"], INT64_MIN, INT64_MAX);
}

// The document of a change, which the editor has open; one that the server does not
// have (its opening was lost) is made out of step, to be opened again.
Document& ChangedDocument(LspServer& s, const std::string& uri) {
  bool made = false;
  Document& d = DocumentEntry(s, uri, made);
  if (made) PutOutOfStep(s, d, "a change came for a file that the server never had open");
  return d;
}

}  // namespace

std::string OutOfStepText(const Document& d, Language language) {
  return FormatMessage(Translate(language, N_("the server's copy of this file is out of step with "
                                              "the editor's (%1$s), so it is not checked: reopen "
                                              "the file (save it, then in Vim and Neovim :e, in "
                                              "VS Code close it and open it again)")),
                       {d.out_of_step});
}

std::shared_ptr<const Analysis> Current(Document& d) {
  if (!d.out_of_step.empty()) return nullptr;
  if (d.analysis && d.analysis->generation == d.generation) return d.analysis;
  d.analysis.reset();  // an old analysis is not kept beside the new one
  d.analysis = Analyse(d.uri, d.text, d.lines, d.repaired, d.shift_jis_bytes, d.generation,
                       [] { return false; });
  return d.analysis;
}

void PutOutOfStep(LspServer& s, Document& d, const std::string& why) {
  d.out_of_step = why;
  d.generation = ++s.generations;  // an analysis under way is dropped
  d.analysis.reset();
  d.notes.clear();
  s.tasks.erase(d.uri);
  d.published = d.generation;
  Log(s, "zopdic lsp: " + d.uri + ": " + why + "; the document waits to be opened again");
  json diagnostic{
      {"range",
       {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 0}, {"character", 0}}}}},
      {"severity", 1},
      {"source", "zopdic"},
      {"message", OutOfStepText(d, s.language)}};
  Notify(s, "textDocument/publishDiagnostics",
         json{{"uri", d.uri}, {"diagnostics", json::array({diagnostic})}, {"version", d.version}});
}

Document* FindDocument(LspServer& s, const json& params) {
  const std::string& uri = params.at("textDocument").at("uri").get_ref<const std::string&>();
  auto it = s.documents.find(uri);
  return it == s.documents.end() ? nullptr : &it->second;
}

Document& DocumentEntry(LspServer& s, const std::string& uri, bool& made) {
  auto it = s.documents.find(uri);
  made = it == s.documents.end();
  if (!made) return it->second;
  Document& d = s.documents[uri];
  d.uri = uri;
  d.text = std::make_shared<std::string>();
  d.lines = IndexLines("");
  return d;
}

void DidOpen(LspServer& s, json& params) {
  json& td = params.at("textDocument");
  std::string uri = td.at("uri").get<std::string>();
  bool made = false;
  Document& d = DocumentEntry(s, uri, made);
  try {
    d.version = ReadVersion(td, 0);
  } catch (const json::exception& e) {
    PutOutOfStep(s, d, "the opening could not be read: " + ParamsErrorText(e));
    return;
  }
  if (!td.contains("text") || !td["text"].is_string()) {
    PutOutOfStep(s, d, "the file was opened without its text");
    return;
  }
  d.text = std::make_shared<std::string>(std::move(td.at("text").get_ref<std::string&>()));
  d.repaired = TakeRepairedBytes(*d.text);
  d.shift_jis_bytes = s.client == Client::kNeovim;
  d.out_of_step.clear();
  d.lines = IndexLines(*d.text);
  d.generation = ++s.generations;
  d.analysis.reset();
  d.notes.clear();
  CompareWithFile(d, s.client, s.language);
  Schedule(s, d, true);
}

void DidChange(LspServer& s, json& params) {
  const json& td = params.at("textDocument");
  Document& d = ChangedDocument(s, td.at("uri").get<std::string>());
  try {
    d.version = ReadVersion(td, d.version);
    for (json& change : params.at("contentChanges")) {
      std::string& piece = change.at("text").get_ref<std::string&>();
      std::vector<RepairedByte> repaired = TakeRepairedBytes(piece);
      if (!change.contains("range")) {  // the whole text: in step again
        d.text = std::make_shared<std::string>(std::move(piece));
        d.repaired = std::move(repaired);
        d.lines = IndexLines(*d.text);
        d.out_of_step.clear();
        continue;
      }
      if (!d.out_of_step.empty()) continue;  // a change to a text the server does not know
      const json& range = change.at("range");
      TextPosition start = ReadPosition(range.at("start"));
      TextPosition end = ReadPosition(range.at("end"));
      uint64_t b = OffsetOf(*d.text, d.lines, start, s.encoding);
      uint64_t e = OffsetOf(*d.text, d.lines, end, s.encoding);
      if (start.line >= d.lines.starts.size() || end.line >= d.lines.starts.size()) {
        Log(s, "zopdic lsp: " + d.uri +
                   ": a change reaches past the document's last line; "
                   "it is applied at the end");
      }
      if (e < b) std::swap(b, e);
      d.analysis.reset();  // older than the text from here on; and the text is edited in place
      Splice(d, b, e, piece);
      SpliceRepairedBytes(d.repaired, b, e, piece.size(), repaired);
    }
  } catch (const json::exception& e) {
    PutOutOfStep(s, d, "a change could not be applied: " + ParamsErrorText(e));
    return;
  }
  if (!d.out_of_step.empty()) return;
  d.generation = ++s.generations;
  d.notes.clear();
  Schedule(s, d, false);
}

void DidClose(LspServer& s, json& params) {
  std::string uri = params.at("textDocument").at("uri").get<std::string>();
  auto it = s.documents.find(uri);
  if (it != s.documents.end() && it->second.usage) {  // the hover's sample is not needed
    CancelSample(*s.usages, "usage " + std::to_string(it->second.usage->generation));
  }
  s.documents.erase(uri);
  s.tasks.erase(uri);
  Notify(s, "textDocument/publishDiagnostics", json{{"uri", uri}, {"diagnostics", json::array()}});
  GiveBackFreedMemory();  // the text and its analysis
}

}  // namespace zopdic
