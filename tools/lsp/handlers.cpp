// handlers.cpp -- the requests' handlers: params to offsets, a feature's answer to JSON.
#include "lsp/handlers.h"

#include "lsp/features/actions.h"
#include "lsp/features/calls.h"
#include "lsp/features/completion.h"
#include "lsp/features/hints.h"
#include "lsp/features/hover.h"
#include "lsp/features/navigation.h"
#include "lsp/features/outline.h"
#include "lsp/features/rename.h"
#include "lsp/features/tokens.h"
#include "system/program.h"

namespace zopdic {

using nlohmann::json;
using namespace rpc_error;

namespace {

// The semantic tokens' legend, from the protocol's own types and modifiers so that every
// theme colours them: a plain tag is a function, a fixed one a read-only variable (a
// constant to most themes) and a repeatable one a class, as the outline's symbols have
// them. An undeclared reference is a comment: the protocol has no type for a name that
// finds nothing, and such a reference disappears from the maxims as a comment does from
// the dictionary, so every theme shows it apart, dimmed, without a setting (a modifier
// such as "deprecated" is styled by few themes, and any other type would claim a kind).
// A name that runs together with the text after it is a "modification": its name is
// changed by what follows it in the prepared text.
const char* const kTokenTypes[] = {"function", "variable", "class", "comment"};
const char* const kTokenModifiers[] = {"declaration", "modification", "readonly"};
constexpr uint32_t kReadonly = 1u << 2;

int TokenType(NameToken t) {
  switch (t) {
    case NameToken::kPlain: return 0;
    case NameToken::kFixed: return 1;
    case NameToken::kRepeatable: return 2;
    case NameToken::kUndeclared: return 3;
  }
  return 0;
}

json Capabilities(const LspServer& s) {
  json caps{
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
      {"callHierarchyProvider", true},
      {"semanticTokensProvider",
       {{"legend", {{"tokenTypes", kTokenTypes}, {"tokenModifiers", kTokenModifiers}}},
        {"full", true},
        {"range", true}}},
      {"executeCommandProvider", {{"commands", {"zopdic.sample"}}}},
  };
  if (s.inlay_hints) caps["inlayHintProvider"] = true;
  return caps;
}

// The protocol's SymbolKind of a tag of a kind character.
int SymbolKind(char kind) {
  return kind == '+' ? 14 : kind == '-' ? 5 : 12;  // Constant, Class, Function
}

// The open document that params name, and its current analysis; or why there is none.
struct Opened {
  // May be set while analysis is null, when the document is open but has no current analysis.
  Document* document = nullptr;
  // Shared ownership keeps the analysis alive for as long as the handler holds its Opened.
  std::shared_ptr<const Analysis> analysis;
  Answer refusal;
};

Opened OpenedDocument(LspServer& s, const json& params) {
  Opened o;
  o.document = FindDocument(s, params);
  if (!o.document) {
    const json& uri = params.at("textDocument").at("uri");
    o.refusal = Refuse(kInvalidParams,
                       FormatMessage(Translate(s.language, N_("the document %1$s is not open")),
                                     {uri.get<std::string>()}));
    return o;
  }
  o.analysis = Current(*o.document);
  if (!o.analysis) o.refusal = Refuse(kRequestFailed, OutOfStepText(*o.document, s.language));
  return o;
}

// The offset in the analysed text of the request's position.
uint64_t OffsetAt(const LspServer& s, const Analysis& a, const json& params) {
  return ReadOffset(Positioned(s, a), params.at("position"));
}

// A null result is still a success, which the handlers use to say that nothing was found.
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
  if (shown.empty()) shown = Translate(s.language, N_("(three empty maxims)"));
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
  if (s.initialized) {
    return Refuse(kInvalidRequest,
                  Translate(s.language, N_("the server is initialized already")));
  }
  // The client's language (VS Code sends its display language: "ja", "en", "zh-cn"), or
  // the process's where it names none.
  s.language = ProcessLanguage();
  if (params.is_object() && params.contains("locale") && params["locale"].is_string()) {
    s.language = LanguageOfLocale(params["locale"].get<std::string>());
  }
  if (params.is_object() && params.contains("capabilities")) {
    const json& caps = params["capabilities"];
    if (caps.is_object() && caps.contains("general") && caps["general"].is_object() &&
        caps["general"].contains("positionEncodings") &&
        caps["general"]["positionEncodings"].is_array()) {
      for (const json& e : caps["general"]["positionEncodings"]) {
        if (e.is_string() && e.get<std::string>() == "utf-8") s.encoding = PositionEncoding::kUtf8;
      }
    }
    // The client shows $/progress on tokens that the server asks it to make.
    if (caps.is_object() && caps.contains("window") && caps["window"].is_object() &&
        caps["window"].contains("workDoneProgress") &&
        caps["window"]["workDoneProgress"] == true) {
      std::lock_guard<std::mutex> lock(s.progress.mutex);
      s.progress.enabled = true;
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
  // The editor, for what it writes back of a file's bytes that are no character.
  if (params.is_object() && params.contains("clientInfo") && params["clientInfo"].is_object() &&
      params["clientInfo"].contains("name") && params["clientInfo"]["name"].is_string()) {
    const std::string& name = params["clientInfo"]["name"].get_ref<const std::string&>();
    s.client = name == "Visual Studio Code" ? Client::kVsCode
               : name == "Neovim"           ? Client::kNeovim
                                            : Client::kUnknown;
  }
  // {"inlayHints": false}: no inlay hints.
  if (params.is_object() && params.contains("initializationOptions") &&
      params["initializationOptions"].is_object()) {
    const json& options = params["initializationOptions"];
    s.inlay_hints = !(options.contains("inlayHints") && options["inlayHints"] == false);
  }
  s.initialized = true;
  json info{{"name", "zopdic"}};
  if (!s.options.version.empty()) info["version"] = s.options.version;
  return Result(json{{"capabilities", Capabilities(s)}, {"serverInfo", std::move(info)}});
}

// Records the request and answers null; nothing is stopped or freed here.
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
  // The location uses the request's own document, since a tag and its references are looked up
  // within one analysis.
  return Result(LocationJson(o.document->uri, RangeJson(Positioned(s, a), *found)));
}

// Lists the tag line's name first, unless the client declines it, and then the references in the
// order TagUsesAt gives them. A place without a tag gives an empty array, not an error.
Answer References(LspServer& s, const json&, const json& params) {
  Opened o = OpenedDocument(s, params);
  if (!o.analysis) return o.refusal;
  const Analysis& a = *o.analysis;
  TagUses uses = TagUsesAt(a, OffsetAt(s, a, params));
  json out = json::array();
  if (!uses.found) return Result(out);
  bool declaration = true;
  // A request without this setting gets the declaration too. The contains tests must come first,
  // because operator[] on a const json object may not be given a missing key.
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
  // No test of found is needed: without a declaration and references the array simply stays empty.
  // Kind 3 marks a write and kind 2 a read.
  if (uses.declaration)
    out.push_back({{"range", RangeJson(Positioned(s, a), *uses.declaration)}, {"kind", 3}});
  for (TextRange r : uses.references)
    out.push_back({{"range", RangeJson(Positioned(s, a), r)}, {"kind", 2}});
  return Result(out);
}

json HoverJson(const LspServer& s, const Analysis& a, const HoverInfo& info) {
  if (!info.found) return nullptr;
  return json{{"contents", {{"kind", "markdown"}, {"value", info.markdown}}},
              {"range", RangeJson(Positioned(s, a), info.range)}};
}

// The figures of a sample's answer: the counts of its usage event, or why there are none.
UsageFigures ReadUsage(const SampleAnswer& answer, uint64_t maxims, const std::string& seed,
                       Language language) {
  UsageFigures u;
  u.maxims = maxims;
  u.seed = seed;
  const json event = json::parse(answer.usage, nullptr, false);
  if (!event.is_object() || !event.contains("words") || !event["words"].is_array()) {
    u.message = answer.message.empty() ? Translate(language, N_("the sample gave no counts"))
                                       : answer.message;
    return u;
  }
  u.made = true;
  if (event.contains("made") && event["made"].is_number_unsigned()) {
    u.counted = event["made"].get<uint64_t>();
  }
  for (const json& word : event["words"]) {
    if (!word.is_object() || !word.contains("line") || !word["line"].is_number_unsigned() ||
        !word.contains("count") || !word["count"].is_number_unsigned()) {
      continue;
    }
    const uint64_t line = word["line"].get<uint64_t>();
    if (line <= UINT32_MAX) u.words[static_cast<uint32_t>(line)] = word["count"].get<uint64_t>();
  }
  return u;
}

// Starts the sample of d's text whose figures the hovers show, once the child has given
// them. The documents' lock is held.
void StartUsage(LspServer& s, Document& d, const Analysis& a) {
  auto run = std::make_shared<UsageRun>();
  run->generation = a.generation;
  d.usage = run;
  const std::string seed = std::to_string(s.options.usage_seed);
  const uint64_t maxims = s.options.usage_maxims;
  if (!CanSampleFrom(a, "Main")) {
    auto none = std::make_shared<UsageFigures>();
    none->maxims = maxims;
    none->message = Translate(s.language, N_("there is no tag Main, from which the library "
                                             "makes every maxim"));
    std::lock_guard<std::mutex> lock(run->mutex);
    run->figures = std::move(none);
    return;
  }
  SampleSetup setup{s.options.program, {s.options.sample_seconds, s.options.sample_memory}, seed};
  setup.count = maxims;
  setup.usage = true;
  setup.kept = size_t{64} << 20;
  setup.language = s.language;
  const Language language = s.language;
  StartSample(
      *s.usages, setup, d.uri, "usage " + std::to_string(a.generation),
      a.check->conversion.bytes, "Main",
      [run, maxims, seed, language](const SampleAnswer& answer) {
        auto figures =
            std::make_shared<const UsageFigures>(ReadUsage(answer, maxims, seed, language));
        std::lock_guard<std::mutex> lock(run->mutex);
        run->figures = std::move(figures);
      },
      [](const std::string&) {});  // replaced by the sample of a newer text
}

// A hover never waits for its sample: the first over a tag line or word line of a text
// starts it, and says so; those after it show the figures once the sample has ended.
Answer Hover(LspServer& s, const json&, const json& params) {
  Opened o = OpenedDocument(s, params);
  if (!o.analysis) return o.refusal;
  const Analysis& a = *o.analysis;
  const uint64_t offset = OffsetAt(s, a, params);
  HoverInfo info = HoverAt(a, offset, nullptr, s.language);
  if (!info.counted || s.options.usage_maxims == 0) return Result(HoverJson(s, a, info));
  Document& d = *o.document;
  if (!d.usage || d.usage->generation != a.generation) StartUsage(s, d, a);
  std::shared_ptr<const UsageFigures> figures;
  {
    std::lock_guard<std::mutex> lock(d.usage->mutex);
    figures = d.usage->figures;
  }
  if (!figures) {
    auto running = std::make_shared<UsageFigures>();
    running->running = true;
    running->maxims = s.options.usage_maxims;
    running->seed = std::to_string(s.options.usage_seed);
    figures = std::move(running);
  }
  return Result(HoverJson(s, a, HoverAt(a, offset, figures.get(), s.language)));
}

Answer Completion(LspServer& s, const json&, const json& params) {
  Opened o = OpenedDocument(s, params);
  if (!o.analysis) return o.refusal;
  const Analysis& a = *o.analysis;
  Completions found = CompletionsAt(a, OffsetAt(s, a, params), s.language);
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
  for (const TagSymbol& symbol : TagSymbols(a, s.language)) {
    out.push_back({{"name", symbol.name},
                   {"detail", symbol.detail},
                   {"kind", SymbolKind(symbol.kind)},
                   {"range", RangeJson(Positioned(s, a), symbol.range)},
                   {"selectionRange", RangeJson(Positioned(s, a), symbol.selection)}});
  }
  return Result(out);
}

Answer Folding(LspServer& s, const json&, const json& params) {
  Opened o = OpenedDocument(s, params);
  if (!o.analysis) return o.refusal;
  json out = json::array();
  // Folds are given by line numbers alone, so no column has to be converted to the client's
  // encoding.
  for (Fold f : TagFolds(*o.analysis)) out.push_back({{"startLine", f.first}, {"endLine", f.last}});
  return Result(out);
}

Answer PrepareRename(LspServer& s, const json&, const json& params) {
  Opened o = OpenedDocument(s, params);
  if (!o.analysis) return o.refusal;
  const Analysis& a = *o.analysis;
  RenameTarget target = RenameTargetAt(a, OffsetAt(s, a, params), s.language);
  if (!target.refusal.empty()) return Refuse(kRequestFailed, target.refusal);
  return Result(json{{"range", RangeJson(Positioned(s, a), target.range)},
                     {"placeholder", target.placeholder}});
}

Answer Rename(LspServer& s, const json&, const json& params) {
  Opened o = OpenedDocument(s, params);
  if (!o.analysis) return o.refusal;
  const Analysis& a = *o.analysis;
  RenameTarget target = RenameTargetAt(a, OffsetAt(s, a, params), s.language);
  if (!target.refusal.empty()) return Refuse(kRequestFailed, target.refusal);
  std::string name = params.at("newName").get<std::string>();
  TagRename rename = RenameTag(a, target.tag, name, s.language);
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
  for (const QuickFix& fix : QuickFixes(a, asked, s.language)) {
    json edits = json::array();
    for (const TextEdit& e : fix.edits) {
      edits.push_back({{"range", RangeJson(Positioned(s, a), e.range)}, {"newText", e.text}});
    }
    json edit{{o.document->uri, std::move(edits)}};
    json action{{"title", fix.title}, {"kind", "quickfix"}};
    if (fix.preferred) action["isPreferred"] = true;
    action["edit"] = json{{"changes", std::move(edit)}};
    actions.push_back(std::move(action));
  }
  return Result(actions);
}

namespace {

// The tokens of a document, within a range of it or all, in the protocol's relative form:
// five integers a token (line and start from the token before, length, type, modifiers),
// in the client's position encoding. A name is on one line; one that is not is left out.
Answer TokensIn(LspServer& s, const json& params, bool ranged) {
  Opened o = OpenedDocument(s, params);
  if (!o.analysis) return o.refusal;
  const Analysis& a = *o.analysis;
  TextRange within{0, a.text->size()};
  if (ranged) within = ReadRange(Positioned(s, a), params.at("range"));
  std::vector<uint32_t> data;
  TextPosition before;
  for (const NameTokenAt& token : NameTokens(a, within)) {
    TextPosition b = PositionOf(*a.text, a.lines, token.range.begin, s.encoding);
    TextPosition e = PositionOf(*a.text, a.lines, token.range.end, s.encoding);
    if (e.line != b.line || e.character <= b.character) continue;
    uint32_t modifiers = token.modifiers;
    if (token.type == NameToken::kFixed) modifiers |= kReadonly;
    data.insert(data.end(), {b.line - before.line,
                             b.line == before.line ? b.character - before.character : b.character,
                             e.character - b.character, static_cast<uint32_t>(TokenType(token.type)),
                             modifiers});
    before = b;
  }
  return Result(json{{"data", std::move(data)}});
}

}  // namespace

Answer SemanticTokens(LspServer& s, const json&, const json& params) {
  return TokensIn(s, params, false);
}

Answer SemanticTokensRange(LspServer& s, const json&, const json& params) {
  return TokensIn(s, params, true);
}

namespace {

// A tag as an item of the call hierarchy.
json CallItem(const LspServer& s, const Analysis& a, const std::string& uri, uint32_t t) {
  TagSymbol symbol = SymbolOf(a, t, s.language);
  return json{{"name", symbol.name},
              {"kind", SymbolKind(symbol.kind)},
              {"detail", symbol.detail},
              {"uri", uri},
              {"range", RangeJson(Positioned(s, a), symbol.range)},
              {"selectionRange", RangeJson(Positioned(s, a), symbol.selection)}};
}

// The calls of the tag of the item in params (the tag whose name begins its selection
// range in the current text), each with the other tag under the name the protocol gives
// it and the references that make the call.
Answer Calls(LspServer& s, const json& params, bool incoming) {
  const json& item = params.at("item");
  Opened o = OpenedDocument(s, json{{"textDocument", {{"uri", item.at("uri")}}}});
  if (!o.analysis) return o.refusal;
  const Analysis& a = *o.analysis;
  json out = json::array();
  uint32_t t = CallTagAt(a, ReadOffset(Positioned(s, a), item.at("selectionRange").at("start")));
  if (t == kNone) return Result(out);
  for (const TagCall& call : incoming ? Callers(a, t) : Callees(a, t)) {
    json ranges = json::array();
    for (TextRange r : call.references) ranges.push_back(RangeJson(Positioned(s, a), r));
    out.push_back({{incoming ? "from" : "to", CallItem(s, a, o.document->uri, call.tag)},
                   {"fromRanges", std::move(ranges)}});
  }
  return Result(out);
}

}  // namespace

Answer PrepareCallHierarchy(LspServer& s, const json&, const json& params) {
  Opened o = OpenedDocument(s, params);
  if (!o.analysis) return o.refusal;
  const Analysis& a = *o.analysis;
  uint32_t t = CallTagAt(a, OffsetAt(s, a, params));
  if (t == kNone) return Result(nullptr);
  return Result(json::array({CallItem(s, a, o.document->uri, t)}));
}

Answer IncomingCalls(LspServer& s, const json&, const json& params) {
  return Calls(s, params, true);
}

Answer OutgoingCalls(LspServer& s, const json&, const json& params) {
  return Calls(s, params, false);
}

Answer InlayHints(LspServer& s, const json&, const json& params) {
  Opened o = OpenedDocument(s, params);
  if (!o.analysis) return o.refusal;
  const Analysis& a = *o.analysis;
  json out = json::array();
  if (!s.inlay_hints) return Result(out);
  TextRange within = ReadRange(Positioned(s, a), params.at("range"));
  for (const InlayHintAt& hint : zopdic::InlayHints(a, within, s.language)) {
    json h{{"position", PositionJson(PositionOf(*a.text, a.lines, hint.at, s.encoding))},
           {"label", hint.label},
           {"paddingLeft", true}};
    if (hint.kind) {
      h["kind"] = 1;  // Type
      h["paddingRight"] = true;
    }
    out.push_back(std::move(h));
  }
  return Result(out);
}

Answer CodeLens(LspServer& s, const json&, const json& params) {
  Opened o = OpenedDocument(s, params);
  if (!o.analysis) return o.refusal;
  json out = json::array();
  for (const SampleLens& lens : SampleLenses(*o.analysis)) {
    out.push_back({{"range", RangeJson(Positioned(s, *o.analysis), lens.range)},
                   {"command",
                    {{"title", Translate(s.language, N_("sample"))},
                     {"command", "zopdic.sample"},
                     {"arguments", {o.document->uri, lens.tag}}}}});
  }
  return Result(out);
}

Answer ExecuteCommand(LspServer& s, const json& id, const json& params) {
  std::string command = params.at("command").get<std::string>();
  if (command != "zopdic.sample") {
    return Refuse(kInvalidParams,
                  FormatMessage(Translate(s.language, N_("unknown command %1$s")), {command}));
  }
  const json& args = params.contains("arguments") ? params["arguments"] : json::array();
  if (!args.is_array() || args.empty() || !args[0].is_string()) {
    return Refuse(kInvalidParams, "zopdic.sample needs the document's URI");
  }
  // The tag to start from: Main unless the lens of another tag names it.
  std::string start = "Main";
  if (args.size() > 1) {
    if (!args[1].is_string() || !IsTagName(args[1].get_ref<const std::string&>())) {
      return Refuse(kInvalidParams, "zopdic.sample's second argument is the name of a tag");
    }
    start = args[1].get<std::string>();
  }
  Opened o = OpenedDocument(s, json{{"textDocument", {{"uri", args[0]}}}});
  if (!o.analysis) return o.refusal;
  if (!CanSampleFrom(*o.analysis, start)) {
    SampleAnswer none;
    none.message =
        start == "Main"
            ? Translate(s.language,
                        N_("there is no tag Main: the library makes every maxim from $Main"))
            : FormatMessage(Translate(s.language, N_("there is no tag %1$s to sample from")),
                            {start});
    return Result(SampleResult(s, none));
  }
  SampleSetup setup{s.options.program,
                    {s.options.sample_seconds, s.options.sample_memory},
                    s.options.sample_seed};
  setup.language = s.language;
  LspServer* server = &s;
  // Reported on the client's workDoneToken, or on one asked for once the sample runs long;
  // ended before the answer.
  const json token = params.contains("workDoneToken") ? params["workDoneToken"] : json();
  const uint64_t work = StartProgress(s, "sampling", token, id.dump());
  StartSample(
      *s.samples, setup, o.document->uri, id.dump(), o.analysis->check->conversion.bytes, start,
      [server, id, work](const SampleAnswer& answer) {
        json result = SampleResult(*server, answer);
        EndProgress(*server, work);
        Reply(*server, id, std::move(result));
      },
      [server, id, work](const std::string& why) {
        EndProgress(*server, work);
        ReplyError(*server, id, kRequestCancelled, why);
      });
  Answer later;
  later.later = true;
  return later;
}

}  // namespace zopdic
