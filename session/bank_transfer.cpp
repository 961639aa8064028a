/*
 * Runs an import or export of a patch bank as a request and answer exchange, one entry or run of
 * empty entries at a time. A begin call prepares the shared bank array and range, then asks the
 * device to begin; its answer triggers the first step. Each step sends one request for the entry
 * at next, and only an accepted answer moves next on and arms the step timer for the following
 * one. The watchdog repeats whatever is unanswered. Completion, cancelling, disconnection and
 * giving up all end in finish.
 */
#include "session/bank_transfer.h"

#include "model/ops.h"
#include "model/readwrite.h"
#include "link/remote_protocol.h"
#include "model/transaction.h"

#include <cstring>

VREBankTransfer::VREBankTransfer(VREBankTransferHost& h, VREScheduler& s) : host(h), scheduler(s) {}

// Compares the stored forms, so a patch that passes the first test but differs from the default in
// any written byte still travels as a full patch. The default's record is built once, on the first
// call.
bool VREBankTransfer::isEmptyEntry(const synth_patch_t& patch) {
    if (!synth_patch_is_empty(patch)) return false;
    static const struct DefaultRecord {
        uint8_t bytes[synth_patch_write_size];
        DefaultRecord() { synth_patch_write(synth_patch_default(), bytes); }
    } defaultRecord;
    uint8_t record[synth_patch_write_size];
    synth_patch_write(patch, record);
    return std::memcmp(record, defaultRecord.bytes, sizeof record) == 0;
}

// Source must hold a patch for each entry, but only for the duration of this call, since the steps
// and their repeats read the copy in bank. Refused during an operation, which is still using that
// copy.
bool VREBankTransfer::beginImport(const synth_patch_t* source, bool reset) {
    if (op != VREBankOperation::none || source == nullptr) return false;
    for (unsigned i = 0; i < entries; ++i) {
        bank[i] = source[i];
        bank[i].name_end = 0;
        synth_patch_clamp_to_types(bank[i].param);
    }
    resetting = reset;
    rangeFirst = 0;
    rangeEnd = entries;
    begin(VREBankOperation::import);
    return true;
}

bool VREBankTransfer::beginImportRange(const synth_patch_t* patches, unsigned first, unsigned count) {
    // The order matters: first is known to be below entries before the subtraction, so it cannot
    // wrap, and first + count is never formed from unchecked values. With 200 entries and first
    // 198, count may be at most 2.
    if (op != VREBankOperation::none || patches == nullptr || count == 0 || first >= entries || count > entries - first)
        return false;
    // Entries outside the range are never sent; they become defaults so that nothing of an earlier
    // operation stays in bank.
    for (unsigned i = 0; i < entries; ++i) bank[i] = synth_patch_default();
    for (unsigned i = 0; i < count; ++i) {
        bank[first + i] = patches[i];
        bank[first + i].name_end = 0;
        synth_patch_clamp_to_types(bank[first + i].param);
    }
    resetting = false;
    rangeFirst = first;
    rangeEnd = first + count;
    begin(VREBankOperation::import);
    return true;
}

bool VREBankTransfer::beginExport() {
    if (op != VREBankOperation::none) return false;
    resetting = false;
    rangeFirst = 0;
    rangeEnd = entries;
    begin(VREBankOperation::exportBank);
    return true;
}

// Callers set the range first, because next starts from it. All state is reset before report and
// sendBegin call out to the host.
void VREBankTransfer::begin(VREBankOperation operation) {
    op = operation;
    next = rangeFirst;
    started = false;
    exported = false;
    unreadableAnswers = unreadable = 0;
    repeats = 0;
    stopTimers();
    report();
    sendBegin();
}

void VREBankTransfer::sendBegin() {
    uint8_t payload[1];
    host.bankSend(payload, remote_build_command(VRERemoteCommandBankBegin, payload));
    scheduler.startTimer(VRETimerId::bankWatchdog, watchdogMs);
}

void VREBankTransfer::cancel() {
    if (op == VREBankOperation::none) return;
    finish(VREBankOutcome::cancelled, true);
}

void VREBankTransfer::abandon(bool endOnDevice) {
    if (op == VREBankOperation::none) return;
    finish(VREBankOutcome::disconnected, endOnDevice);
}

