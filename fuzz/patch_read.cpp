// Arbitrary bytes as a patch form, as a bank form (read whole and one record),
// and as metadata. Reading must stay inside the form and give a patch that
// reads back to itself.
#include "readwrite.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static synth_patch_t bank[synth_patch_bank_size];
    synth_patch_t patch;
    if (size >= synth_patch_read_size) {
        // Exactly the bytes a reader may touch, so any overread is caught.
        std::vector<uint8_t> form(data, data + synth_patch_read_size);
        if (synth_patch_read(patch, form.data())) {
            if (patch.name_end != 0)
                std::abort();
            uint8_t out[synth_patch_write_size];
            synth_patch_t once, twice;
            synth_patch_write(patch, out);
            if (!synth_patch_read(once, out))
                std::abort();
            synth_patch_write(once, out);
            if (!synth_patch_read(twice, out) || std::memcmp(&once, &twice, sizeof once) != 0)
                std::abort();
        }
        synth_patch_metadata_t metadata;
        if (synth_patch_read_metadata(form.data(), metadata) && metadata.name[synth_patch_name_size] != 0)
            std::abort();
    }
    // A bank form made of the input repeated, so every record sees fuzzed bytes.
    if (size >= 2) {
        std::vector<uint8_t> form(synth_patch_bank_read_size);
        for (size_t i = 0; i < form.size(); ++i)
            form[i] = data[i % size];
        form[0] = synth_patch_header_bank;
        if (synth_patch_bank_read(bank, form.data()) != (form[1] <= synth_metapatch.version))
            std::abort();
        synth_patch_bank_read_patch(patch, data[0] % 201, form.data());
    }
    return 0;
}
