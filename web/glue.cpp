// glue.cpp -- what the WebAssembly module needs beside the functions it exports, which
// are the workbench's C interface (tools/capi/workbench.h, compiled into the module).
//
// Each works on the instance's own engine state and the workbench's analyses, takes a
// dictionary as bytes in the instance's memory (Shift_JIS, or UTF-8 text to convert as
// zopdic convert does) and leaves what it makes in one output buffer: JSON for the
// JavaScript side to parse, or bytes. The library's messages go to standard error in
// error mode 1, where the JavaScript side reads them as bytes; where the library ends the
// process, the instance ends.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "capi/workbench.h"
#include "capi/workbench_internal.h"
#include "import/import.h"
#include "system/json.h"

// The module's own exports beside the interface's use its state and helpers.
using namespace zopdic_capi;

// The library's line where memory runs out reads as on Linux, where the engine's tests
// and its users see it: this C library's own text for ENOMEM differs.
extern "C" void perror(const char* prefix) {
  int error = errno;
  const char* text = error == ENOMEM ? "Cannot allocate memory" : std::strerror(error);
  if (prefix && *prefix) {
    std::fprintf(stderr, "%s: %s\n", prefix, text);
  } else {
    std::fprintf(stderr, "%s\n", text);
  }
}

// ---- the editing help of the language server's features ------------------------------

#include "lsp/features/completion.h"
#include "lsp/features/navigation.h"
#include "lsp/features/outline.h"

extern "C" {

// The language server's help at a place of UTF-8 text (offset: a byte of it), as JSON:
// kind 0 the names that may stand there, {"name":{"begin","end"},"items":[{"name",
// "detail"}]} (no items where the place is in no reference's name); 1 the definition of
// the reference there, {"begin","end"} or null; 2 the outline, [{"name","detail","kind",
// "begin","end","nameBegin","nameEnd"}] (kind '+', '-' or '*'). Offsets are bytes of the
// text. Returns 0, or -1 for another kind.
ZW_EXPORT int zw_edit_help(const char* data, size_t size, int kind, double offset) {
  if (kind < 0 || kind > 2) return -1;
  std::shared_ptr<zopdic::Analysis> a = zopdic::AnalyseText(std::string(data, size));
  const uint64_t at = offset > 0 ? static_cast<uint64_t>(offset) : 0;
  auto range = [](std::string& out, const zopdic::TextRange& r) {
    out += "{\"begin\":" + std::to_string(r.begin) + ",\"end\":" + std::to_string(r.end) + '}';
  };
  g_json.clear();
  if (kind == 0) {
    zopdic::Completions c = zopdic::CompletionsAt(*a, at, g_language);
    g_json = "{\"name\":";
    range(g_json, c.name);
    g_json += ",\"items\":[";
    for (size_t i = 0; c.after_dollar && i < c.items.size(); ++i) {
      if (i > 0) g_json += ',';
      g_json += "{\"name\":";
      zopdic::AppendJsonString(g_json, c.items[i].name);
      g_json += ",\"detail\":";
      zopdic::AppendJsonString(g_json, c.items[i].detail);
      g_json += '}';
    }
    g_json += "]}";
  } else if (kind == 1) {
    std::optional<zopdic::TextRange> d = zopdic::DefinitionAt(*a, at);
    if (d) {
      range(g_json, *d);
    } else {
      g_json = "null";
    }
  } else {
    g_json = "[";
    std::vector<zopdic::TagSymbol> symbols = zopdic::TagSymbols(*a, g_language);
    for (size_t i = 0; i < symbols.size(); ++i) {
      const zopdic::TagSymbol& s = symbols[i];
      if (i > 0) g_json += ',';
      g_json += "{\"name\":";
      zopdic::AppendJsonString(g_json, s.name);
      g_json += ",\"detail\":";
      zopdic::AppendJsonString(g_json, s.detail);
      g_json += std::string(",\"kind\":\"") + (s.kind == '+' || s.kind == '-' ? s.kind : '*') + '"';
      g_json += ",\"begin\":" + std::to_string(s.range.begin) + ",\"end\":" + std::to_string(s.range.end) +
                ",\"nameBegin\":" + std::to_string(s.selection.begin) +
                ",\"nameEnd\":" + std::to_string(s.selection.end) + '}';
    }
    g_json += ']';
  }
  return 0;
}

}  // extern "C"

#include "lsp/features/actions.h"
#include "lsp/features/rename.h"

