// Costs on the editor's side of the real-time feedback: one snapshot answer applied to
// the kept image and decoded, and one frame of the device's display reassembled and
// decompressed.
#include "link/heatshrink.h"
#include "link/screen_assembler.h"
#include "link/snapshot.h"
#include "link/snapshot_receiver.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// A busy patch: every level and trigger age moves, a third of the modulated entries
// change, the load wobbles. Returns the difference stream from a to b.
std::vector<uint8_t> busy_answer(uint8_t* a, uint8_t* b, uint32_t& x) {
    std::memcpy(b, a, synth_patch_snapshot_wire_size);
    for (unsigned i = 0; i < synth_patch_snapshot_wire_size; ++i) {
        x = x * 1103515245u + 12345u;
        const bool moves = i >= synth_patch_snapshot_offset_levels || (i % 3 == 2 && (x >> 20) % 3 == 0);
        if (moves) b[i] = uint8_t((x >> 16) & 0x7F);
    }
    std::vector<uint8_t> stream(diffstream_bound(synth_patch_snapshot_wire_size));
    stream.resize(diffstream_write(a, b, synth_patch_snapshot_wire_size, stream.data(), unsigned(stream.size())));
    return stream;
}

void BM_SnapshotReceiverBusyAnswer(benchmark::State& state) {
    // A ring of precomputed answers, so each iteration applies a real change.
    constexpr unsigned ring = 64;
    uint8_t images[ring + 1][synth_patch_snapshot_wire_size] = {};
    std::vector<std::vector<uint8_t>> answers;
    uint32_t x = 99;
    for (unsigned i = 0; i < ring; ++i) answers.push_back(busy_answer(images[i], images[i + 1], x));
    snapshot_receiver receiver;
    unsigned now = 0, k = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        const auto& a = answers[k++ % ring];
        receiver.process(a.data(), unsigned(a.size()), now += 30);
        bytes += a.size();
        benchmark::DoNotOptimize(receiver.snapshot);
    }
    state.SetBytesProcessed(int64_t(bytes));
}
BENCHMARK(BM_SnapshotReceiverBusyAnswer);

// A display showing a few lines of text: glyph-like columns with blank gaps.
std::vector<uint8_t> text_screen(unsigned shift) {
    static const uint8_t glyphs[] = {0x7E, 0x11, 0x11, 0x7E, 0x00, 0x7F, 0x49, 0x49, 0x36, 0x00,
                                     0x3E, 0x41, 0x41, 0x22, 0x00, 0x7F, 0x41, 0x41, 0x3E, 0x00};
    std::vector<uint8_t> s(screen_image_size, 0);
    for (unsigned page = 0; page < screen_page_count; page += 2)
        for (unsigned c = 0; c < 100; ++c)
            s[page * screen_page_columns + screen_first_column + c] = glyphs[(c + shift + page) % sizeof glyphs];
    return s;
}

// The packets the device sends for one frame, 120 compressed bytes each.
std::vector<std::vector<uint8_t>> frame_packets(const std::vector<uint8_t>& frame, bool full) {
    std::vector<uint8_t> compressed(screen_decode_capacity);
    compressed.resize(
        heatshrink_encode(frame.data(), unsigned(frame.size()), compressed.data(), unsigned(compressed.size())));
    std::vector<std::vector<uint8_t>> packets;
    for (size_t pos = 0; pos < compressed.size(); pos += 120) {
        const size_t n = std::min<size_t>(120, compressed.size() - pos);
        uint8_t flags = uint8_t((pos == 0 ? remote_screen_flag_first : 0) |
                                (pos + n >= compressed.size() ? remote_screen_flag_last : 0) |
                                (pos == 0 && full ? remote_screen_flag_full : 0));
        std::vector<uint8_t> p{flags};
        p.insert(p.end(), compressed.begin() + long(pos), compressed.begin() + long(pos + n));
        packets.push_back(p);
    }
    return packets;
}

void run_frames(benchmark::State& state, const std::vector<std::vector<std::vector<uint8_t>>>& frames) {
    static screen_assembler assembler;
    size_t packets = 0, k = 0;
    for (auto _ : state) {
        for (const auto& p : frames[k++ % frames.size()]) {
            benchmark::DoNotOptimize(assembler.process(p.data(), unsigned(p.size())));
            ++packets;
        }
    }
    state.counters["packets/frame"] = double(packets) / double(state.iterations());
}

void BM_ScreenFullFrame(benchmark::State& state) {
    std::vector<std::vector<std::vector<uint8_t>>> frames;
    for (unsigned i = 0; i < 8; ++i) frames.push_back(frame_packets(text_screen(i), true));
    run_frames(state, frames);
}
BENCHMARK(BM_ScreenFullFrame);

// One line of text changing between frames.
void BM_ScreenChangeListFrame(benchmark::State& state) {
    std::vector<std::vector<std::vector<uint8_t>>> frames;
    std::vector<uint8_t> previous = text_screen(0);
    for (unsigned i = 1; i <= 8; ++i) {
        std::vector<uint8_t> next = previous;
        for (unsigned c = 0; c < 60; ++c)
            next[2 * screen_page_columns + screen_first_column + c] = text_screen(i)[c + screen_first_column];
        std::vector<uint8_t> list(diffstream_bound(screen_image_size));
        list.resize(
            diffstream_write(previous.data(), next.data(), screen_image_size, list.data(), unsigned(list.size())));
        frames.push_back(frame_packets(list, false));
        previous = next;
    }
    run_frames(state, frames);
}
BENCHMARK(BM_ScreenChangeListFrame);

} // namespace
