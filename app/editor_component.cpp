#include "app/editor_component.h"

#include "app/commands.h"
#include "feedback/feedback_meter.h"
#include "model/random.h"
#include "views/frame/frame_layout.h"
#include "views/style/lookandfeel.h"

#if VRE_WITH_OPENGL
#include <juce_opengl/juce_opengl.h>
// Draws nothing itself: the context paints the components; it only learns which rasteriser
// the system gave it, once the context exists (on the context's thread).
struct VREEditorComponent::Renderer : juce::OpenGLRenderer {
    juce::OpenGLContext context;
    std::function<void(const juce::String& name)> onRendererNamed;

    void newOpenGLContextCreated() override {
        const auto* name = reinterpret_cast<const char*>(juce::gl::glGetString(juce::gl::GL_RENDERER));
        if (onRendererNamed) onRendererNamed(juce::String::fromUTF8(name != nullptr ? name : ""));
    }
    void renderOpenGL() override {}
    void openGLContextClosing() override {}
};
#else
// An empty type keeps the owning pointer valid in builds without OpenGL. It is never created
// there, so hasRenderer() stays false.
struct VREEditorComponent::Renderer {};
#endif

bool VREIsSoftwareRasteriser(const juce::String& renderer) {
    for (const char* name : {"llvmpipe", "softpipe", "swrast"})
        if (renderer.containsIgnoreCase(name)) return true;
    return false;
}

namespace {
std::function<bool(const juce::String&)>& rasteriserRule() {
    static std::function<bool(const juce::String&)> rule;
    return rule;
}
} // namespace

void VRESetSoftwareRasteriserRule(std::function<bool(const juce::String& renderer)> rule) {
    rasteriserRule() = std::move(rule);
}

namespace {
// The status bar places its children from the right, so the meters join it in the reverse
// of their on-screen order ("D" first, "PB" last).
static_assert(VREEditorComponent::inputMeterCount == feedback_input_meter_count, "one slot per input meter");
// Mirrors an index and is its own inverse. With six meters, slot 0 maps to 5 and slot 5 to 0. The
// constructor and showSnapshot() both have to use it, or a meter would show another input's level
// under its title.
unsigned onScreenIndex(unsigned slot) { return feedback_input_meter_count - 1 - slot; }
} // namespace

VREEditorComponent::VREEditorComponent(VREShared& s) : shared(s) {
    loadMeter.setSize(42, 22);
    meterSpacer.setSize(4, 22);
    const synth_metapatch_type_t& sources = synth_metapatch_types[synth_metapatch_type_index_value_source];
    for (unsigned i = 0; i < inputMeterCount; ++i) {
        const feedback_input_meter_t& meter = feedback_input_meters[onScreenIndex(i)];
        inputMeters[i] = std::make_unique<VREValueMeterComponent>(*this);
        inputMeters[i]->setTitle(meter.title);
        inputMeters[i]->setBidirectional(meter.bidirectional);
        // Help from the value source's own name and description.
        if (meter.value_source < sources.value_count) {
            const auto& value = sources.values[meter.value_source];
            inputMeters[i]->setHelp(juce::String::fromUTF8(value.name),
                                    juce::String::fromUTF8(value.description != nullptr ? value.description : ""));
        }
        inputMeters[i]->setSize(22, 22);
        const int source = meter.value_source;
        inputMeters[i]->onRightClick = [this, source] { dialogs.showValueSourceMenu(source); };
    }

    addAndMakeVisible(bankList);
    addChildComponent(libraryPanel);
    addChildComponent(presenter);
    statusBar.addSlot(loadMeter);
    statusBar.addSlot(meterSpacer);
    for (auto& meter : inputMeters) statusBar.addSlot(*meter);
    addAndMakeVisible(statusBar);
    viewContainer.addAndMakeVisible(patchView);
    addAndMakeVisible(viewContainer);
    files.showHelp = [this](const juce::String& title, const juce::String& text) { showHelp(title, text); };
    files.hideHelp = [this] { hideHelp(); };
    files.onPatchesMet = [this](const std::vector<synth_patch_t>& patches,
                                const std::vector<VRELibrarySighting>& sightings) { library.keep(patches, sightings); };
    dialogs.onPatchMet = [this](const synth_patch_t& patch, const VRELibrarySighting& sighting) {
        library.keep(patch, sighting);
    };
    library.selectDiscardingChanges = [this](int slot) { dialogs.selectPatchDiscardingChanges(slot); };
    dialogs.leavePolicy = [this] { return host.settings().leavePolicy(); };
    library.sendRun = [this](unsigned first, const std::vector<synth_patch_t>& patches) {
        return files.sendToSlots(first, patches);
    };
    library.onChanged = [this] {
        if (libraryPanel.isVisible()) libraryPanel.refresh();
    };
    patchView.onFoldClicked = [this] { setFoldsMappings(!host.settings().foldsMappings()); };
    showBank();
    updateShowsLibrary();
    updateFoldsMappings();

    updateRenderer();
    if (auto* manager = shared.applicationCommandManager()) manager->registerAllCommandsForTarget(&commands);
}

