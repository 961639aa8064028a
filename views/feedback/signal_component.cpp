/*
 * Draws the signal flow as child boxes for oscillators, effects and fixed stages, with the
 * connecting lines painted by the parent. A feedback_signal holds the titles, bus arrangement and
 * amplitudes; updates pass through it, and its answer decides which boxes to update and whether to
 * lay out again or just repaint. The lines are computed from the boxes' current bounds, so resized
 * has to place the boxes before paint runs. Clicking a box asks the editor to focus its module.
 */
#include "views/feedback/signal_component.h"

#include "views/feedback/feedback_paint.h"

// ---------------------------------------------------------------------------
// Boxes

VRESignalComponent::ModuleComponent::ModuleComponent(VREEditor& e, const feedback_signal_box& box)
    : editor(e), help(e, *this), coords(box.coords) {
    // An opaque component must cover all its pixels, which the fillAll in paint does for the
    // corners outside the rounded face.
    setOpaque(true);
    update(box);
}

void VRESignalComponent::ModuleComponent::update(const feedback_signal_box& box) {
    const juce::String t = juce::String::fromUTF8(box.title);
    // Compared before the members are overwritten. Title and presence are what paint uses, so new
    // help or coords alone need no repaint.
    const bool changed = t != title || box.present != present;
    title = t;
    help.setHelp(juce::String::fromUTF8(box.help_title), juce::String::fromUTF8(box.help_text));
    coords = box.coords;
    present = box.present;
    if (changed) repaint();
}

void VRESignalComponent::ModuleComponent::paint(juce::Graphics& g) {
    const juce::Colour background = VREFeedbackColour(*this, feedback_colour::accent_dark);
    juce::Colour face = VREFeedbackColour(*this, feedback_colour::accent_light);
    juce::Colour text = VREFeedbackColour(*this, feedback_colour::accent_light_text);
    juce::Colour outline = VREFeedbackColour(*this, feedback_colour::bar);
    if (!present) {
        // An empty slot fades into the background.
        face = face.interpolatedWith(background, 0.5f);
        // Mixed with the face after it has faded, so the order matters: the text ends up about
        // half its own colour, a quarter face and a quarter background.
        text = text.interpolatedWith(face, 0.5f);
        outline = outline.interpolatedWith(face, 0.5f);
    }
    g.fillAll(background);
    // The outline is 2 thick and centred on this edge, so it reaches 1 pixel outwards and stays
    // within the bounds.
    const auto r = getLocalBounds().reduced(2).toFloat();
    g.setColour(face);
    g.fillRoundedRectangle(r, 2.0f);
    g.setColour(outline);
    g.drawRoundedRectangle(r, 2.0f, 2.0f);
    g.setColour(text);
    g.setFont(VREFeedbackFont(12.0f, -0.03f));
    g.drawFittedText(title, r.reduced(3).toNearestInt(), juce::Justification::centred, 1);
}

void VRESignalComponent::ModuleComponent::mouseEnter(const juce::MouseEvent&) { help.enter(); }

void VRESignalComponent::ModuleComponent::mouseExit(const juce::MouseEvent&) { help.exit(); }

void VRESignalComponent::ModuleComponent::mouseUp(const juce::MouseEvent& e) {
    // Acts on a plain single click: popup clicks, drags and the second click of a double click are
    // left out.
    if (!isEnabled() || e.mods.isPopupMenu() || e.getNumberOfClicks() != 1 || e.mouseWasDraggedSinceMouseDown()) return;
    help.hide();
    editor.focusOnModule(coords);
}

// ---------------------------------------------------------------------------
// The display

VRESignalComponent::VRESignalComponent(VREEditor& e) : editor(e) {
    setOpaque(true);
    // Each list is filled in index order, so position i in it matches index i in the state and in
    // the layout.
    for (unsigned i = 0; i < feedback_signal::osc_count; ++i)
        oscillators.push_back(std::make_unique<ModuleComponent>(editor, state.osc(i)));
    for (unsigned j = 0; j < feedback_signal::fx_count; ++j)
        effects.push_back(std::make_unique<ModuleComponent>(editor, state.fx(j)));
    for (unsigned b = 0; b < feedback_signal::fixed_box_count; ++b)
        fixed.push_back(std::make_unique<ModuleComponent>(editor, state.fixed(feedback_signal::fixed_box(b))));
    for (auto* list : {&oscillators, &effects, &fixed})
        for (auto& box : *list) addAndMakeVisible(*box);
}

const uint8_t* VRESignalComponent::patchParams() const {
    const synth_patch_t* patch = editor.currentPatch();
    return patch != nullptr ? patch->param : nullptr;
}

void VRESignalComponent::updateFeedbackWithSnapshot(const synth_patch_snapshot_t& snapshot) {
    if (state.update_with_snapshot(patchParams(), snapshot)) repaint();
}

void VRESignalComponent::clearFeedback() {
    if (state.clear_feedback(patchParams())) repaint();
}

void VRESignalComponent::patchDidUpdate(const synth_patch_update_t& update) {
    const auto changes = state.patch_did_update(patchParams(), update);
    // The masks carry one bit per box: a value of 5, binary 101, updates boxes 0 and 2 and leaves
    // the others alone.
    for (unsigned i = 0; i < feedback_signal::osc_count; ++i)
        if (changes.osc_boxes & (1u << i)) oscillators[i]->update(state.osc(i));
    for (unsigned j = 0; j < feedback_signal::fx_count; ++j)
        if (changes.fx_boxes & (1u << j)) effects[j]->update(state.fx(j));
    if (changes.layout) {
        // Called by hand because the component's size has not changed, yet the box positions also
        // depend on the buses. The repaint then redraws the lines at the new positions.
        resized();
        repaint();
    } else if (changes.amplitudes) {
        repaint();
    }
}

