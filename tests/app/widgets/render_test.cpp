// Every widget kind painted in both appearances: the drawing reflects the value, the
// feedback and the scheme. With VRE_WIDGET_GALLERY set to a file name the rows are also
// written there as one PNG, for looking at.
#include "tests/app/widgets/fake_editor.h"
#include "views/style/lookandfeel.h"
#include "views/widgets/checkbox.h"
#include "views/widgets/switchbox.h"
#include "views/widgets/destination_selector.h"
#include "views/widgets/knob.h"
#include "views/widgets/label.h"
#include "views/widgets/label_fit.h"
#include "views/widgets/selector.h"
#include "views/widgets/spinner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {
// The coordinates must name a parameter that the patch has, because the returned pointer is
// dereferenced without a check.
const synth_metapatch_param_t& paramAt(const synth_patch_t& patch, synth_metapatch_param_coords_t c) {
    return *synth_metapatch_param(patch.param, c);
}

// A parent that paints the scheme's background between the widgets.
struct Backdrop : juce::Component {
    // The colour is looked up through the parent's look and feel, so it follows the row's scheme.
    // Filling everything also keeps the promise made by setOpaque(true).
    void paint(juce::Graphics& g) override { g.fillAll(findColour(VREColourId::backgroundColourId)); }
};

// One row: a parent holding one widget of every kind, with a value set on each.
struct Row {
    // Declared before the parent and the widgets, so it is destroyed after them. The constructor's
    // initialiser replaces this default scheme.
    VRELookAndFeel lookAndFeel{VREColourScheme{}};
    Backdrop parent;
    std::vector<std::unique_ptr<VREParamComponent>> widgets;
    // Both knob pointers borrow from widgets, which owns the objects. They are valid until the
    // destructor clears that vector.
    VREParamKnob* plainKnob = nullptr;
    VREParamKnob* bipolarKnob = nullptr;

