/*
 * Shows the explore panel in a window of its own and answers its requests to mutate the current
 * patch or blend it with another. The session makes the changes; this code supplies the seed or
 * fetches the other patch from the session, the clipboard or the caller's source callbacks. The
 * panel sits in a zoomed content component that scales it by a transform, so its layout does not
 * depend on the zoom.
 */
#include "app/explore_window.h"

#include "model/patch_text.h"
#include "model/random.h"

VREExploreWindow::VREExploreWindow(VRESessionHost& h, std::function<void(synth_metapatch_param_coords_t)> f, Sources s)
    : juce::DocumentWindow("Explore", juce::Colours::black, juce::DocumentWindow::closeButton, true),
      host(h),
      focus(std::move(f)),
      sources(std::move(s)) {
    setUsingNativeTitleBar(true);
    setContentNonOwned(&zoomed, false);
    setResizable(true, false);
    setResizeLimits(minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    centreWithSize(initialWidth, initialHeight);
}

void VREExploreWindow::Zoomed::resized() {
    panel.setTransform(juce::AffineTransform::scale(scale));
    // The panel is laid out in unscaled units: content 900 wide at scale 1.5 gives a panel 600
    // wide.
    panel.setBounds(0, 0, juce::roundToInt(float(getWidth()) / scale), juce::roundToInt(float(getHeight()) / scale));
}

void VREExploreWindow::setZoomScale(float scale) {
    if (scale <= 0.0f || scale == zoomed.scale) return;
    // The panel keeps its own size; the window grows or shrinks around it.
    const float width = float(zoomed.getWidth()) / zoomed.scale, height = float(zoomed.getHeight()) / zoomed.scale;
    // Changed only after the unscaled size is worked out with the old scale: 600 wide at 1.0
    // becomes 750 at 1.25.
    zoomed.scale = scale;
    auto scaled = [scale](int size) { return juce::roundToInt(float(size) * scale); };
    // The limits move first, or the new size could be held to the old ones.
    setResizeLimits(scaled(minimumWidth), scaled(minimumHeight), scaled(maximumWidth), scaled(maximumHeight));
    const auto before = getBounds();
    setContentComponentSize(juce::roundToInt(width * scale), juce::roundToInt(height * scale));
    // Grown or shrunk about its middle, and kept on the screen.
    auto bounds = getBounds().withCentre(before.getCentre());
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect(before))
        bounds = bounds.constrainedWithin(display->userArea);
    setBounds(bounds);
    // The scale may change while the content size does not, and then no resize would lay the panel
    // out.
    zoomed.resized();
}

// The content is a member the window does not own, so it is taken out before the members are
// destroyed.
VREExploreWindow::~VREExploreWindow() { clearContentComponent(); }

bool VREExploreWindow::exploreMutate(uint8_t amount, const synth_patch_mutate_options_t& options, bool again) {
    const uint64_t seed = synth_random_system_seed();
    return again ? session().mutateCurrentPatchAgain(amount, seed, options)
                 : session().mutateCurrentPatch(amount, seed, options);
}

// The description in words is set only when the answer is true.
bool VREExploreWindow::exploreOtherPatch(VREExploreOther other, synth_patch_t& patch, std::string& words) const {
    std::string name;
    switch (other.source) {
        case VREBlendSource::stored:
            if (session().storedPatch() == nullptr) return false;
            patch = *session().storedPatch();
            words = "the stored sound";
            return true;
        case VREBlendSource::clipboard:
            if (!synth_patch_from_clipboard_text(juce::SystemClipboard::getTextFromClipboard().toStdString(), patch))
                return false;
            words = "the clipboard's patch";
            return true;
        case VREBlendSource::library:
            if (!sources.library || !sources.library(patch, name)) return false;
            words = "'" + name + "' from the library";
            return true;
        case VREBlendSource::slot:
            // The slot counts from 0 here and from 1 in the text; an unset callback counts as no
            // patch.
            if (other.slot < 0 || other.slot >= int(synth_patch_bank_size) || !sources.slot ||
                !sources.slot(other.slot, patch, name))
                return false;
            words = "slot " + std::to_string(other.slot + 1) + " '" + name + "' as last seen";
            return true;
    }
    return false;
}

std::string VREExploreWindow::exploreSlotName(int slot) const {
    synth_patch_t patch;
    std::string name;
    // Empty means no patch is known for the slot, so a patch without a name gets a text of its
    // own.
    if (!sources.slot || !sources.slot(slot, patch, name)) return {};
    return name.empty() ? std::string("(no name)") : name;
}

bool VREExploreWindow::exploreBeginBlend(VREExploreOther other) {
    synth_patch_t patch{};
    std::string words;
    if (!exploreOtherPatch(other, patch, words)) {
        getLookAndFeel().playAlertSound();
        return false;
    }
    return session().beginBlend(patch);
}
