#pragma once
// What a knob computes without drawing: drag steps, the angles and arcs of a value, the
// geometry of its face, which value source a macro knob produces and what a feedback
// snapshot says about its parameter. Plain C++, no JUCE.

#include "model/metapatch.h"
#include "link/snapshot.h"

#include <cstdint>

// Drag gain: slow movement moves one unit per pixel, fast movement up to five.
struct sigmoid_t {
    float lowGain = 1.0f;
    float highGain = 5.0f;
    float lowThreshold = 2.0f;
    float highThreshold = 17.0f;

    float operator()(float x) const;
};

constexpr float VREKnobPi = 3.14159265358979323846f;
// The travel spans 288 degrees, from 1.2 pi to 2.8 pi (0 points up, clockwise).
constexpr float VREKnobStartAngle = 1.2f * VREKnobPi;
constexpr float VREKnobEndAngle = 2.8f * VREKnobPi;
constexpr float VREKnobTopAngle = 2.0f * VREKnobPi;

// One drag of a knob. The movement of every event goes through the gain and adds up exactly;
// the value is the start plus that sum rounded half away from zero, so fractional pointer
// positions (scaled displays) move the knob alike up and down, and a drag ends where the
// same movement in one event would have taken it. The start may be any byte (bytes above 127
// come from files or the device and count as 127 plus their excess, so a drag brings them
// into range).
class VREKnobDrag {
public:
    explicit VREKnobDrag(int startValue);
    // movement: the vertical distance since the previous event (pixels, positive downwards);
    // fine mode moves one unit per event. Returns the value after it.
    int move(float movement, bool fine);
    int value() const;

private:
    int start;
    float exact;
};

// Position 0..1 of a value on the travel; bytes above 127 are drawn at the end. A
// bipolar knob at 64 sits exactly in the middle.
float VREKnobFraction(int value, bool bipolar);
float VREKnobAngle(float fraction);

struct VREKnobArc {
    bool present = false;
    float from = 0.0f;
    float to = 0.0f;
};
// The value arc: from the start for a unipolar knob, from the top for a bipolar one
// (none at the centre).
VREKnobArc VREKnobValueArc(int value, bool bipolar);

struct VREKnobGeometry {
    float centreX = 0.0f;
    float centreY = 0.0f;
    float d = 0.0f;           // half the smaller side of the area
    float radius = 1.0f;      // of the track and the value arc
    float strokeWidth = 1.5f; // of every line
};
VREKnobGeometry VREKnobGeometryFor(float width, float height);

// The value source a macro knob at these coordinates produces, or 0 for none.
uint8_t VREKnobMacroSource(synth_metapatch_param_coords_t coords);

// The modulated value the snapshot reports for the parameter byte at offset (a later
// slot wins); false when it reports none.
bool VREKnobFeedbackFromSnapshot(const synth_patch_snapshot_t& snapshot, uint32_t offset, uint8_t& value);

// True when some mapping of the patch uses source as its source.
bool VREKnobSourceInUse(const uint8_t* data, uint8_t source);
