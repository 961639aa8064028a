#pragma once
// How a label's text fits its width. A label that is too wide runs into its neighbour
// ("DAMPINGPOSITION") or is squashed by the drawing code; instead it is shrunk down to a
// floor size that stays readable, then its words are abbreviated from a table (the forms a
// musician knows from panels: "POS", "DAMP", "VEL"), and only as a last resort cut with an
// ellipsis. The result is never wider than the width. The caller measures with its own font,
// so the rule is plain C++ and tested with a fake measure.

#include <functional>
#include <string>
#include <vector>

// The width of text (UTF-8) drawn at a font size, in the same units as the available width.
using VRETextMeasure = std::function<float(const std::string& text, float fontSize)>;

struct VRELabelAbbreviation {
    const char* word; // matched ignoring case, as a whole word
    const char* short_form;
};

// The abbreviations of the labels that overflow today: parameter labels of the module cells
// (12 px bold in 64 px, such as POSITION, DAMPING, TOPOLOGY, DISTANCE), the mapping's small
// labels (CURVE, SMOOTH in 32 and 36 px) and the column shortcut buttons (VELENV, MTXalt,
// PATCH in 33 px). Whole words of a label, so "V.FOLLOW" is shortened word by word.
const std::vector<VRELabelAbbreviation>& VRELabelAbbreviations();

struct VREFittedLabel {
    float fontSize = 0.0f;
    std::string text;
    bool shortened = false; // abbreviated or cut: the full text belongs in the label's help
};

// The size and text to draw text in width: the normal size when it fits; else the largest
// size down to floorSize (in steps of half a unit) at which it fits; else the words of the
// table replaced (the longest first, one at a time, each time trying the sizes again); else,
// at the floor size, the text cut at a character with "…" appended. When not even "…" fits
// the text is empty. A floor above the normal size counts as the normal size.
VREFittedLabel VREFitLabel(const std::string& text, float width, const VRETextMeasure& measure, float normalSize,
                           float floorSize, const std::vector<VRELabelAbbreviation>& table = VRELabelAbbreviations());
