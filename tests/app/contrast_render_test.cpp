// How well the editor reads in every colour scheme, measured on its rendered pixels: the
// whole editor, linked to the simulated device, is painted once with its text and once
// without; where the two differ is the text, and each run of text is judged by its
// strongest pixel against the pixel the same place has without it. Knob arcs are judged as
// graphics against the knob's background. Write the pictures into a folder with
// VRE_CONTRAST_PICTURES=/tmp.
#include "tests/app/link_test_support.h"
#include "views/style/contrast.h"
#include "views/style/lookandfeel.h"
#include "views/feedback/signal_component.h"
#include "views/modules/module_component.h"
#include "views/widgets/knob.h"
#include "views/widgets/text_button.h"
#include "views/widgets/knob_logic.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <vector>

namespace {

struct NotedGlyph {
    juce::Rectangle<int> bounds; // in the image, with a pixel around for antialiasing
    std::uint32_t colour;        // as set, with its opacity
    float height;
    bool bold;
    float baseline;
    float x;
};

// The software renderer, noting where every glyph lands and in which colour, and drawing
// the glyphs or leaving them out.
class GlyphNotingRenderer : public juce::LowLevelGraphicsSoftwareRenderer {
public:
    GlyphNotingRenderer(const juce::Image& image, bool withGlyphs, std::vector<NotedGlyph>& noted)
        : juce::LowLevelGraphicsSoftwareRenderer(image), drawGlyphs(withGlyphs), glyphs(noted) {}

    void drawGlyph(int glyphNumber, const juce::AffineTransform& t) override {
        const juce::Font& font = stack->font;
        juce::Path outline;
        if (auto face = font.getTypefacePtr()) face->getOutlineForGlyph(glyphNumber, outline);
        const auto toImage = stack->transform.getTransformWith(
            juce::AffineTransform::scale(font.getHeight() * font.getHorizontalScale(), font.getHeight()).followedBy(t));
        const auto origin =
            juce::Point<float>(t.getTranslationX(), t.getTranslationY()).transformedBy(stack->transform.getTransform());
        if (!outline.isEmpty())
            glyphs.push_back({outline.getBoundsTransformed(toImage).getSmallestIntegerContainer().expanded(1),
                              stack->fillType.colour.withMultipliedAlpha(stack->fillType.getOpacity()).getARGB(),
                              font.getHeight(), font.isBold(), origin.y, origin.x});
        if (drawGlyphs) juce::LowLevelGraphicsSoftwareRenderer::drawGlyph(glyphNumber, t);
    }

private:
    bool drawGlyphs;
    std::vector<NotedGlyph>& glyphs;
};

juce::Image render(juce::Component& c, juce::Colour background, bool withGlyphs, std::vector<NotedGlyph>& noted) {
    juce::Image image(juce::Image::ARGB, c.getWidth(), c.getHeight(), true, juce::SoftwareImageType());
    GlyphNotingRenderer renderer(image, withGlyphs, noted);
    juce::Graphics g(renderer);
    g.fillAll(background);
    c.paintEntireComponent(g, false);
    return image;
}

// The deepest visible component under a point of top.
juce::Component* componentAt(juce::Component& top, juce::Point<int> p) {
    juce::Component* c = &top;
    for (;;) {
        juce::Component* inner = nullptr;
        for (int i = c->getNumChildComponents(); --i >= 0;) {
            auto* child = c->getChildComponent(i);
            if (child->isVisible() && child->getBounds().contains(p - top.getLocalPoint(c, juce::Point<int>()))) {
                inner = child;
                break;
            }
        }
        if (inner == nullptr) return c;
        c = inner;
    }
}

// The component and two of its parents, for a failure's message.
juce::String describe(juce::Component* c) {
    juce::String path;
    for (int depth = 0; c != nullptr && depth < 3; c = c->getParentComponent(), ++depth) {
        juce::String name = typeid(*c).name();
        if (c->getName().isNotEmpty()) name << " '" << c->getName() << "'";
        path << (depth == 0 ? "" : " in ") << name;
    }
    return path;
}

struct TextRun {
    std::vector<NotedGlyph> glyphs;
    juce::Rectangle<int> bounds;
};

// Consecutive glyphs of one colour, size and line make one run: one piece of text.
std::vector<TextRun> runsOf(const std::vector<NotedGlyph>& glyphs) {
    std::vector<TextRun> runs;
    for (const auto& g : glyphs) {
        if (!runs.empty()) {
            auto& last = runs.back();
            const auto& prev = last.glyphs.back();
            if (prev.colour == g.colour && prev.height == g.height && prev.bold == g.bold &&
                std::abs(prev.baseline - g.baseline) < 0.5f && g.x >= prev.x && g.x - prev.x < 2.0f * g.height) {
                last.glyphs.push_back(g);
                last.bounds = last.bounds.getUnion(g.bounds);
                continue;
            }
        }
        runs.push_back({{g}, g.bounds});
    }
    return runs;
}

std::uint32_t pixel(const juce::Image::BitmapData& d, int x, int y) { return d.getPixelColour(x, y).getARGB(); }

// The strongest contrast between a pixel of the text and the same pixel without it; 0 when
// none of the run's glyphs shows.
double runContrast(const TextRun& run, const juce::Image::BitmapData& with, const juce::Image::BitmapData& without) {
    double best = 0.0;
    const juce::Rectangle<int> image(with.width, with.height);
    for (const auto& g : run.glyphs) {
        const auto area = g.bounds.getIntersection(image);
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x) {
                const auto a = pixel(with, x, y), b = pixel(without, x, y);
                if (a != b) best = std::max(best, VREContrastRatio(a, b));
            }
    }
    return best;
}

