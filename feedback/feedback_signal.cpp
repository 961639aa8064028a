/*
 * Holds what a signal-flow display shows and works out where its boxes go. Patch updates refresh
 * the titles and help of the oscillator and effect boxes, the effects' bus rows and, while no
 * snapshots are in use, the six mix amplitudes. Once a snapshot arrives, the amplitudes come from
 * the patch overlaid with the snapshot's values, until clear_feedback() hands them back to the
 * patch alone. The layout function is separate and stateless: it needs only a size and the bus
 * rows, so it has to be run again when either changes.
 */
#include "feedback/feedback_signal.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr uint8_t mix_main = synth_metapatch_general_mix_main_order;
constexpr uint8_t mix_aux = synth_metapatch_general_mix_aux_order;

// Offset of oscillator i's level byte in a mix module (its parameters osc1..osc3).
unsigned mix_level_offset(uint8_t mix_module, unsigned i) {
    // Skips to the general section, then over whole modules to the mix module. Adding i works
    // because the three levels are taken to be the module's first bytes.
    return synth_metapatch_section_offsets[synth_metapatch_section_id_general] +
           unsigned(mix_module) * synth_metapatch.sections[synth_metapatch_section_id_general].size + i;
}

const char* text_or_empty(const char* s) { return s != nullptr ? s : ""; }

void set_title(feedback_signal_box& box, const char* title) {
    // Longer titles are cut to fit the box's fixed buffer and stay terminated.
    std::snprintf(box.title, sizeof box.title, "%s", text_or_empty(title));
}

uint8_t module_index(synth_metapatch_module_coords_t c) { return synth_metapatch_module_index(c); }

} // namespace

uint8_t feedback_effect_bus(const uint8_t* patch_params, uint8_t j) {
    if (patch_params == nullptr) return feedback_bus_main;
    const synth_metapatch_module_coords_t coords{synth_metapatch_section_id_fx, j};
    const synth_metapatch_module_t* module = synth_metapatch_module(patch_params, coords);
    const uint8_t* bytes = synth_metapatch_module_param(patch_params, coords);
    // Byte 0 of a module is its type, with 0 for an empty slot. The parameter count is checked
    // before parameter 1 is looked up below.
    if (module == nullptr || bytes == nullptr || bytes[0] == 0 || module->param_count < 2) return feedback_bus_main;
    const uint8_t value = bytes[1];
    switch (module->params[1].type->style) {
        case synth_metapatch_type_style_list:
            return value;
        case synth_metapatch_type_style_list_with_both:
            // The values 0, 1 and 2 become 255, 0 and 1: the first wraps round to
            // feedback_bus_both, the others match the main and aux rows.
            return uint8_t(value - 1);
        default:
            return feedback_bus_main;
    }
}

feedback_signal::feedback_signal() {
    for (unsigned i = 0; i < osc_count; ++i) {
        // The coordinates come first, because refresh_box() finds the slot's label through them.
        // With no patch, each box starts as an empty slot.
        osc_[i].coords = {synth_metapatch_section_id_osc, uint8_t(i)};
        refresh_box(osc_[i], nullptr);
    }
    for (unsigned j = 0; j < fx_count; ++j) {
        fx_[j].coords = {synth_metapatch_section_id_fx, uint8_t(j)};
        refresh_box(fx_[j], nullptr);
    }
    // The rows must follow the order of the fixed_box enum, since index b addresses both this
    // table and fixed_. Pan borrows the main mix module's coordinates, and its help texts stay
    // empty, as do those of Out.
    const struct {
        const char* title;
        uint8_t module;
        bool help;
    } fixed[fixed_box_count] = {
        {"Main", mix_main, true},
        {"Aux", mix_aux, true},
        {"Reverb", synth_metapatch_general_reverb_order, true},
        {"Pan", mix_main, false},
        {"Out", synth_metapatch_general_general_order, false},
    };
    const synth_metapatch_section_t& general = synth_metapatch.sections[synth_metapatch_section_id_general];
    for (unsigned b = 0; b < fixed_box_count; ++b) {
        set_title(fixed_[b], fixed[b].title);
        fixed_[b].coords = {synth_metapatch_section_id_general, fixed[b].module};
        if (fixed[b].help) {
            fixed_[b].help_title = text_or_empty(general.modules[fixed[b].module].name);
            fixed_[b].help_text = text_or_empty(general.modules[fixed[b].module].description);
        }
    }
}