extern "C" {

// The language server's changes of UTF-8 text, as JSON, with byte offsets of the text:
// kind 0 renames the tag at offset to name, {"refusal":".."} or {"edits":[{"begin","end",
// "text"}]}; kind 1 the fixes of the problems that meet [offset, end], [{"title",
// "preferred","edits":[..]}]. Returns 0, or -1 for another kind.
ZW_EXPORT int zw_edit_change(const char* data, size_t size, int kind, double offset,
                                        double end, const char* name) {
  if (kind < 0 || kind > 1) return -1;
  std::shared_ptr<zopdic::Analysis> a = zopdic::AnalyseText(std::string(data, size));
  const uint64_t at = offset > 0 ? static_cast<uint64_t>(offset) : 0;
  auto edit = [](std::string& out, uint64_t begin, uint64_t finish, std::string_view text) {
    out += "{\"begin\":" + std::to_string(begin) + ",\"end\":" + std::to_string(finish) + ",\"text\":";
    zopdic::AppendJsonString(out, text);
    out += '}';
  };
  if (kind == 0) {
    zopdic::RenameTarget target = zopdic::RenameTargetAt(*a, at, g_language);
    std::string refusal = target.refusal;
    zopdic::TagRename rename;
    if (refusal.empty()) {
      rename = zopdic::RenameTag(*a, target.tag, name, g_language);
      refusal = rename.refusal;
    }
    if (!refusal.empty()) {
      g_json = "{\"refusal\":";
      zopdic::AppendJsonString(g_json, refusal);
      g_json += '}';
      return 0;
    }
    g_json = "{\"edits\":[";
    for (size_t i = 0; i < rename.ranges.size(); ++i) {
      if (i > 0) g_json += ',';
      edit(g_json, rename.ranges[i].begin, rename.ranges[i].end, name);
    }
    g_json += "]}";
    return 0;
  }
  const uint64_t to = end > offset ? static_cast<uint64_t>(end) : at;
  std::vector<zopdic::QuickFix> fixes = zopdic::QuickFixes(*a, zopdic::TextRange{at, to},
                                                               g_language);
  g_json = "[";
  for (size_t i = 0; i < fixes.size(); ++i) {
    if (i > 0) g_json += ',';
    g_json += "{\"title\":";
    zopdic::AppendJsonString(g_json, fixes[i].title);
    g_json += std::string(",\"preferred\":") + (fixes[i].preferred ? "true" : "false") + ",\"edits\":[";
    for (size_t k = 0; k < fixes[i].edits.size(); ++k) {
      if (k > 0) g_json += ',';
      edit(g_json, fixes[i].edits[k].range.begin, fixes[i].edits[k].range.end, fixes[i].edits[k].text);
    }
    g_json += "]}";
  }
  g_json += ']';
  return 0;
}

}  // extern "C"

// ---- zopdic import of a grammar ------------------------------------------------------

extern "C" {

// zopdic import: the grammar's dictionary (UTF-8) into the bytes, and as JSON
// {"notes":[..],"problems":[..],"summary":{..}}: the notes placed in the grammar, check's
// problems of the dictionary placed in it, and the counts. from: 0 told from the content,
// 1 Tracery, 2 polygen. Returns 0, or -1 with {"error":TEXT} when the bytes are no grammar.
ZW_EXPORT int zw_import(const char* data, size_t size, int from, int no_repeats,
                                   const char* start, const char* replace, const char* encoding) {
  zopdic::ImportOptions options;
  options.from = from == 1   ? zopdic::GrammarFormat::kTracery
                 : from == 2 ? zopdic::GrammarFormat::kPolygen
                             : zopdic::GrammarFormat::kDetect;
  options.no_repeats = no_repeats != 0;
  options.start = start;
  options.replace = replace;
  options.encoding = encoding;
  zopdic::ImportResult r = zopdic::ImportGrammar(std::string_view(data, size), options, "dictionary.txt");
  g_bytes.clear();
  if (!r.ok) {
    g_json = "{\"error\":";
    zopdic::AppendJsonString(g_json, r.error);
    g_json += '}';
    return -1;
  }
  g_json = "{\"notes\":";
  JsonProblems(g_json, r.notes, r.places);
  g_json += ",\"problems\":";
  JsonProblems(g_json, r.checked, r.checked_places);
  g_json += ",\"summary\":{\"format\":\"";
  g_json += r.format == zopdic::GrammarFormat::kPolygen ? "polygen" : "tracery";
  g_json += "\",\"symbols\":" + std::to_string(r.symbols) + ",\"tags\":" + std::to_string(r.tags) +
            ",\"rules\":" + std::to_string(r.rules) + ",\"words\":" + std::to_string(r.words) +
            ",\"references\":" + std::to_string(r.refs) + ",\"dropped\":" + std::to_string(r.dropped) +
            ",\"approximated\":" + std::to_string(r.approximated) +
            ",\"renamed\":" + std::to_string(r.renamed) + ",\"errors\":" + std::to_string(r.errors) +
            ",\"warnings\":" + std::to_string(r.warnings) + ",\"exact\":" + (r.exact() ? "true" : "false") +
            "}}";
  g_bytes = std::move(r.dictionary);
  return 0;
}

}  // extern "C"
