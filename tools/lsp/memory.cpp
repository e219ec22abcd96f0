// memory.cpp -- the memory let go by the server given back to the system, where the C
// library is glibc.
#include "lsp/memory.h"

#include <cstdlib>  // defines __GLIBC__ where glibc is the C library
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zopdic {

// Gives the memory let go back to the system. glibc keeps a block of a document's size,
// once let go, in the arena it came from; malloc_trim gives back the free pages of every
// arena, but the free top of its heap only for the main arena.
void GiveBackFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

// glibc gives a thread that allocates while another holds the arena's lock an arena of its
// own: the worker, which makes the analyses, would keep the freed blocks of a document's
// size there, which the reading thread never reuses and malloc_trim cannot give back.
void KeepOneMallocArena() {
#if defined(__GLIBC__)
  mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace zopdic
