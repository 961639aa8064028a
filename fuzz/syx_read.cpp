// Arbitrary bytes as a patch file: the plain form or the SysEx form. A patch
// found must survive being written and read again.
#include "patch_sysex.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 204800)
        return 0;
    synth_patch_t patch;
    if (synth_patch_file_read(data, size, patch) == synth_patch_file_form::none)
        return 0;
    std::vector<uint8_t> file(synth_patch_sysex_file_capacity);
    const size_t n = synth_patch_sysex_write_file(patch, file.data(), file.size());
    synth_patch_t again;
    if (n == 0 || synth_patch_file_read(file.data(), n, again) != synth_patch_file_form::sysex ||
        std::memcmp(again.param, patch.param, sizeof patch.param) != 0)
        std::abort();
    return 0;
}
