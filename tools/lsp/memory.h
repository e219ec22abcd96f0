// memory.h -- what the server does so that the memory of a large document, once let go,
// goes back to the system. Internal to lsp/; does nothing where the C library is not glibc.
#ifndef ZOPDIC_LSP_MEMORY_H
#define ZOPDIC_LSP_MEMORY_H

namespace zopdic {

// Gives the memory let go back to the system. Never fails.
void GiveBackFreedMemory();

}  // namespace zopdic

#endif  // ZOPDIC_LSP_MEMORY_H