// The closing order matters: progress is reported while op is still set, so the host sees the
// operation at its full count. The state is cleared before bankOperationDidEnd, so the host can
// begin another operation from that call.
void VREBankTransfer::finish(VREBankOutcome outcome, bool end) {
    const VREBankOperation was = op;
    stopTimers();
    // A patch still going out in chunks would complete after the end, into an entry the
    // operation no longer accounts for.
    if (outcome != VREBankOutcome::finished) host.bankStopChunked();
    if (end) sendEnd();
    if (outcome == VREBankOutcome::finished) report();
    // An export is only of use whole.
    exported = was == VREBankOperation::exportBank && outcome == VREBankOutcome::finished;
    op = VREBankOperation::none;
    started = false;
    host.bankOperationDidEnd(was, outcome);
}

void VREBankTransfer::sendEnd() {
    uint8_t payload[1];
    host.bankSend(payload, remote_build_command(VRERemoteCommandBankEnd, payload));
}

void VREBankTransfer::stopTimers() {
    scheduler.stopTimer(VRETimerId::bankStep);
    scheduler.stopTimer(VRETimerId::bankWatchdog);
}

// ---------------------------------------------------------------------------
// Timers

void VREBankTransfer::stepTimerDidFire() {
    scheduler.stopTimer(VRETimerId::bankStep);
    if (op != VREBankOperation::none && started) step();
}

void VREBankTransfer::watchdogDidFire() {
    scheduler.stopTimer(VRETimerId::bankWatchdog);
    if (op == VREBankOperation::none) return;
    // A maxRepeats of 0 means no limit. With 3, three repeats go out and the fourth firing in a
    // row gives up.
    if (maxRepeats != 0 && repeats >= maxRepeats) {
        finish(VREBankOutcome::noAnswer, true);
        return;
    }
    ++repeats;
    // Repeating is simply stepping again, because next has not moved since the unanswered request.
    if (started)
        step();
    else
        sendBegin();
}

void VREBankTransfer::step() {
    if (op == VREBankOperation::import)
        continueImporting();
    else if (op == VREBankOperation::exportBank)
        continueExporting();
}

void VREBankTransfer::advance(unsigned paceMs) {
    repeats = 0;
    scheduler.startTimer(VRETimerId::bankStep, paceMs);
    scheduler.startTimer(VRETimerId::bankWatchdog, watchdogMs);
}

VREBankProgress VREBankTransfer::progress() const {
    VREBankProgress p;
    p.operation = op;
    p.resetting = resetting;
    p.total = rangeEnd - rangeFirst;
    // Counts the entry being worked on, not those completed. For the range 10 to 15 (end
    // excluded), next 12 gives entry 3 of 5 and fraction 0.6; at 15 it stays at 5.
    p.entry = started ? (next < rangeEnd ? next - rangeFirst + 1 : p.total) : 0;
    p.fraction = started ? double(p.entry) / p.total : 0.0;
    return p;
}

void VREBankTransfer::report() { host.bankProgressDidChange(progress()); }

// ---------------------------------------------------------------------------
// Steps

void VREBankTransfer::continueImporting() {
    if (next >= rangeEnd) {
        finish(VREBankOutcome::finished, true);
        return;
    }
    const unsigned i = next;
    report();
    if (isEmptyEntry(bank[i])) {
        // The run stops at the range end, so no entry outside it is emptied on the device. If
        // emptyRunMax were 8, a run from 4 would end at 11 at the latest.
        unsigned last = i;
        while (last + 1 < rangeEnd && last + 1 < i + emptyRunMax && isEmptyEntry(bank[last + 1])) ++last;
        inFlightLast = last;
        uint8_t payload[3];
        host.bankSend(payload, remote_build_bank_empty(uint8_t(i), uint8_t(last), payload));
    } else {
        inFlightLast = i;
        uint8_t payload[remote_bank_patch_size];
        const unsigned size = remote_build_bank_write_patch(uint8_t(i), bank[i], payload);
        if (!host.bankSendChunked(payload, size)) {
            // Another transfer is still going out: try again shortly, without counting it
            // as a repeat.
            scheduler.startTimer(VRETimerId::bankStep, stepEmptyMs);
            return;
        }
    }
    // Counts from the hand-over, so for a patch sent in chunks the wait includes the time they
    // take to go out.
    scheduler.startTimer(VRETimerId::bankWatchdog, watchdogMs);
}

