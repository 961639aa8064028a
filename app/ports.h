// The MIDI ports the connection screen and the editor talk through. They list, open,
// start, stop and write ports here exactly as they would with juce::MidiInput and
// juce::MidiOutput, and receive messages through a juce::MidiInputCallback on a thread
// that is not the message thread. Three kinds of ports stand behind it:
//  - the system's MIDI devices, through JUCE (ALSA on Linux);
//  - the built-in simulated device, listed as "Velorin Simulator" among the inputs and
//    the outputs (both share one device), which delivers on its own thread;
//  - a raw MIDI byte stream given on the command line (--midi-in PATH --midi-out PATH),
//    read on its own thread and split into SysEx messages.
// A port that has vanished (the simulator's "disappear" fault, a FIFO whose other end
// closed, an unplugged device node) is left out of the listings, as an unplugged USB
// device would be. The callback of messages from the simulator and the raw stream gets
// a null juce::MidiInput pointer.
#pragma once

#include "sim/device.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>

class VREMidiInputPort {
public:
    virtual ~VREMidiInputPort() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual juce::MidiDeviceInfo getDeviceInfo() const = 0;
};

class VREMidiOutputPort {
public:
    virtual ~VREMidiOutputPort() = default;
    virtual void sendMessageNow(const juce::MidiMessage& message) = 0;
    virtual juce::MidiDeviceInfo getDeviceInfo() const = 0;
};

// Which kinds of ports are offered.
struct VREMidiPortOptions {
    bool systemPorts = true;
    bool simulator = true;
    VRESimOptions simulatorOptions;
    juce::String rawInputPath;
    juce::String rawOutputPath;
    // The first screen connects to these at once (set by --simulator or --midi-in/--midi-out).
    bool connectToSimulator = false;
    bool connectToRawStream = false;
};

// Display names and identifiers of the built-in ports.
extern const char* const VREMidiPortSimulatorName; // "Velorin Simulator"
extern const char* const VREMidiPortSimulatorIdentifier;
extern const char* const VREMidiPortRawInputPrefix; // identifier = prefix + path
extern const char* const VREMidiPortRawOutputPrefix;

// Where the built-in simulator keeps its bank between runs of the editor:
// $XDG_DATA_HOME/velorin-editor/simulator.velorin-bank (by default under ~/.local/share).
std::string VRESimulatorBankPath();

class VREMidiPorts {
public:
    // Replaces the options; the simulated device starts afresh the next time a port opens.
    static void configure(const VREMidiPortOptions& options);
    static VREMidiPortOptions options();

    // Reads --simulator, --midi-in PATH, --midi-out PATH from the command line. Returns false
    // with a message in error for a malformed set (a path missing, only one of the two).
    static bool parseCommandLine(const juce::StringArray& args, VREMidiPortOptions& options, juce::String& error);

    // Parses the command line and configures the ports from it. Without port options on a
    // machine that has no sound devices at all, the first screen connects to the simulator,
    // so a newcomer gets a working editor at once. The simulator keeps its bank in
    // VRESimulatorBankPath(): loaded when it starts, written whenever a slot changes; a file
    // there that does not load is renamed "...unreadable-DATE-TIME" and a fresh bank starts.
    static bool configureFromCommandLine(const juce::StringArray& args, juce::String& error);

    static juce::Array<juce::MidiDeviceInfo> getAvailableInputDevices();
    static juce::Array<juce::MidiDeviceInfo> getAvailableOutputDevices();

    // Null when the port is not there or cannot be opened.
    static std::unique_ptr<VREMidiInputPort> openInput(const juce::String& identifier,
                                                       juce::MidiInputCallback* callback);
    static std::unique_ptr<VREMidiOutputPort> openOutput(const juce::String& identifier);

    // The identifiers the first screen should connect to, from the command line; empty when
    // the command line named none.
    static juce::MidiDeviceInfo preferredInput();
    static juce::MidiDeviceInfo preferredOutput();

    // What the user should know about the simulator's bank file (set aside, not writable), once;
    // empty when nothing happened.
    static juce::String takeSimulatorBankNotice();

    // Runs f on the simulated device under its lock (for "a user on the device" and faults).
    // Does nothing while no simulator port is open.
    static void withSimulator(const std::function<void(VRESimDevice&, uint32_t nowMs)>& f);
};
