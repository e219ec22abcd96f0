// stray_test.cpp -- the bytes of a Shift_JIS dictionary that are no character but that the
// library reads, through each face that tells of them: zopdic check, zopdic convert both
// ways, and the real zopdic lsp as each editor sends them and would save them.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "program.h"
#include "test_util.h"

namespace {

using nlohmann::json;

struct Row {
  const char* label;
  std::string byte;       // in the file, before " 雀"
  std::string windows;    // what Windows reads it as, in UTF-8; empty: no character
  std::string told;       // how the warning begins
  bool vscode_keeps;      // VS Code (iconv-lite) writes it back as it was
  std::string vscode;     // the text of the byte as VS Code sends it
};

const std::string kReplacement = "\xEF\xBF\xBD";

const Row kRows[] = {
    {"0x80", "\x80", "\xC2\x80", "the byte 0x80 is no character of Shift_JIS", true, "\xC2\x80"},
    {"0xA0", "\xA0", "\xEF\xA3\xB0", "the byte 0xA0 is no character of Shift_JIS", false,
     kReplacement},
    {"0xFD", "\xFD", "\xEF\xA3\xB1", "the byte 0xFD is no character of Shift_JIS", false,
     kReplacement},
    {"0xFE", "\xFE", "\xEF\xA3\xB2", "the byte 0xFE is no character of Shift_JIS", false,
     kReplacement},
    {"0xFF", "\xFF", "\xEF\xA3\xB3", "the byte 0xFF is no character of Shift_JIS", false,
     kReplacement},
    {"a lead byte without its second byte", "\x81", "",
     "the lead byte 0x81 has no second byte", false, kReplacement},
};

const std::string kHead = "#ZopDic 1.00\n*Main\na";
const std::string kSjisTail = " \x90\x9D\n";    // " 雀"
const std::string kUtf8Tail = " \xE9\x9B\x80\n";

// The diagnostics that the real server publishes for a file at path opened with text (raw
// bytes allowed) by a client of the name given, or of none when it is empty.
std::vector<json> Diagnostics(const std::string& path, const std::string& text,
                              const std::string& client) {
  zop_test::LspProgram lsp(ZOPDIC_PATH, {"lsp", "--pause", "0"});
  EXPECT_TRUE(lsp.started());
  json init = {{"processId", nullptr}, {"capabilities", json::object()}};
  if (!client.empty()) init["clientInfo"] = {{"name", client}, {"version", "1"}};
  lsp.Request("initialize", init);
  lsp.Notify("initialized", json::object());
  const std::string uri = "file://" + path;
  json open = {{"jsonrpc", "2.0"},
               {"method", "textDocument/didOpen"},
               {"params",
                {{"textDocument",
                  {{"uri", uri}, {"languageId", "zopdic"}, {"version", 1}, {"text", "@"}}}}}};
  std::string raw;  // the text as the client sends it: line feeds escaped, other bytes as they are
  for (char c : text) raw += c == '\n' ? std::string("\\n") : std::string(1, c);
  std::string content = open.dump();
  content.replace(content.find("\"@\""), 3, "\"" + raw + "\"");
  lsp.Write("Content-Length: " + std::to_string(content.size()) + "\r\n\r\n" + content);
  json published = lsp.AwaitMessage([&](const json& m) {
    return m.value("method", "") == "textDocument/publishDiagnostics";
  });
  lsp.Request("shutdown", nullptr);
  lsp.Notify("exit", nullptr);
  lsp.Finish();
  if (published.is_null()) return {};
  return published["params"]["diagnostics"].get<std::vector<json>>();
}

// The first diagnostic whose message begins with prefix, or null.
json Find(const std::vector<json>& diagnostics, const std::string& prefix) {
  for (const json& d : diagnostics) {
    if (d["message"].get<std::string>().rfind(prefix, 0) == 0) return d;
  }
  return nullptr;
}

// The bytes of the file at path.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(StrayBytes, EachFaceTellsWhatEachToolMakesOfThem) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.label);
    const std::string sjis = kHead + row.byte + kSjisTail;
    const std::string path = zop_test::WriteTempFile(sjis);
    const std::string dir = path.substr(0, path.rfind('/'));

    // check warns at its place, with what each tool makes of it.
    zop_test::ChildResult check = zop_test::RunProgram(dir, ZOPDIC_PATH, {"check", path});
    EXPECT_EQ(0, check.exit_code) << check.out;
    if (!row.windows.empty()) {
      EXPECT_NE(std::string::npos, check.out.find(path + ":3:2: warning: " + row.told))
          << check.out;
    }

    // convert --to-utf8 writes what Windows reads, and converting that back gives the file.
    zop_test::ChildResult to_utf8 =
        zop_test::RunProgram(dir, ZOPDIC_PATH, {"convert", "--to-utf8", path, "-o", path + ".txt"});
    zop_test::ChildResult back = zop_test::RunProgram(
        dir, ZOPDIC_PATH, {"convert", path + ".txt", "-o", path + ".back"});
    if (row.windows.empty()) {
      EXPECT_EQ(1, to_utf8.exit_code);
    } else {
      EXPECT_EQ(0, to_utf8.exit_code) << to_utf8.err;
      EXPECT_NE(std::string::npos, to_utf8.err.find(":3:2: warning: " + row.told)) << to_utf8.err;
      EXPECT_EQ(kHead + row.windows + kUtf8Tail, Slurp(path + ".txt"));
      EXPECT_EQ(0, back.exit_code) << back.err;
      EXPECT_EQ(sjis, Slurp(path + ".back"));
    }

    // The server, as each editor sends the byte: the byte as it is, at its place, and a
    // change on saving only where the editor writes other bytes.
    struct Client {
      const char* name;
      std::string text;   // the byte as it arrives
      bool tells_byte;    // the diagnostic at the byte names it
      bool saving_changes;
    };
    const Client kClients[] = {
        {"Neovim", kHead + row.byte + kUtf8Tail, true, false},
        {"Visual Studio Code", kHead + row.vscode + kUtf8Tail, row.vscode_keeps,
         !row.vscode_keeps},
        {"", kHead + (row.windows.empty() ? kReplacement : row.windows) + kUtf8Tail,
         !row.windows.empty(), true},
    };
    for (const Client& c : kClients) {
      SCOPED_TRACE(std::string("client: ") + (c.name[0] ? c.name : "unknown"));
      std::vector<json> d = Diagnostics(path, c.text, c.name);
      json at = nullptr;
      for (const json& x : d) {
        if (x["range"]["start"] == json({{"line", 2}, {"character", 1}})) at = x;
      }
      ASSERT_FALSE(at.is_null()) << json(d).dump();
      if (c.tells_byte) {
        EXPECT_EQ("stray-byte", at["code"]) << at;
        EXPECT_EQ(2, at["severity"]) << at;
        EXPECT_EQ(0u, at["message"].get<std::string>().rfind(row.told, 0)) << at;
      }
      json saving = Find(d, "saving from the editor will change the file");
      EXPECT_EQ(c.saving_changes, !saving.is_null()) << json(d).dump();
      if (!saving.is_null() && !row.windows.empty()) {
        EXPECT_NE(std::string::npos, saving["message"].get<std::string>().find(row.told)) << saving;
      }
      EXPECT_TRUE(Find(d, "the editor did not read this file").is_null()) << json(d).dump();
    }
  }
}

}  // namespace
