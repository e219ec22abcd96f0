// handlers.cpp -- the requests' handlers: params to offsets, a feature's answer to JSON.
#include "lsp/handlers.h"

#include "lsp/features/actions.h"
#include "lsp/features/completion.h"
#include "lsp/features/hover.h"
#include "lsp/features/navigation.h"
#include "lsp/features/outline.h"
#include "lsp/features/rename.h"

namespace zopdic {

using nlohmann::json;
using namespace rpc_error;

namespace {

json Capabilities(const LspServer& s) {
  return json{
      {"positionEncoding", s.encoding == PositionEncoding::kUtf8 ? "utf-8" : "utf-16"},
      {"textDocumentSync",
       {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}}},
      {"definitionProvider", true},
      {"referencesProvider", true},
      {"documentHighlightProvider", true},
      {"hoverProvider", true},
      {"completionProvider", {{"triggerCharacters", {"$"}}}},
      {"documentSymbolProvider", true},
      {"foldingRangeProvider", true},
      {"renameProvider", {{"prepareProvider", true}}},
      {"codeActionProvider", {{"codeActionKinds", {"quickfix"}}}},
      {"codeLensProvider", {{"resolveProvider", false}}},
      {"executeCommandProvider", {{"commands", {"zopdic.sample"}}}},
  };
}

// The open document that params name, and its current analysis; or why there is none.
struct Opened {
  Document* document = nullptr;
  std::shared_ptr<const Analysis> analysis;
  Answer refusal;
};

Opened OpenedDocument(LspServer& s, const json& params) {
  Opened o;
  o.document = FindDocument(s, params);
  if (!o.document) {
    const json& uri = params.at("textDocument").at("uri");
    o.refusal = Refuse(kInvalidParams, "the document " + uri.get<std::string>() + " is not open");
    return o;
  }
  o.analysis = Current(*o.document);
  if (!o.analysis) o.refusal = Refuse(kRequestFailed, OutOfStepText(*o.document));
  return o;
}

// The offset in the analysed text of the request's position.
uint64_t OffsetAt(const LspServer& s, const Analysis& a, const json& params) {
  return ReadOffset(Positioned(s, a), params.at("position"));
}

Answer Result(json result) {
  Answer answer;
  answer.result = std::move(result);
  return answer;
}

// The answer to a sample, and the same shown to the author unless the client shows the
// answer itself.
json SampleResult(LspServer& s, const SampleAnswer& answer) {
  json result{{"maxims", answer.maxims}, {"message", answer.message}};
  if (!answer.seed.empty()) result["seed"] = answer.seed;
  if (!s.sample_message) return result;
  std::string shown;
  for (const std::string& maxim : answer.maxims) shown += maxim + "\n";
  shown += answer.message;
  while (!shown.empty() && shown.back() == '\n') shown.pop_back();
  if (shown.empty()) shown = "(three empty maxims)";
  int type = !answer.made ? 1 : answer.message.empty() ? 3 : 2;  // error, info, warning
  Notify(s, "window/showMessage", json{{"type", type}, {"message", shown}});
  return result;
}

}  // namespace

Answer Refuse(int code, std::string message) {
  Answer answer;
  answer.error = code;
  answer.message = std::move(message);
  return answer;
}

Answer Initialize(LspServer& s, const json&, const json& params) {
  if (s.initialized) return Refuse(kInvalidRequest, "the server is initialized already");
  if (params.is_object() && params.contains("capabilities")) {
    const json& caps = params["capabilities"];
    if (caps.is_object() && caps.contains("general") && caps["general"].is_object() &&
        caps["general"].contains("positionEncodings") &&
        caps["general"]["positionEncodings"].is_array()) {
      for (const json& e : caps["general"]["positionEncodings"]) {
        if (e.is_string() && e.get<std::string>() == "utf-8") s.encoding = PositionEncoding::kUtf8;
      }
    }
  }
  // {"sampleMessage": false}: the client shows a sample's answer itself (VS Code's
  // notifications would run the maxims together on one line).
  if (params.is_object() && params.contains("initializationOptions")) {
    const json& options = params["initializationOptions"];
    if (options.is_object() && options.contains("sampleMessage") &&
        options["sampleMessage"] == false) {
      s.sample_message = false;
    }
  }
  s.initialized = true;
  json info{{"name", "zopdic"}};
  if (!s.options.version.empty()) info["version"] = s.options.version;
  return Result(json{{"capabilities", Capabilities(s)}, {"serverInfo", std::move(info)}});
}

