// An oscilloscope of one value source's level, without drawing: which source it watches
// (fixed, or following the focused modulator), the levels it keeps (one per pixel column,
// newest first), its scale and the trace to draw.
#pragma once

#include "feedback/feedback_common.h"
#include "model/metapatch.h"
#include "link/snapshot.h"
#include "model/transaction.h"

#include <cstdint>

// Widest trace kept; a wider scope draws this many values and the zero line beyond.
constexpr unsigned feedback_scope_capacity = 4096;
// The value source that names nothing (nothing is plotted).
constexpr uint8_t feedback_scope_no_source = synth_metapatch_type_value_source_size;

class feedback_scope {
public:
    // Changes of the titles (the source or following the focus) are reported by the
    // methods' results so the widget can relabel itself.

    // The scope's width in pixels; a new width clears the trace. True when it did.
    bool set_width(int pixels);
    // Fixes the scope on source v; pitch-bend starts on the bipolar scale.
    void set_value_source(uint8_t v);
    // Follows the focused modulator from now on.
    void follow_focus();
    // True when the source changed (titles and trace change with it).
    bool module_did_focus(synth_metapatch_module_coords_t coords);
    // True when the trace was cleared: the watched modulator's module was replaced.
    bool patch_did_update(const synth_patch_update_t& update);
    // True when a value was added (the trace moved).
    bool update_with_snapshot(const synth_patch_snapshot_t& snapshot);
    void clear();
    void push(float value);

    uint8_t value_source() const { return source_; }
    bool follows_focus() const { return follows_; }
    bool bipolar() const { return bipolar_; }
    int width() const { return width_; }
    unsigned size() const { return count_; }
    // Value i, newest first.
    float value(unsigned i) const;

    // Vertical position of a level in a trace height pixels high.
    float to_y(float v, float height) const;
    // The trace as points: newest at the right edge, one pixel left per older value, then
    // along the zero line to the left edge when fewer values than pixels exist. Returns
    // the number of points written (at most capacity).
    unsigned trace(feedback_point* out, unsigned capacity, float height) const;

    // The value source's ordinal value (name, description), or null when none is watched.
    const synth_metapatch_type_ordinal_value_t* source_value() const;

private:
    bool retarget();

    uint8_t source_ = feedback_scope_no_source;
    bool follows_ = false;
    bool bipolar_ = false;
    int width_ = 0;
    synth_metapatch_module_coords_t focused_{0, 0};
    float values_[feedback_scope_capacity] = {};
    unsigned newest_ = 0; // ring position of the newest value
    unsigned count_ = 0;
};
