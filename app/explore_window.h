#pragma once
// The Explore window: the explore panel (views/explore) over the editor core. It is not
// modal: the editor stays in use beside it, and the panel follows every change of the patch.
#include "app/session_host.h"
#include "views/explore/explore_panel.h"

#include <functional>
#include <string>

class VREExploreWindow : public juce::DocumentWindow, private VREExploreActions {
public:
    // Where the other patches come from besides the core: a bank slot's patch as last seen,
    // and the library's selected result, each with its name; false when there is none.
    struct Sources {
        std::function<bool(int slot, synth_patch_t&, std::string& name)> slot;
        std::function<bool(synth_patch_t&, std::string& name)> library;
    };
    VREExploreWindow(VRESessionHost& host, std::function<void(synth_metapatch_param_coords_t)> focus,
                     Sources sources = {});
    ~VREExploreWindow() override;

    VREExplorePanel& getPanel() { return panel; }
    // Draws the panel at scale, the editor's zoom: the window's size and limits follow it.
    void setZoomScale(float scale);
    float getZoomScale() const { return zoomed.scale; }
    void closeButtonPressed() override { setVisible(false); }

private:
    // Its size at 100 %, and its limits.
    static constexpr int initialWidth = 520, initialHeight = 620;
    static constexpr int minimumWidth = 420, minimumHeight = 420, maximumWidth = 1200, maximumHeight = 1400;

    bool exploreTakesEdits() const override { return session().isReady() && !session().isComparing(); }
    const synth_patch_t* exploreEditedPatch() const override {
        return session().isPatchReceived() ? &session().patchRecord() : nullptr;
    }
    const synth_patch_t* exploreStoredPatch() const override { return session().storedPatch(); }
    bool exploreOtherPatch(VREExploreOther other, synth_patch_t& patch, std::string& words) const override;
    std::string exploreSlotName(int slot) const override;
    bool exploreMutate(uint8_t amount, const synth_patch_mutate_options_t& options, bool again) override;
    bool exploreBeginBlend(VREExploreOther other) override;
    bool exploreSetBlendAmount(uint8_t amount) override { return session().setBlendAmount(amount); }
    void exploreEndBlend() override { session().endBlend(); }
    bool exploreIsBlending() const override { return session().isBlending(); }
    bool exploreCanCompare() const override { return session().canCompare(); }
    bool exploreIsComparing() const override { return session().isComparing(); }
    void exploreSetComparing(bool on) override { session().setComparing(on); }
    void exploreRevert(const std::vector<synth_patch_transaction_t>& edits) override {
        session().pushTransactions(edits.data(), unsigned(edits.size()));
    }
    void exploreFocus(synth_metapatch_param_coords_t param) override {
        if (focus) focus(param);
    }

    VRESession& session() { return host.session(); }
    const VRESession& session() const { return host.session(); }

    VRESessionHost& host;
    std::function<void(synth_metapatch_param_coords_t)> focus;
    Sources sources;
    VREExplorePanel panel{*this};
    // The window's content: the panel at its size unzoomed, drawn scaled.
    class Zoomed : public juce::Component {
    public:
        explicit Zoomed(VREExplorePanel& p) : panel(p) { addAndMakeVisible(panel); }
        void resized() override;
        VREExplorePanel& panel;
        float scale = 1.0f;
    };
    Zoomed zoomed{panel};
};