// The colour most pixels of the area have: what the rest is drawn on.
std::uint32_t commonestColour(const juce::Image::BitmapData& d, juce::Rectangle<int> area) {
    std::map<std::uint32_t, int> counts;
    area = area.getIntersection({d.width, d.height});
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x) ++counts[pixel(d, x, y)];
    return std::max_element(counts.begin(), counts.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
}

// WCAG's large text: 18 points, or 14 points bold (a point is 4/3 pixels).
bool isLarge(const NotedGlyph& g) { return g.height >= 24.0f || (g.bold && g.height >= 18.66f); }

template <typename F>
void forEachComponent(juce::Component& c, F&& f) {
    f(c);
    for (auto* child : c.getChildren())
        if (child->isVisible()) forEachComponent(*child, f);
}

// What need not stand out: a disabled control, and the faded marks of an empty slot (its
// module's overlay, its unlit tab, its box in the signal flow), which show that nothing is
// there.
bool isPlaceholder(juce::Component* c) {
    if (!c->isEnabled()) return true;
    if (auto* button = dynamic_cast<VRETextButton*>(c); button != nullptr && button->isUnlit()) return true;
    for (; c != nullptr; c = c->getParentComponent()) {
        if (auto* module = dynamic_cast<VREModuleComponent*>(c); module != nullptr && module->showsEmptyOverlay())
            return true;
        if (auto* box = dynamic_cast<VRESignalComponent::ModuleComponent*>(c); box != nullptr && !box->isPresent())
            return true;
    }
    return false;
}

juce::String schemeName(VREColourScheme s) {
    static const char* const colours[] = {"grey", "red", "orange", "yellow", "green", "teal", "blue", "violet", "pink"};
    return juce::String(s.mode == VREColourSchemeModeDark ? "dark-" : "light-") + colours[s.colour];
}

class ContrastRenderTest : public VREEditorLinkTest {};

} // namespace

