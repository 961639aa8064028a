// Arbitrary bytes as a patch file: the plain form or the SysEx form. A patch
// found must read back from its SysEx form exactly as from its plain form.
#include "link/patch_sysex.h"
#include "model/readwrite.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 204800) return 0;
    synth_patch_t patch;
    if (synth_patch_file_read(data, size, patch) == synth_patch_file_form::none) return 0;
    std::vector<uint8_t> file(synth_patch_sysex_file_capacity);
    const size_t n = synth_patch_sysex_write_file(patch, file.data(), file.size());
    uint8_t record[1024];
    synth_patch_write(patch, record);
    synth_patch_t via_record, via_sysex;
    if (!synth_patch_read(via_record, record)) std::abort();
    if (n == 0 || synth_patch_file_read(file.data(), n, via_sysex) != synth_patch_file_form::sysex ||
        std::memcmp(&via_sysex, &via_record, sizeof via_record) != 0)
        std::abort();
    return 0;
}
