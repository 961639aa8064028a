#include "app/editor_component.h"

#include "app/commands.h"
#include "app/message_box.h"
#include "feedback/feedback_meter.h"
#include "views/style/lookandfeel.h"
#include "app/platform.h"

#include "model/random.h"

#if VRE_WITH_OPENGL
#include <juce_opengl/juce_opengl.h>
struct VREEditorComponent::Renderer {
    juce::OpenGLContext context;
};
#else
struct VREEditorComponent::Renderer {};
#endif

namespace {
// The status bar places its children from the right, so the meters join it in the reverse
// of their on-screen order ("D" first, "PB" last).
static_assert(VREEditorComponent::inputMeterCount == feedback_input_meter_count, "one slot per input meter");
unsigned onScreenIndex(unsigned slot) { return feedback_input_meter_count - 1 - slot; }
} // namespace

VREEditorComponent::VREEditorComponent(VREShared& s) : shared(s) {
    for (unsigned i = 0; i < VRETimerCount; ++i)
        timers[i].callback = [this, i] { session.timerDidFire(VRETimerId(i)); };
    layoutTimer.callback = [this] { performResized(); };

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
    addChildComponent(presenter);
    statusBar.addSlot(loadMeter);
    statusBar.addSlot(meterSpacer);
    for (auto& meter : inputMeters) statusBar.addSlot(*meter);
    addAndMakeVisible(statusBar);
    viewContainer.addAndMakeVisible(patchView);
    addAndMakeVisible(viewContainer);
    files.showHelp = [this](const juce::String& title, const juce::String& text) { showHelp(title, text); };
    files.hideHelp = [this] { hideHelp(); };
    updateBankList();

    updateRenderer();
    if (auto* manager = shared.applicationCommandManager()) manager->registerAllCommandsForTarget(this);
}

VREEditorComponent::~VREEditorComponent() {
    disableRenderer();
    for (auto& timer : timers) timer.stopTimer();
    layoutTimer.stopTimer();
    closePorts();
    cancelPendingUpdate();
}

// ---------------------------------------------------------------------------
// Lifecycle

void VREEditorComponent::start() {
    if (!connect()) {
        notifyDisconnected();
        return;
    }
    session.start();
    // The core reports changes only; the component starts from its state.
    setEnabled(session.isEnabled());
    if (isShowing()) grabKeyboardFocus();
    updateShowsPresenter();
}

void VREEditorComponent::stop() {
    session.stop();
    closePorts();
    layoutTimer.stopTimer();
}

bool VREEditorComponent::connect() {
    auto* store = settings();
    if (store == nullptr) return false;
    const juce::String inputId = store->getValue(VRESettingsKeyMIDIInputPort);
    midiInput = inputId.isNotEmpty() ? VREMidiPorts::openInput(inputId, this) : nullptr;
    if (!midiInput) return false;
    const juce::String outputId = store->getValue(VRESettingsKeyMIDIOutputPort);
    midiOutput = outputId.isNotEmpty() ? VREMidiPorts::openOutput(outputId) : nullptr;
    if (!midiOutput) {
        midiInput.reset();
        return false;
    }
    // Cleared before the input starts, so that nothing of an earlier link is handled.
    receiveQueue.clear();
    midiInput->start();
    return true;
}

void VREEditorComponent::disconnect() {
    session.disconnect();
    closePorts();
}

void VREEditorComponent::closePorts() {
    if (midiInput) midiInput->stop();
    midiInput.reset();
    midiOutput.reset();
}

void VREEditorComponent::notifyDisconnected() {
    if (onDisconnected) onDisconnected();
}

void VREEditorComponent::detachRenderer() { disableRenderer(); }

// ---------------------------------------------------------------------------
// What the core reaches

void VREEditorComponent::send(const uint8_t* message, unsigned size) {
    if (midiOutput) midiOutput->sendMessageNow(juce::MidiMessage(message, int(size)));
}

bool VREEditorComponent::stillExists() {
    auto* store = settings();
    if (store == nullptr) return false;
    auto present = [](const juce::Array<juce::MidiDeviceInfo>& devices, const juce::String& identifier) {
        for (const auto& device : devices)
            if (device.identifier == identifier) return true;
        return false;
    };
    return present(VREMidiPorts::getAvailableInputDevices(), store->getValue(VRESettingsKeyMIDIInputPort)) &&
           present(VREMidiPorts::getAvailableOutputDevices(), store->getValue(VRESettingsKeyMIDIOutputPort));
}

uint32_t VREEditorComponent::nowMs() const { return juce::Time::getMillisecondCounter(); }

void VREEditorComponent::startTimer(VRETimerId id, unsigned periodMs) {
    timers[unsigned(id)].startTimer(int(periodMs));
}

