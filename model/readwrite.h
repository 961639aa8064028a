// Stored forms of a patch and of the bank: the 1024-byte patch form (files, the
// clipboard, bank transfers) and the 204800-byte bank form. Ordinal bytes are
// stored by the uid of their value so that value lists may be reordered later;
// bytes that hold no value are stored as 0x80.
#pragma once

#include "model/metapatch.h"

#include <cstdint>

constexpr uint32_t synth_patch_record_size = 977;
constexpr uint32_t synth_patch_write_size = 1024;
constexpr uint32_t synth_patch_bank_write_size = 204800;
// Bytes a reader needs: header and the records; the 0x80 padding is not read.
constexpr uint32_t synth_patch_read_size = 2 + synth_patch_record_size;
constexpr uint32_t synth_patch_bank_read_size = 2 + synth_patch_bank_size * synth_patch_record_size;
constexpr uint8_t synth_patch_header_patch = 'P';
constexpr uint8_t synth_patch_header_bank = 'B';

// Writes the patch form into out (room for 1024 bytes); returns 1024.
uint32_t synth_patch_write(const synth_patch_t& patch, uint8_t* out);
// Reads a patch form (979 readable bytes). False, leaving patch untouched, when
// the header is not 'P' or the version is newer than ours.
bool synth_patch_read(synth_patch_t& patch, const uint8_t* in);

// Writes the bank form of 200 patches into out (room for 204800 bytes).
uint32_t synth_patch_bank_write(const synth_patch_t* patches, uint8_t* out);
// Reads all 200 records (195402 readable bytes); false on a header mismatch.
bool synth_patch_bank_read(synth_patch_t* patches, const uint8_t* in);
// Reads record index of a bank form; false on a header mismatch or an index
// outside the bank.
bool synth_patch_bank_read_patch(synth_patch_t& patch, uint32_t index, const uint8_t* in);

// Name and colour of a patch form without unpacking it; false on a header mismatch.
bool synth_patch_read_metadata(const uint8_t* in, synth_patch_metadata_t& metadata);

// One record step each way (977 bytes); the version byte of the form is passed
// to the unpack step, which reads versions 0 and 1 alike.
void synth_patch_pack(const synth_patch_t& patch, uint8_t* record);
void synth_patch_unpack(synth_patch_t& patch, const uint8_t* record, uint8_t version);

// Copies a name of up to 16 characters that ends at the first 0 byte and fills
// the rest of the 16-byte field with zeros, so no tail of an earlier, longer
// name survives. Returns the length.
uint32_t synth_patch_copy_name(char* field, const uint8_t* source, uint32_t source_size);
