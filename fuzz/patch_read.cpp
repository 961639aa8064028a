// Arbitrary bytes as a patch form, as a bank form (read whole and one record),
// and as metadata. Reading must stay inside the form and give a patch that
// reads back to itself.
#include "model/readwrite.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static synth_patch_t bank[synth_patch_bank_size];
    synth_patch_t patch;
    if (size >= synth_patch_read_size) {
        // Exactly the bytes a reader may touch, so any overread is caught.
        std::vector<uint8_t> form(data, data + synth_patch_read_size);
        if (synth_patch_read(patch, form.data())) {
            if (patch.name_end != 0) std::abort();
            uint8_t out[synth_patch_write_size];
            synth_patch_t once, twice;
            synth_patch_write(patch, out);
            if (!synth_patch_read(once, out)) std::abort();
            synth_patch_write(once, out);
            if (!synth_patch_read(twice, out) || std::memcmp(&once, &twice, sizeof once) != 0) std::abort();
        }
        synth_patch_metadata_t metadata;
        if (synth_patch_read_metadata(form.data(), metadata) && metadata.name[synth_patch_name_size] != 0) std::abort();
    }
    // The input as one record of a bank form; the other records keep what earlier
    // inputs left there.
    if (size >= 2) {
        static std::vector<uint8_t> form(synth_patch_bank_read_size, 0x80);
        const uint32_t index = data[0] % synth_patch_bank_size;
        const size_t n = size - 2 < synth_patch_record_size ? size - 2 : synth_patch_record_size;
        form[0] = synth_patch_header_bank;
        form[1] = data[1];
        std::memcpy(form.data() + 2 + index * synth_patch_record_size, data + 2, n);
        const bool header_ok = form[1] <= synth_metapatch.version;
        if (synth_patch_bank_read_patch(patch, index, form.data()) != header_ok) std::abort();
        if (synth_patch_bank_read_patch(patch, synth_patch_bank_size + data[0], form.data())) std::abort();
        if (index == 0 && synth_patch_bank_read(bank, form.data()) != header_ok) std::abort();
    }
    return 0;
}