VREEditorComponent::~VREEditorComponent() { disableRenderer(); }

// ---------------------------------------------------------------------------
// Lifecycle

void VREEditorComponent::start() {
    if (!host.start()) {
        if (host.onDisconnected) host.onDisconnected();
        return;
    }
    const VRELinkStatus link = VRELinkStatusText(host.linkedInput(), host.linkedOutput());
    statusBar.setLinkText(link.full, link.brief);
    // The core reports changes only; the screen starts from its state.
    setEnabled(host.session().isEnabled());
    if (isShowing()) grabKeyboardFocus();
    updateShowsPresenter();
}

void VREEditorComponent::stop() { host.stop(); }

void VREEditorComponent::detachRenderer() { disableRenderer(); }

juce::String VREEditorComponent::windowTitle() const {
    const VRESession& session = host.session();
    if (!session.isPatchReceived()) return VREApplicationName;
    const int number = session.currentPatchNumber();
    // As the device's display shows it: "005 Glass Sweep*".
    return juce::String::formatted("%03d ", number + 1) + VREPatchNameText(session.bankMetadataForPatch(number).name) +
           (session.isModified() ? "*" : "") + " - " + VREApplicationName;
}

// ---------------------------------------------------------------------------
// What the host passes on

void VREEditorComponent::showEnabled(bool on) {
    setEnabled(on);
    repaint();
    if (exploreWindow != nullptr) exploreWindow->getPanel().refresh();
}

void VREEditorComponent::showPatchUpdate(const synth_patch_update_t& update) {
    patchView.patchDidUpdate(update);
    if (exploreWindow != nullptr) exploreWindow->getPanel().refresh();
}

void VREEditorComponent::showComparing(bool on) {
    viewContainer.setComparing(on);
    if (exploreWindow != nullptr) exploreWindow->getPanel().refresh();
}

void VREEditorComponent::showExplore() {
    if (exploreWindow == nullptr) {
        juce::Component::SafePointer<VREEditorComponent> self(this);
        VREExploreWindow::Sources sources;
        sources.slot = [self](int slot, synth_patch_t& patch, std::string& name) {
            VRELibrary* library = self != nullptr ? self->library.library() : nullptr;
            const auto seen = library != nullptr ? library->lastSeenInSlot(slot) : std::nullopt;
            const auto found = seen ? library->patch(seen->patchId) : std::nullopt;
            if (!found) return false;
            patch = *found;
            name = seen->name;
            return true;
        };
        sources.library = [self](synth_patch_t& patch, std::string& name) {
            VRELibrary* library = self != nullptr ? self->library.library() : nullptr;
            if (library == nullptr) return false;
            const VRELibraryEntry* entry =
                self->libraryPanel.resultAt(self->libraryPanel.getListBox().getLastRowSelected());
            const auto found = entry != nullptr ? library->patch(entry->id) : std::nullopt;
            if (!found) return false;
            patch = *found;
            name = entry->name;
            return true;
        };
        exploreWindow = std::make_unique<VREExploreWindow>(
            host,
            [self](synth_metapatch_param_coords_t param) {
                if (self == nullptr) return;
                self->host.session().focusOnModule({param.section, param.module});
                self->patchView.focusParam(param);
            },
            std::move(sources));
        exploreWindow->setLookAndFeel(&getLookAndFeel());
    }
    exploreWindow->setZoomScale(juce::Component::getApproximateScaleFactorForComponent(this));
    exploreWindow->getPanel().refresh();
    exploreWindow->setVisible(true);
    exploreWindow->toFront(true);
}