TEST_F(ContrastRenderTest, TextAndKnobArcsStandOutInEveryScheme) {
    shared.settings()->setValue(VRESettingsKeyFeedbackSpeed, juce::var(int(VREFeedbackSpeedNormal)));
    startEditor();
    ASSERT_TRUE(waitReady());
    // Feedback lights some knobs: their arcs take the contrasting colour.
    pump(400);
    const char* pictures = std::getenv("VRE_CONTRAST_PICTURES");

    for (int mode = 0; mode < VREColourSchemeModeCount; ++mode)
        for (int colour = 0; colour < VREColourSchemeColorCount; ++colour) {
            const VREColourScheme scheme{VREColourSchemeMode(mode), VREColourSchemeColor(colour)};
            VRELookAndFeel lookAndFeel(scheme);
            editor->setLookAndFeel(&lookAndFeel);
            const auto background = lookAndFeel.findColour(juce::ResizableWindow::backgroundColourId);
            // A buffered component paints into its own image, out of the noting renderer's sight.
            forEachComponent(*editor, [](juce::Component& c) { c.setBufferedToImage(false); });
            std::vector<NotedGlyph> glyphs, unused;
            const juce::Image with = render(*editor, background, true, glyphs);
            const juce::Image without = render(*editor, background, false, unused);
            if (pictures != nullptr) {
                juce::FileOutputStream out(
                    juce::File(pictures).getChildFile("contrast-" + schemeName(scheme) + ".png"));
                out.setPosition(0);
                out.truncate();
                juce::PNGImageFormat().writeImageToStream(with, out);
            }
            const juce::Image::BitmapData withData(with, juce::Image::BitmapData::readOnly);
            const juce::Image::BitmapData withoutData(without, juce::Image::BitmapData::readOnly);

            int judged = 0;
            for (const auto& run : runsOf(glyphs)) {
                const double ratio = runContrast(run, withData, withoutData);
                if (ratio == 0.0) continue; // hidden under something else
                juce::Component* owner = componentAt(*editor, run.bounds.getCentre());
                if (isPlaceholder(owner)) continue;
                ++judged;
                const double minimum =
                    isLarge(run.glyphs.front()) ? VREContrastMinimumLargeText : VREContrastMinimumText;
                EXPECT_GE(ratio, minimum) << schemeName(scheme) << ": text at " << run.bounds.toString() << " in "
                                          << describe(owner) << " colour " << std::hex << run.glyphs.front().colour;
            }
            EXPECT_GT(judged, 100) << schemeName(scheme);

            int arcs = 0;
            forEachComponent(*editor, [&](juce::Component& c) {
                auto* knob = dynamic_cast<VREParamKnob*>(&c);
                if (knob == nullptr || !knob->isEnabled() || knob->getType() == nullptr) return;
                const VREKnobArc arc = VREKnobValueArc(knob->getValue(), knob->getType()->bipolar != 0);
                if (!arc.present || arc.to - arc.from < 0.3f) return;
                const VREKnobGeometry geo = VREKnobGeometryFor(float(knob->getWidth()), float(knob->getHeight()));
                const auto bounds = editor->getLocalArea(knob, knob->getLocalBounds());
                if (!with.getBounds().contains(bounds) || componentAt(*editor, bounds.getCentre()) != knob)
                    return; // scrolled out of sight, or under something else
                ++arcs;
                const auto knobBackground = commonestColour(withData, bounds);
                // The stroke is thin: its strongest pixel along the arc, away from its rounded
                // ends, is its colour.
                double ratio = 0.0;
                std::uint32_t strongest = knobBackground;
                for (float f = 0.25f; f <= 0.75f; f += 0.05f) {
                    const float angle = arc.from + f * (arc.to - arc.from);
                    const auto at =
                        editor
                            ->getLocalPoint(knob, juce::Point<float>(geo.centreX + geo.radius * std::sin(angle),
                                                                     geo.centreY - geo.radius * std::cos(angle)))
                            .roundToInt();
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            const auto p = pixel(withData, at.x + dx, at.y + dy);
                            if (VREContrastRatio(p, knobBackground) > ratio) {
                                ratio = VREContrastRatio(p, knobBackground);
                                strongest = p;
                            }
                        }
                }
                EXPECT_GE(ratio, VREContrastMinimumLargeText)
                    << schemeName(scheme) << ": knob arc in " << bounds.toString() << " in " << describe(knob)
                    << " colour " << std::hex << strongest << " on " << knobBackground;
            });
            EXPECT_GT(arcs, 20) << schemeName(scheme);
            editor->setLookAndFeel(nullptr);
        }
}