// Fills a box from the module in its slot, or from the slot's own label when there is no patch or
// no module. The title is copied, while the help pointers refer to the metapatch's strings.
void feedback_signal::refresh_box(feedback_signal_box& box, const uint8_t* patch_params) {
    const synth_metapatch_module_t* module =
        patch_params != nullptr ? synth_metapatch_module(patch_params, box.coords) : nullptr;
    const uint8_t* bytes = patch_params != nullptr ? synth_metapatch_module_param(patch_params, box.coords) : nullptr;
    if (module != nullptr && bytes != nullptr && bytes[0] != 0) {
        set_title(box, module->short_name != nullptr ? module->short_name : module->name);
        box.help_title = text_or_empty(module->name);
        box.help_text = text_or_empty(module->description);
        box.present = true;
        return;
    }
    // An empty slot shows its own label ("OSC1", "FX3"), faded.
    const uint8_t list_value = synth_metapatch_module_list_value(box.coords);
    const synth_metapatch_type_ordinal_value_t& slot = synth_metapatch.module_list_values[list_value];
    set_title(box, slot.short_name != nullptr ? slot.short_name : slot.name);
    box.help_title = text_or_empty(slot.name);
    box.help_text = text_or_empty(slot.description);
    box.present = false;
}

bool feedback_signal::set_amplitudes(const float* a) {
    bool changed = false;
    // Goes through all six even after a difference is found, as each new level still has to be
    // stored.
    for (unsigned i = 0; i < amplitude_count; ++i) {
        if (amplitudes_[i] == a[i]) continue;
        amplitudes_[i] = a[i];
        changed = true;
    }
    return changed;
}

namespace {
void patch_amplitudes(const uint8_t* patch_params, float* a) {
    for (unsigned i = 0; i < feedback_signal::osc_count; ++i) {
        // Scales a level byte so that 127 gives 1.0 and 64 about 0.504. Main levels fill the first
        // three places and aux levels the last three, the order amplitudes_ uses.
        a[i] = patch_params != nullptr ? float(patch_params[mix_level_offset(mix_main, i)]) / 127.0f : 0.0f;
        a[feedback_signal::osc_count + i] =
            patch_params != nullptr ? float(patch_params[mix_level_offset(mix_aux, i)]) / 127.0f : 0.0f;
    }
}
} // namespace

bool feedback_signal::amplitudes_from_patch(const uint8_t* patch_params) {
    float a[amplitude_count];
    patch_amplitudes(patch_params, a);
    return set_amplitudes(a);
}

feedback_signal::changes feedback_signal::patch_did_update(const uint8_t* patch_params,
                                                           const synth_patch_update_t& update) {
    changes c;
    const uint8_t main_index = module_index({synth_metapatch_section_id_general, mix_main});
    const uint8_t aux_index = module_index({synth_metapatch_section_id_general, mix_aux});
    // While snapshots arrive they carry the effective levels; the patch's would flicker in between.
    if (!feedback_active_ && (update[main_index].has_update() || update[aux_index].has_update()))
        c.amplitudes = amplitudes_from_patch(patch_params);
    for (unsigned i = 0; i < osc_count; ++i) {
        // Titles and help depend on the module's type, so changes to single parameters need no
        // refresh here.
        if (!update[module_index(osc_[i].coords)].is_whole_module()) continue;
        refresh_box(osc_[i], patch_params);
        c.osc_boxes |= uint8_t(1u << i);
    }
    for (unsigned j = 0; j < fx_count; ++j) {
        const synth_patch_update_module_t entry = update[module_index(fx_[j].coords)];
        const uint8_t before = bus_[j];
        if (entry.is_whole_module()) {
            refresh_box(fx_[j], patch_params);
            c.fx_boxes |= uint8_t(1u << j);
            bus_[j] = feedback_effect_bus(patch_params, uint8_t(j));
        } else if (entry.state == 1) {
            // Only the bus is read again here; the box keeps its title and help, and its bit in
            // fx_boxes stays clear.
            bus_[j] = feedback_effect_bus(patch_params, uint8_t(j));
        }
        // Compared with the row before the update, so replacing an effect by one on the same bus
        // asks for no new layout.
        if (bus_[j] != before) c.layout = true;
    }
    return c;
}

