#include "help_windows.h"

#include "colour_scheme.h"
#include "settings.h"

#include "remote_protocol.h"

#include <cstdint>

// The typeface's licence, compiled in beside the faces it covers.
extern const unsigned char font_lato_licence[];
extern const std::uint32_t font_lato_licence_size;

std::vector<VREShortcutRow> VREShortcutRows(juce::ApplicationCommandManager& manager) {
    std::vector<VREShortcutRow> rows;
    auto* mappings = manager.getKeyMappings();
    for (int i = 0; i < manager.getNumCommands(); ++i) {
        const juce::ApplicationCommandInfo* info = manager.getCommandForIndex(i);
        if (info == nullptr) continue;
        juce::StringArray keys;
        if (mappings != nullptr)
            for (const auto& key : mappings->getKeyPressesAssignedToCommand(info->commandID))
                keys.add(key.getTextDescription());
        rows.push_back({info->shortName, info->categoryName, keys.joinIntoString(", ")});
    }
    return rows;
}

juce::String VREAboutText() {
    juce::String text;
    text << VREApplicationName << " " << VRE_APP_VERSION << "\n"
         << "For the Velorin with firmware version " << remote_firmware_version << "\n\n"
         << "The Lato typeface is used under the following licence.\n\n"
         << juce::String::fromUTF8(reinterpret_cast<const char*>(font_lato_licence), int(font_lato_licence_size));
    return text;
}

namespace {
enum Column { columnCommand = 1, columnKeys, columnCategory };
} // namespace

VREShortcutsComponent::VREShortcutsComponent(std::vector<VREShortcutRow> r) : rows(std::move(r)) {
    auto& header = table.getHeader();
    const int flags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable;
    header.addColumn("Command", columnCommand, 260, 80, -1, flags);
    header.addColumn("Key", columnKeys, 200, 80, -1, flags);
    header.addColumn("Category", columnCategory, 120, 60, -1, flags);
    table.setModel(this);
    addAndMakeVisible(table);
    setSize(600, 520);
}

VREShortcutsComponent::~VREShortcutsComponent() { table.setModel(nullptr); }

void VREShortcutsComponent::resized() { table.setBounds(getLocalBounds()); }

void VREShortcutsComponent::paintRowBackground(juce::Graphics& g, int row, int, int, bool) {
    if (row % 2 == 1) g.fillAll(findColour(juce::ListBox::textColourId).withAlpha(0.05f));
}

void VREShortcutsComponent::paintCell(juce::Graphics& g, int row, int column, int width, int height, bool) {
    if (row < 0 || row >= int(rows.size())) return;
    const auto& r = rows[size_t(row)];
    const juce::String& text = column == columnCommand ? r.command : column == columnKeys ? r.keys : r.category;
    g.setColour(findColour(juce::ListBox::textColourId));
    g.drawText(text, 6, 0, width - 12, height, juce::Justification::centredLeft, true);
}

namespace {
juce::DialogWindow* launch(const juce::String& title, juce::Component* content, juce::Component* parent) {
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = title;
    options.content.setOwned(content);
    options.componentToCentreAround = parent;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = true;
    options.dialogBackgroundColour =
        juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId);
    return options.launchAsync();
}
} // namespace

juce::DialogWindow* VREShowKeyboardShortcuts(juce::ApplicationCommandManager& manager, juce::Component* parent) {
    return launch("Keyboard Shortcuts", new VREShortcutsComponent(VREShortcutRows(manager)), parent);
}

juce::DialogWindow* VREShowAbout(juce::Component* parent) {
    auto* text = new juce::TextEditor("about");
    text->setMultiLine(true, true);
    text->setReadOnly(true);
    text->setScrollbarsShown(true);
    text->setCaretVisible(false);
    text->setText(VREAboutText(), false);
    text->setSize(560, 480);
    return launch("About " + juce::String(VREApplicationName), text, parent);
}
