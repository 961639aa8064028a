#include "views/presenter/presenter_view_component.h"

#include "views/frame/frame_layout.h"

VREPresenterViewComponent::VREPresenterViewComponent()
    : assembler(std::make_unique<screen_assembler>()),
      display(juce::Image::RGB, int(screen_width), int(screen_height), true, juce::SoftwareImageType()) {
    // Opaque requires paint to cover the whole component, which its fillAll does.
    setOpaque(true);
}

void VREPresenterViewComponent::setScale(int newScale) {
    newScale = VREFramePresenterScale(newScale);
    if (newScale == scale) return;
    scale = newScale;
    display = juce::Image(juce::Image::RGB, int(screen_width) * scale, int(screen_height) * scale, true,
                          juce::SoftwareImageType());
    renderDisplay();
    repaint();
}

void VREPresenterViewComponent::didReceiveScreenContentsPacket(const uint8_t* data, unsigned length) {
    // Any other result leaves the image as it is, so no redraw is needed.
    if (assembler->process(data, length) != screen_assembler::updated) return;
    renderDisplay();
    repaint(getDisplayBounds());
}

juce::Rectangle<int> VREPresenterViewComponent::getDisplayBounds() const {
    return juce::Rectangle<int>(display.getWidth(), display.getHeight()).withCentre(getLocalBounds().getCentre());
}

void VREPresenterViewComponent::renderDisplay() {
    // Each image pixel shows the display pixel it falls in: the picture is scaled here, once
    // per frame, so no resampling at paint time can blur it.
    const juce::Image::BitmapData bits(display, juce::Image::BitmapData::writeOnly);
    const unsigned s = unsigned(scale);
    for (unsigned y = 0; y < screen_height * s; ++y) {
        uint8_t* row = bits.getLinePointer(int(y));
        for (unsigned x = 0; x < screen_width * s; ++x) {
            const uint8_t v = assembler->pixel(x / s, y / s) ? 0xFF : 0x00;
            uint8_t* p = row + x * unsigned(bits.pixelStride);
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
