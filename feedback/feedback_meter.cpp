/*
 * Turns levels and load percentages into rectangles, text and colour roles for a widget to paint,
 * without drawing. The setters compare with the stored figure and report a change, and the const
 * methods work out the look from that state on request. The free functions supply matching numbers
 * from a snapshot or the patch's bytes.
 */
#include "feedback/feedback_meter.h"

#include "model/cpu_load.h"

#include <algorithm>
#include <cstdio>

bool feedback_value_meter::set_value(float v) {
    if (v == value) return false;
    // Stored unclamped; fill() limits it to the meter's range.
    value = v;
    return true;
}

bool feedback_value_meter::set_bidirectional(bool on) {
    if (on == bidirectional) return false;
    bidirectional = on;
    return true;
}

feedback_rect feedback_value_meter::fill(float width, float height) const {
    if (bidirectional) {
        const float v = std::clamp(value, -1.0f, 1.0f);
        const float centre = width / 2;
        if (v < 0) {
            // With value -0.5 and width 100, left is 25 and the bar runs from there to the centre
            // at 50.
            const float left = (v + 1) * width / 2;
            return {left, 0, centre - left, height};
        }
        return {centre, 0, v * width / 2, height};
    }
    const float v = std::clamp(value, 0.0f, 1.0f);
    const float top = height * (1 - v);
    return {0, top, width, height - top};
}

const feedback_input_meter_t feedback_input_meters[feedback_input_meter_count] = {
    {"PB", 7, true}, {"V", 1, false}, {"A", 2, false}, {"B", 3, false}, {"C", 4, false}, {"D", 5, false},
};

float feedback_input_meter_level(const synth_patch_snapshot_t& snapshot, unsigned i) {
    if (i >= feedback_input_meter_count) return 0.0f;
    return snapshot.level[feedback_input_meters[i].value_source];
}

bool feedback_load_meter::set_load(uint8_t percent) {
    if (percent == load) return false;
    load = percent;
    // The longest text, "255%", fits the buffer with room to spare.
    std::snprintf(text, sizeof text, "%u%%", unsigned(percent));
    return true;
}

feedback_load_meter::look feedback_load_meter::appearance() const {
    look l;
    // Exactly 100 still counts as within the limit, with a full bar.
    l.over = load > 100;
    l.fraction = std::min(1.0f, float(load) / 100.0f);
    l.fill_background = !l.over;
    l.background = feedback_colour::accent_dark;
    l.bar = l.over ? feedback_colour::outline : feedback_colour::accent_light;
    l.text = l.over ? feedback_colour::text : feedback_colour::accent_light_text;
    if (device_figure) {
        // The colours rotate, so the user sees at a glance whose figure it is.
        l.background = l.bar;
        // The background has already taken the old bar colour, so these assignments must keep
        // their order.
        l.bar = l.text;
        l.text = feedback_colour::accent_dark;
    }
    return l;
}

uint8_t feedback_load_figure(bool device_figure, const synth_patch_snapshot_t& snapshot, const uint8_t* patch_params) {
    if (device_figure) return snapshot.load;
    return synth_metapatch_cpu_load_percent(patch_params);
}