Answer Shutdown(LspServer& s, const json&, const json&) {
  s.shut_down = true;
  return Result(nullptr);
}

Answer Definition(LspServer& s, const json&, const json& params) {
  Opened o = OpenedDocument(s, params);
  if (!o.analysis) return o.refusal;
  const Analysis& a = *o.analysis;
  std::optional<TextRange> found = DefinitionAt(a, OffsetAt(s, a, params));
  if (!found) return Result(nullptr);
  return Result(LocationJson(o.document->uri, RangeJson(Positioned(s, a), *found)));
}

Answer References(LspServer& s, const json&, const json& params) {
  Opened o = OpenedDocument(s, params);
  if (!o.analysis) return o.refusal;
  const Analysis& a = *o.analysis;
  TagUses uses = TagUsesAt(a, OffsetAt(s, a, params));
  json out = json::array();
  if (!uses.found) return Result(out);
  bool declaration = true;
  if (params.contains("context") && params["context"].contains("includeDeclaration")) {
    declaration = params["context"]["includeDeclaration"].get<bool>();
  }
  const std::string& uri = o.document->uri;
  if (declaration && uses.declaration) {
    out.push_back(LocationJson(uri, RangeJson(Positioned(s, a), *uses.declaration)));
  }
  for (TextRange r : uses.references)
    out.push_back(LocationJson(uri, RangeJson(Positioned(s, a), r)));
  return Result(out);
}

// The tag under the cursor (a reference or its tag line): its tag line's name, written to,
// and the references that reach it, read.
Answer Highlight(LspServer& s, const json&, const json& params) {
  Opened o = OpenedDocument(s, params);
  if (!o.analysis) return o.refusal;
  const Analysis& a = *o.analysis;
  TagUses uses = TagUsesAt(a, OffsetAt(s, a, params));
  json out = json::array();
  if (uses.declaration)
    out.push_back({{"range", RangeJson(Positioned(s, a), *uses.declaration)}, {"kind", 3}});
  for (TextRange r : uses.references)
    out.push_back({{"range", RangeJson(Positioned(s, a), r)}, {"kind", 2}});
  return Result(out);
}

Answer Hover(LspServer& s, const json&, const json& params) {
  Opened o = OpenedDocument(s, params);
  if (!o.analysis) return o.refusal;
  const Analysis& a = *o.analysis;
  HoverInfo info = HoverAt(a, OffsetAt(s, a, params));
  if (!info.found) return Result(nullptr);
  return Result(json{{"contents", {{"kind", "markdown"}, {"value", info.markdown}}},
                     {"range", RangeJson(Positioned(s, a), info.range)}});
}

Answer Completion(LspServer& s, const json&, const json& params) {
  Opened o = OpenedDocument(s, params);
  if (!o.analysis) return o.refusal;
  const Analysis& a = *o.analysis;
  Completions found = CompletionsAt(a, OffsetAt(s, a, params));
  json items = json::array();
  if (!found.after_dollar) return Result(items);
  // A plain edit of the whole name, never an insert and a replace range: VS Code inserts by
  // default (editor.suggest.insertMode), which in the middle of a name would keep the rest of
  // it after the chosen one ("$Be|ast" to "$Beastast").
  json name = RangeJson(Positioned(s, a), found.name);
  for (const CompletionItem& item : found.items) {
    items.push_back({{"label", item.name},
                     {"kind", 6},
                     {"detail", item.detail},
                     {"textEdit", {{"newText", item.name}, {"range", name}}}});
  }
  return Result(items);
}

Answer Symbols(LspServer& s, const json&, const json& params) {
  Opened o = OpenedDocument(s, params);
  if (!o.analysis) return o.refusal;
  const Analysis& a = *o.analysis;
  json out = json::array();
  for (const TagSymbol& symbol : TagSymbols(a)) {
    out.push_back({{"name", symbol.name},
                   {"detail", symbol.detail},
                   {"kind", symbol.kind == '+'   ? 14    // Constant
                            : symbol.kind == '-' ? 5     // Class
                                                 : 12},  // Function
                   {"range", RangeJson(Positioned(s, a), symbol.range)},
                   {"selectionRange", RangeJson(Positioned(s, a), symbol.selection)}});
  }
  return Result(out);
}