    Row(FakeEditor& editor, VREColourScheme scheme) : lookAndFeel(scheme) {
        parent.setLookAndFeel(&lookAndFeel);
        parent.setOpaque(true);
        parent.setBounds(0, 0, 760, 64);
        const synth_patch_t& p = editor.patch;
        int x = 4;
        // Places a widget at x, centres it vertically in the 64 pixel row and takes ownership. A
        // height of 24 gives y = 20. With the sizes below, the last widget starts at 562 and ends
        // at 732, inside the parent's width of 760; a wider or extra widget may need a wider
        // parent.
        auto add = [&](std::unique_ptr<VREParamComponent> w, int width, int height) {
            w->setBounds(x, (64 - height) / 2, width, height);
            x += width + 6;
            parent.addAndMakeVisible(*w);
            widgets.push_back(std::move(w));
            return widgets.back().get();
        };
        synth_patch_snapshot_t s{};
        // Zero is a real offset, that of the patch's first parameter, so a zeroed snapshot would
        // report a value for it in every slot. Unused slots need the explicit marker.
        for (auto& o : s.param_offset) o = synth_patch_snapshot_no_param;

        auto knob =
            std::make_unique<VREParamKnob>(editor, synth_metapatch_param_coords_t{0, 0, 0}, paramAt(p, {0, 0, 0}));
        knob->update(90, 0);
        // Taken before add, since the move leaves the local pointer empty.
        plainKnob = knob.get();
        add(std::move(knob), 46, 56);

        auto bipolar =
            std::make_unique<VREParamKnob>(editor, synth_metapatch_param_coords_t{0, 0, 3}, paramAt(p, {0, 0, 3}));
        bipolar->update(40, 0);
        // A snapshot names a parameter by its distance from the start of the patch's array, so the
        // pointer difference is the offset.
        s.param_offset[0] = uint16_t(synth_patch_param(p.param, {0, 0, 3}) - p.param);
        // Well away from the knob's own value of 40, so that the second pointer does not fall on
        // the first.
        s.param_value[0] = 100;
        bipolar->updateFeedbackWithSnapshot(s); // lit, with a second pointer
        bipolarKnob = bipolar.get();
        add(std::move(bipolar), 46, 56);

        // Borrows an ordinary parameter record and swaps only its type, to give the spinner a type
        // that suits it. The copy goes into a member because a local one would end with the
        // constructor while the spinner lives on.
        synth_metapatch_param_t repeats = paramAt(p, {0, 0, 0});
        repeats.type = synth_metapatch_type_find("arpeggiator_repeats");
        spinnerRecord = repeats;
        auto spinner =
            std::make_unique<VREParamSpinner>(editor, synth_metapatch_param_coords_t{0, 5, 0}, spinnerRecord);
        spinner->update(4, 0);
        add(std::move(spinner), 60, 24);

        auto selector =
            std::make_unique<VREParamSelector>(editor, synth_metapatch_param_coords_t{4, 0, 0}, paramAt(p, {4, 0, 0}));
        selector->update(1, 0);
        add(std::move(selector), 120, 24);

        auto tab =
            std::make_unique<VREParamSelector>(editor, synth_metapatch_param_coords_t{1, 0, 0}, paramAt(p, {1, 0, 0}));
        // Reads the first byte of section 1 from the patch, so the tab shows the module type
        // actually held there instead of a fixed number.
        tab->update(p.param[synth_metapatch_section_offsets[1]], 0);
        tab->moduleFocusDidChange(true);
        add(std::move(tab), 110, 40);

        // Searches section 2 for the first boolean parameter, so the test does not depend on which
        // module has one. The break leaves only the inner loop; the outer one stops on its
        // checkboxModule condition. Types are compared by address.
        const auto* fx = &synth_metapatch.sections[2];
        for (uint8_t m = 0; m < fx->module_count && checkboxModule == nullptr; ++m)
            for (uint8_t q = 0; q < fx->modules[m].param_count; ++q)
                if (fx->modules[m].params[q].type == synth_metapatch_type_find("boolean")) {
                    checkboxModule = &fx->modules[m];
                    checkboxParam = q;
                    break;
                }
        // Two checkboxes share one parameter record, so the row shows both the ticked and the
        // unticked state.
        auto on = std::make_unique<VREParamCheckbox>(editor, synth_metapatch_param_coords_t{2, 0, checkboxParam},
                                                     checkboxModule->params[checkboxParam]);
        on->update(1, 0);
        add(std::move(on), 36, 36);
        auto off = std::make_unique<VREParamCheckbox>(editor, synth_metapatch_param_coords_t{2, 0, checkboxParam},
                                                      checkboxModule->params[checkboxParam]);
        off->update(0, 0);
        add(std::move(off), 36, 36);

        auto sw =
            std::make_unique<VREParamSwitchbox>(editor, synth_metapatch_param_coords_t{0, 0, 5}, paramAt(p, {0, 0, 5}));
        sw->update(1, 0);
        add(std::move(sw), 56, 30);

        auto dest = std::make_unique<VREParamDestinationSelector>(editor, synth_metapatch_param_coords_t{4, 0, 1},
                                                                  paramAt(p, {4, 0, 1}));
        // Mappings count from 0 here, so this is the one the menus call "Mapping 3". The second
        // argument of update tells the selector which half of the destination it receives: 1 for
        // the module, 2 for the parameter.
        const auto mapping = synth_metapatch_access_t(editor.patch.param).mappings().mapping(2);
        dest->update(mapping.destination_module(), 1);
        dest->update(mapping.destination_param(), 2);
        add(std::move(dest), 170, 24);
    }
    ~Row() {
        // Members are destroyed in reverse order, so spinnerRecord would go before the widgets.
        // Clearing them here ends the spinner while its record still exists.
        widgets.clear();
        parent.setLookAndFeel(nullptr);
    }

    juce::Image snapshot(float scale = 1.0f) {
        return parent.createComponentSnapshot(parent.getLocalBounds(), true, scale);
    }

    synth_metapatch_param_t spinnerRecord{};
    const synth_metapatch_module_t* checkboxModule = nullptr;
    uint8_t checkboxParam = 0;
};

// Pixels of the image inside area that differ from colour.
int pixelsDifferingFrom(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour) {
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt(x, y).getARGB() != colour.getARGB()) ++n;
    return n;
}

int pixelsDiffering(const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area) {
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt(x, y).getARGB() != b.getPixelAt(x, y).getARGB()) ++n;
    return n;
}
} // namespace