bool feedback_signal::update_with_snapshot(const uint8_t* patch_params, const synth_patch_snapshot_t& snapshot) {
    feedback_active_ = true;
    float a[amplitude_count];
    // Starts from the patch's own levels, so an oscillator the snapshot does not mention falls
    // back to its patch value and not to the level of an earlier snapshot.
    patch_amplitudes(patch_params, a);
    for (unsigned e = 0; e < synth_patch_snapshot_param_size; ++e) {
        const unsigned offset = snapshot.param_offset[e];
        for (unsigned i = 0; i < osc_count; ++i) {
            // Entries are matched by their offset in the patch. If two entries name the same
            // offset, the later one wins.
            if (offset == mix_level_offset(mix_main, i)) a[i] = float(snapshot.param_value[e]) / 127.0f;
            if (offset == mix_level_offset(mix_aux, i)) a[osc_count + i] = float(snapshot.param_value[e]) / 127.0f;
        }
    }
    return set_amplitudes(a);
}

bool feedback_signal::clear_feedback(const uint8_t* patch_params) {
    // From here on, patch updates set the amplitudes again. The call below restores the patch's
    // levels at once, without waiting for an update.
    feedback_active_ = false;
    return amplitudes_from_patch(patch_params);
}

feedback_signal_layout feedback_signal_layout_for(int width, int height, const uint8_t* buses) {
    feedback_signal_layout l;
    // The remaining area, consumed from the left column by column.
    int x = 5;
    int w = width - 10;
    const int y = 0, h = height;
    const int row = h / 3 - 3;
    // Ten full columns and three gaps of a third add up to eleven. A width of 560 leaves 550, so a
    // column is 50 and a box 44 wide.
    const int column = w / 11;
    const int box = column - 6;
    // Cuts the next cw pixels off the left and returns them inset by dx and dy on both sides. Each
    // call moves x, so the order of the calls is the order of the stages on screen.
    auto take = [&](int cw, int dx, int dy) {
        feedback_irect r{x + dx, y + dy, cw - 2 * dx, h - 2 * dy};
        x += cw;
        w -= cw;
        return r;
    };
    const feedback_irect c1 = take(column, 3, 5);
    for (unsigned i = 0; i < feedback_signal::osc_count; ++i) l.osc[i] = {c1.x, c1.y + int(i) * row, box, row};
    take(column / 3, 0, 0);
    const feedback_irect c2 = take(column, 2, 5);
    l.mid = c2.centre_y();
    // At height 60, row is 17 and mid is 30, which puts the upper row at 8 and the lower at 33.
    l.upper_row = l.mid - row / 2 - (2 * row) / 3 - 3;
    l.lower_row = l.mid + 3;
    l.fixed[feedback_signal::box_main] = {c2.x, l.upper_row, box, row};
    l.fixed[feedback_signal::box_aux] = {c2.x, l.lower_row, box, row};
    for (unsigned j = 0; j < feedback_signal::fx_count; ++j) {
        const feedback_irect c = take(column, 2, 5);
        const uint8_t bus = buses != nullptr ? buses[j] : feedback_bus_main;
        // An effect on both buses sits halfway, at 20 for rows at 8 and 33. Without a bus array
        // every effect goes to the main row.
        const int by = bus == feedback_bus_main  ? l.upper_row
                       : bus == feedback_bus_aux ? l.lower_row
                                                 : (l.upper_row + l.lower_row) / 2;
        l.fx[j] = {c.x, by, box, row};
    }
    take(column / 3, 0, 0);
    const feedback_irect cp = take(column, 7, 5);
    // Twice a row high and centred on mid, so it spans both buses.
    l.fixed[feedback_signal::box_pan] = {cp.x + 8, l.mid - row, box - 16, 2 * row};
    const feedback_irect cr = take(column, 2, 5);
    // Wider than the other boxes: its right edge lies 6 pixels past its column, in the gap taken
    // next.
    l.fixed[feedback_signal::box_reverb] = {cr.x + 2, l.mid - 2 * row + 6, box + 8, row};
    take(column / 3, 0, 0);
    const feedback_irect co = take(column, 5, 5);
    l.fixed[feedback_signal::box_out] = {co.x, l.mid - row, box, 2 * row};
    (void)w;
    return l;
}
