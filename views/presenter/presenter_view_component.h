#pragma once
// A mirror of the device's 128 x 64 display, each display pixel a square of 1, 2 or 3 screen
// pixels (nearest neighbour: the device's pixels stay sharp), centred in the view. The editor hands it every
// screen-contents packet; it repaints when a packet completes a frame that changed the picture.
#include "link/screen_assembler.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VREPresenterViewComponent : public juce::Component {
public:
    VREPresenterViewComponent();

    // The bytes of one screen-contents message after its command code.
    void didReceiveScreenContentsPacket(const uint8_t* data, unsigned length);

    // 1, 2 or 3 screen pixels per display pixel; others are clamped.
    void setScale(int scale);
    int getScale() const { return scale; }
    // The picture as painted: the display at the scale.
    const juce::Image& getDisplayImage() const { return display; }

    // Where the display sits in the view.
    juce::Rectangle<int> getDisplayBounds() const;
    const screen_assembler& getAssembler() const { return *assembler; }

    void paint(juce::Graphics& g) override;

private:
    void renderDisplay();

    std::unique_ptr<screen_assembler> assembler;
    // The display as an image, rebuilt once per changed frame rather than per paint.
    juce::Image display;
    int scale = 1;
};
