// reader.cpp -- text-mode pieces from a file or from memory, with their physical lines.
// Runs of bytes that need no translation are copied many at a time; only LF, CR, 0x1A
// and NUL are looked at one by one.
#include "reader.h"

#include <cstring>

#include "bytes.h"

namespace zop {
namespace {

bool Refill(PieceReader& r) {
  if (r.ended) return false;
  r.chunk_offset += r.end;
  r.pos = 0;
  r.end = r.file ? std::fread(r.buffer, 1, sizeof r.buffer, r.file) : 0;
  if (r.end == 0) r.ended = true;
  return r.end > 0;
}

}  // namespace

namespace {

// Puts the reader at the start of a new text, leaving its buffer as it is.
void Restart(PieceReader& r) {
  r.file = nullptr;
  r.chunk = nullptr;
  r.pos = 0;
  r.end = 0;
  r.ended = false;
  r.chunk_offset = 0;
  r.line = 1;
  r.at_line_start = true;
  r.raw = 0;
  r.piece_line = 0;
  r.piece_begins_line = false;
  r.piece_offset = 0;
  r.eof_byte_at = UINT64_MAX;
  r.eof_byte_line = 0;
}

}  // namespace

void StartReading(PieceReader& reader, std::FILE* file) {
  Restart(reader);
  reader.file = file;
  reader.chunk = reader.buffer;
}

void StartReading(PieceReader& reader, const void* data, size_t size) {
  Restart(reader);
  reader.chunk = static_cast<const unsigned char*>(data);
  reader.end = size;
}

int ReadPiece(PieceReader& r, char* piece) {
  const uint64_t offset = r.chunk_offset + r.pos;
  int n = 0;
  int text_length = -1;  // where the first NUL stands, if the piece holds one
  bool lf = false;
  while (n < kPieceBytes) {
    if (r.pos == r.end && !Refill(r)) break;
    size_t room = static_cast<size_t>(kPieceBytes - n);
    size_t left = r.end - r.pos;
    size_t run = CopyPlainRun(piece + n, r.chunk + r.pos, left < room ? left : room, left);
    n += static_cast<int>(run);
    r.pos += run;
    if (n == kPieceBytes || r.pos == r.end) continue;
    unsigned char c = r.chunk[r.pos++];  // LF, CR, NUL or 0x1A
    if (c == '\n') {
      piece[n++] = '\n';
      lf = true;
      break;
    }
    if (c == '\r') {  // CR LF reads as LF; any other CR stays
      if ((r.pos < r.end || Refill(r)) && r.chunk[r.pos] == '\n') {
        ++r.pos;
        piece[n++] = '\n';
        lf = true;
        break;
      }
      piece[n++] = '\r';
      continue;
    }
    if (c == 0) {  // a NUL ends the text, not the piece
      if (text_length < 0) text_length = n;
      piece[n++] = '\0';
      continue;
    }
    r.eof_byte_at = r.chunk_offset + r.pos - 1;  // 0x1A ends the text
    r.eof_byte_line = r.line;
    r.ended = true;
    r.pos = r.end;
    break;
  }
  r.raw = n;
  if (n == 0) return -1;
  piece[n] = '\0';
  r.piece_line = r.line;
  r.piece_begins_line = r.at_line_start;
  r.piece_offset = offset;
  r.at_line_start = lf;
  if (lf) ++r.line;
  return text_length < 0 ? n : text_length;
}

}  // namespace zop
