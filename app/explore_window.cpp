/*
 * Shows the explore panel in its own resizable window and carries out the panel's requests on the
 * session behind the host. A mutation gets its random seed here, and a blend gets its second patch
 * from the clipboard or from the session's stored patch before the session begins it.
 */
#include "app/explore_window.h"

#include "model/patch_text.h"
#include "model/random.h"

VREExploreWindow::VREExploreWindow(VRESessionHost& h, std::function<void(synth_metapatch_param_coords_t)> f)
    : juce::DocumentWindow("Explore", juce::Colours::black, juce::DocumentWindow::closeButton, true),
      host(h),
      focus(std::move(f)) {
    setUsingNativeTitleBar(true);
    // The panel is a member, so it is handed over as not owned; otherwise the window would delete
    // it too.
    setContentNonOwned(&panel, false);
    setResizable(true, false);
    setResizeLimits(420, 420, 1200, 1400);
    centreWithSize(520, 620);
}

// Lets go of the panel before the members are destroyed, because the base class outlives them.
VREExploreWindow::~VREExploreWindow() { clearContentComponent(); }

bool VREExploreWindow::exploreMutate(uint8_t amount, const synth_patch_mutate_options_t& options, bool again) {
    // Both branches take a fresh seed, so mutating again with the same options does not replay the
    // earlier random sequence.
    const uint64_t seed = synth_random_system_seed();
    return again ? session().mutateCurrentPatchAgain(amount, seed, options)
                 : session().mutateCurrentPatch(amount, seed, options);
}

bool VREExploreWindow::exploreClipboardPatch(synth_patch_t& patch) const {
    return synth_patch_from_clipboard_text(juce::SystemClipboard::getTextFromClipboard().toStdString(), patch);
}

bool VREExploreWindow::exploreBeginBlend(VREBlendSource source) {
    if (source == VREBlendSource::clipboard) {
        synth_patch_t other{};
        if (!exploreClipboardPatch(other)) {
            getLookAndFeel().playAlertSound();
            return false;
        }
        return session().beginBlend(other);
    }
    const synth_patch_t* stored = session().storedPatch();
    // Without a stored patch this returns false silently, unlike the clipboard branch, which also
    // sounds the alert.
    return stored != nullptr && session().beginBlend(*stored);
}