bool VREEditorComponent::mutateAgain() {
    // The window is kept once created, even when hidden, so its panel's settings keep applying to
    // the shortcut.
    if (exploreWindow != nullptr) return exploreWindow->getPanel().mutate(true);
    // Before the window was ever shown: its defaults.
    const uint64_t seed = synth_random_system_seed();
    return host.session().mutateCurrentPatchAgain(VREExploreDefaultAmount, seed, {});
}

// ---------------------------------------------------------------------------
// Frame

void VREEditorComponent::resized() {
    // The window's zoom has changed the editor's size: the Explore window takes the zoom too.
    if (exploreWindow != nullptr)
        exploreWindow->setZoomScale(juce::Component::getApproximateScaleFactorForComponent(this));
    // At once, so that no frame shows children where the previous size had them or a new
    // area left unpainted: placing five children costs less than the paint that follows.
    const auto layout = VREComputeFrameLayout(getLocalBounds(), presenter.isVisible(), presenter.getScale());
    statusBar.setBounds(layout.statusBar);
    bankList.setBounds(layout.bankList);
    libraryPanel.setBounds(layout.bankList);
    presenter.setBounds(layout.presenter);
    viewContainer.setBounds(layout.viewContainer);
}

void VREEditorComponent::paint(juce::Graphics& g) {
    g.fillAll(findColour(VREColourId::backgroundColourId));
    // The library's open starts once the window has been drawn and runs on a thread of its own
    // (it reads every page of the file): it never delays the start.
    if (!libraryOpenQueued) {
        // Set before the call is queued, so that further paints do not queue another opening.
        libraryOpenQueued = true;
        juce::Component::SafePointer<VREEditorComponent> self(this);
        juce::MessageManager::callAsync([self] {
            if (self != nullptr) self->library.open();
        });
    }
}

void VREEditorComponent::EditorViewContainer::resized() {
    // Children fill the container whatever its size, so the patch view needs no layout code of its
    // own.
    for (auto* child : getChildren()) child->setBounds(getLocalBounds());
}

void VREEditorComponent::EditorViewContainer::paint(juce::Graphics& g) {
    g.fillAll(findColour(VREColourId::backgroundColourId));
}

void VREEditorComponent::EditorViewContainer::paintOverChildren(juce::Graphics& g) {
    // The veil is painted before the band, so the comparison notice stays at full strength on top
    // of it.
    if (patchDrag || !isEnabled()) g.fillAll(findColour(VREColourId::backgroundColourId).withAlpha(0.5f));
    if (comparing) {
        auto band = getLocalBounds().removeFromTop(28);
        g.setColour(findColour(VREColourId::accentDarkColourId));
        g.fillRect(band);
        g.setColour(findColour(VREColourId::accentDarkTextColourId));
        g.setFont(juce::Font(14.0f, juce::Font::bold));
        g.drawText("COMPARING: the Velorin plays the stored sound. Edits are off until Ctrl+K.", band.reduced(8, 0),
                   juce::Justification::centredLeft, true);
    }
}

void VREEditorComponent::EditorViewContainer::setComparing(bool on) {
    comparing = on;
    // Disabling the container blocks edits in its children, brings up the veil and makes it refuse
    // file drops.
    setEnabled(!on);
    repaint();
}

bool VREEditorComponent::EditorViewContainer::isInterestedInFileDrag(const juce::StringArray& names) {
    // Accepts exactly one file with a patch file name. isEnabled() is also false when a parent is
    // disabled, so a disabled editor refuses the drag too.
    return names.size() == 1 && isEnabled() && VREIsPatchFileName(names[0].toStdString());
}

void VREEditorComponent::EditorViewContainer::fileDragEnter(const juce::StringArray&, int, int) {
    patchDrag = true;
    editor.showHelp("Import patch", "Release the mouse button to import the dragged patch");
    repaint();
}

void VREEditorComponent::EditorViewContainer::fileDragExit(const juce::StringArray&) {
    patchDrag = false;
    editor.hideHelp();
    repaint();
}

void VREEditorComponent::EditorViewContainer::filesDropped(const juce::StringArray& names, int x, int y) {
    // Clears the veil and the help text first, so they go away even if the import below does not
    // happen.
    fileDragExit(names);
    juce::ignoreUnused(x, y);
    // Checked again because the editor may have been disabled since the drag began.
    if (names.size() == 1 && isEnabled()) editor.files.importPatchFromFilename(names[0]);
}

