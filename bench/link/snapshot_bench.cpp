// Costs of the feedback path per answer: building a difference stream on the device
// side, applying it and decoding the snapshot on the editor side.
#include "link/snapshot.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// Two images that differ in about one byte of `every`.
void make_images(unsigned size, unsigned every, std::vector<uint8_t>& a, std::vector<uint8_t>& b) {
    a.assign(size, 0);
    b.assign(size, 0);
    uint32_t x = 12345;
    for (unsigned i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        a[i] = uint8_t(x >> 16) & 0x7F;
        b[i] = (x >> 8) % every == 0 ? uint8_t(a[i] ^ 0x11) : a[i];
    }
}

void BM_DiffstreamWrite(benchmark::State& state) {
    const unsigned size = unsigned(state.range(0));
    std::vector<uint8_t> a, b, out(diffstream_bound(size));
    make_images(size, unsigned(state.range(1)), a, b);
    for (auto _ : state) {
        unsigned n = diffstream_write(a.data(), b.data(), size, out.data(), unsigned(out.size()));
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
}
// The snapshot wire form and the screen, with sparse and dense changes.
BENCHMARK(BM_DiffstreamWrite)->Args({185, 8})->Args({185, 1})->Args({1056, 50})->Args({1056, 1});

void BM_DiffstreamApplyAndDecode(benchmark::State& state) {
    std::vector<uint8_t> a, b, stream(diffstream_bound(synth_patch_snapshot_wire_size));
    make_images(synth_patch_snapshot_wire_size, 4, a, b);
    stream.resize(
        diffstream_write(a.data(), b.data(), synth_patch_snapshot_wire_size, stream.data(), unsigned(stream.size())));
    uint8_t image[synth_patch_snapshot_image_size] = {};
    synth_patch_snapshot_t s;
    unsigned now = 0;
    for (auto _ : state) {
        diffstream_parse(stream.data(), unsigned(stream.size()), image, sizeof image);
        synth_patch_snapshot_read(s, image, now += 30);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_DiffstreamApplyAndDecode);

} // namespace
