// The signal-flow display without drawing: its boxes (oscillators, effects and the fixed
// mixer, reverb, pan and output stages), the six mix amplitudes that tint the lines from
// the oscillators to the buses, the bus row of each effect, and the layout.
#pragma once

#include "feedback/feedback_common.h"
#include "model/metapatch.h"
#include "link/snapshot.h"
#include "model/transaction.h"

#include <cstdint>

struct feedback_signal_box {
    char title[24] = "";
    const char* help_title = ""; // static strings of the metapatch
    const char* help_text = "";
    synth_metapatch_module_coords_t coords{0, 0};
    bool present = true;
};

// Bus row of an effect: 0 the main row, 1 the aux row, anything else between the rows.
constexpr uint8_t feedback_bus_main = 0;
constexpr uint8_t feedback_bus_aux = 1;
constexpr uint8_t feedback_bus_both = 255;

// The bus of effect slot j by its parameter 1: a main/aux choice gives its value, a
// both/main/aux choice its value - 1 (both -> 255), anything else (or an empty slot) 0.
uint8_t feedback_effect_bus(const uint8_t* patch_params, uint8_t j);

class feedback_signal {
public:
    enum fixed_box : uint8_t { box_main, box_aux, box_reverb, box_pan, box_out, fixed_box_count };
    static constexpr unsigned osc_count = synth_metapatch_section_osc_instance_size; // 3
    static constexpr unsigned fx_count = synth_metapatch_section_fx_instance_size;   // 5
    // Amplitudes: main mix of oscillators 1 to 3, then aux mix of oscillators 1 to 3.
    static constexpr unsigned amplitude_count = 2 * osc_count;

    feedback_signal();

    struct changes {
        bool amplitudes = false;
        uint8_t osc_boxes = 0; // bit i: oscillator box i changed
        uint8_t fx_boxes = 0;  // bit j: effect box j changed
        bool layout = false;   // an effect moved to another row
    };

    // patch_params may be null (no patch yet): boxes show their slots, amplitudes 0.
    changes patch_did_update(const uint8_t* patch_params, const synth_patch_update_t& update);
    // True when an amplitude changed.
    bool update_with_snapshot(const uint8_t* patch_params, const synth_patch_snapshot_t& snapshot);
    bool clear_feedback(const uint8_t* patch_params);

    float amplitude(unsigned i) const { return i < amplitude_count ? amplitudes_[i] : 0.0f; }
    uint8_t bus(unsigned j) const { return j < fx_count ? bus_[j] : 0; }
    const uint8_t* buses() const { return bus_; }
    bool feedback_active() const { return feedback_active_; }
    const feedback_signal_box& osc(unsigned i) const { return osc_[i < osc_count ? i : 0]; }
    const feedback_signal_box& fx(unsigned j) const { return fx_[j < fx_count ? j : 0]; }
    const feedback_signal_box& fixed(fixed_box b) const { return fixed_[b < fixed_box_count ? b : 0]; }

private:
    bool amplitudes_from_patch(const uint8_t* patch_params);
    bool set_amplitudes(const float* a);
    void refresh_box(feedback_signal_box& box, const uint8_t* patch_params);

    float amplitudes_[amplitude_count] = {};
    uint8_t bus_[fx_count] = {};
    bool feedback_active_ = false;
    feedback_signal_box osc_[osc_count];
    feedback_signal_box fx_[fx_count];
    feedback_signal_box fixed_[fixed_box_count];
};

// Where the boxes sit in a display of width x height pixels, given the effects' buses.
struct feedback_signal_layout {
    feedback_irect osc[feedback_signal::osc_count];
    feedback_irect fx[feedback_signal::fx_count];
    feedback_irect fixed[feedback_signal::fixed_box_count];
    int upper_row = 0, lower_row = 0, mid = 0;
};
feedback_signal_layout feedback_signal_layout_for(int width, int height, const uint8_t* buses);