bool VREEditorComponent::EditorViewContainer::isInterestedInDragSource(const SourceDetails& details) {
    return isEnabled() && VRELibraryDraggedEntry(details.description).has_value();
}

void VREEditorComponent::EditorViewContainer::itemDragEnter(const SourceDetails&) {
    patchDrag = true;
    editor.showHelp("Audition patch", "Release the mouse button to play the library's patch in the editor");
    repaint();
}

void VREEditorComponent::EditorViewContainer::itemDragExit(const SourceDetails&) {
    patchDrag = false;
    editor.hideHelp();
    repaint();
}

void VREEditorComponent::EditorViewContainer::itemDropped(const SourceDetails& details) {
    itemDragExit(details);
    if (const auto id = VRELibraryDraggedEntry(details.description); id && isEnabled()) editor.library.audition(*id);
}

int VREEditorComponent::panelCurrentSlot() {
    return host.session().isPatchReceived() ? host.session().currentPatchNumber() : -1;
}

// ---------------------------------------------------------------------------
// Feedback

void VREEditorComponent::showSnapshot(const synth_patch_snapshot_t& snapshot) {
    // The status bar's six input levels, and the patch view.
    for (unsigned i = 0; i < feedback_input_meter_count; ++i)
        inputMeters[i]->setValue(feedback_input_meter_level(snapshot, onScreenIndex(i)));
    patchView.updateFeedbackWithSnapshot(snapshot);
}

void VREEditorComponent::clearFeedback() {
    // Meters repaint only when their value changes, so clearing idle meters costs nothing.
    for (auto& meter : inputMeters) meter->setValue(0.0f);
    patchView.clearFeedback();
}

void VREEditorComponent::showLoad() {
    const VRESession& session = host.session();
    // The meter can show one of two figures, so its current choice goes into the calculation along
    // with the snapshot and the patch.
    loadMeter.setCPULoad(
        feedback_load_figure(loadMeter.showsDeviceFigure(), session.currentSnapshot(), session.patchRecord().param));
}

void VREEditorComponent::paintOverChildren(juce::Graphics& g) {
    // A bank file held over the editor would replace everything shown.
    if (files.isBankDragOver()) g.fillAll(findColour(VREColourId::backgroundColourId).withAlpha(0.5f));
    // Only a paint of the whole editor counts: a part repainted proves nothing, so the whole
    // is asked for.
    if (!readyPainted && onReadyPainted && host.session().isReady()) {
        if (!g.getClipBounds().contains(getLocalBounds())) {
            repaint();
        } else {
            readyPainted = true;
            onReadyPainted();
        }
    }
}

// ---------------------------------------------------------------------------
// Settings the commands toggle: each setter writes, refreshes the commands, then applies.

void VREEditorComponent::setShowsPresenter(bool on) {
    host.settings().setShowsPresenter(on);
    host.commandStatusChanged();
    updateShowsPresenter();
}

void VREEditorComponent::updateShowsPresenter() {
    host.session().updateShowsPresenter();
    presenter.setScale(host.settings().presenterScale());
    presenter.setVisible(host.settings().showsPresenter());
    resized();
}

void VREEditorComponent::setPresenterScale(int scale) {
    host.settings().setPresenterScale(scale);
    host.commandStatusChanged();
    presenter.setScale(host.settings().presenterScale());
    resized();
}

void VREEditorComponent::setFoldsMappings(bool on) {
    host.settings().setFoldsMappings(on);
    host.commandStatusChanged();
    updateFoldsMappings();
}

void VREEditorComponent::focusOnModule(synth_metapatch_module_coords_t coords) {
    // A mapping's number clicked while the strip is folded is asked to be seen.
    if (coords.section == synth_metapatch_section_id_mappings && host.settings().foldsMappings())
        setFoldsMappings(false);
    host.session().focusOnModule(coords);
}

void VREEditorComponent::updateFoldsMappings() { patchView.setMappingsFolded(host.settings().foldsMappings()); }

void VREEditorComponent::setShowsLibrary(bool on) {
    host.settings().setShowsLibrary(on);
    host.commandStatusChanged();
    updateShowsLibrary();
}

