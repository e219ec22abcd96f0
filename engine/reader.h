// reader.h -- reads a dictionary's bytes as text, in pieces of at most 499 bytes.
// CR LF reads as LF, any other CR stays, and a byte 0x1A ends the text. Nothing here
// allocates; the loader and the workbench's scanner both read through it.
#ifndef ZOP_READER_H
#define ZOP_READER_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace zop {

// One read takes the bytes up to and including the next LF, but at most this many.
constexpr int kPieceBytes = 499;
// Room a piece needs: its bytes, the NUL after them, and what reading them many bytes at
// a time may write past them.
constexpr int kPieceRoom = kPieceBytes + 1 + 16;

// The state of one reading: the source, the bytes not yet read, and where the last
// piece stood in it. The positions cost a few stores a piece, so every reader keeps them.
struct PieceReader {
  std::FILE* file = nullptr;             // read in chunks into buffer; null: from memory
  const unsigned char* chunk = nullptr;  // the bytes still to read are chunk[pos, end)
  size_t pos = 0;
  size_t end = 0;
  bool ended = false;                    // the source is exhausted, or 0x1A was read
  uint64_t chunk_offset = 0;             // offset in the source of chunk[0]
  uint32_t line = 1;                     // physical line of the next byte, from 1
  bool at_line_start = true;

  // The last piece read.
  int raw = 0;                 // bytes read, its LF included
  uint32_t piece_line = 0;     // physical line it belongs to
  bool piece_begins_line = false;
  uint64_t piece_offset = 0;   // offset in the source of its first byte

  uint64_t eof_byte_at = UINT64_MAX;  // offset of a 0x1A that ended the text, if one did
  uint32_t eof_byte_line = 0;         // and its line

  unsigned char buffer[1 << 15];  // left uninitialised: StartReading sets the rest
};

// Starts reading the open file from its current position. Never fails.
void StartReading(PieceReader& reader, std::FILE* file);

// Starts reading the size bytes at data, which must outlive the reading. Never fails.
void StartReading(PieceReader& reader, const void* data, size_t size);

// Reads the next piece into piece (kPieceRoom bytes): the bytes up to and including the
// next LF, at most 499, followed by a NUL. Returns the length of its text, which a NUL
// byte ends, or -1 at the end of the text. A read error of the file ends the text.
int ReadPiece(PieceReader& reader, char* piece);

// True when the last piece read ended in its line's LF.
inline bool PieceEndsLine(const PieceReader& reader, const char* piece) {
  return reader.raw > 0 && piece[reader.raw - 1] == '\n';
}

}  // namespace zop

#endif  // ZOP_READER_H
