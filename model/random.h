#pragma once
// The random patch, and the seedable random source it draws from.

#include <cstdint>

#include "model/metapatch.h"
#include "model/ops.h"

// A small seedable random source (splitmix64). The same seed gives the same values
// on every platform, so a seed reproduces a patch. A caller may also supply its own
// 32-bit draw function instead (the generator must cope with any source).
class synth_random_t {
public:
    using draw_t = uint32_t (*)(void* context);

    explicit synth_random_t(uint64_t seed) : state_(seed) {}
    synth_random_t(draw_t draw, void* context) : draw_(draw), context_(context) {}

    uint64_t next64() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint32_t noise32() { return draw_ ? draw_(context_) : static_cast<uint32_t>(next64()); }
    // 0 to 65535.
    uint32_t rnd() { return noise32() >> 16; }
    // 0 to n - 1 (0 for n = 0).
    uint32_t rnd(uint32_t n) { return n == 0 ? 0 : rnd() % n; }
    // True with probability 1/n.
    bool rnd_bool(uint32_t n) { return n <= 1 || rnd() % n == 0; }

private:
    uint64_t state_ = 0;
    draw_t draw_ = nullptr;
    void* context_ = nullptr;
};

// The estimated load, in percent, that a random patch stays under: modules are added
// (or, by a mutation, changed) only while the patch keeps below it.
constexpr float synth_random_load_limit = 85.0f;

// A value of an integer type covering its whole range, minimum to maximum.
uint8_t synth_random_integer(const synth_metapatch_type_t* type, synth_random_t& random);

// Oscillator types the random patch never draws for a free oscillator: the exciters
// (they need a resonator after them), plain white noise, the cymbal and the replicant.
bool synth_random_oscillator_excluded(uint8_t type);

// A seed drawn from the system, for callers that want a new patch each time.
uint64_t synth_random_system_seed();

// Replaces the parameter bytes at data by a random playable patch.
void synth_metapatch_init_random(uint8_t* data, synth_random_t& random);