void VRESignalComponent::resized() {
    const auto l = feedback_signal_layout_for(getWidth(), getHeight(), state.buses());
    auto place = [](ModuleComponent& box, const feedback_irect& r) { box.setBounds(r.x, r.y, r.w, r.h); };
    for (unsigned i = 0; i < feedback_signal::osc_count; ++i) place(*oscillators[i], l.osc[i]);
    for (unsigned j = 0; j < feedback_signal::fx_count; ++j) place(*effects[j], l.fx[j]);
    for (unsigned b = 0; b < feedback_signal::fixed_box_count; ++b) place(*fixed[b], l.fixed[b]);
}

void VRESignalComponent::paint(juce::Graphics& g) {
    const juce::Colour dark = VREFeedbackColour(*this, feedback_colour::accent_dark);
    const juce::Colour bright = VREFeedbackColour(*this, feedback_colour::accent_dark_text);
    // A quarter of the way from dark to bright, so an oscillator with amplitude 0 still has a
    // visible line.
    const juce::Colour dim = dark.interpolatedWith(bright, 0.25f);
    g.fillAll(dark);

    auto cy = [](const juce::Component& c) { return float(c.getY() + c.getHeight() / 2); };
    auto line = [&g](float x1, float y1, float x2, float y2) { g.drawLine(x1, y1, x2, y2, 1.0f); };
    // fillEllipse takes the top left corner, so the centre of a dot lies 2 right of and 2 below
    // the point given. Callers subtract 2 from y, and their x is 2 less than that of the line to
    // be marked.
    auto dot = [&g](float x, float y) { g.fillEllipse(x, y, 4.0f, 4.0f); };
    const auto& main = *fixed[feedback_signal::box_main];
    const auto& aux = *fixed[feedback_signal::box_aux];
    const auto& pan = *fixed[feedback_signal::box_pan];
    const auto& reverb = *fixed[feedback_signal::box_reverb];
    const auto& out = *fixed[feedback_signal::box_out];

    // Oscillators to the buses, brighter the louder they are sent.
    for (unsigned i = 0; i < feedback_signal::osc_count; ++i) {
        const auto& osc = *oscillators[i];
        // Lines run a pixel into the boxes at both ends. The boxes are children and paint over
        // them, so no gap shows at the edges.
        const float x = float(osc.getRight() - 1), y = cy(osc);
        // The first osc_count amplitudes are the sends to main and the next osc_count those to
        // aux. The main line is drawn second and lies on top where the two overlap.
        g.setColour(dim.interpolatedWith(bright, state.amplitude(feedback_signal::osc_count + i)));
        line(x, y, float(aux.getX() + 1), cy(aux));
        g.setColour(dim.interpolatedWith(bright, state.amplitude(i)));
        line(x, y, float(main.getX() + 1), cy(main));
    }

    g.setColour(bright);
    // Integer division comes before the cast: a height of 24 gives 4. The aux send enters the
    // reverb this far below its centre and the main send this far above, which keeps them apart.
    const float reverbFifth = float(reverb.getHeight() / 5);
    // Aux bus to pan, with its send to the reverb.
    line(float(aux.getRight() - 1), cy(aux), float(pan.getX() + 1), cy(aux));
    const float auxSendX = float(pan.getX() - 8), auxSendY = cy(reverb) + reverbFifth;
    line(auxSendX, cy(aux), auxSendX, auxSendY);
    line(auxSendX, auxSendY, float(reverb.getX() + 1), auxSendY);
    dot(float(pan.getX() - 10), cy(aux) - 2);
    // Main bus to pan, with its send to the reverb.
    line(float(main.getRight() - 1), cy(main), float(pan.getX() + 1), cy(main));
    // Twice as far from pan as the aux send's 8, so the two vertical lines do not coincide.
    const float mainSendX = float(pan.getX() - 16), mainSendY = cy(reverb) - reverbFifth;
    line(mainSendX, cy(main), mainSendX, mainSendY);
    line(mainSendX, mainSendY, float(reverb.getX() + 1), mainSendY);
    dot(float(pan.getX() - 18), cy(main) - 2);
    // Reverb to the output.
    const float joinX = float(out.getX() - 10);
    const float outQuarter = float(out.getHeight() / 4);
    line(float(reverb.getRight() - 1), cy(reverb), joinX, cy(reverb));
    // Ends on the lower of the two lines that lead into the output.
    line(joinX, cy(reverb), joinX, cy(out) + outQuarter);
    // Pan to the output, left and right.
    for (float sign : {-1.0f, 1.0f}) {
        // Sign -1 gives the upper line and +1 the lower: an output box 40 high with its centre at
        // 50 puts them at 40 and 60.
        const float y = cy(out) + sign * outQuarter;
        line(float(pan.getRight() - 1), y, joinX, y);
        line(joinX, y, float(out.getX() + 1), y);
        // The dot's centre falls on joinX, 10 left of the output, where the reverb's line comes
        // in.
        dot(float(out.getX() - 12), y - 2);
    }
}