Answer Folding(LspServer& s, const json&, const json& params) {
  Opened o = OpenedDocument(s, params);
  if (!o.analysis) return o.refusal;
  json out = json::array();
  for (Fold f : TagFolds(*o.analysis)) out.push_back({{"startLine", f.first}, {"endLine", f.last}});
  return Result(out);
}

Answer PrepareRename(LspServer& s, const json&, const json& params) {
  Opened o = OpenedDocument(s, params);
  if (!o.analysis) return o.refusal;
  const Analysis& a = *o.analysis;
  RenameTarget target = RenameTargetAt(a, OffsetAt(s, a, params));
  if (!target.refusal.empty()) return Refuse(kRequestFailed, target.refusal);
  return Result(json{{"range", RangeJson(Positioned(s, a), target.range)},
                     {"placeholder", target.placeholder}});
}

Answer Rename(LspServer& s, const json&, const json& params) {
  Opened o = OpenedDocument(s, params);
  if (!o.analysis) return o.refusal;
  const Analysis& a = *o.analysis;
  RenameTarget target = RenameTargetAt(a, OffsetAt(s, a, params));
  if (!target.refusal.empty()) return Refuse(kRequestFailed, target.refusal);
  std::string name = params.at("newName").get<std::string>();
  TagRename rename = RenameTag(a, target.tag, name);
  if (!rename.refusal.empty()) return Refuse(kRequestFailed, rename.refusal);
  json edits = json::array();
  for (TextRange r : rename.ranges) {
    edits.push_back({{"range", RangeJson(Positioned(s, a), r)}, {"newText", name}});
  }
  return Result(json{{"changes", {{o.document->uri, edits}}}});
}

Answer CodeActions(LspServer& s, const json&, const json& params) {
  Opened o = OpenedDocument(s, params);
  if (!o.analysis) return o.refusal;
  const Analysis& a = *o.analysis;
  TextRange asked = ReadRange(Positioned(s, a), params.at("range"));
  json actions = json::array();
  for (const QuickFix& fix : QuickFixes(a, asked)) {
    json edit{{o.document->uri, json::array({{{"range", RangeJson(Positioned(s, a), fix.range)},
                                              {"newText", fix.text}}})}};
    json action{{"title", fix.title}, {"kind", "quickfix"}};
    if (fix.preferred) action["isPreferred"] = true;
    action["edit"] = json{{"changes", std::move(edit)}};
    actions.push_back(std::move(action));
  }
  return Result(actions);
}

Answer CodeLens(LspServer& s, const json&, const json& params) {
  Opened o = OpenedDocument(s, params);
  if (!o.analysis) return o.refusal;
  json out = json::array();
  std::optional<TextRange> main = SampleLensAt(*o.analysis);
  if (!main) return Result(out);
  out.push_back(
      {{"range", RangeJson(Positioned(s, *o.analysis), *main)},
       {"command",
        {{"title", "sample"}, {"command", "zopdic.sample"}, {"arguments", {o.document->uri}}}}});
  return Result(out);
}

Answer ExecuteCommand(LspServer& s, const json& id, const json& params) {
  std::string command = params.at("command").get<std::string>();
  if (command != "zopdic.sample") return Refuse(kInvalidParams, "unknown command " + command);
  const json& args = params.contains("arguments") ? params["arguments"] : json::array();
  if (!args.is_array() || args.empty() || !args[0].is_string()) {
    return Refuse(kInvalidParams, "zopdic.sample needs the document's URI");
  }
  Opened o = OpenedDocument(s, json{{"textDocument", {{"uri", args[0]}}}});
  if (!o.analysis) return o.refusal;
  if (!SampleLensAt(*o.analysis)) {
    SampleAnswer none;
    none.message = "there is no tag Main: the library makes every maxim from $Main";
    return Result(SampleResult(s, none));
  }
  SampleSetup setup{s.options.program,
                    {s.options.sample_seconds, s.options.sample_memory},
                    s.options.sample_seed};
  LspServer* server = &s;
  StartSample(
      *s.samples, setup, o.document->uri, id.dump(), o.analysis->check->conversion.bytes,
      [server, id](const SampleAnswer& answer) {
        Reply(*server, id, SampleResult(*server, answer));
      },
      [server, id](const std::string& why) { ReplyError(*server, id, kRequestCancelled, why); });
  Answer later;
  later.later = true;
  return later;
}

}  // namespace zopdic
