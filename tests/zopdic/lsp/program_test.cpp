// program_test.cpp -- the real `zopdic lsp` over pipes, as an editor starts
// it, with the file: URIs that editors send on each system: the typo's diagnostic, the
// comparison with the file on disk, definition, rename, shutdown and exit.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "program.h"
#include "test_util.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// The URI of path's letters, each byte that is not unreserved escaped as %HH.
std::string Escaped(const std::string& path, bool keep_colon) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri;
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~' ||
        (keep_colon && c == ':')) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

fs::path PathOf(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

struct UriForm {
  const char* label;
  std::string uri;
};

// The forms of a file's URI that editors send on this system.
std::vector<UriForm> UrisOf(const std::string& path) {
#ifdef _WIN32
  // As Windows writes the path: a drive, and backslashes.
  const std::u8string absolute = fs::absolute(PathOf(path)).generic_u8string();
  const std::string full(absolute.begin(), absolute.end());
  EXPECT_EQ(':', full.size() > 2 ? full[1] : '?') << "no drive in " << full;
  std::string vscode = full;
  vscode[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(vscode[0])));
  return {{"VS Code's: a lower-case drive, the colon escaped", "file:///" + Escaped(vscode, false)},
          {"other clients': the drive as Windows writes it", "file:///" + Escaped(full, true)}};
#else
  return {{"a POSIX path, escaped", "file://" + Escaped(path, false)}};
#endif
}

// Lines: a typo of Thing, a reference to it, its declaration, and a file on disk with a
// mixed CR LF and LF that the editor shows with CR LF throughout.
const std::string kText = "#ZopDic 1.00\r\n*Main\r\n$Thnig $Thing\r\n*Thing\r\nx\r\n";
const std::string kOnDisk = "#ZopDic 1.00\r\n*Main\r\n$Thnig $Thing\r\n*Thing\r\nx\n";

json Position(int line, int character) { return {{"line", line}, {"character", character}}; }

TEST(ZopdicLspProgram, AnEditorsSessionOverPipesWithItsFileUris) {
  const std::string dir = zop_test::MakeTempDir();
  // A name outside code page 932 as well: Hangul, in UTF-8.
  for (const char* name : {"a b.dic", "\xED\x95\x9C.dic"}) {
    const std::string path = dir + "/" + std::string(name);
    std::ofstream(PathOf(path), std::ios::binary) << kOnDisk;
    for (const UriForm& form : UrisOf(path)) {
      SCOPED_TRACE(std::string(form.label) + ": " + form.uri);
      zop_test::LspProgram lsp(ZOPDIC_PATH, {"lsp", "--pause", "0"});
      ASSERT_TRUE(lsp.started());
      json init = lsp.Request("initialize", {{"processId", nullptr}, {"capabilities", json::object()}});
      ASSERT_TRUE(init["result"].contains("capabilities")) << init;
      // The version that `zopdic --version` prints.
      EXPECT_EQ(json({{"name", "zopdic"}, {"version", ZOPDIC_VERSION}}),
                init["result"]["serverInfo"]);
      lsp.Notify("initialized", json::object());
      lsp.Notify("textDocument/didOpen",
                 {{"textDocument",
                   {{"uri", form.uri}, {"languageId", "zopdic"}, {"version", 1}, {"text", kText}}}});
      json published = lsp.AwaitMessage([&](const json& m) {
        return m.value("method", "") == "textDocument/publishDiagnostics" &&
               m["params"]["uri"] == form.uri;
      });
      ASSERT_FALSE(published.is_null()) << "no diagnostics";
      bool typo = false, saving = false;
      for (const json& d : published["params"]["diagnostics"]) {
        const std::string message = d["message"];
        if (message.find("Thnig") != std::string::npos &&
            message.find("Thing") != std::string::npos) {
          typo = true;
          EXPECT_EQ(json({{"start", Position(2, 0)}, {"end", Position(2, 6)}}), d["range"]);
        }
        if (message.rfind("saving from the editor will change the file: the file mixes CR LF "
                          "and LF", 0) == 0) {
          saving = true;
        }
      }
      EXPECT_TRUE(typo) << published;
      EXPECT_TRUE(saving) << "the file on disk was not found: " << published;
      json where = lsp.Request("textDocument/definition", {{"textDocument", {{"uri", form.uri}}},
                                                           {"position", Position(2, 9)}});
      ASSERT_FALSE(where["result"].empty()) << where;
      json location = where["result"].is_array() ? where["result"][0] : where["result"];
      EXPECT_EQ(form.uri, location["uri"]);
      EXPECT_EQ(3, location["range"]["start"]["line"]);
      json renamed = lsp.Request("textDocument/rename", {{"textDocument", {{"uri", form.uri}}},
                                                         {"position", Position(3, 2)},
                                                         {"newName", "Stuff"}});
      ASSERT_TRUE(renamed["result"]["changes"].contains(form.uri)) << renamed;
      EXPECT_EQ(2u, renamed["result"]["changes"][form.uri].size()) << renamed;
      EXPECT_TRUE(lsp.Request("shutdown", nullptr).contains("result"));
      lsp.Notify("exit", nullptr);
      EXPECT_EQ(0, lsp.Finish());
    }
  }
}

}  // namespace
