/*
 * Keeps a per-thread hook and block counter: begin sets the total, each acknowledged block raises
 * the count and calls the hook, and end zeroes both. Being thread_local, concurrent installations
 * never share counts.
 */
#include "device/device_progress.h"

#include "device/device_family.h"

namespace {

struct transfer_progress_hook {
    transfer_progress_callback callback = nullptr;
    void* context = nullptr;
};

struct transfer_count {
    uint32_t sent = 0;
    uint32_t total = 0;
};

thread_local transfer_progress_hook t_hook;
thread_local transfer_count t_count;

}  // namespace

void device_set_transfer_progress(transfer_progress_callback callback, void* context) {
    // A null callback also clears the context, so no stale pointer remains.
    t_hook = {callback, callback ? context : nullptr};
}

uint32_t device_transfer_blocks(uint64_t size) {
    // Rounds up: a size of 2*FAMILY_BLOCK_SIZE+1 bytes needs 3 blocks, and 0 bytes needs 0.
    return static_cast<uint32_t>((size + FAMILY_BLOCK_SIZE - 1) / FAMILY_BLOCK_SIZE);
}

void device_transfer_begin(uint32_t blocks_total) {
    t_count = {0, blocks_total};
}

void device_transfer_block() {
    // A section that grew between the size check and the transfer cannot push past the total.
    if (t_count.sent >= t_count.total) return;
    ++t_count.sent;
    if (t_hook.callback) t_hook.callback(t_count.sent, t_count.total, t_hook.context);
}

void device_transfer_end() {
    t_count = {};
}
