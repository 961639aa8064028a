/*
 * Sends one payload as a series of chunk messages, with writer holding what is still to go. send()
 * puts out the first chunk itself and timerDidFire() the others; the call that empties writer also
 * stops the timer and releases a waiting save.
 */
#include "session/chunk_sender.h"

#include "link/remote_protocol.h"

VREChunkSender::VREChunkSender(VREChunkSenderHost& h, VREScheduler& s) : host(h), scheduler(s) {}

bool VREChunkSender::send(const uint8_t* payload, unsigned size, bool replace) {
    if (isSending() && !replace) return false;
    // A save already waiting is kept and now follows the new payload.
    if (!writer.reset(payload, size)) return false;
    timerDidFire();
    // No timer is needed when the first chunk took the whole payload.
    if (isSending()) scheduler.startTimer(VRETimerId::chunk, periodMs);
    return true;
}

void VREChunkSender::save() {
    if (isSending())
        saveAfterChunks = true;
    else
        sendSaveRequest();
}

void VREChunkSender::timerDidFire() {
    uint8_t chunk[1 + chunkSize];
    chunk[0] = VRERemoteCommandChunk;
    if (const unsigned n = writer.process(chunk + 1, chunkSize)) host.chunkSend(chunk, 1 + n);
    if (!isSending()) {
        scheduler.stopTimer(VRETimerId::chunk);
        // The host sends what it held back first, so that the save comes after it.
        host.chunksDidGoOut();
        if (saveAfterChunks) {
            saveAfterChunks = false;
            sendSaveRequest();
        }
    }
}

void VREChunkSender::finishForSave() {
    // Each call sends one chunk; the last one sends the save as well.
    while (saveAfterChunks && isSending()) timerDidFire();
}

void VREChunkSender::finish() {
    while (isSending()) timerDidFire();
}

void VREChunkSender::stop() {
    scheduler.stopTimer(VRETimerId::chunk);
    writer.reset();
    saveAfterChunks = false;
}

void VREChunkSender::sendSaveRequest() {
    uint8_t payload[1];
    host.chunkSend(payload, remote_build_command(VRERemoteCommandSave, payload));
}
