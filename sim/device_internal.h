// Shared between the files that make up VRESimDevice; not for its users.
#pragma once

#include "sim/device.h"
#include "link/live_frame.h"

// Room of the fault queue; a full queue loses what comes next.
constexpr unsigned vre_sim_queue_slots = 256;

struct VRESimDevice::Slot {
    uint32_t due;
    uint32_t size;
    uint8_t bytes[remote_message_capacity];
};
