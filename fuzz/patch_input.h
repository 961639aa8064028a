// Splits a fuzz input into the 960 parameter bytes of a patch (zero-padded when the input
// is shorter) and the bytes after them, which each target reads as its own records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "model/metapatch.h"

struct fuzz_patch_input {
    uint8_t data[synth_patch_param_size];
    const uint8_t* rest = nullptr;
    size_t rest_size = 0;

    fuzz_patch_input(const uint8_t* in, size_t size) {
        std::memset(data, 0, sizeof data);
        std::memcpy(data, in, size < sizeof data ? size : sizeof data);
        if (size > sizeof data) {
            rest = in + sizeof data;
            rest_size = size - sizeof data;
        }
    }
};
