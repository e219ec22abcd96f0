// memory.cpp -- the memory let go by the server given back to the system, where the C
// library is glibc.
#include "lsp/memory.h"

#include <cstdlib>  // defines __GLIBC__ where glibc is the C library
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zopdic {

// Gives the memory let go back to the system. glibc keeps a block of a document's size,
// once let go, in the arena of the thread that made it, and the worker, which makes the
// analyses, takes its blocks from an arena of its own.
void GiveBackFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace zopdic
