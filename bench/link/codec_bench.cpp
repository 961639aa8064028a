#include "heatshrink.h"
#include "sysex8.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

std::vector<uint8_t> random_bytes(size_t size, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> out(size);
    for (auto& b : out)
        b = uint8_t(rng());
    return out;
}

// 1024 bytes shaped like a stored patch: small values, runs of the no-value marker.
std::vector<uint8_t> patch_like_record()
{
    std::mt19937 rng(42);
    std::vector<uint8_t> out(1024);
    for (size_t i = 0; i < out.size(); ++i) {
        const unsigned r = rng() % 10;
        out[i] = r < 4 ? 0x80 : r < 7 ? uint8_t(rng() % 8) : uint8_t(rng() % 128);
    }
    return out;
}

void EscapeUnescape4K(benchmark::State& state)
{
    const auto payload = random_bytes(4096, 1);
    std::vector<uint8_t> escaped(2 * payload.size());
    std::vector<uint8_t> back(payload.size());
    for (auto _ : state) {
        const unsigned n = sysex8_assemble(payload.data(), unsigned(payload.size()), escaped.data());
        benchmark::DoNotOptimize(sysex8_parse(escaped.data(), n, back.data(), unsigned(back.size())));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(payload.size()));
}
BENCHMARK(EscapeUnescape4K);

void HeatshrinkEncodePatchRecord(benchmark::State& state)
{
    const auto record = patch_like_record();
    std::vector<uint8_t> out(1540);
    for (auto _ : state)
        benchmark::DoNotOptimize(heatshrink_encode(record.data(), 1024, out.data(), unsigned(out.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * 1024);
}
BENCHMARK(HeatshrinkEncodePatchRecord);

void HeatshrinkDecodePatchRecord(benchmark::State& state)
{
    const auto record = patch_like_record();
    std::vector<uint8_t> packed(1540);
    packed.resize(heatshrink_encode(record.data(), 1024, packed.data(), unsigned(packed.size())));
    std::vector<uint8_t> out(1025);
    for (auto _ : state)
        benchmark::DoNotOptimize(heatshrink_decode(packed.data(), unsigned(packed.size()), out.data(), 1025));
    state.SetBytesProcessed(int64_t(state.iterations()) * 1024);
}
BENCHMARK(HeatshrinkDecodePatchRecord);

} // namespace