void VREEditorComponent::stopTimer(VRETimerId id) { timers[unsigned(id)].stopTimer(); }

bool VREEditorComponent::isTimerRunning(VRETimerId id) const { return timers[unsigned(id)].isTimerRunning(); }

VRESessionSettings VREEditorComponent::sessionSettings() {
    VRESessionSettings result;
    if (auto* store = settings()) {
        result.feedbackSpeed = VRESettingsReadFeedbackSpeed(*store);
        result.feedbackFreezesWhenInactive = store->getBoolValue(VRESettingsKeyFeedbackFreezeWhenInactive, false);
        result.remoteFollowsFocus = store->getBoolValue(VRESettingsKeyRemoteFollowsFocus, false);
        result.showsPresenter = store->getBoolValue(VRESettingsKeyShowPresenter, false);
    }
    return result;
}

void VREEditorComponent::sessionEnabledDidChange(bool on) {
    setEnabled(on);
    repaint();
}

void VREEditorComponent::sessionPatchColorDidChange(uint8_t colour) {
    shared.setColourSchemeColor(VREColourSchemeColorFromPatchColor(colour));
    updateBankList();
}

void VREEditorComponent::sessionDidDisconnect() {
    closePorts();
    notifyDisconnected();
}

void VREEditorComponent::sessionSaveWasNotConfirmed() {
    VREShowWarningBox("Save not confirmed",
                      "The device did not confirm the save. The patch may not be stored; save it again.");
}

// ---------------------------------------------------------------------------
// Receiving

void VREEditorComponent::handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message) {
    if (!message.isSysEx()) return;
    packet_t packet;
    // Too short, another sender, or a payload over 4096 bytes: dropped.
    if (!remote_frame_read(message.getSysExData(), unsigned(message.getSysExDataSize()), packet)) return;
    receiveQueue.push(packet);
    triggerAsyncUpdate();
}

void VREEditorComponent::handleAsyncUpdate() {
    // At most one queue's worth per call, so that a peer sending without pause cannot hold
    // the message thread; what is left waits for the next call.
    packet_t packet;
    for (unsigned i = 0; i < receiveQueueSize && receiveQueue.pop(packet); ++i) {
        ++handledPackets;
        session.processRemoteResponse(packet.data, packet.size);
    }
    if (!receiveQueue.empty()) triggerAsyncUpdate();
}

// ---------------------------------------------------------------------------
// Feedback and focus settings

VREFeedbackSpeed VREEditorComponent::feedbackSpeed() const {
    auto* store = settings();
    return store != nullptr ? VRESettingsReadFeedbackSpeed(*store) : VREFeedbackSpeedNormal;
}

void VREEditorComponent::setFeedbackSpeed(VREFeedbackSpeed speed) {
    if (auto* store = settings()) store->setValue(VRESettingsKeyFeedbackSpeed, juce::var(int(speed)));
    commandStatusChanged();
    session.updateFeedbackSpeed();
}

bool VREEditorComponent::feedbackFreezesWhenInactive() const {
    auto* store = settings();
    return store != nullptr && store->getBoolValue(VRESettingsKeyFeedbackFreezeWhenInactive, false);
}

void VREEditorComponent::setFeedbackFreezesWhenInactive(bool on) {
    if (auto* store = settings()) store->setValue(VRESettingsKeyFeedbackFreezeWhenInactive, juce::var(on));
    commandStatusChanged();
}

bool VREEditorComponent::remoteFollowsFocus() const {
    auto* store = settings();
    return store != nullptr && store->getBoolValue(VRESettingsKeyRemoteFollowsFocus, false);
}

void VREEditorComponent::setRemoteFollowsFocus(bool on) {
    if (auto* store = settings()) store->setValue(VRESettingsKeyRemoteFollowsFocus, juce::var(on));
    commandStatusChanged();
    session.updateRemoteFollowsFocus();
}

// ---------------------------------------------------------------------------
// Frame

void VREEditorComponent::resized() {
    // The first layout is at once, so the screen never shows unplaced children.
    if (!laidOut)
        performResized();
    else
        layoutTimer.startTimer(200);
}

void VREEditorComponent::performResized() {
    layoutTimer.stopTimer();
    laidOut = true;
    const auto layout = VREComputeFrameLayout(getLocalBounds(), presenter.isVisible());
    statusBar.setBounds(layout.statusBar);
    bankList.setBounds(layout.bankList);
    presenter.setBounds(layout.presenter);
    viewContainer.setBounds(layout.viewContainer);
}

void VREEditorComponent::paint(juce::Graphics& g) { g.fillAll(findColour(VREColourId::backgroundColourId)); }

void VREEditorComponent::EditorViewContainer::resized() {
    for (auto* child : getChildren()) child->setBounds(getLocalBounds());
}

