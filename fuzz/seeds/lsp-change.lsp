Content-Length: 247

{"jsonrpc": "2.0", "method": "textDocument/didChange", "params": {"textDocument": {"uri": "untitled:a", "version": 2}, "contentChanges": [{"range": {"start": {"line": 2, "character": 1}, "end": {"line": 3, "character": 0}}, "text": "😀 $B\n"}]}}Content-Length: 196

{"jsonrpc": "2.0", "method": "textDocument/didChange", "params": {"textDocument": {"uri": "untitled:a", "version": 3}, "contentChanges": [{"text": "#ZopDic 1.00\r\n*Main\r\n\\\r\n+F\r\n$F\r\n"}]}}