#pragma once
// Edit transactions: every change to a patch's parameter bytes goes through
// synth_patch_transaction_process, which keeps the patch consistent and records
// which modules and parameters changed.

#include <cstddef>
#include <cstdint>

#include "model/metapatch.h"

// Change state of one module instance: 32 no change, 0..31 exactly that parameter,
// 33 the whole module (or more than one parameter).
struct synth_patch_update_module_t {
    static constexpr uint8_t no_change = 32;
    static constexpr uint8_t whole_module = 33;

    uint8_t state = no_change;

    void param_updated(uint8_t p) {
        if (state == no_change)
            state = p;
        else if (state != p)
            state = whole_module;
    }
    void module_updated() { state = whole_module; }
    bool has_update() const { return state != no_change; }
    bool is_param_index() const { return state < no_change; }
    bool is_whole_module() const { return state > no_change; }
};

// One change state per module index (general 0..7, osc 8..10, fx 11..15, mod 16..31,
// mappings 32..63).
struct synth_patch_update_t {
    static constexpr size_t size = 64;

    synth_patch_update_module_t modules[size];

    synth_patch_update_module_t& operator[](size_t i) { return modules[i]; }
    const synth_patch_update_module_t& operator[](size_t i) const { return modules[i]; }

    void update_all() {
        for (auto& m : modules) m.module_updated();
    }
    void merge(const synth_patch_update_t& other) {
        for (size_t i = 0; i < size; ++i) {
            const auto& o = other.modules[i];
            if (!o.has_update()) continue;
            if (o.is_param_index())
                modules[i].param_updated(o.state);
            else
                modules[i].module_updated();
        }
    }
    bool is_whole_patch() const {
        for (const auto& m : modules)
            if (!m.is_whole_module()) return false;
        return true;
    }
    // Number of whole-module entries; the first one's module index goes to *first
    // (left untouched when there is none).
    size_t whole_module_update_count(uint8_t* first = nullptr) const {
        size_t n = 0;
        for (size_t i = 0; i < size; ++i) {
            if (!modules[i].is_whole_module()) continue;
            if (n == 0 && first) *first = static_cast<uint8_t>(i);
            ++n;
        }
        return n;
    }
    bool empty() const {
        for (const auto& m : modules)
            if (m.has_update()) return false;
        return true;
    }
};

enum synth_patch_transaction_kind_t : uint8_t {
    synth_patch_transaction_kind_none = 0,
    synth_patch_transaction_kind_whole_patch = 1,
    synth_patch_transaction_kind_set_param = 2,
    synth_patch_transaction_kind_reset_param = 3,
    synth_patch_transaction_kind_move_module = 4,
    synth_patch_transaction_kind_swap_module = 5,
};

// One edit. The operand bytes share storage with the whole-patch pointer, so the
// record is two words on any target (8 bytes on 32-bit, 16 on 64-bit) and the
// pointer is never cut short. Transactions live in memory only.
struct synth_patch_transaction_t {
    uint8_t kind = synth_patch_transaction_kind_none;
    union {
        struct {
            uint8_t section;
            uint8_t module; // instance index; the "from"/first instance for move and swap
            uint8_t param;  // parameter index; the "to"/second instance for move and swap
            uint8_t value;
        } op;
        const uint8_t* patch; // whole patch: 960 parameter bytes
    };

    synth_patch_transaction_t() : patch(nullptr) {}

    static synth_patch_transaction_t whole_patch(const uint8_t* data) {
        synth_patch_transaction_t t;
        t.kind = synth_patch_transaction_kind_whole_patch;
        t.patch = data;
        return t;
    }
    static synth_patch_transaction_t set_param(synth_metapatch_param_coords_t c, uint8_t value) {
        return make(synth_patch_transaction_kind_set_param, c.section, c.module, c.param, value);
    }
    static synth_patch_transaction_t reset_param(synth_metapatch_param_coords_t c) {
        return make(synth_patch_transaction_kind_reset_param, c.section, c.module, c.param, 0);
    }
    static synth_patch_transaction_t move_module(uint8_t section, uint8_t from, uint8_t to) {
        return make(synth_patch_transaction_kind_move_module, section, from, to, 0);
    }
    static synth_patch_transaction_t swap_module(uint8_t section, uint8_t a, uint8_t b) {
        return make(synth_patch_transaction_kind_swap_module, section, a, b, 0);
    }

    synth_metapatch_param_coords_t param_coords() const {
        synth_metapatch_param_coords_t c{};
        c.section = op.section;
        c.module = op.module;
        c.param = op.param;
        return c;
    }

private:
    static synth_patch_transaction_t make(uint8_t kind, uint8_t s, uint8_t m, uint8_t p, uint8_t v) {
        synth_patch_transaction_t t;
        t.kind = kind;
        t.op.section = s;
        t.op.module = m;
        t.op.param = p;
        t.op.value = v;
        return t;
    }
};

static_assert(sizeof(synth_patch_transaction_t) <= 2 * sizeof(void*), "a transaction stays two words");

// Applies count transactions in order to the 960 parameter bytes at data and
// accumulates the changes into update. Unknown kinds are ignored.
void synth_patch_transaction_process(uint8_t* data, const synth_patch_transaction_t* transactions, size_t count,
                                     synth_patch_update_t& update);

// The single operations, also used directly by the whole-patch operations.
void synth_patch_set_param(uint8_t* data, synth_metapatch_param_coords_t coords, uint8_t value,
                           synth_patch_update_t& update);
void synth_patch_reset_param(uint8_t* data, synth_metapatch_param_coords_t coords, synth_patch_update_t& update);
void synth_patch_move_module(uint8_t* data, uint8_t section, uint8_t from, uint8_t to, synth_patch_update_t& update);
void synth_patch_swap_module(uint8_t* data, uint8_t section, uint8_t a, uint8_t b, synth_patch_update_t& update);

// Brings every interpreted byte of outside data (a pasted or imported patch) into its
// type's range: continuous and integer values are clamped; ordinal bytes are left as they
// are, since one past the value list already reads as "no value".
void synth_patch_clamp_to_types(uint8_t* data);
