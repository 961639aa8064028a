// The menu builders, walked item by item (never shown): groups, entries present only for
// filled slots, separators, ticks, swatches, and the menus of mappings; what each item's
// action chooses; and the value-source menu's actions.
#include "tests/app/widgets/fake_editor.h"
#include "views/menus/popup_menu_item.h"
#include "views/menus/popup_menus.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {
const synth_metapatch_type_t& typeNamed(const char* id) { return *synth_metapatch_type_find(id); }

const MenuEntry* entryAt(const std::vector<MenuEntry>& entries, const std::vector<std::string>& path,
                         const std::string& title) {
    for (const auto& e : entries)
        if (e.path == path && e.title == title) return &e;
    return nullptr;
}

std::vector<std::string> titlesAt(const std::vector<MenuEntry>& entries, const std::vector<std::string>& path) {
    std::vector<std::string> out;
    for (const auto& e : entries)
        if (e.path == path) out.push_back(e.separator ? "--" : e.title);
    return out;
}

// What the actions of a built menu chose, as one number: a value, a destination as
// module << 8 | index, or a mapping; -1 before any.
struct Chosen {
    int last = -1;
    VREMenuChooseValue value() {
        return [this](uint8_t v) { last = v; };
    }
    VREMenuChooseDestination destination() {
        return [this](uint8_t m, uint8_t k) { last = m << 8 | k; };
    }
    VREMenuChooseMapping mapping() {
        return [this](uint8_t i) { last = i; };
    }
    // Runs item id of menu and returns what it chose.
    int run(const juce::PopupMenu& menu, int id) {
        last = -1;
        EXPECT_TRUE(MenuRun(menu, id)) << id;
        return last;
    }
};

void setModType(synth_patch_t& patch, uint8_t instance, uint8_t order) {
    synth_metapatch_module_param(patch.param, {synth_metapatch_section_id_mod, instance})[0] = order;
}
} // namespace

TEST(PopupMenus, ValueSourceMenuGroupsAndFilledModulatorsOnly) {
    synth_patch_t patch = synth_patch_default(); // MOD1 holds a Simple LFO
    setModType(patch, 2, synth_metapatch_mod_lfo_simple_order);
    Chosen chosen;
    const auto menu = VREPopupMenuFromOrdinalType(typeNamed("value_source"), 14, patch.param, chosen.value());
    const auto entries = MenuEntries(menu);

    EXPECT_EQ(titlesAt(entries, {}),
              (std::vector<std::string>{"None", "Controller", "Modulators", "Matrix", "Paraphonic", "Other"}));
    const MenuEntry* none = entryAt(entries, {}, "None");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(chosen.run(menu, none->id), 0);
    EXPECT_EQ(titlesAt(entries, {"Modulators"}),
              (std::vector<std::string>{"Velocity Envelope", "MOD1 (Simple LFO)", "MOD3 (Simple LFO)"}));
    const MenuEntry* mod3 = entryAt(entries, {"Modulators"}, "MOD3 (Simple LFO)");
    ASSERT_NE(mod3, nullptr);
    EXPECT_EQ(chosen.run(menu, mod3->id), 14);
    EXPECT_TRUE(mod3->ticked);
    EXPECT_TRUE(entryAt(entries, {}, "Modulators")->ticked); // the group holding the current value
    EXPECT_FALSE(entryAt(entries, {}, "Matrix")->ticked);
    EXPECT_EQ(entryAt(entries, {"Controller"}, "Expression/VelEnv")->shortTitle, "Exp/VE");
    EXPECT_EQ(entryAt(entries, {"Controller"}, "Control A")->description, "ModWheel by default");

    // Separators above the flagged values.
    const auto matrix = titlesAt(entries, {"Matrix"});
    for (const char* flagged : {"Geometry", "Resonate", "Source 2"}) {
        const auto at = std::find(matrix.begin(), matrix.end(), flagged);
        ASSERT_NE(at, matrix.end()) << flagged;
        ASSERT_NE(at, matrix.begin());
        EXPECT_EQ(*(at - 1), "--") << flagged;
    }
    EXPECT_EQ(std::count(matrix.begin(), matrix.end(), "--"), 3);
    // Constant is flagged too, but a separator never opens a menu.
    EXPECT_EQ(titlesAt(entries, {"Other"}), (std::vector<std::string>{"Constant", "Random"}));
}

TEST(PopupMenus, FirstTitleReplacesValueZeroForTheOscilloscope) {
    const synth_patch_t patch = synth_patch_default();
    Chosen chosen;
    const auto menu = VREPopupMenuFromOrdinalType(typeNamed("value_source"), 0, patch.param, chosen.value(),
                                                  "Last focused modulator");
    const auto entries = MenuEntries(menu);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].title, "Last focused modulator");
    EXPECT_EQ(entries[0].shortTitle, "");
    EXPECT_EQ(entries[0].description, "");
    EXPECT_EQ(chosen.run(menu, entries[0].id), 0);
    EXPECT_TRUE(entries[0].ticked);
}

