// The editor's bank operation on the simulated device: patches written, emptied and
// read slot by slot, each acknowledged.
#include "sim/device_internal.h"

#include "link/remote_protocol.h"

void VRESimDevice::handleBankWrite(const uint8_t* p, unsigned n, uint32_t now) {
    uint8_t slot;
    synth_patch_t patch;
    // A record that does not read is not stored and not acknowledged.
    if (!remote_parse_bank_write_patch(p, n, slot, patch)) return;
    bank_[slot] = patch;
    if (slot == current_number_) bank_current_written_ = true;
    sendStored(slot, slot, now);
}

void VRESimDevice::handleBankEmpty(const uint8_t* p, unsigned n, uint32_t now) {
    uint8_t first, last;
    if (!remote_parse_bank_empty(p, n, first, last)) return;
    for (unsigned i = first; i <= last; ++i) bank_[i] = synth_patch_default();
    if (current_number_ >= first && current_number_ <= last) bank_current_written_ = true;
    sendStored(first, last, now);
}

void VRESimDevice::handleBankRead(const uint8_t* p, unsigned n, uint32_t now) {
    uint8_t first;
    if (!remote_parse_bank_read_patch(p, n, first)) return;
    if (synth_patch_is_empty(bank_[first]) && !options_.choices.empty_slots_as_patches) {
        // A run of empty slots is reported in one answer.
        unsigned end = first + 1u;
        while (end < bank_size && synth_patch_is_empty(bank_[end])) ++end;
        uint8_t run[3];
        sendPayload(run, remote_build_bank_empty_run(first, uint8_t(end), run), now);
        return;
    }
    uint8_t payload[remote_bank_patch_size];
    sendPayload(payload, remote_build_bank_patch(first, bank_[first], payload), now);
}

void VRESimDevice::sendStored(uint8_t first, uint8_t last, uint32_t now) {
    uint8_t ack[3];
    unsigned size = remote_build_bank_stored(first, last, ack);
    // The last slot may be given even when it is the first.
    if (size == 2 && options_.choices.stored_as_range) ack[size++] = last;
    sendPayload(ack, size, now);
}
