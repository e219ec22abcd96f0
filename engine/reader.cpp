// reader.cpp -- text-mode pieces from a file or from memory, with their physical lines.
// Runs of bytes that need no translation are copied whole; only LF, CR and 0x1A are
// looked at one by one.
#include "reader.h"

#include <cstring>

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

// The next byte after translation, or EOF.
int NextByte(PieceReader& r) {
  if (r.pos == r.end && !Refill(r)) return EOF;
  int c = r.chunk[r.pos++];
  if (c == 0x1A) {
    r.eof_byte_at = r.chunk_offset + r.pos - 1;
    r.eof_byte_line = r.line;
    r.ended = true;
    r.pos = r.end;
    return EOF;
  }
  if (c == '\r') {
    if (r.pos == r.end && !Refill(r)) return '\r';
    if (r.chunk[r.pos] == '\n') {
      ++r.pos;
      return '\n';
    }
  }
  return c;
}

// The number of bytes before the first LF, CR or 0x1A among the n at p (n if none).
// Each search only looks before what the previous one found.
size_t RunLength(const unsigned char* p, size_t n) {
  static constexpr unsigned char kStops[] = {'\n', '\r', 0x1A};
  for (unsigned char stop : kStops) {
    const void* hit = std::memchr(p, stop, n);
    if (hit) n = static_cast<size_t>(static_cast<const unsigned char*>(hit) - p);
  }
  return n;
}

}  // namespace

void StartReading(PieceReader& reader, std::FILE* file) {
  reader = PieceReader{};
  reader.file = file;
  reader.chunk = reader.buffer;
}

void StartReading(PieceReader& reader, const void* data, size_t size) {
  reader = PieceReader{};
  reader.chunk = static_cast<const unsigned char*>(data);
  reader.end = size;
}

int ReadPiece(PieceReader& r, char* piece) {
  const uint64_t offset = r.chunk_offset + r.pos;
  int n = 0;
  bool lf = false;
  while (n < kPieceBytes) {
    if (r.pos == r.end && !Refill(r)) break;
    const unsigned char* begin = r.chunk + r.pos;
    size_t room = static_cast<size_t>(kPieceBytes - n);
    size_t run = RunLength(begin, r.end - r.pos < room ? r.end - r.pos : room);
    std::memcpy(piece + n, begin, run);
    n += static_cast<int>(run);
    r.pos += run;
    if (n == kPieceBytes) break;
    if (r.pos == r.end) continue;  // the run reached the end of the chunk
    int c = NextByte(r);           // LF, CR (with what follows it) or 0x1A
    if (c == EOF) break;
    piece[n++] = static_cast<char>(c);
    if (c == '\n') {
      lf = true;
      break;
    }
  }
  r.raw = n;
  if (n == 0) return -1;
  piece[n] = '\0';
  r.piece_line = r.line;
  r.piece_begins_line = r.at_line_start;
  r.piece_offset = offset;
  r.at_line_start = lf;
  if (lf) ++r.line;
  return static_cast<int>(std::strlen(piece));
}

}  // namespace zop
