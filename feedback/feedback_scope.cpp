/*
 * Keeps the recent levels of one value source in a ring and turns them into points for a line. The
 * source is either fixed or chosen by retarget() from the focused module. Each snapshot goes
 * through push(), which steps the ring and may widen the scale, and trace() reads the values back
 * through value() and to_y(). Nothing is recorded until a positive width and a valid source are
 * set.
 */
#include "feedback/feedback_scope.h"

#include <algorithm>

namespace {
constexpr uint8_t pitch_bend_source = 7;

// Keeps the count within the ring: a negative width gives 0 and one of 5000 gives 4096.
unsigned kept(int width) { return unsigned(std::clamp(width, 0, int(feedback_scope_capacity))); }
} // namespace

bool feedback_scope::set_width(int pixels) {
    if (pixels == width_) return false;
    width_ = pixels;
    clear();
    return true;
}

void feedback_scope::set_value_source(uint8_t v) {
    follows_ = false;
    source_ = v;
    bipolar_ = v == pitch_bend_source;
    clear();
}

void feedback_scope::follow_focus() {
    follows_ = true;
    retarget();
}

bool feedback_scope::retarget() {
    uint8_t source = source_;
    if (focused_ == synth_metapatch_module_coords_t{synth_metapatch_section_id_general, 1})
        source = synth_metapatch_type_value_source_velenv;
    else if (focused_.section == synth_metapatch_section_id_mod &&
             focused_.module < synth_metapatch_section_mod_instance_size)
        source = uint8_t(synth_metapatch_type_value_source_mod1 + focused_.module);
    // Focusing any other module keeps the last modulator on screen.
    if (source == source_) return false;
    source_ = source;
    bipolar_ = false;
    clear();
    return true;
}

bool feedback_scope::module_did_focus(synth_metapatch_module_coords_t coords) {
    if (coords == focused_) return false;
    // Remembered even while the source is fixed, so that follow_focus() can act on the current
    // focus at once.
    focused_ = coords;
    return follows_ && retarget();
}

bool feedback_scope::patch_did_update(const synth_patch_update_t& update) {
    if (source_ < synth_metapatch_type_value_source_mod1 || source_ > synth_metapatch_type_value_source_mod16)
        return false;
    const uint8_t index = synth_metapatch_module_index(
        {synth_metapatch_section_id_mod, uint8_t(source_ - synth_metapatch_type_value_source_mod1)});
    // Changes to single parameters leave the trace alone; only a replaced module clears it.
    if (index >= synth_patch_update_t::size || !update[index].is_whole_module()) return false;
    // The modulator may be of another type now: its old trace and scale mean nothing.
    bipolar_ = false;
    clear();
    return true;
}

bool feedback_scope::update_with_snapshot(const synth_patch_snapshot_t& snapshot) {
    if (width_ <= 0 || source_ >= synth_metapatch_type_value_source_size) return false;
    push(snapshot.level[source_]);
    return true;
}

// Resets the count only. The scale in bipolar_ stays as it was, so a new width keeps it, and
// callers that need a fresh scale set it themselves.
void feedback_scope::clear() { count_ = 0; }

void feedback_scope::push(float value) {
    const unsigned n = kept(width_);
    if (n == 0) return;
    // One negative level switches the scale for the whole trace, and later positive levels do not
    // switch it back.
    if (!bipolar_ && value < 0) bipolar_ = true;
    // The ring fills downwards, from 0 to 4095 and on to 4094, so that value i lies i places above
    // newest_. Adding the capacity first keeps the unsigned sum from going below zero.
    newest_ = (newest_ + feedback_scope_capacity - 1) % feedback_scope_capacity;
    values_[newest_] = value;
    if (count_ < n) ++count_;
}

float feedback_scope::value(unsigned i) const {
    if (i >= count_) return 0.0f;
    return values_[(newest_ + i) % feedback_scope_capacity];
}

float feedback_scope::to_y(float v, float height) const {
    const float scaled = bipolar_ ? v * 0.5f + 0.5f : v;
    return height * (1 - scaled);
}

unsigned feedback_scope::trace(feedback_point* out, unsigned capacity, float height) const {
    unsigned n = 0;
    const float right = float(width_ - 1);
    for (unsigned i = 0; i < count_ && n < capacity; ++i) out[n++] = {right - float(i), to_y(value(i), height)};
    // With width 100 and 3 values, the points sit at x 99, 98 and 97, then the zero line runs from
    // 96 to 0. At 99 values the next column is already 0, so one zero point is enough.
    if (count_ > 0 && count_ < unsigned(std::max(width_, 0))) {
        const float zero = to_y(0, height);
        const float next = right - float(count_);
        if (n < capacity) out[n++] = {next, zero};
        if (next > 0 && n < capacity) out[n++] = {0, zero};
    }
    return n;
}

const synth_metapatch_type_ordinal_value_t* feedback_scope::source_value() const {
    const synth_metapatch_type_t& type = synth_metapatch_types[synth_metapatch_type_index_value_source];
    if (source_ >= synth_metapatch_type_value_source_size || source_ >= type.value_count) return nullptr;
    return &type.values[source_];
}