// Takes one reference image per scheme, then changes one knob at a time and compares only that
// knob's area with the reference.
TEST(WidgetRendering, EveryKindPaintsInBothAppearances) {
    FakeEditor editor;
    const VREColourScheme schemes[] = {{VREColourSchemeModeLight, VREColourSchemeColorBlue},
                                       {VREColourSchemeModeDark, VREColourSchemeColorOrange}};
    std::vector<juce::Image> rows;
    for (const auto& scheme : schemes) {
        Row row(editor, scheme);
        const juce::Image image = row.snapshot();
        const juce::Colour background = row.lookAndFeel.findColour(VREColourId::backgroundColourId);
        for (const auto& w : row.widgets) {
            const auto b = w->getBounds();
            // Each widget fills its bounds (opaque) and draws something on it.
            EXPECT_EQ(image.getPixelAt(b.getX(), b.getY()).getARGB(), background.getARGB());
            EXPECT_GT(pixelsDifferingFrom(image, b, background), 20) << w->getName() << " mode " << int(scheme.mode);
        }

        // The knob's drawing follows its value and its feedback.
        const auto knobArea = row.plainKnob->getBounds();
        row.plainKnob->update(0, 0);
        const juce::Image atZero = row.snapshot();
        EXPECT_GT(pixelsDiffering(image, atZero, knobArea), 30);
        const auto bipolarArea = row.bipolarKnob->getBounds();
        row.bipolarKnob->clearFeedback();
        row.bipolarKnob->timerCallback(); // the throttled repaint
        // The plain knob still stands at 0 here, unlike in the reference image. Limiting the
        // comparison to the bipolar knob's area keeps that change out of the count.
        EXPECT_GT(pixelsDiffering(image, row.snapshot(), bipolarArea), 30);
        // Puts back the value and the feedback set by the constructor, so the stored row shows the
        // widgets in their initial state.
        row.plainKnob->update(90, 0);
        row.bipolarKnob->updateFeedbackWithSnapshot([&] {
            synth_patch_snapshot_t s{};
            for (auto& o : s.param_offset) o = synth_patch_snapshot_no_param;
            s.param_offset[0] = uint16_t(synth_patch_param(editor.patch.param, {0, 0, 3}) - editor.patch.param);
            s.param_value[0] = 100;
            return s;
        }());
        // Stored at double scale, 1520 by 128 pixels. The comparison of the two appearances below
        // therefore covers 50 by 50 units of the row, mostly the first knob.
        rows.push_back(row.snapshot(2.0f));
    }
    // The appearances differ.
    EXPECT_GT(pixelsDiffering(rows[0], rows[1], {0, 0, 100, 100}), 1000);

    if (const char* path = std::getenv("VRE_WIDGET_GALLERY")) {
        juce::Image gallery(juce::Image::RGB, rows[0].getWidth(), rows[0].getHeight() * 2, true);
        juce::Graphics g(gallery);
        g.drawImageAt(rows[0], 0, 0);
        g.drawImageAt(rows[1], 0, rows[0].getHeight());
        juce::File file(juce::String::fromUTF8(path));
        // A FileOutputStream appends to an existing file, so an earlier gallery has to go first.
        file.deleteFile();
        juce::FileOutputStream out(file);
        ASSERT_TRUE(out.openedOk());
        EXPECT_TRUE(juce::PNGImageFormat().writeImageToStream(gallery, out));
    }
}

TEST(WidgetRendering, NeighbouringLabelsKeepAGapAndLongOnesAreAbbreviatedNotSquashed) {
    FakeEditor editor;
    VRELookAndFeel lookAndFeel{VREColourScheme{}};
    Backdrop parent;
    parent.setLookAndFeel(&lookAndFeel);
    parent.setOpaque(true);
    // Two cells of a module in a narrow column, as the layout gives them.
    constexpr int cell = 56;
    parent.setBounds(0, 0, 2 * cell, 12);
    const char* texts[] = {"DAMPING", "POSITION"};
    std::vector<std::unique_ptr<VRELabelComponent>> labels;
    for (int i = 0; i < 2; ++i) {
        labels.push_back(std::make_unique<VRELabelComponent>(editor));
        labels.back()->setText(texts[i]);
        labels.back()->setBounds(i * cell, 0, cell, 12);
        parent.addAndMakeVisible(*labels.back());
    }
    const juce::Image image = parent.createComponentSnapshot(parent.getLocalBounds(), true, 1.0f);
    const juce::Colour background = parent.findColour(VREColourId::backgroundColourId);
    // Columns holding ink, side to side; where one label's text ends and the next begins
    // there must be clear columns.
    int clearAtBorder = 0;
    // Looks at six one-pixel columns, 53 to 58, three on either side of the border at 56. At least
    // three of them must hold nothing but background.
    for (int x = cell - 3; x <= cell + 2; ++x)
        if (pixelsDifferingFrom(image, {x, 0, 1, 12}, background) == 0) ++clearAtBorder;
    EXPECT_GE(clearAtBorder, 3) << "the two labels run together";

    // A fitted text is never wider than its width; one beyond the floor is abbreviated.
    const auto font = [](float size) { return juce::Font(size, juce::Font::bold); };
    // The text gets 56 - 4 = 52 pixels. Its width is then measured with the same font function
    // that was passed in for the fitting, so both use the same metrics.
    const VREFittedLabel fit = VRELabelFit("VELOCITY POSITION", cell - 4, 12.0f, font);
    EXPECT_LE(font(fit.fontSize).getStringWidthFloat(juce::String::fromUTF8(fit.text.c_str())), float(cell - 4));
    EXPECT_TRUE(fit.shortened);
    EXPECT_GE(fit.fontSize, 9.0f);
    parent.setLookAndFeel(nullptr);
}
