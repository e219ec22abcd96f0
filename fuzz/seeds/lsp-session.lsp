Content-Length: 247

{"jsonrpc": "2.0", "method": "textDocument/didChange", "params": {"textDocument": {"uri": "untitled:a", "version": 2}, "contentChanges": [{"range": {"start": {"line": 2, "character": 1}, "end": {"line": 3, "character": 0}}, "text": "😀 $B\n"}]}}Content-Length: 151

{"jsonrpc": "2.0", "id": 1, "method": "textDocument/hover", "params": {"textDocument": {"uri": "untitled:a"}, "position": {"line": 2, "character": 3}}}Content-Length: 156

{"jsonrpc": "2.0", "id": 2, "method": "textDocument/definition", "params": {"textDocument": {"uri": "untitled:a"}, "position": {"line": 2, "character": 3}}}Content-Length: 156

{"jsonrpc": "2.0", "id": 3, "method": "textDocument/references", "params": {"textDocument": {"uri": "untitled:a"}, "position": {"line": 3, "character": 1}}}Content-Length: 156

{"jsonrpc": "2.0", "id": 4, "method": "textDocument/completion", "params": {"textDocument": {"uri": "untitled:a"}, "position": {"line": 2, "character": 2}}}Content-Length: 170

{"jsonrpc": "2.0", "id": 5, "method": "textDocument/rename", "params": {"textDocument": {"uri": "untitled:a"}, "position": {"line": 3, "character": 1}, "newName": "B_1"}}Content-Length: 159

{"jsonrpc": "2.0", "id": 6, "method": "textDocument/prepareRename", "params": {"textDocument": {"uri": "untitled:a"}, "position": {"line": 3, "character": 1}}}Content-Length: 232

{"jsonrpc": "2.0", "id": 7, "method": "textDocument/codeAction", "params": {"textDocument": {"uri": "untitled:a"}, "range": {"start": {"line": 0, "character": 0}, "end": {"line": 9, "character": 0}}, "context": {"diagnostics": []}}}Content-Length: 119

{"jsonrpc": "2.0", "id": 8, "method": "textDocument/documentSymbol", "params": {"textDocument": {"uri": "untitled:a"}}}Content-Length: 117

{"jsonrpc": "2.0", "id": 9, "method": "textDocument/foldingRange", "params": {"textDocument": {"uri": "untitled:a"}}}Content-Length: 114

{"jsonrpc": "2.0", "id": 10, "method": "textDocument/codeLens", "params": {"textDocument": {"uri": "untitled:a"}}}Content-Length: 50

{"jsonrpc": "2.0", "id": 11, "method": "shutdown"}Content-Length: 36

{"jsonrpc": "2.0", "method": "exit"}