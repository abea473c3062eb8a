#pragma once

namespace zeltak {

// Gives memory the program has freed back to the system, where the allocator would keep it
// mapped for later (glibc keeps what lies below the top of the heap unless asked).
void returnFreedMemory();

} // namespace zeltak
