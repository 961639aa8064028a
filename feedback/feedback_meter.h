// The status bar's input meters and load meter, without drawing.
#pragma once

#include "feedback/feedback_common.h"
#include "link/snapshot.h"

#include <cstdint>

// One input meter: a level of -1 to 1 (bidirectional) or 0 to 1.
struct feedback_value_meter {
    float value = 0.0f;
    bool bidirectional = false;

    // Each returns true when something shown changed (so the widget repaints).
    bool set_value(float v);
    bool set_bidirectional(bool on);

    // The part of a width x height rectangle (at the origin) filled with the light shade:
    // bidirectional meters grow left or right from the centre, the others up from the bottom.
    feedback_rect fill(float width, float height) const;
};

// The six input meters in on-screen order, left to right.
struct feedback_input_meter_t {
    const char* title;
    uint8_t value_source; // order index of the value source whose level it shows
    bool bidirectional;
};
constexpr unsigned feedback_input_meter_count = 6;
extern const feedback_input_meter_t feedback_input_meters[feedback_input_meter_count];

// The level meter i shows for a snapshot (0 for an index out of range).
float feedback_input_meter_level(const synth_patch_snapshot_t& snapshot, unsigned i);

// The load meter: the device's figure or the editor's own estimate, in percent.
struct feedback_load_meter {
    bool device_figure = false;
    uint8_t load = 0;
    char text[8] = "0%";

    // True when the figure changed.
    bool set_load(uint8_t percent);
    // Double click: the other figure arrives with the next update.
    void toggle_figure() { device_figure = !device_figure; }

    struct look {
        feedback_colour background;
        feedback_colour bar;
        feedback_colour text;
        bool fill_background; // over the limit the bar's own colour covers everything
        float fraction;       // of the width the bar covers, 0 to 1
        bool over;
    };
    look appearance() const;
};

// The figure the load meter shows: the snapshot's load byte, or the estimate for the
// patch's parameter bytes as a whole percent, saturated at 255 so a very heavy patch
// never wraps round to a light one.
uint8_t feedback_load_figure(bool device_figure, const synth_patch_snapshot_t& snapshot, const uint8_t* patch_params);
