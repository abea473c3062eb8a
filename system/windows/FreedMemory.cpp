#include "FreedMemory.h"

#include <malloc.h>

namespace zeltak {

// The C library's heap (the process heap under msvcrt) keeps freed blocks committed; _heapmin
// has it give back what it can (HeapCompact).
void returnFreedMemory() {
    _heapmin();
}

} // namespace zeltak
