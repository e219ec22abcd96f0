// memory.h -- what the server does so that the memory of a large document, once let go,
// goes back to the system. Internal to lsp/; does nothing where the C library is not glibc.
#ifndef ZOPDIC_LSP_MEMORY_H
#define ZOPDIC_LSP_MEMORY_H

namespace zopdic {

// Gives the memory let go back to the system. Never fails.
void GiveBackFreedMemory();

// Has every thread of the process take its memory from one arena, so that what one thread
// lets go serves the next and GiveBackFreedMemory can give all of it back. Called before
// the server's threads start. Never fails.
void KeepOneMallocArena();

}  // namespace zopdic

#endif  // ZOPDIC_LSP_MEMORY_H
