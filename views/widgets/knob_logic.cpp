/*
 * Holds the arithmetic behind the knob, split from the drawing so that it depends on numbers and
 * patch bytes alone. Pointer movement passes through a gain curve into an exact running position,
 * which is rounded to a value; that value becomes a fraction of the travel, then an angle, then an
 * arc. The remaining functions read patch and snapshot data to tell what a macro knob feeds and
 * what the device reports.
 */
#include "views/widgets/knob_logic.h"

#include <algorithm>
#include <cmath>

float sigmoid_t::operator()(float x) const {
    const float a = std::fabs(x);
    float gain;
    // Between the thresholds the gain rises linearly: a movement of 9.5 lies halfway, gets gain 3
    // and yields 28.5 units. The sign of x is kept.
    if (a <= lowThreshold)
        gain = lowGain;
    else if (a >= highThreshold)
        gain = highGain;
    else
        gain = lowGain + (highGain - lowGain) * (a - lowThreshold) / (highThreshold - lowThreshold);
    return x * gain;
}

VREKnobDrag::VREKnobDrag(int startValue) : start(startValue), exact(float(startValue)) {}

int VREKnobDrag::move(float movement, bool fine) {
    // Fine mode keeps only the direction, however far the pointer went.
    if (fine) movement = movement > 0.0f ? 1.0f : (movement < 0.0f ? -1.0f : 0.0f);
    // Moving up is negative and raises the value. Clamping the position itself drops any
    // overshoot, so turning back at an end takes effect at once.
    if (movement != 0.0f) exact = std::clamp(exact - sigmoid_t{}(movement), 0.0f, 127.0f);
    return value();
}

int VREKnobDrag::value() const {
    const float change = exact - float(start);
    // An untouched drag returns its start unchanged, even a byte above 127.
    if (change == 0.0f) return start;
    // Rounding the change, not the position, treats both directions alike: from 64, positions 64.5
    // and 63.5 give 65 and 63.
    return std::clamp(start + int(std::lround(change)), 0, 127);
}

float VREKnobFraction(int value, bool bipolar) {
    const float f = float(std::clamp(value, 0, 127)) / 127.0f;
    // Catches just 64, whose fraction is about 0.5039; 63 and 65 lie outside the window.
    if (bipolar && f > 0.5f && f < 0.507874f) return 0.5f;
    return f;
}

float VREKnobAngle(float fraction) { return VREKnobStartAngle + fraction * (VREKnobEndAngle - VREKnobStartAngle); }

VREKnobArc VREKnobValueArc(int value, bool bipolar) {
    const float f = VREKnobFraction(value, bipolar);
    const float a = VREKnobAngle(f);
    VREKnobArc arc;
    if (!bipolar) {
        arc = {true, VREKnobStartAngle, a};
    } else if (f < 0.5f) {
        arc = {true, a, VREKnobTopAngle};
    } else if (f > 0.5f) {
        arc = {true, VREKnobTopAngle, a};
    }
    // A bipolar knob at exactly 0.5 gets here with the default arc, which is not present.
    return arc;
}

VREKnobGeometry VREKnobGeometryFor(float width, float height) {
    // Leaves a margin of 3 pixels on each side: a 46 by 46 area gives d = 20, radius 19 and a
    // stroke of 1.8 * 1.25 = 2.25.
    const float w = std::max(0.0f, width - 6.0f);
    const float h = std::max(0.0f, height - 6.0f);
    VREKnobGeometry g;
    g.centreX = 3.0f + w / 2.0f;
    g.centreY = 3.0f + h / 2.0f;
    g.d = std::min(w, h) / 2.0f;
    g.radius = std::max(1.0f, g.d - 1.0f);
    g.strokeWidth = std::max(1.5f, 0.09f * g.d) * 1.25f;
    return g;
}

uint8_t VREKnobMacroSource(synth_metapatch_param_coords_t c) {
    if (c.section != synth_metapatch_section_id_general) return 0;
    if (c.module == synth_metapatch_general_macros_order) {
        if (c.param <= 10) return uint8_t(synth_metapatch_type_value_source_macro1 + c.param);
        // Parameter 13 gives 40; parameter 11 falls between the two ranges and gives 0.
        if (c.param >= 12 && c.param <= 14) return uint8_t(39 + (c.param - 12));
        return 0;
    }
    if (c.module == synth_metapatch_general_macros2_order) {
        const int v = synth_metapatch_type_value_source_macro1 + c.param;
        return v <= synth_metapatch_type_value_source_macro14 ? uint8_t(v) : 0;
    }
    return 0;
}

bool VREKnobFeedbackFromSnapshot(const synth_patch_snapshot_t& snapshot, uint32_t offset, uint8_t& value) {
    bool found = false;
    // Runs through all slots without stopping, which is what lets a later one win. With no match,
    // value is left as the caller passed it.
    for (unsigned i = 0; i < synth_patch_snapshot_param_size; ++i) {
        if (snapshot.param_offset[i] != offset) continue;
        value = std::min<uint8_t>(snapshot.param_value[i], 127);
        found = true;
    }
    return found;
}

bool VREKnobSourceInUse(const uint8_t* data, uint8_t source) {
    // Source 0 stands for no source, so it never counts as in use.
    if (data == nullptr || source == 0) return false;
    const synth_metapatch_read_mappings_t mappings(data + synth_metapatch_section_mappings_offset);
    for (uint8_t i = 0; i < synth_metapatch_section_mappings_instance_size; ++i)
        if (mappings.mapping(i).source() == source) return true;
    return false;
}