TEST(PopupMenus, PatchColoursCarrySwatches) {
    Chosen chosen;
    const auto entries = MenuEntries(VREPopupMenuFromOrdinalType(typeNamed("color"), 3, nullptr, chosen.value()));
    ASSERT_EQ(entries.size(), 9u);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(entries[size_t(i)].colour, i);
        EXPECT_EQ(entries[size_t(i)].ticked, i == 3);
    }
    // Other types have none.
    for (const auto& e : MenuEntries(VREPopupMenuFromOrdinalType(typeNamed("lfo_shape"), 0, nullptr, chosen.value())))
        EXPECT_EQ(e.colour, VREPopupMenuItemNoColour);
}

TEST(PopupMenus, DestinationMenuOmitsEmptySlotsAndSourcelessMappings) {
    synth_patch_t patch = synth_patch_default();
    const uint8_t osc1 = synth_metapatch_module_list_value({1, 0});
    Chosen chosen;
    const auto menu = VREPopupMenuForDestinationParam(osc1, 1, patch.param, chosen.destination());
    const auto entries = MenuEntries(menu);

    EXPECT_EQ(titlesAt(entries, {}), (std::vector<std::string>{"General", "Oscillators", "Modulators", "Mappings"}));
    EXPECT_EQ(titlesAt(entries, {"Oscillators"}), (std::vector<std::string>{"OSC1 (Sine wave)"}));
    EXPECT_EQ(titlesAt(entries, {"Mappings"}), (std::vector<std::string>{"Mapping 1", "Mapping 2", "Mapping 3"}));
    EXPECT_TRUE(entryAt(entries, {}, "Oscillators")->ticked);
    EXPECT_FALSE(entryAt(entries, {}, "General")->ticked);
    EXPECT_TRUE(entryAt(entries, {"Oscillators"}, "OSC1 (Sine wave)")->ticked);
    const MenuEntry* semitones = entryAt(entries, {"Oscillators", "OSC1 (Sine wave)"}, "Pitch (semitones)");
    ASSERT_NE(semitones, nullptr);
    EXPECT_EQ(chosen.run(menu, semitones->id), osc1 << 8 | 1);
    EXPECT_TRUE(semitones->ticked);
    // Mappings list their continuous, mappable parameters (the amount among them).
    EXPECT_NE(entryAt(entries, {"Mappings", "Mapping 1"}, "Amount"), nullptr);

    // A mapping that gains a source is offered; 255, 255 ticks nothing.
    synth_metapatch_access_t(patch.param).mappings().mapping(3).source(5);
    const auto after = MenuEntries(VREPopupMenuForDestinationParam(255, 255, patch.param, chosen.destination()));
    EXPECT_NE(entryAt(after, {"Mappings"}, "Mapping 4"), nullptr);
    for (const auto& e : after) EXPECT_FALSE(e.ticked) << e.title;
}

TEST(PopupMenus, MappingsToAParameterAndOfASource) {
    synth_patch_t patch = synth_patch_default();
    auto mappings = synth_metapatch_access_t(patch.param).mappings();
    // Mapping 3 of the default patch: Control B onto the patch's fine pitch, MOD1 on its sidechain.
    Chosen chosen;
    const auto toFineMenu = VREPopupMenuForMappingsToParam({0, 0, 3}, patch.param, chosen.mapping());
    const auto toFine = MenuEntries(toFineMenu);
    ASSERT_EQ(toFine.size(), 1u);
    EXPECT_EQ(toFine[0].title, "Mapping 3");
    EXPECT_EQ(toFine[0].description, "Control B");
    EXPECT_EQ(chosen.run(toFineMenu, toFine[0].id), 2);

    // A destination index past the module's destinations does not list.
    mappings.mapping(7).source(4);
    mappings.mapping(7).destination_module(synth_metapatch_module_list_value({0, 0}));
    mappings.mapping(7).destination_param(200);
    EXPECT_EQ(MenuEntries(VREPopupMenuForMappingsToParam({0, 0, 3}, patch.param, chosen.mapping())).size(), 1u);
    // Neither does anything for a parameter that cannot be a destination.
    EXPECT_TRUE(MenuEntries(VREPopupMenuForMappingsToParam({0, 0, 1}, patch.param, chosen.mapping())).empty());
    EXPECT_TRUE(MenuEntries(VREPopupMenuForMappingsToParam({0, 0, 40}, patch.param, chosen.mapping())).empty());

    const auto ofMod1Menu = VREPopupMenuForMappingsImplyingValueSource(12, patch.param, chosen.mapping());
    const auto ofMod1 = MenuEntries(ofMod1Menu);
    ASSERT_EQ(ofMod1.size(), 1u); // as a sidechain
    EXPECT_EQ(ofMod1[0].title, "Mapping 3");
    EXPECT_EQ(ofMod1[0].description, "Patch");
    EXPECT_EQ(chosen.run(ofMod1Menu, ofMod1[0].id), 2);
    mappings.mapping(7).destination_module(99); // no module list value: empty description
    const auto ofControlC = MenuEntries(VREPopupMenuForMappingsImplyingValueSource(4, patch.param, chosen.mapping()));
    ASSERT_EQ(ofControlC.size(), 1u);
    EXPECT_EQ(ofControlC[0].description, "");
    EXPECT_TRUE(MenuEntries(VREPopupMenuForMappingsImplyingValueSource(47, patch.param, chosen.mapping())).empty());
}

