// SHA-256, for the library's patch fingerprints: a digest that no two different patches
// share in practice, so the fingerprint alone can identify a patch.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

std::array<uint8_t, 32> VRESha256(const uint8_t* data, size_t size);
