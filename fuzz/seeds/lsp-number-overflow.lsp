Content-Length: 75

{"jsonrpc":"2.0","id":2,"method":"textDocument/hover","params":{"x":1E400}}