void VREEditorComponent::EditorViewContainer::paint(juce::Graphics& g) {
    g.fillAll(findColour(VREColourId::backgroundColourId));
}

void VREEditorComponent::EditorViewContainer::paintOverChildren(juce::Graphics& g) {
    if (patchDrag || !isEnabled()) g.fillAll(findColour(VREColourId::backgroundColourId).withAlpha(0.5f));
}

bool VREEditorComponent::EditorViewContainer::isInterestedInFileDrag(const juce::StringArray& names) {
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
    fileDragExit(names);
    juce::ignoreUnused(x, y);
    if (names.size() == 1 && isEnabled()) editor.importPatchFromFilename(names[0]);
}

void VREEditorComponent::updateBankList() { bankList.update(); }

// ---------------------------------------------------------------------------
// Feedback

void VREEditorComponent::sessionSnapshotDidUpdate(const synth_patch_snapshot_t& snapshot) {
    updateInputMeters(snapshot);
    patchView.updateFeedbackWithSnapshot(snapshot);
}

void VREEditorComponent::sessionFeedbackDidClear() {
    // Meters repaint only when their value changes, so clearing idle meters costs nothing.
    for (auto& meter : inputMeters) meter->setValue(0.0f);
    patchView.clearFeedback();
}

void VREEditorComponent::updateInputMeters(const synth_patch_snapshot_t& snapshot) {
    for (unsigned i = 0; i < feedback_input_meter_count; ++i)
        inputMeters[i]->setValue(feedback_input_meter_level(snapshot, onScreenIndex(i)));
}

void VREEditorComponent::updateCPULoad() {
    loadMeter.setCPULoad(
        feedback_load_figure(loadMeter.showsDeviceFigure(), session.currentSnapshot(), session.currentPatch()->param));
}

void VREEditorComponent::paintOverChildren(juce::Graphics& g) {
    // A bank file held over the editor would replace everything shown.
    if (files.isBankDragOver()) g.fillAll(findColour(VREColourId::backgroundColourId).withAlpha(0.5f));
}

void VREEditorComponent::commandStatusChanged() {
    if (auto* manager = shared.applicationCommandManager()) manager->commandStatusChanged();
}

// ---------------------------------------------------------------------------
// Settings the commands toggle: each setter writes, refreshes the commands, then applies.

bool VREEditorComponent::showsPresenter() const {
    auto* store = settings();
    return store != nullptr && store->getBoolValue(VRESettingsKeyShowPresenter, false);
}

void VREEditorComponent::setShowsPresenter(bool on) {
    if (auto* store = settings()) store->setValue(VRESettingsKeyShowPresenter, juce::var(on));
    commandStatusChanged();
    updateShowsPresenter();
}

void VREEditorComponent::updateShowsPresenter() {
    session.updateShowsPresenter();
    presenter.setVisible(showsPresenter());
    resized();
}

bool VREEditorComponent::usesSoftwareRenderer() const {
    auto* store = settings();
    return store != nullptr && store->getBoolValue(VRESettingsKeyUseSoftwareRenderer, false);
}

void VREEditorComponent::setUsesSoftwareRenderer(bool on) {
    if (auto* store = settings()) store->setValue(VRESettingsKeyUseSoftwareRenderer, juce::var(on));
    commandStatusChanged();
    updateRenderer();
}

void VREEditorComponent::updateRenderer() {
    if (usesSoftwareRenderer())
        disableRenderer();
    else
        enableRenderer();
}

bool VREEditorComponent::hasRenderer() const { return renderer != nullptr; }

const juce::Component* VREEditorComponent::rendererTarget() const {
#if VRE_WITH_OPENGL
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
    // The window once the editor is in it; the editor itself while it is being built.
    renderer->context.attachTo(*getTopLevelComponent());
#endif
}

void VREEditorComponent::disableRenderer() {
#if VRE_WITH_OPENGL
    if (renderer != nullptr) renderer->context.detach();
#endif
    renderer.reset();
}

VREAppearance VREEditorComponent::appearance() const {
    auto* store = settings();
    return store != nullptr ? VRESettingsReadAppearance(*store) : VREAppearanceAutomatic;
}

void VREEditorComponent::setAppearance(VREAppearance value) {
    if (auto* store = settings()) store->setValue(VRESettingsKeyAppearance, juce::var(int(value)));
    commandStatusChanged();
    shared.appearanceDidUpdate();
}

// ---------------------------------------------------------------------------
// Help line and patch-level edits

bool VREEditorComponent::focusedModuleExists() const {
    return synth_metapatch_module(session.patchRecord().param, session.focusedModuleCoords()) != nullptr;
}

void VREEditorComponent::randomizeCurrentPatch() { session.randomizeCurrentPatch(synth_random_system_seed()); }
