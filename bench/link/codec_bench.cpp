/*
 * Times the escaping of a 4096-byte payload there and back, and the compression and decompression
 * of one stored patch record. Inputs come from fixed seeds and are built before the timed loops,
 * so runs stay comparable. Both heatshrink benchmarks take the same record and count its 1024
 * uncompressed bytes, so their throughputs can be set side by side.
 */
#include "tests/model/patch_fixtures.h"
#include "link/heatshrink.h"
#include "model/readwrite.h"
#include "link/sysex8.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

std::vector<uint8_t> random_bytes(size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> out(size);
    for (auto& b : out) b = uint8_t(rng());
    return out;
}

// The 1024-byte stored form of a random patch.
std::vector<uint8_t> patch_like_record() {
    std::mt19937 rng(42);
    const synth_patch_t patch = random_valid_patch(rng);
    std::vector<uint8_t> out(synth_patch_write_size);
    synth_patch_write(patch, out.data());
    return out;
}

void EscapeUnescape4K(benchmark::State& state) {
    const auto payload = random_bytes(4096, 1);
    std::vector<uint8_t> escaped(2 * payload.size());
    std::vector<uint8_t> back(payload.size());
    for (auto _ : state) {
        // The parse is given the length n just assembled, not the buffer's full 8192 bytes.
        const unsigned n = sysex8_assemble(payload.data(), unsigned(payload.size()), escaped.data());
        benchmark::DoNotOptimize(sysex8_parse(escaped.data(), n, back.data(), unsigned(back.size())));
        benchmark::ClobberMemory();
    }
    // Each iteration counts as 4096 bytes, although the payload passes both ways.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(payload.size()));
}
BENCHMARK(EscapeUnescape4K);

void HeatshrinkEncodePatchRecord(benchmark::State& state) {
    const auto record = patch_like_record();
    std::vector<uint8_t> out(1540);
    for (auto _ : state)
        benchmark::DoNotOptimize(heatshrink_encode(record.data(), 1024, out.data(), unsigned(out.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * 1024);
}
BENCHMARK(HeatshrinkEncodePatchRecord);

void HeatshrinkDecodePatchRecord(benchmark::State& state) {
    const auto record = patch_like_record();
    std::vector<uint8_t> packed(1540);
    // Compression runs once, outside the timing. Cutting packed to the returned length keeps the
    // unused tail of the 1540 bytes out of the decoder's input.
    packed.resize(heatshrink_encode(record.data(), 1024, packed.data(), unsigned(packed.size())));
    std::vector<uint8_t> out(1025);
    for (auto _ : state)
        benchmark::DoNotOptimize(heatshrink_decode(packed.data(), unsigned(packed.size()), out.data(), 1025));
    state.SetBytesProcessed(int64_t(state.iterations()) * 1024);
}
BENCHMARK(HeatshrinkDecodePatchRecord);

} // namespace
