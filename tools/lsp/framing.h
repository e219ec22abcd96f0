// framing.h -- the language server's input stream cut into messages: headers of
// "Name: value" lines that end at an empty line, then Content-Length bytes of content.
// A stream that goes wrong is found again: after bytes that are no header, the reader
// looks for the next "Content-Length:" and goes on from there.
#ifndef ZOPDIC_LSP_FRAMING_H
#define ZOPDIC_LSP_FRAMING_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace zopdic {

struct FrameReader {
  size_t longest_header = size_t{64} << 10;    // bytes of a header, its lines together
  size_t longest_message = size_t{256} << 20;  // bytes of a message's content

  enum class State : uint8_t {
    kHeader,    // reading header lines
    kBody,      // reading content
    kSkipBody,  // passing over content longer than longest_message
    kSeeking,   // passing over bytes up to the next "Content-Length:"
  };
  State state = State::kHeader;
  std::string line;         // the header line read so far; while seeking, the last bytes
  size_t header_bytes = 0;  // of the header so far
  bool fields = false;      // a field of the header has been read
  int64_t length = -1;      // its Content-Length, -1 before one
  bool lengths_differ = false;
  bool bad_length = false;
  std::string body;
  size_t body_left = 0;
};

// Called for the content of each whole message (the reader's own string, which the
// callee may take), and with one line for each run of bytes that is skipped.
using FrameContent = std::function<void(std::string& content)>;
using FrameLog = std::function<void(const std::string& line)>;

// Takes bytes of the stream, in pieces of any size. Lines end at LF, with or without a CR
// before it. Skipped, with one line in the log, and found again at the next
// "Content-Length:" (at the start of a line or not, since content is not followed by a
// line end): a line that is no header field, an empty line before any field, a header
// longer than longest_header, one without a Content-Length, with one that is no
// number, or with two that differ. Content longer than longest_message is passed over
// by its length. Memory stays within the two limits.
void FeedFrames(FrameReader& reader, std::string_view bytes, const FrameContent& content,
                const FrameLog& log);

}  // namespace zopdic

#endif  // ZOPDIC_LSP_FRAMING_H
