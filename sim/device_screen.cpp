// What the simulated device's display shows (the patch, the last edited parameter or
// the focused module), sent to the editor as compressed difference frames.
#include "sim/device_internal.h"

#include "link/heatshrink.h"
#include "link/remote_protocol.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Room for a whole compressed frame in the worst case.
constexpr unsigned screen_frame_capacity = 3171;

} // namespace

// Rebuilds the whole image in screen_ from the current state and sends nothing itself. Below the
// header comes the parameter last edited, or the focused module when there is no such parameter to
// draw.
void VRESimDevice::renderScreen() {
    screen_.clear();
    char line[40];
    // Header: patch number and name, inverted; a star marks unsaved changes.
    screen_.fillRect(0, 0, int(vre_sim_screen_width), 9, true);
    // Numbers count from 0 inside, so patch 0 shows as 001. %.16s stops after 16 characters even
    // if the name has no terminating zero. With three digits the longest line is 3 + 1 + 16 + 1 =
    // 21 characters, exactly the limit passed to drawText.
    std::snprintf(line, sizeof line, "%03u %.16s%s", current_number_ + 1, current_.name, modified_ ? "*" : "");
    screen_.drawText(1, 1, line, 21, true);

    if (last_module_ < synth_metapatch_module_size) {
        const synth_metapatch_module_coords_t coords = synth_metapatch.module_coords[last_module_];
        const synth_metapatch_module_t* module = synth_metapatch_module(current_.param, coords);
        const synth_metapatch_param_coords_t at{coords.section, coords.module, last_param_};
        const synth_metapatch_param_t* param = synth_metapatch_param(current_.param, at);
        const uint8_t* byte = synth_patch_param(current_.param, at);
        // If one of the three lookups finds nothing, control falls through to the focused module
        // below.
        if (module && param && byte) {
            const uint8_t value = *byte;
            screen_.drawText(0, 14, module->name, 21);
            screen_.drawText(0, 26, param->name, 21);
            char text[64] = {};
            const synth_metapatch_type_t* type = param->type;
            if (type->kind == synth_metapatch_type_kind_ordinal && value < type->value_count)
                std::snprintf(text, sizeof text, "%s", type->values[value].name);
            else if (type->format)
                type->format(text, sizeof text, value, at, current_.param);
            else
                std::snprintf(text, sizeof text, "%u", unsigned(value));
            screen_.drawText(0, 38, text, 21);
            // A bar of the raw value.
            screen_.fillRect(0, 54, int(vre_sim_screen_width), 1, true);
            // Full scale fills the width: 127 * 128 / 127 = 128 pixels, and 64 gives 64.
            screen_.fillRect(0, 57, int((value & 0x7F) * vre_sim_screen_width / 127), 6, true);
            return;
        }
    }
    // The modulo keeps the table index in range whatever focus_ holds.
    const synth_metapatch_module_coords_t coords = synth_metapatch.module_coords[focus_ % synth_metapatch_module_size];
    const synth_metapatch_module_t* module = synth_metapatch_module(current_.param, coords);
    screen_.drawText(0, 20, "Velorin", 21);
    if (module) screen_.drawText(0, 34, module->name, 21);
}

void VRESimDevice::sendScreen(uint32_t now) {
    renderScreen();
    const uint8_t* image = screen_.bytes();
    uint8_t frame[diffstream_bound(vre_sim_screen_size)];
    unsigned frame_size = 0;
    // A count of 0 or a multiple of screen_refresh_interval forces a full frame, so an editor that
    // missed a packet gets an image that builds on no earlier one.
    bool full = screen_full_due_ || screen_answers_ % screen_refresh_interval == 0;
    if (!full) {
        frame_size = diffstream_write(screen_sent_, image, vre_sim_screen_size, frame, sizeof frame);
        if (frame_size >= vre_sim_screen_size)
            full = true;
        else if (frame_size == 0) {
            // Nothing changed: two zero bytes replace the empty difference, so there is still a
            // frame to compress and send.
            frame[0] = 0;
            frame[1] = 0;
            frame_size = 2;
        }
    }
    if (full) {
        std::memcpy(frame, image, vre_sim_screen_size);
        frame_size = vre_sim_screen_size;
        screen_full_due_ = false;
    }
    ++screen_answers_;
    uint8_t compressed[screen_frame_capacity];
    bool complete = false;
    const unsigned size = heatshrink_encode(frame, frame_size, compressed, sizeof compressed, &complete);
    if (!complete || size == 0) return; // cannot happen for 1056 bytes; never send a frame the editor must refuse
    // The next difference is taken from this image, so it is recorded only once compression has
    // succeeded. Packets that sendRaw drops still count as sent.
    std::memcpy(screen_sent_, image, vre_sim_screen_size);
    for (unsigned pos = 0; pos < size; pos += screen_packet_data) {
        const unsigned chunk = std::min(screen_packet_data, size - pos);
        // A frame that fits in one packet carries both the first and the last flag; the full flag
        // appears on the first packet only.
        const uint8_t flags =
            uint8_t((pos == 0 ? remote_screen_flag_first : 0) | (pos + chunk >= size ? remote_screen_flag_last : 0) |
                    (pos == 0 && full ? remote_screen_flag_full : 0));
        uint8_t payload[2 + screen_packet_data];
        sendPayload(payload, remote_build_screen_packet(flags, compressed + pos, chunk, payload), now);
    }
}
