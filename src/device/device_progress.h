// Transfer progress of firmware installations, reported per thread. After every data block
// the headset acknowledges, the device link calls the hook of the thread that runs the
// installation with the blocks sent so far and the blocks of the whole installation, every
// section included. The console output of the installation is not affected.
#pragma once

#include <cstddef>
#include <cstdint>

// Called on the installing thread; 1 <= blocks_sent <= blocks_total. Must not call back into
// the device link.
using transfer_progress_callback = void (*)(uint32_t blocks_sent, uint32_t blocks_total,
                                            void* context);

// Sets this thread's hook until it is cleared with a null callback. Installations running on
// other threads do not see it.
void device_set_transfer_progress(transfer_progress_callback callback, void* context);

// Data blocks needed for a section of `size` bytes.
uint32_t device_transfer_blocks(uint64_t size);

// For the family installations: an installation of `blocks_total` data blocks starts on this
// thread, and one more of its blocks was acknowledged. Blocks sent outside an installation
// (no begin, or after device_transfer_end) are not reported.
void device_transfer_begin(uint32_t blocks_total);
void device_transfer_block();
void device_transfer_end();
