#pragma once
// The engine's memory pool: fixed-size blocks in thirteen size classes, carved from large chunks.
// Requests above 256 bytes, and every request when the program runs with "/disablemempool", go to
// the C heap; the free, reallocate and size functions accept pointers of both kinds. Any thread may
// call them. A twice-freed or overwritten block stops the process with a report on standard error.

#include <cstddef>

void* mp_alloc(unsigned size);
void mp_free(void* p);
void* mp_realloc(void* p, unsigned size);
unsigned mp_size(void* p);

// The entry points the engine's containers allocate through.
void* ks_allocate(std::size_t size);
void* ks_reallocate(void* p, std::size_t size);
void ks_deallocate(void* p);

// True when the command line switched the pool off; every call then goes to the C heap.
bool mp_isSwitchedOff();

// The payload of the pool block in use that holds `address`; null for any other address (the C
// heap's, a free block's, or every address while the pool is switched off). Tells where memory
// came from.
void* mp_blockContaining(const void* address);
