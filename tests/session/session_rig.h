#pragma once
// The editor core and the simulated device on one virtual clock, joined by a wire that
// can lose, repeat or alter messages in either direction until told to stop.
#include "sim/device.h"
#include "link/live_frame.h"
#include "link/remote_protocol.h"
#include "session/session.h"
#include "session/virtual_clock.h"

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

struct VREWireFaults {
    double drop = 0.0;
    double duplicate = 0.0;
    double corrupt = 0.0;
};

class VRESessionRig : public VRELinkPort, public VRESessionListener {
public:
    explicit VRESessionRig(const VRESimOptions& options = VRESimOptions(), uint32_t wireSeed = 1)
        : device(options), session(*this, clock, *this), random(wireSeed) {
        clock.onTimer = [this](VRETimerId id) { session.timerDidFire(id); };
        device.setOutput([this](const uint8_t* m, unsigned n) { inbox.emplace_back(m, m + n); });
    }

    VREVirtualClock clock;
    VRESimDevice device;
    VRESession session;
    VRESessionSettings settings;
    VREWireFaults faults;

    // What the core sent, unescaped, in order.
    std::vector<std::vector<uint8_t>> sent;
    // When each of them was sent.
    std::vector<uint32_t> sentTimes;
    // What the core reported of bank operations.
    std::vector<VREBankProgress> progress;
    std::vector<VREBankOutcome> bankEnds;
    unsigned disconnections = 0;
    unsigned unconfirmedSaves = 0;
    unsigned bankChanges = 0;
    std::vector<bool> enabledChanges;
    bool discardAnswer = true;
    unsigned discardQuestions = 0;
    unsigned feedbackClears = 0;
    unsigned snapshotUpdates = 0;
    unsigned loadUpdates = 0;
    // Snapshots shown without a load update just before them, with the snapshot they carry.
    unsigned snapshotsWithoutLoadUpdate = 0;
    // Checked after every step: the editor is never enabled while it is not ready.
    bool enabledWhileNotReady = false;

    // As the connection screen does before the editor starts: the version handshake, whose
    // answer is no live message and never reaches the core.
    void start() {
        uint8_t request[remote_handshake_request_size];
        device.receive(request, remote_build_handshake_request(request), clock.nowMs());
        session.start();
    }

    // One millisecond at a time: timers, then the device, then what it answered.
    void run(uint32_t ms) {
        for (uint32_t i = 0; i < ms; ++i) {
            clock.advance(1);
            device.process(clock.nowMs());
            deliver();
            if (session.isEnabled() && !session.isReady()) enabledWhileNotReady = true;
        }
    }

    // Runs until cond holds or maxMs pass; returns cond.
    bool runUntil(const std::function<bool()>& cond, uint32_t maxMs) {
        for (uint32_t i = 0; i < maxMs && !cond(); ++i) run(1);
        return cond();
    }

    bool waitReady(uint32_t maxMs = 5000) {
        return runUntil([this] { return session.isReady(); }, maxMs);
    }

    // A payload as if it had come from the device.
    void receive(const std::vector<uint8_t>& payload) {
        session.processRemoteResponse(payload.data(), unsigned(payload.size()));
    }

    unsigned countSent(uint8_t code) const {
        unsigned n = 0;
        for (const auto& p : sent) n += !p.empty() && p[0] == code;
        return n;
    }

    static std::string nameOf(const char* name) { return std::string(name, strnlen(name, 16)); }

    // VRELinkPort
    void send(const uint8_t* message, unsigned size) override {
        remote_packet_t packet;
        if (size >= 2 && remote_frame_read(message + 1, size - 2, packet)) {
            sent.emplace_back(packet.data, packet.data + packet.size);
            sentTimes.push_back(clock.nowMs());
        }
        if (chance(faults.drop)) return;
        std::vector<uint8_t> m(message, message + size);
        alter(m);
        device.receive(m.data(), unsigned(m.size()), clock.nowMs());
        if (chance(faults.duplicate)) device.receive(m.data(), unsigned(m.size()), clock.nowMs());
    }
    bool stillExists() override { return !device.vanished(); }

    // VRESessionListener
    VRESessionSettings sessionSettings() override { return settings; }
    void sessionBankDidChange() override { ++bankChanges; }
    void sessionEnabledDidChange(bool on) override { enabledChanges.push_back(on); }
    void sessionDidDisconnect() override { ++disconnections; }
    bool sessionAskDiscardChanges() override {
        ++discardQuestions;
        return discardAnswer;
    }
    void sessionFeedbackDidClear() override { ++feedbackClears; }
    void sessionSnapshotDidUpdate(const synth_patch_snapshot_t& s) override {
        ++snapshotUpdates;
        if (loadUpdates == loadUpdatesAtLastSnapshot || loadSeenAtLastUpdate != s.load) ++snapshotsWithoutLoadUpdate;
        loadUpdatesAtLastSnapshot = loadUpdates;
    }
    void sessionLoadShouldUpdate() override {
        ++loadUpdates;
        loadSeenAtLastUpdate = session.currentSnapshot().load;
    }
    void sessionBankOperationDidProgress(const VREBankProgress& p) override { progress.push_back(p); }
    void sessionBankOperationDidEnd(VREBankOperation, VREBankOutcome outcome) override { bankEnds.push_back(outcome); }
    void sessionSaveWasNotConfirmed() override { ++unconfirmedSaves; }

private:
    unsigned loadUpdatesAtLastSnapshot = 0;
    uint8_t loadSeenAtLastUpdate = 0;

    bool chance(double p) { return p > 0 && std::uniform_real_distribution<double>(0, 1)(random) < p; }

    // One data byte (never the framing) changed to another 7-bit value.
    void alter(std::vector<uint8_t>& m) {
        if (m.size() > 2 && chance(faults.corrupt)) {
            const size_t at = 1 + random() % (m.size() - 2);
            m[at] = uint8_t((m[at] + 1 + random() % 126) & 0x7F);
        }
    }

    // Device messages reach the core outside the device's own process() call, as they
    // would through the receive queue.
    void deliver() {
        while (!inbox.empty()) {
            std::vector<std::vector<uint8_t>> batch;
            batch.swap(inbox);
            for (auto& m : batch) {
                if (chance(faults.drop)) continue;
                alter(m);
                const int copies = chance(faults.duplicate) ? 2 : 1;
                for (int c = 0; c < copies; ++c) {
                    remote_packet_t packet;
                    if (m.size() >= 2 && m.front() == 0xF0 && m.back() == 0xF7 &&
                        remote_frame_read(m.data() + 1, unsigned(m.size() - 2), packet))
                        session.processRemoteResponse(packet.data, packet.size);
                }
            }
        }
    }

    std::vector<std::vector<uint8_t>> inbox;
    std::mt19937 random;
};
