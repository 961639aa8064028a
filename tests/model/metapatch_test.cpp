// Invariants of the compiled-in metapatch over the whole catalogue, and the lookups'
// behaviour on coordinates that name nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "model/metapatch.h"

namespace {

// Does no range check: s must be below synth_metapatch_section_size.
const synth_metapatch_section_t& section(uint8_t s) { return synth_metapatch.sections[s]; }

// Takes one of the synth_metapatch_type_index_ constants or a loop index below
// synth_metapatch_type_count. The reference points into the static table, so its address can stand
// for the type in comparisons.
const synth_metapatch_type_t& type(uint32_t index) { return synth_metapatch_types[index]; }

// Every (section, module record) pair of the catalogue.
template <typename F>
void for_each_module(F f) {
    // Walks catalogue records, not instances: module_count says how many kinds of module a section
    // offers, while instance_count says how many slots a patch has for them.
    for (uint8_t s = 0; s < synth_metapatch_section_size; ++s)
        for (uint8_t m = 0; m < section(s).module_count; ++m) f(s, section(s).modules[m]);
}

// Gives "section.module" as the trace text, so a failure inside a loop over the catalogue names
// its record.
std::string where(const synth_metapatch_module_t& m) {
    return std::string(section(m.section).identifier) + "." + m.identifier;
}

// Adds up instance_count * size section by section. Each section must start where the one before
// it ended and the last must end at the parameter size, so no byte is shared or left over.
TEST(MetapatchLayout, SectionsTileTheParameterBytes) {
    uint32_t offset = 0;
    for (uint8_t s = 0; s < synth_metapatch_section_size; ++s) {
        EXPECT_EQ(synth_metapatch_section_offsets[s], offset) << section(s).identifier;
        EXPECT_LE(section(s).instance_count, synth_metapatch_section_module_max_size);
        offset += uint32_t(section(s).instance_count) * section(s).size;
    }
    EXPECT_EQ(offset, synth_patch_param_size);
}

// Pins the size of the catalogue, so adding or removing a module makes this test fail until the
// numbers are updated. 8 + 54 + 36 + 47 + 1 makes the 146 checked below.
TEST(MetapatchLayout, CatalogueCounts) {
    const uint8_t modules[] = {8, 54, 36, 47, 1};
    uint32_t total = 0, instances = 0;
    for (uint8_t s = 0; s < synth_metapatch_section_size; ++s) {
        EXPECT_EQ(section(s).module_count, modules[s]) << section(s).identifier;
        total += section(s).module_count;
        instances += section(s).instance_count;
    }
    EXPECT_EQ(total, 146u);
    // The flat module index numbers instances and not catalogue records, so it is the instance
    // counts that must add up to its size.
    EXPECT_EQ(instances, uint32_t(synth_metapatch_module_size));
    // The three selector types offer one value per module of their section, hence the same 54, 36
    // and 47 as in the table above.
    EXPECT_EQ(type(synth_metapatch_type_index_osc_type).value_count, 54u);
    EXPECT_EQ(type(synth_metapatch_type_index_fx_type).value_count, 36u);
    EXPECT_EQ(type(synth_metapatch_type_index_mod_type).value_count, 47u);
}

// Each of the flat index and the module list must give a number to every instance and lead back to
// the same instance from that number.
TEST(MetapatchLayout, ModuleIndexAndModuleListAreBijections) {
    std::set<uint8_t> list_values;
    for (uint8_t index = 0; index < synth_metapatch_module_size; ++index) {
        const synth_metapatch_module_coords_t c = synth_metapatch.module_coords[index];
        // Stops the test on bad coordinates, since they are used as array subscripts just below.
        ASSERT_TRUE(synth_metapatch_module_coords_valid(c)) << int(index);
        EXPECT_EQ(synth_metapatch_module_index(c), index);
        EXPECT_EQ(synth_metapatch.module_index[c.section][c.module], index);

        const uint8_t v = synth_metapatch_module_list_value(c);
        ASSERT_LT(v, synth_metapatch_module_size);
        EXPECT_EQ(synth_metapatch_module_list_coords(v), c);
        list_values.insert(v);
    }
    // The values are all below the module count, so having that many different ones means every
    // list position is taken exactly once.
    EXPECT_EQ(list_values.size(), size_t(synth_metapatch_module_size));
    // Flat index runs section by section in instance order.
    for (uint8_t index = 1; index < synth_metapatch_module_size; ++index) {
        // Neighbours either differ by one module within a section, or step to module 0 of the next
        // section.
        const auto a = synth_metapatch.module_coords[index - 1], b = synth_metapatch.module_coords[index];
        EXPECT_TRUE(b.section == a.section ? b.module == a.module + 1 : (b.section == a.section + 1 && b.module == 0));
    }
    // Compares addresses: the metapatch and the module_list type must share one value table, so
    // the two cannot drift apart.
    EXPECT_EQ(synth_metapatch.module_list_values, type(synth_metapatch_type_index_module_list).values);
}

// The list order differs from the instance order in one place: instance 5, the arpeggiator, is
// listed at 7, and the matrix takes 5. Code that treats a list value as an instance number would
// swap these two.
TEST(MetapatchLayout, ArpeggiatorAndMatrixSwapPlacesInListAndPresentation) {
    const synth_metapatch_module_coords_t arp{0, synth_metapatch_general_arp_order};
    const synth_metapatch_module_coords_t macros{0, synth_metapatch_general_macros_order};
    EXPECT_EQ(arp.module, 5);
    EXPECT_EQ(synth_metapatch_module_list_value(arp), 7);
    EXPECT_EQ(synth_metapatch_module_list_value(macros), 5);
    // The flat index keeps the instance order, so the arpeggiator is still 5 here while its list
    // value is 7.
    EXPECT_EQ(synth_metapatch_module_index(arp), 5);
    EXPECT_EQ(synth_metapatch.presentation_coords[0][5].section, 0);
    EXPECT_EQ(synth_metapatch.presentation_coords[0][5].position, 7);
    // 64 is the first value past the 64 list entries. A section of 0xFF means that the value names
    // no module.
    EXPECT_EQ(synth_metapatch_module_list_coords(64).section, 0xFF);
    EXPECT_EQ(synth_metapatch_module_list_coords(0xFF).section, 0xFF);
}

// The two tables are inverses: the section's list gives the module at a position, and
// presentation_coords gives the position of a module. A module listed twice would fail here,
// because it has a single pair to point back with.
TEST(MetapatchLayout, PresentationCoordinatesMatchPresentationSections) {
    std::set<uint8_t> seen;
    for (uint8_t p = 0; p < synth_metapatch_presentation_section_size; ++p) {
        const auto& ps = synth_metapatch.presentation_sections[p];
        ASSERT_EQ(ps.count, synth_metapatch_presentation_section_module_size);
        for (uint8_t k = 0; k < ps.count; ++k) {
            const auto c = ps.modules[k];
            ASSERT_TRUE(synth_metapatch_module_coords_valid(c));
            EXPECT_EQ(synth_metapatch.presentation_coords[c.section][c.module].section, p);
            EXPECT_EQ(synth_metapatch.presentation_coords[c.section][c.module].position, k);
            seen.insert(synth_metapatch_module_index(c));
        }
    }
    // Every instance must turn up somewhere, or it would have no place in the presentation.
    EXPECT_EQ(seen.size(), size_t(synth_metapatch_module_size));
}

TEST(MetapatchTypes, RangesAndKinds) {
    for (uint32_t i = 0; i < synth_metapatch_type_count; ++i) {
        const auto& t = type(i);
        SCOPED_TRACE(t.identifier);
        // Finding the same record by its identifier also proves identifiers unique: with a
        // duplicate, one of the two records would get the other's address back.
        EXPECT_EQ(synth_metapatch_type_find(t.identifier), &t);
        switch (t.kind) {
            // Continuous types use the whole 0 to 127 range and need a formatter, since the raw
            // byte alone does not say what is shown.
            case synth_metapatch_type_kind_continuous:
                EXPECT_EQ(t.min, 0);
                EXPECT_EQ(t.max, 127);
                EXPECT_NE(t.format, nullptr);
                break;
            case synth_metapatch_type_kind_integer:
                EXPECT_LE(t.min, t.max);
                EXPECT_FALSE(t.mappable);
                break;
            case synth_metapatch_type_kind_ordinal:
                // Checked first because value_count is unsigned: with no values, value_count - 1
                // would wrap round instead of giving a usable maximum.
                ASSERT_GT(t.value_count, 0u);
                EXPECT_EQ(t.max, t.value_count - 1);
                EXPECT_FALSE(t.mappable);
                break;
            default:
                ADD_FAILURE() << "unknown kind";
        }
        if (t.kind != synth_metapatch_type_kind_ordinal) {
            EXPECT_EQ(t.value_count, 0u);
        }
        const std::string id = t.identifier;
        // The length test comes first because size() - 6 is unsigned and would wrap for a shorter
        // identifier.
        if (id.size() > 6 && id.compare(id.size() - 6, 6, "_nomap") == 0) {
            EXPECT_FALSE(t.mappable);
        }
        // The formatter that works on single values looks into the patch, and value_source is the
        // one type that has it.
        EXPECT_EQ(t.ordinal_value_format != nullptr, id == "value_source");
    }
    EXPECT_EQ(synth_metapatch_type_find("no_such_type"), nullptr);
    EXPECT_EQ(synth_metapatch_type_find(nullptr), nullptr);
}

// Checks the value tables of the ordinal types from three sides: the records themselves, the group
// lists that point at them, and the table that leads from a uid back to an order.
TEST(MetapatchTypes, OrdinalValuesGroupsAndUidTables) {
    for (uint32_t i = 0; i < synth_metapatch_type_count; ++i) {
        const auto& t = type(i);
        if (t.kind != synth_metapatch_type_kind_ordinal) continue;
        SCOPED_TRACE(t.identifier);
        std::set<uint32_t> uids;
        for (uint32_t v = 0; v < t.value_count; ++v) {
            // A value's order is its array index, so code may index values[] by order without
            // searching.
            EXPECT_EQ(t.values[v].order, v);
            EXPECT_LE(std::strlen(t.values[v].short_name), 8u) << t.values[v].short_name;
            EXPECT_TRUE(t.values[v].group == synth_metapatch_group_none || t.values[v].group < t.group_count);
            // insert() reports false in second for a uid it already holds. Uids must be unique or
            // the way back from uid to order would be ambiguous.
            EXPECT_TRUE(uids.insert(t.values[v].uid).second) << "duplicate uid " << t.values[v].uid;
        }
        for (uint32_t g = 0; g < t.group_count; ++g) {
            ASSERT_LE(t.groups[g].member_count, 128u);
            for (uint32_t k = 0; k < t.groups[g].member_count; ++k) {
                // Group members are orders, so they are checked against value_count before being
                // used as an index. The record must in turn name the group that lists it.
                const uint8_t member = t.groups[g].members[k];
                ASSERT_LT(member, t.value_count);
                EXPECT_EQ(t.values[member].group, g);
            }
        }
        // Types without this table have no uid translation to check.
        if (!t.uid_to_order) continue;
        uint32_t mapped = 0;
        for (uint32_t u = 0; u < synth_metapatch_uid_table_size; ++u) {
            const uint8_t order = t.uid_to_order[u];
            // The table size itself serves as the mark for a uid that no value uses.
            if (order == synth_metapatch_uid_table_size) continue;
            ASSERT_LT(order, t.value_count);
            EXPECT_EQ(t.values[order].uid, u);
            ++mapped;
        }
        // Every hit was checked against its record, and uids are unique, so equal counts mean that
        // no value was left out of the table.
        EXPECT_EQ(mapped, t.value_count);
        // Packing turns an order into its uid and unpacking turns it back. A value that did not
        // survive this would come back as a different choice.
        for (uint32_t v = 0; v < t.value_count; ++v)
            EXPECT_EQ(synth_metapatch_type_unpack(&t, synth_metapatch_type_pack(&t, uint8_t(v))), v);
    }
}

// Packing and unpacking answer with a mark of their own for input that names no value, 0x80 and
// 128 being the same number. That number is no valid order here, so it cannot be mistaken for a
// choice.
TEST(MetapatchTypes, PackAndUnpackOfBytesThatNameNoValue) {
    const auto& trig = type(synth_metapatch_type_index_trigger_source);
    for (unsigned b = 128; b < 256; ++b) EXPECT_EQ(synth_metapatch_type_unpack(&trig, uint8_t(b)), 128) << b;
    // value_count is the first order past the end, the boundary case.
    EXPECT_EQ(synth_metapatch_type_pack(&trig, uint8_t(trig.value_count)), 0x80);
    EXPECT_EQ(synth_metapatch_type_pack(&trig, 0xFF), 0x80);
    // A uid no value carries (trigger sources use 0 to 25) reads as no value.
    EXPECT_EQ(synth_metapatch_type_unpack(&trig, 100), 128);
    // uid differs from order: "Sync (4/1)" is order 6, uid 11.
    EXPECT_EQ(synth_metapatch_type_pack(&trig, 6), 11);
    EXPECT_EQ(synth_metapatch_type_unpack(&trig, 11), 6);

    const auto& list = type(synth_metapatch_type_index_module_list);
    EXPECT_EQ(list.value_count, 64u);
    // With no uid table the byte passes through both functions unchanged, even where it lies past
    // the 64 values.
    EXPECT_EQ(list.uid_to_order, nullptr);
    // Steps of 17 reach 255 exactly (15 * 17), so both ends are sampled along with 14 bytes
    // between them.
    for (unsigned b = 0; b < 256; b += 17) {
        EXPECT_EQ(synth_metapatch_type_pack(&list, uint8_t(b)), b);
        EXPECT_EQ(synth_metapatch_type_unpack(&list, uint8_t(b)), b);
    }
    const auto& vol = type(synth_metapatch_type_index_volume);
    EXPECT_EQ(synth_metapatch_type_unpack(&vol, 200), 200);
}

// Sections 1 to 3 have a selector type whose values repeat the section's module records in the
// same order. An order can therefore be used both as the selector's value and as an index into
// modules[].
TEST(MetapatchTypes, ModuleTypeValuesAreTheSectionsModules) {
    const uint32_t selectors[] = {synth_metapatch_type_index_osc_type, synth_metapatch_type_index_fx_type,
                                  synth_metapatch_type_index_mod_type};
    for (uint8_t s = 1; s <= 3; ++s) {
        const auto& t = type(selectors[s - 1]);
        EXPECT_EQ(t.style, synth_metapatch_type_style_module_type);
        ASSERT_EQ(t.value_count, section(s).module_count);
        for (uint8_t m = 0; m < section(s).module_count; ++m) {
            const auto& mod = section(s).modules[m];
            EXPECT_STREQ(t.values[m].identifier, mod.identifier);
            EXPECT_STREQ(t.values[m].name, mod.name);
            EXPECT_EQ(t.values[m].uid, mod.uid);
            // Record 0 of each of these sections is the empty choice, so a zeroed slot holds no
            // module.
            EXPECT_EQ(t.values[m].is_none, m == 0 ? 1 : 0);
            // The selector is the module's own parameter 0. This is why the first byte of a slot
            // decides how the remaining bytes are read.
            EXPECT_EQ(mod.params[0].type, &t) << where(mod);
        }
    }
}

// Checks the fixed positions in the value_source list that other code reaches through named
// constants, and that each source record points at the module or parameter it stands for.
TEST(MetapatchTypes, ValueSourceLayout) {
    const auto& vs = type(synth_metapatch_type_index_value_source);
    ASSERT_EQ(vs.value_count, synth_metapatch_type_value_source_size);
    EXPECT_STREQ(vs.values[synth_metapatch_type_value_source_none].identifier, "none");
    EXPECT_STREQ(vs.values[synth_metapatch_type_value_source_constant].identifier, "constant");
    EXPECT_STREQ(vs.values[synth_metapatch_type_value_source_random].identifier, "random");
    EXPECT_STREQ(vs.values[synth_metapatch_type_value_source_poly1].identifier, "poly1");
    const auto& velenv = vs.values[synth_metapatch_type_value_source_velenv].source;
    EXPECT_EQ(velenv.kind, synth_metapatch_source_kind_module);
    EXPECT_EQ(velenv.module, synth_metapatch_general_velocity_envelope_order);
    // The modulator entries lie side by side, so slot j is found at mod1 + j. The formatter tests
    // below rely on that.
    for (uint8_t j = 0; j < synth_metapatch_section_mod_instance_size; ++j) {
        const auto& src = vs.values[synth_metapatch_type_value_source_mod1 + j].source;
        EXPECT_EQ(src.kind, synth_metapatch_source_kind_module);
        EXPECT_EQ(src.section, synth_metapatch_section_id_mod);
        EXPECT_EQ(src.module, j);
    }
    // The 14 macros name the Matrix's macro parameters, skipping its "morph".
    const auto& matrix = section(0).modules[synth_metapatch_general_macros_order];
    for (uint8_t o = synth_metapatch_type_value_source_macro1; o <= synth_metapatch_type_value_source_macro14; ++o) {
        const auto& src = vs.values[o].source;
        // The kind is asserted before param is read, and param is asserted to be in range before
        // it indexes the matrix's parameters.
        ASSERT_EQ(src.kind, synth_metapatch_source_kind_param);
        EXPECT_EQ(src.module, synth_metapatch_general_macros_order);
        ASSERT_LT(src.param, matrix.param_count);
        // Matching names catch an index shifted by one, which the skipped parameter makes easy to
        // introduce.
        EXPECT_STREQ(matrix.params[src.param].name, vs.values[o].name);
        EXPECT_EQ(matrix.params[src.param].type, &type(synth_metapatch_type_index_macro));
    }
}

// Checks every module record against the section it sits in and every parameter against its type.
// An ASSERT inside the lambda leaves only that call, so the remaining modules are still checked.
TEST(MetapatchModules, ParameterRecordsAndDefaults) {
    for_each_module([](uint8_t s, const synth_metapatch_module_t& m) {
        SCOPED_TRACE(where(m));
        EXPECT_EQ(m.section, s);
        EXPECT_GE(m.param_count, 1);
        // The parameters must fit in the bytes the section sets aside for one instance, or the
        // last ones would overlap the next slot.
        EXPECT_LE(m.param_count, section(s).size);
        EXPECT_LE(std::strlen(m.short_name), 8u);
        // In sections without a type byte there is nothing to choose, so 255 stands for "no uid".
        // Selectable modules must stay below it.
        if (section(s).has_type_byte) {
            EXPECT_LT(m.uid, 255);
        } else {
            EXPECT_EQ(m.uid, 255);
        }
        // The load is either computed by a function or given as a constant. The constant needs to
        // be valid only where there is no function.
        EXPECT_TRUE(m.cpu_load_function != nullptr || m.cpu_load >= 0.0f);
        // The flag must be set for exactly these six modulators and clear for every other module,
        // so both a missing and a surplus flag fail.
        EXPECT_EQ(m.lfo_or_envelope != 0,
                  s == synth_metapatch_section_id_mod &&
                      (m.order == synth_metapatch_mod_lfo_simple_order || m.order == synth_metapatch_mod_lfo_order ||
                       m.order == synth_metapatch_mod_slow_lfo_order || m.order == synth_metapatch_mod_lfo_sync_order ||
                       m.order == synth_metapatch_mod_env_simple_order || m.order == synth_metapatch_mod_env_order));
        for (uint8_t p = 0; p < m.param_count; ++p) {
            const auto& param = m.params[p];
            SCOPED_TRACE(param.identifier);
            ASSERT_NE(param.type, nullptr);
            EXPECT_EQ(param.index, p);
            EXPECT_EQ(param.module_order, m.order);
            EXPECT_LE(std::strlen(param.short_name), 8u);
            EXPECT_LT(param.cell, 32);
            const auto& t = *param.type;
            // An ordinal default is an order and so is bounded by value_count, while the other
            // kinds are bounded by their own minimum and maximum.
            if (t.kind == synth_metapatch_type_kind_ordinal) {
                EXPECT_LT(param.default_value, t.value_count);
            } else {
                EXPECT_GE(param.default_value, t.min);
                EXPECT_LE(param.default_value, t.max);
            }
        }
    });
}

// Sorting a copy of the display order must give 0, 1, 2 and so on. A parameter shown twice or left
// out would break that run.
TEST(MetapatchModules, DisplayOrdersArePermutations) {
    for_each_module([](uint8_t, const synth_metapatch_module_t& m) {
        SCOPED_TRACE(where(m));
        std::vector<uint8_t> shown(m.display_order, m.display_order + m.param_count);
        std::sort(shown.begin(), shown.end());
        for (uint8_t p = 0; p < m.param_count; ++p) EXPECT_EQ(shown[p], p);
        // The unused tail is filled with the maximum module size, a number that can never be a
        // parameter index, and this marks where the order ends.
        for (uint8_t k = m.param_count; k < synth_metapatch_section_module_max_size; ++k)
            EXPECT_EQ(m.display_order[k], synth_metapatch_section_module_max_size);
        EXPECT_EQ(synth_metapatch_display_order_size(&m), m.param_count);
    });
}

// A destination byte has two meanings. Below synth_metapatch_additional_destination_first it is a
// parameter index; from there on, the distance from that constant indexes the module's additional
// destinations.
TEST(MetapatchModules, MappingDestinationsAreMappable) {
    for_each_module([](uint8_t, const synth_metapatch_module_t& m) {
        SCOPED_TRACE(where(m));
        for (uint32_t k = 0; k < m.mapping_destination_count; ++k) {
            const uint8_t d = m.mapping_destinations[k];
            if (d < synth_metapatch_additional_destination_first) {
                ASSERT_LT(d, m.param_count);
                // A destination whose type is not mappable would offer the user a mapping that the
                // type itself rules out.
                EXPECT_TRUE(m.params[d].type->mappable) << m.params[d].identifier;
            } else {
                ASSERT_LT(uint32_t(d - synth_metapatch_additional_destination_first), m.additional_destination_count);
                EXPECT_NE(m.additional_destinations[d - synth_metapatch_additional_destination_first].type, nullptr);
            }
        }
    });
}

TEST(MetapatchModules, HeadingsNeverReachPastTheParameters) {
    for_each_module([](uint8_t, const synth_metapatch_module_t& m) {
        for (uint32_t h = 0; h < m.header_count; ++h) {
            // The count comes from the helper and not from the heading, because a heading's own
            // count may run past the last parameter.
            const uint8_t n = synth_metapatch_header_param_count(&m, &m.headers[h]);
            EXPECT_LE(m.headers[h].first + n, m.param_count) << where(m) << " " << m.headers[h].text;
        }
    });
    // The alternate matrix's "Global" heading spans four positions over three parameters.
    const auto& alt = section(0).modules[synth_metapatch_general_macros2_order];
    ASSERT_EQ(alt.param_count, 14);
    const auto* global = &alt.headers[alt.header_count - 1];
    EXPECT_STREQ(global->text, "Global");
    EXPECT_EQ(global->count, 4);
    // The helper cuts the heading's 4 positions down to the 3 parameters that exist. Looping over
    // count directly would read one record too many.
    EXPECT_EQ(synth_metapatch_header_param_count(&alt, global), 3);
    EXPECT_EQ(synth_metapatch_header_param_count(nullptr, global), 0);
}

TEST(MetapatchModules, ValueSourceInputsOfModulators) {
    // Types are compared by the address of their record, which holds because each type has a
    // single one.
    const auto* vs = &type(synth_metapatch_type_index_value_source);
    uint32_t inputs = 0;
    std::set<uint8_t> modules;
    for (uint8_t m = 0; m < section(synth_metapatch_section_id_mod).module_count; ++m) {
        const auto& mod = section(synth_metapatch_section_id_mod).modules[m];
        for (uint8_t p = 0; p < mod.param_count; ++p)
            if (mod.params[p].type == vs) {
                ++inputs;
                modules.insert(m);
            }
    }
    // 25 inputs spread over 20 modules, so some modulators have more than one. Both numbers change
    // when a modulator with such an input is added.
    EXPECT_EQ(inputs, 25u);
    EXPECT_EQ(modules.size(), 20u);
}

// ---------------------------------------------------------------------------- lookups

struct Patch : ::testing::Test {
    // GoogleTest builds a new fixture for every test, so each one starts from zeroed bytes, with
    // empty typed slots.
    uint8_t data[synth_patch_param_size] = {};
    // A view on data and not a copy: what is written through access can be read back from data
    // directly, and the tests below depend on it.
    synth_metapatch_access_t access{data};
};

// Parameter lookups depend on what the patch holds, since the type byte of a slot decides which
// parameters exist there. The slots are therefore filled before the walk over all coordinates.
TEST_F(Patch, ByteOffsetsOfParameters) {
    access.osc().module(0)[0] = synth_metapatch_osc_sine_order;
    EXPECT_EQ(synth_patch_param(data, {0, 0, 1}), data + 1);
    EXPECT_EQ(synth_patch_param(data, {1, 0, 0}), data + 128);
    EXPECT_EQ(synth_patch_param(data, {4, 0, 0}), data + 608);
    // Every parameter of every instance, with a module in each typed slot.
    for (uint8_t s = 1; s <= 3; ++s)
        for (uint8_t j = 0; j < section(s).instance_count; ++j)
            synth_metapatch_module_param(data, {s, j})[0] = uint8_t(section(s).module_count - 1);
    // The general and mappings sections have no type byte, so their modules are found without any
    // preparation.
    for (uint8_t s = 0; s < synth_metapatch_section_size; ++s)
        for (uint8_t j = 0; j < section(s).instance_count; ++j) {
            const auto* m = synth_metapatch_module(data, {s, j});
            ASSERT_NE(m, nullptr);
            for (uint8_t p = 0; p < m->param_count; ++p) {
                // The address is the section's start, plus whole slots, plus the parameter.
                // Oscillator slot 1 starts at 128 + 1 * 20 = 148, the offset that the accessor
                // test expects as well.
                const uint32_t at = synth_metapatch_section_offsets[s] + uint32_t(j) * section(s).size + p;
                EXPECT_EQ(synth_patch_param(data, {s, j, p}), data + at);
                EXPECT_EQ(synth_metapatch_param(data, {s, j, p}), &m->params[p]);
            }
        }
}

TEST_F(Patch, LookupsGiveNullForCoordinatesThatNameNothing) {
    access.osc().module(1)[0] = synth_metapatch_osc_sine_order;
    access.osc().module(2)[0] = 0x80; // an unrecognised module type read from a file
    // The module count is the first type byte past the last fx record, so it tests the exact
    // boundary, while 0x80 above lies further out.
    access.fx().module(0)[0] = synth_metapatch_section_fx_module_count;
    // The parameter counts are read from the catalogue, so the boundary cases below follow when a
    // module gains a parameter.
    const uint8_t sine_params = section(1).modules[synth_metapatch_osc_sine_order].param_count;
    const uint8_t general_params = section(0).modules[0].param_count;
    const struct {
        const char* what;
        synth_metapatch_param_coords_t c;
        // Says whether the slot itself is there. A slot can exist while the parameter does not,
        // either because its type byte is unknown or because the module has fewer parameters.
        bool instance_exists;
    } cases[] = {
        {"section past the last", {5, 0, 0}, false},
        {"section 255", {255, 0, 0}, false},
        {"general instance past the count", {0, 8, 0}, false},
        {"osc instance past the count", {1, 3, 0}, false},
        {"mappings instance past the count", {4, 32, 0}, false},
        {"param equal to the count", {1, 1, sine_params}, true},
        {"param equal to the general count", {0, 0, general_params}, true},
        {"param 255", {0, 0, 255}, true},
        {"type byte 0x80", {1, 2, 0}, true},
        {"type byte equal to the module count", {2, 0, 0}, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(synth_patch_param(data, k.c), nullptr);
        EXPECT_EQ(synth_metapatch_param(data, k.c), nullptr);
        // This lookup answers for the slot and ignores its type byte. It has to, because a caller
        // needs the address to write a new type into a slot whose present one is unknown.
        EXPECT_EQ(synth_metapatch_module_param(data, {k.c.section, k.c.module}) != nullptr, k.instance_exists);
    }
    // Slots 1/2 and 2/0 exist, but their type bytes name no record, so there is no module to
    // return.
    EXPECT_EQ(synth_metapatch_module(data, {1, 2}), nullptr);
    EXPECT_EQ(synth_metapatch_module(data, {2, 0}), nullptr);
    EXPECT_EQ(synth_metapatch_module(data, {5, 0}), nullptr);
    // A null patch gives null even though the coordinates are good.
    EXPECT_EQ(synth_metapatch_module(nullptr, {0, 0}), nullptr);
    EXPECT_EQ(synth_patch_param(static_cast<uint8_t*>(nullptr), {0, 0, 0}), nullptr);
    EXPECT_EQ(synth_metapatch_module_index({5, 0}), 0xFF);
    // The modulators are numbered 0 to 15, so 16 is the first that does not exist. 0xFF is the
    // answer for both kinds of index.
    EXPECT_EQ(synth_metapatch_module_list_value({3, 16}), 0xFF);
    // Instance 5 of general is the arpeggiator whatever its bytes hold.
    EXPECT_STREQ(synth_metapatch_module(data, {0, 5})->identifier, "arp");
    // 31 is the last mapping slot, the valid neighbour of the failing {4, 32, 0} above.
    EXPECT_STREQ(synth_metapatch_module(data, {4, 31})->identifier, "mapping");
}

// Writes through the named accessors and reads back through the coordinate lookups, or the other
// way round. A mismatch means that a generated name and the catalogue disagree about a byte.
TEST_F(Patch, AccessorsWriteTheBytesTheLookupsName) {
    access.general().general().color(3);
    EXPECT_EQ(data[1], 3);
    // source() without an argument yields something assignable, so the value lands in the patch
    // itself.
    access.mappings().mapping(2).source() = 7;
    EXPECT_EQ(*synth_patch_param(data, {4, 2, 0}), 7);
    EXPECT_EQ(access.mappings().mapping(0).meta(), &section(4).modules[0]);
    // The type byte goes in first, because the generic view further down finds the module record
    // through it.
    access.osc().module(1)[0] = synth_metapatch_osc_sine_order;
    synth_metapatch_access_osc_sine_t(access.osc().module(1)).type(synth_metapatch_osc_sine_order);
    const auto m = access.section(synth_metapatch_section_id_osc).module(1);
    EXPECT_EQ(m.param, data + 148);
    ASSERT_NE(m.meta, nullptr);
    EXPECT_STREQ(m.meta->identifier, "sine");
    // Slot 0 was never written, so its zero byte selects record 0, the empty choice. That is a
    // real record and not null.
    EXPECT_EQ(access.section(synth_metapatch_section_id_osc).module(0).meta, &section(1).modules[0]);
    access.mod().module(15)[0] = 0x90;
    // A type byte that names no record gives a null meta, so code that walks the slots must test
    // for it before using the record.
    EXPECT_EQ(access.section(synth_metapatch_section_id_mod).module(15).meta, nullptr);
    EXPECT_EQ(access.section_param(synth_metapatch_section_id_mod), data + 288);
    access.general().arp().enabled(2);
    EXPECT_EQ(*synth_patch_param(data, {0, 5, 7}), 2);
}

// The const variants read what the writing accessors wrote, from a const patch.
TEST_F(Patch, ReadAccessorsReadTheSameBytesFromAConstPatch) {
    access.general().general().color(3);
    access.mappings().mapping(2).source(7);
    access.mappings().mapping(2).amount(99);
    access.general().arp().enabled(2);
    const uint8_t* constData = data;
    // Built from a pointer to const, so the reader works on a patch that may not be changed.
    const synth_metapatch_read_t read{constData};
    EXPECT_EQ(read.general().general().color(), 3);
    EXPECT_EQ(read.mappings().mapping(2).source(), 7);
    EXPECT_EQ(read.mappings().mapping(2).amount(), 99);
    EXPECT_EQ(read.mappings().mapping(2).meta(), &section(4).modules[0]);
    EXPECT_EQ(read.general().arp().enabled(), 2);
    // Compares offsets: the reader's slot must lie as far from the start as the writer's does.
    EXPECT_EQ(read.mod().module(3), constData + (access.mod().module(3) - data));
    EXPECT_EQ(read.section_param(synth_metapatch_section_id_mod), constData + 288);
}

// A name may fill its field completely and then has no terminator inside the 16 bytes. The
// metadata must still come out as a proper C string.
TEST(PatchMetadata, NameOfSixteenCharactersAndDefault) {
    synth_patch_t patch{};
    // Copies the 16 letters without the literal's terminator, which makes this the longest
    // possible name.
    std::memcpy(patch.name, "ABCDEFGHIJKLMNOP", 16);
    // Byte 1 is the colour parameter of the first general module, so the colour comes from the
    // parameters and not from a field of its own.
    patch.param[1] = 6;
    const auto m = synth_patch_metadata(&patch);
    EXPECT_STREQ(m.name, "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(m.color, 6);
    EXPECT_EQ(offsetof(synth_patch_t, name), 960u);
    // 976 - 960 = 16, so name_end follows straight after the last character of the name.
    EXPECT_EQ(offsetof(synth_patch_t, name_end), 976u);

    // Four letters, a null and eleven X fill the 16 bytes. The name must end at the null, whatever
    // is left behind it.
    std::memcpy(patch.name, "Bass\0XXXXXXXXXXX", 16);
    EXPECT_STREQ(synth_patch_metadata(&patch).name, "Bass");
    EXPECT_STREQ(synth_patch_metadata_default().name, "(empty)");
    EXPECT_EQ(synth_patch_metadata_default().color, 0);
}

// ---------------------------------------------------------------------------- value-source menu text

struct ValueSourceFormat : Patch {
    synth_metapatch_type_ordinal_value_format_data_t out{};
    const synth_metapatch_type_t* vs = &type(synth_metapatch_type_index_value_source);

    // Fills the output with known values before each call, so a test can tell a field the
    // formatter wrote from one it left alone. Clearing out first keeps text of an earlier run from
    // passing as a new result.
    void run(uint8_t order) {
        out = {};
        std::strcpy(out.name, "preset");
        out.use_default = 1;
        out.available = 1;
        // Goes through the pointer in the type record, the same way in which a menu reaches the
        // formatter.
        vs->ordinal_value_format(&out, order, vs, data);
    }
    uint8_t* mod(uint8_t j) { return access.mod().module(j); }
};

// Modulator entries depend on what is loaded in the slot, so an empty slot makes its entry
// unavailable. Entries outside the modulators must come back exactly as run() prepared them.
TEST_F(ValueSourceFormat, EmptySlotsAreLeftOutAndOtherEntriesUntouched) {
    run(synth_metapatch_type_value_source_mod1);
    EXPECT_EQ(out.available, 0);
    mod(4)[0] = 0x80; // no module record
    run(synth_metapatch_type_value_source_mod1 + 4);
    EXPECT_EQ(out.available, 0);
    // "preset" still in place, together with both flags, shows that the formatter wrote to none of
    // the three.
    for (uint8_t o : {0, 1, 11, 28, 46}) {
        run(o);
        EXPECT_EQ(out.available, 1);
        EXPECT_EQ(out.use_default, 1);
        EXPECT_STREQ(out.name, "preset");
    }
}

TEST_F(ValueSourceFormat, NamesTheModuleAndItsInputs) {
    mod(2)[0] = synth_metapatch_mod_lfo_simple_order;
    run(synth_metapatch_type_value_source_mod1 + 2);
    EXPECT_EQ(out.available, 1);
    EXPECT_EQ(out.use_default, 0);
    // Slots count from 0 but are shown from 1, so slot 2 reads MOD3. use_default is cleared
    // because the composed name replaces the fixed one.
    EXPECT_STREQ(out.name, "MOD3 (Simple LFO)");
    EXPECT_STREQ(out.description, "");

    const uint8_t mod1 = synth_metapatch_type_value_source_mod1;
    const uint8_t ctrl_a = 2;
    const struct {
        // The slot's type byte and the three parameter bytes after it. Which of the three holds an
        // input depends on the module: morph is given its source in the third, smooth in the
        // first.
        uint8_t type, b1, b2, b3;
        // An input of 0 is no source. Lerp writes it as "0" when its other input is set, and gives
        // no description when both are unset.
        const char* description;
    } cases[] = {
        {synth_metapatch_mod_smooth_order, ctrl_a, 0, 0, "Using Control A"},
        {synth_metapatch_mod_fold_order, 0, 0, 0, ""},
        {synth_metapatch_mod_fold_order, 47, 0, 0, ""},
        {synth_metapatch_mod_lerp_order, ctrl_a, 0, 0, "Control A <> 0"},
        {synth_metapatch_mod_lerp_order, 0, mod1, 0, "0 <> MOD1"},
        {synth_metapatch_mod_lerp_order, 0, 0, 0, ""},
        {synth_metapatch_mod_morph_order, 0, 0, 46, "Using Random"},
        {synth_metapatch_mod_count_order, 3, 0, 0, "On Note played"},
        {synth_metapatch_mod_time_order, 26, 0, 0, ""},
        {synth_metapatch_mod_lfo_order, 19, 2, 3, "Stepped triangle"},
    };
    // All cases reuse slot 5 and write the same four bytes, so nothing from the case before can
    // leak into the next.
    for (const auto& k : cases) {
        SCOPED_TRACE(section(3).modules[k.type].identifier);
        uint8_t* b = mod(5);
        b[0] = k.type;
        b[1] = k.b1;
        b[2] = k.b2;
        b[3] = k.b3;
        run(mod1 + 5);
        // The entry stays available even where the description is empty: a module with no input
        // set can still be chosen as a source.
        EXPECT_EQ(out.available, 1);
        EXPECT_STREQ(out.description, k.description);
    }
}

} // namespace