void VREBankTransfer::continueExporting() {
    if (next >= entries) {
        finish(VREBankOutcome::finished, true);
        return;
    }
    report();
    uint8_t payload[2];
    // The device may answer with this one patch or with a run of empty entries starting here.
    host.bankSend(payload, remote_build_bank_read_patch(uint8_t(next), payload));
    scheduler.startTimer(VRETimerId::bankWatchdog, watchdogMs);
}

// ---------------------------------------------------------------------------
// Answers

void VREBankTransfer::received(const uint8_t* payload, unsigned size) {
    if (op == VREBankOperation::none || payload == nullptr || size == 0) return;
    switch (payload[0]) {
        case VRERemoteCommandBankBegin:
            receiveReady();
            break;
        case VRERemoteCommandBankWritePatch:
            if (op == VREBankOperation::import && started) receiveStored(payload, size);
            break;
        case VRERemoteCommandBankReadPatch:
            if (op == VREBankOperation::exportBank && started) receivePatch(payload, size);
            break;
        case VRERemoteCommandBankEmptyPatches:
            if (op == VREBankOperation::exportBank && started) receiveEmptyRun(payload, size);
            break;
        default:
            break;
    }
}

void VREBankTransfer::receiveReady() {
    // A repeated begin request can be answered twice; a second answer must not send a step again.
    if (started) return;
    started = true;
    repeats = 0;
    scheduler.stopTimer(VRETimerId::bankWatchdog);
    step();
}

void VREBankTransfer::receiveStored(const uint8_t* payload, unsigned size) {
    uint8_t first = 0, last = 0;
    // The range must be the step in flight or a beginning of it: a last entry beyond what
    // was sent would count entries as stored that the device never got.
    if (!remote_parse_bank_stored(payload, size, first, last)) return;
    if (first != next || last < first || last > inFlightLast) return;
    bool allEmpty = true;
    for (unsigned i = first; i <= last; ++i) allEmpty = allEmpty && isEmptyEntry(bank[i]);
    // The device may confirm only part of a run: if 4 to 11 was sent and 4 to 7 is confirmed, the
    // next step continues at 8. A duplicate of that answer then fails the test against next.
    next = unsigned(last) + 1;
    host.bankEntriesDidChange(first, last);
    advance(allEmpty ? stepEmptyMs : stepPatchMs);
}

void VREBankTransfer::receivePatch(const uint8_t* payload, unsigned size) {
    uint8_t slot = 0;
    const uint8_t* record = nullptr;
    if (!remote_parse_bank_patch(payload, size, slot, record) || slot != next) return;
    // A lost or repeated chunk makes the answer shorter (it never completes) or longer, with
    // the record shifted past the repeated chunk; such an answer is never read (a shifted
    // record may read well) and never settled for a default patch: the device's patch is
    // there and comes whole on another try, however many a repeating wire takes.
    if (size != remote_bank_patch_size) {
        // Shares its count with the watchdog. The timers are armed directly because advance would
        // reset repeats and the limit would never be reached.
        if (maxRepeats != 0 && ++repeats > maxRepeats) {
            finish(VREBankOutcome::noAnswer, true);
            return;
        }
        scheduler.startTimer(VRETimerId::bankStep, stepPatchMs);
        scheduler.startTimer(VRETimerId::bankWatchdog, watchdogMs);
        return;
    }
    synth_patch_t patch{};
    if (!synth_patch_read(patch, record)) {
        // Perhaps damaged on the way: ask again before settling for a default patch.
        if (++unreadableAnswers <= unreadableRetries) {
            advance(stepPatchMs);
            return;
        }
        patch = synth_patch_default();
        ++unreadable;
    }
    unreadableAnswers = 0;
    patch.name_end = 0;
    bank[next] = patch;
    host.bankEntriesDidChange(next, next);
    ++next;
    advance(stepPatchMs);
}

void VREBankTransfer::receiveEmptyRun(const uint8_t* payload, unsigned size) {
    uint8_t first = 0, end = 0;
    // An end at the index itself would make no progress and be asked again for ever.
    if (!remote_parse_bank_empty_run(payload, size, first, end) || first != next || end <= first) return;
    // Here end is one past the run, unlike the inclusive last of a stored answer: 4 and 9 fill
    // entries 4 to 8, and reading resumes at 9.
    for (unsigned i = first; i < end; ++i) bank[i] = synth_patch_default();
    unreadableAnswers = 0;
    next = end;
    host.bankEntriesDidChange(first, unsigned(end) - 1);
    advance(stepEmptyMs);
}
