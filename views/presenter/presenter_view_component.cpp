/*
 * Feeds screen-contents packets to the assembler, turns an updated screen into a black and white
 * image and paints that image centred on a grey ground.
 */
#include "views/presenter/presenter_view_component.h"

VREPresenterViewComponent::VREPresenterViewComponent()
    : assembler(std::make_unique<screen_assembler>()),
      display(juce::Image::RGB, int(screen_width), int(screen_height), true, juce::SoftwareImageType()) {
    // Opaque requires paint to cover the whole component, which its fillAll does.
    setOpaque(true);
}

void VREPresenterViewComponent::didReceiveScreenContentsPacket(const uint8_t* data, unsigned length) {
    // Any other result leaves the image as it is, so no redraw is needed.
    if (assembler->process(data, length) != screen_assembler::updated) return;
    renderDisplay();
    repaint(getDisplayBounds());
}

juce::Rectangle<int> VREPresenterViewComponent::getDisplayBounds() const {
    return juce::Rectangle<int>(int(screen_width), int(screen_height)).withCentre(getLocalBounds().getCentre());
}

void VREPresenterViewComponent::renderDisplay() {
    const juce::Image::BitmapData bits(display, juce::Image::BitmapData::writeOnly);
    for (unsigned y = 0; y < screen_height; ++y) {
        uint8_t* row = bits.getLinePointer(int(y));
        for (unsigned x = 0; x < screen_width; ++x) {
            // Every pixel is written, which the write-only access relies on: old contents need not
            // be loaded.
            const uint8_t v = assembler->pixel(x, y) ? 0xFF : 0x00;
            uint8_t* p = row + x * unsigned(bits.pixelStride);
            // Equal channels make the platform's RGB or BGR byte order irrelevant.
            p[0] = p[1] = p[2] = v;
        }
    }
}

void VREPresenterViewComponent::paint(juce::Graphics& g) {
    // Fixed colours: the device's panel looks the same in every scheme.
    g.fillAll(juce::Colour(48, 48, 48));
    g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
    g.drawImageAt(display, getDisplayBounds().getX(), getDisplayBounds().getY());
}