void VREEditorComponent::updateShowsLibrary() {
    const bool on = host.settings().showsLibrary();
    libraryPanel.setVisible(on);
    // Always the opposite of the library, as both occupy the same place.
    bankList.setVisible(!on);
    if (on) {
        libraryPanel.refresh();
        libraryPanel.toFront(false);
        // The constructor comes through here as well, before the editor is on screen, when the
        // focus cannot be taken.
        if (isShowing()) libraryPanel.getSearchField().grabKeyboardFocus();
    }
}

// Shows the bank list over the library for the length of the drag, so its rows can be drop
// targets. The setting is left alone, which lets panelDragDidEnd() restore the former view from
// it.
void VREEditorComponent::panelDragDidStart() {
    draggingResult = true;
    bankList.setVisible(true);
    bankList.toFront(false);
    showHelp("Store patch", "Drop the patch onto a bank row to store it into that slot");
}

void VREEditorComponent::panelDragDidEnd() {
    draggingResult = false;
    hideHelp();
    updateShowsLibrary();
}

void VREEditorComponent::setUsesSoftwareRenderer(bool on) {
    host.settings().setUsesSoftwareRenderer(on);
    renderingItemChanged();
    updateRenderer();
}

void VREEditorComponent::rendererDidReport(const juce::String& name) {
    const bool software = rasteriserRule() ? rasteriserRule()(name) : VREIsSoftwareRasteriser(name);
    if (!software || softwareRasteriser.isNotEmpty()) return;
    // OpenGL drawn by the processor costs more than drawing in software, idle or not.
    softwareRasteriser = name;
    disableRenderer();
    renderingItemChanged();
    repaint();
}

void VREEditorComponent::renderingItemChanged() {
    // Menus show a command by its registered name wherever the editor's commands are not in the
    // chain (the connection screen): the new name is registered over the old one.
    if (auto* manager = shared.applicationCommandManager()) {
        juce::ApplicationCommandInfo info(VRECommandIDSoftwareRendering);
        commands.getCommandInfo(VRECommandIDSoftwareRendering, info);
        if (manager->getCommandForID(VRECommandIDSoftwareRendering) != nullptr) manager->registerCommand(info);
    }
    host.commandStatusChanged();
}

void VREEditorComponent::updateRenderer() {
    if (host.settings().usesSoftwareRenderer() || softwareRasteriser.isNotEmpty())
        disableRenderer();
    else
        enableRenderer();
}

bool VREEditorComponent::hasRenderer() const { return renderer != nullptr; }

const juce::Component* VREEditorComponent::rendererTarget() const {
#if VRE_WITH_OPENGL
    // The component the context is attached to, which parentHierarchyChanged() compares with the
    // current window.
    if (renderer != nullptr) return renderer->context.getTargetComponent();
#endif
    return nullptr;
}

void VREEditorComponent::parentHierarchyChanged() {
    // Built before it is put in the window, the editor attached the renderer to itself: its
    // surface would then cover whatever the window shows over the editor, such as the bank
    // progress. Once in the window, the renderer draws the whole window.
    if (hasRenderer() && rendererTarget() != getTopLevelComponent()) enableRenderer();
}

void VREEditorComponent::enableRenderer() {
    disableRenderer();
#if VRE_WITH_OPENGL
    renderer = std::make_unique<Renderer>();
    // A report from an earlier context, or after the editor went, is not acted on.
    const uint32_t attached = ++rendererGeneration;
    juce::Component::SafePointer<VREEditorComponent> self(this);
    renderer->onRendererNamed = [self, attached](const juce::String& name) {
        juce::MessageManager::callAsync([self, attached, name] {
            if (self != nullptr && self->rendererGeneration == attached && self->hasRenderer())
                self->rendererDidReport(name);
        });
    };
    renderer->context.setRenderer(renderer.get());
    // The window once the editor is in it; the editor itself while it is being built.
    renderer->context.attachTo(*getTopLevelComponent());
#endif
}

void VREEditorComponent::disableRenderer() {
#if VRE_WITH_OPENGL
    // Detaches before the context is destroyed. With no renderer this method does nothing, so it
    // can be called repeatedly, as detachRenderer() followed by the destructor does.
    if (renderer != nullptr) renderer->context.detach();
#endif
    renderer.reset();
}
