// The editor's side of the wire, built from the shared codecs, for driving the
// simulated device in tests.
#pragma once

#include "link/chop.h"
#include "sim/device.h"
#include "link/live_frame.h"
#include "link/midi_sysex.h"
#include "link/remote_protocol.h"

#include <cstring>
#include <string>
#include <vector>

struct SimHarness {
    using Bytes = std::vector<uint8_t>;

    VRESimDevice device;
    uint32_t now = 1000;
    // Complete payloads received from the device, chunks reassembled, in order.
    std::vector<Bytes> payloads;
    // Raw live messages as received, before reassembly (to see chunking).
    std::vector<Bytes> messages;
    // Other SysEx messages (the handshake answer): data bytes between F0 and F7.
    std::vector<Bytes> foreign;

    explicit SimHarness(const VRESimOptions& options = VRESimOptions()) : device(options) {
        device.setOutput([this](const uint8_t* m, unsigned n) { raw.insert(raw.end(), m, m + n); });
    }

    void sendBytes(const Bytes& bytes) { device.receive(bytes.data(), unsigned(bytes.size()), now); }

    void send(const Bytes& payload) {
        uint8_t message[remote_message_capacity];
        const unsigned n = remote_frame_write(payload.data(), unsigned(payload.size()), message, sizeof message);
        device.receive(message, n, now);
    }

    // As the editor sends long payloads: chunks of at most 127 bytes.
    void sendChunked(const Bytes& payload) {
        chop_writer writer;
        writer.reset(payload.data(), unsigned(payload.size()));
        uint8_t chunk[128];
        chunk[0] = VRERemoteCommandChunk;
        while (unsigned c = writer.process(chunk + 1, 127)) send(Bytes(chunk, chunk + 1 + c));
    }

    void handshake() {
        uint8_t request[remote_handshake_request_size];
        const unsigned n = remote_build_handshake_request(request);
        sendBytes(Bytes(request, request + n));
    }

    // Lets time pass and collects what the device sent.
    void advance(uint32_t ms = 0) {
        now += ms;
        device.process(now);
        for (uint8_t b : raw)
            splitter.process(b, [this](const uint8_t* data, unsigned size, bool error) {
                if (!error) take(data, size);
            });
        raw.clear();
    }

    // Sends a request and returns the payloads that came back.
    std::vector<Bytes> ask(const Bytes& payload) {
        payloads.clear();
        send(payload);
        advance();
        return payloads;
    }

    Bytes askOne(const Bytes& payload) {
        std::vector<Bytes> answers = ask(payload);
        return answers.size() == 1 ? answers[0] : Bytes();
    }

private:
    Bytes raw;
    midi_sysex_buffer<4096> splitter;
    chop_reader_buffered<8192> chunks;

    void take(const uint8_t* data, unsigned size) {
        remote_packet_t packet;
        if (!remote_frame_read(data, size, packet)) {
            foreign.emplace_back(data, data + size);
            return;
        }
        messages.emplace_back(packet.data, packet.data + packet.size);
        if (packet.size >= 2 && packet.data[0] == VRERemoteCommandChunk) {
            if (chunks.process(packet.data + 1, packet.size - 1))
                payloads.emplace_back(chunks.data(), chunks.data() + chunks.size());
            return;
        }
        payloads.emplace_back(packet.data, packet.data + packet.size);
    }
};
