// message.h -- the content of a language server message read as JSON, mended first
// where a client sends what JSON does not take: an escape of half a surrogate pair, and
// bytes that are no UTF-8 (Neovim 0.7 sends a file it read undecoded as it is).
#ifndef ZOPDIC_LSP_MESSAGE_H
#define ZOPDIC_LSP_MESSAGE_H

#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/scan.h"
#include "lsp/analysis.h"

namespace zopdic {

// Why the content of a message could not be read.
struct Unread {
  bool syntax = false;  // it is not JSON; else JSON that the server cannot hold
  size_t at = 0;        // the offset in the content where reading stopped
  std::string why;      // "the message is not JSON (at byte 7 of 40)"
};

// Parses content as JSON after mending its strings: an escape \uD800-\uDBFF not followed
// by an escape \uDC00-\uDFFF, and such a low one alone, become \uFFFD; each byte that is
// not part of a valid UTF-8 sequence becomes one U+FFFD. In a string that is the value of
// a member "text", a U+FFFD made from a byte is marked with that byte, and one made from
// half a pair with kLoneHighSurrogate or kLoneLowSurrogate, for TakeRepairedBytes. Never
// throws: returns the discarded value, and says why in unread, when content is not JSON
// even so, holds a number beyond a double's range, nests arrays
// and objects deeper than the server reads, or does not fit in memory.
nlohmann::json ParseMessage(std::string_view content, Unread& unread);

// Replaces the marks that ParseMessage left in a "text" by U+FFFD, and returns the bytes
// they stand for, in order.
std::vector<RepairedByte> TakeRepairedBytes(std::string& text);

// Keeps bytes in step when [begin, end) of the text is replaced by a piece of piece_size
// bytes that holds the repaired bytes in_piece (offsets in the piece).
void SpliceRepairedBytes(std::vector<RepairedByte>& bytes, uint64_t begin, uint64_t end,
                         uint64_t piece_size, const std::vector<RepairedByte>& in_piece);

// What a repaired byte stands for when it is no byte but half a surrogate pair, which
// leaves no byte of its own (values that a byte which is no UTF-8 never has).
constexpr uint8_t kLoneHighSurrogate = 1;
constexpr uint8_t kLoneLowSurrogate = 2;

// What is said of half a surrogate pair (kLoneHighSurrogate, kLoneLowSurrogate), or of a
// byte that a client sent as it is, no UTF-8. With shift_jis, from a
// client that reads a Shift_JIS file and sends the bytes that are no character as they are
// (Neovim with the plugin): 0x80, 0xA0 and 0xFD-0xFF as check says them of the file, and
// a lead byte as one without its second byte, with what each tool writes back of it.
// Otherwise, and for any other byte, as check says it of a file read as UTF-8 ("the byte
// 0x80 cannot begin a UTF-8 character"). With its kind and severity; line and place are
// left to the caller.
Problem RepairedByteProblem(uint8_t byte, bool shift_jis);

// The string or integer at path (member names from the top) in content that is not JSON,
// read as far as it goes; the discarded value when there is none there.
nlohmann::json ReadMemberOfBrokenJson(std::string_view content,
                                      std::initializer_list<std::string_view> path);

}  // namespace zopdic

#endif  // ZOPDIC_LSP_MESSAGE_H