TEST(PopupMenus, ValueSourceMenuAddsAndGoesTo) {
    FakeEditor editor;
    const int source = 12; // MOD1, the sidechain of mapping 3
    auto valueSourceMenu = [&] {
        juce::PopupMenu menu;
        VREPopupMenuAddValueSourceItems(menu, editor, source, editor.patch.param);
        return menu;
    };
    auto menu = valueSourceMenu();
    auto entries = MenuEntries(menu);
    EXPECT_NE(entryAt(entries, {}, "Add mapping to..."), nullptr);
    const MenuEntry* goTo = entryAt(entries, {"Go to..."}, "Mapping 3");
    ASSERT_NE(goTo, nullptr);

    EXPECT_TRUE(MenuRun(menu, goTo->id));
    ASSERT_EQ(editor.focused.size(), 1u);
    EXPECT_EQ(editor.focused[0], (synth_metapatch_module_coords_t{4, 2}));
    EXPECT_TRUE(editor.transactions().empty());

    const uint8_t osc1 = synth_metapatch_module_list_value({1, 0});
    const int add = DestinationMenuIdOf(menu, editor.patch.param, osc1, 2);
    ASSERT_NE(add, 0);
    EXPECT_TRUE(MenuRun(menu, add));
    const auto ts = editor.transactions();
    ASSERT_EQ(ts.size(), 11u);
    EXPECT_EQ(editor.undoSteps(), 1u);
    for (uint8_t i = 0; i < 11; ++i) EXPECT_EQ(ts[i].param_coords(), (synth_metapatch_param_coords_t{4, 3, i}));
    EXPECT_EQ(synth_metapatch_access_t(editor.patch.param).mappings().mapping(3).source(), source);

    // With every slot taken the menu offers no "Add mapping to...", and an item of an older
    // menu looks the free slot up again: it pushes nothing.
    for (uint8_t i = 0; i < 32; ++i) synth_metapatch_access_t(editor.patch.param).mappings().mapping(i).source(2);
    entries = MenuEntries(valueSourceMenu());
    EXPECT_EQ(entryAt(entries, {}, "Add mapping to..."), nullptr);
    editor.clear();
    EXPECT_TRUE(MenuRun(menu, add));
    EXPECT_TRUE(editor.transactions().empty());

    // Sources outside the value sources offer nothing.
    for (const int outside : {0, -1, 200}) {
        juce::PopupMenu none;
        VREPopupMenuAddValueSourceItems(none, editor, outside, editor.patch.param);
        EXPECT_EQ(none.getNumItems(), 0) << outside;
    }
}

TEST(PopupMenus, ItemSizesFollowTheirTexts) {
    VREPopupMenuItem plain("Sine", "", "", false, false);
    VREPopupMenuItem described("Sine", "SIN", "A pure tone", false, false);
    VREPopupMenuItem group("Oscillators", "", "", false, true);
    int w = 10, h = 0;
    plain.getIdealSize(w, h);
    EXPECT_EQ(h, 20);
    const int plainWidth = w;
    w = 10;
    described.getIdealSize(w, h);
    EXPECT_EQ(h, 34);
    EXPECT_GT(w, plainWidth);
    int gw = 10, gh = 0;
    group.getIdealSize(gw, gh);
    VREPopupMenuItem groupless("Oscillators", "", "", false, false);
    int lw = 10, lh = 0;
    groupless.getIdealSize(lw, lh);
    EXPECT_EQ(gw, lw + 16); // room for the submenu arrow
    int wide = 500, wh = 0;
    plain.getIdealSize(wide, wh);
    EXPECT_EQ(wide, 500); // never narrower than the menu asks
}
