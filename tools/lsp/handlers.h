// handlers.h -- one handler per request: each reads its params, turns positions into
// offsets of the text, asks a feature, and turns its answer into the protocol's JSON.
// Called with the documents' lock held; an answer says what to send.
#ifndef ZOPDIC_LSP_HANDLERS_H
#define ZOPDIC_LSP_HANDLERS_H

#include <nlohmann/json.hpp>

#include "lsp/session.h"

namespace zopdic {

Answer Initialize(LspServer& s, const nlohmann::json& id, const nlohmann::json& params);
Answer Shutdown(LspServer& s, const nlohmann::json& id, const nlohmann::json& params);
Answer Definition(LspServer& s, const nlohmann::json& id, const nlohmann::json& params);
Answer References(LspServer& s, const nlohmann::json& id, const nlohmann::json& params);
Answer Highlight(LspServer& s, const nlohmann::json& id, const nlohmann::json& params);
Answer Hover(LspServer& s, const nlohmann::json& id, const nlohmann::json& params);
Answer Completion(LspServer& s, const nlohmann::json& id, const nlohmann::json& params);
Answer Symbols(LspServer& s, const nlohmann::json& id, const nlohmann::json& params);
Answer Folding(LspServer& s, const nlohmann::json& id, const nlohmann::json& params);
Answer PrepareRename(LspServer& s, const nlohmann::json& id, const nlohmann::json& params);
Answer Rename(LspServer& s, const nlohmann::json& id, const nlohmann::json& params);
Answer CodeActions(LspServer& s, const nlohmann::json& id, const nlohmann::json& params);
Answer SemanticTokens(LspServer& s, const nlohmann::json& id, const nlohmann::json& params);
Answer SemanticTokensRange(LspServer& s, const nlohmann::json& id, const nlohmann::json& params);
// The call hierarchy of tags: the tag at a place as an item, and the tags that reach an
// item's tag (incoming) or that it reaches (outgoing).
Answer PrepareCallHierarchy(LspServer& s, const nlohmann::json& id, const nlohmann::json& params);
Answer IncomingCalls(LspServer& s, const nlohmann::json& id, const nlohmann::json& params);
Answer OutgoingCalls(LspServer& s, const nlohmann::json& id, const nlohmann::json& params);
// The inlay hints within a range, none when the client turned them off at initialize.
Answer InlayHints(LspServer& s, const nlohmann::json& id, const nlohmann::json& params);
Answer CodeLens(LspServer& s, const nlohmann::json& id, const nlohmann::json& params);
// Starts a sample of the document in a child process, answered when the child ends (a
// newer sample of the same document cancels it, as $/cancelRequest does). Its progress is
// reported on the params' workDoneToken, or on a token asked for when it runs long.
Answer ExecuteCommand(LspServer& s, const nlohmann::json& id, const nlohmann::json& params);

}  // namespace zopdic

#endif  // ZOPDIC_LSP_HANDLERS_H
