/*
 * Lists and opens MIDI ports from three sources behind one interface: the system's devices through
 * JUCE, a simulated device inside the program, and a raw MIDI byte stream given by paths. The
 * identifier passed to openInput or openOutput decides the source. One locked registry holds the
 * options, the simulator and weak references to the raw streams, and the listings read it to leave
 * out what has vanished. configure comes first, since ports already open keep what they were
 * opened with. The simulator is built when its first port is opened and delivers its messages from
 * its own thread.
 */
#include "app/ports.h"

#include "library/library.h"
#include "link/midi_sysex.h"
#include "ports/raw_midi_stream.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include <unistd.h>

const char* const VREMidiPortSimulatorName = "Velorin Simulator";
const char* const VREMidiPortSimulatorIdentifier = "vre-simulator";
const char* const VREMidiPortRawInputPrefix = "vre-raw-in:";
const char* const VREMidiPortRawOutputPrefix = "vre-raw-out:";

namespace {
//==============================================================================
// The built-in device: one instance shared by the simulator's input and output ports.
// Its thread runs the device's clock and delivers what the device sends.
class SimulatorHost {
public:
    // The output is connected before the thread starts, so the first process() already has
    // somewhere to send.
    explicit SimulatorHost(const VRESimOptions& options) : device(options), origin(std::chrono::steady_clock::now()) {
        device.setOutput([this](const uint8_t* message, unsigned size) { collect(message, size); });
        thread = std::thread([this] { run(); });
    }

    // Joining ends the thread before the members it uses are destroyed; the wait lasts for the
    // pass under way, its 2 ms sleep included. The last reference to a host must not be dropped
    // from a MIDI callback on the host's thread, because a thread cannot join itself.
    ~SimulatorHost() {
        running = false;
        thread.join();
    }

    // Milliseconds since the host was made, on a clock that changes of the system time do not
    // move. The 32-bit value wraps to 0 after 2^32 ms, about 49.7 days.
    uint32_t now() const {
        return (uint32_t)std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                               origin)
            .count();
    }

    bool vanished() {
        std::lock_guard<std::mutex> guard(deviceLock);
        return device.vanished();
    }

    std::string bankError() {
        std::lock_guard<std::mutex> guard(deviceLock);
        return device.bankError();
    }

    void receive(const uint8_t* bytes, unsigned size) {
        std::lock_guard<std::mutex> guard(deviceLock);
        device.receive(bytes, size, now());
    }

    // Runs f with the device locked and on the same clock that run() uses. The lock is not
    // recursive: calling receive(), vanished() or withDevice() of this host from f would deadlock.
    template <typename F>
    void withDevice(F&& f) {
        std::lock_guard<std::mutex> guard(deviceLock);
        f(device, now());
    }

    // One input at a time, as with a device port that is already in use.
    bool attach(juce::MidiInputCallback* callback) {
        std::lock_guard<std::mutex> guard(callbackLock);
        if (input != nullptr) return false;
        input = callback;
        started = false;
        return true;
    }

    // Takes the lock that run() holds while delivering, so this waits for a batch in progress and
    // the callback is not used after it returns. For the same reason a callback must not stop or
    // destroy its own port from inside handleIncomingMidiMessage.
    void detach() {
        std::lock_guard<std::mutex> guard(callbackLock);
        input = nullptr;
        started = false;
    }

    // After setStarted (false) returns, no more messages are delivered.
    void setStarted(bool on) {
        std::lock_guard<std::mutex> guard(callbackLock);
        started = on;
    }

private:
    static constexpr unsigned arenaSize = 1 << 16;
    static constexpr unsigned maxMessages = 512;

    struct Record {
        uint32_t offset, size;
    };

    // Called by the device from process(), on this host's thread only.
    void collect(const uint8_t* message, unsigned size) {
        // A message is kept whole or dropped whole. With used at 65000, 536 bytes still fit and
        // fill the 65536-byte arena exactly, while 537 are refused.
        if (count == maxMessages || used + size > arenaSize)
            return; // a burst beyond the host's buffer is lost, as on a congested cable
        std::memcpy(arena + used, message, size);
        records[count++] = {used, size};
        used += size;
    }

    // Each pass lets the device work, then hands on what it sent. The two locks are taken one
    // after the other, never together, so a callback may send a reply through the output port,
    // which needs the device lock, without blocking itself.
    void run() {
        while (running.load()) {
            {
                std::lock_guard<std::mutex> guard(deviceLock);
                device.process(now());
            }
            if (count > 0) {
                std::lock_guard<std::mutex> guard(callbackLock);
                if (input != nullptr && started)
                    for (unsigned i = 0; i < count; ++i)
                        input->handleIncomingMidiMessage(
                            nullptr, juce::MidiMessage(arena + records[i].offset, (int)records[i].size));
                // Cleared whether or not it was delivered: what the device sends while no input is
                // started is dropped, not saved for the next one.
                count = 0;
                used = 0;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    std::mutex deviceLock;
    VRESimDevice device;
    const std::chrono::steady_clock::time_point origin;

    std::mutex callbackLock;
    juce::MidiInputCallback* input = nullptr;
    bool started = false;

    uint8_t arena[arenaSize];
    Record records[maxMessages];
    // arena, records, count and used have no lock: they belong to the thread in run(), which holds
    // as long as the device sends only from process().
    unsigned count = 0;
    uint32_t used = 0;

    std::atomic<bool> running{true};
    std::thread thread;
};

//==============================================================================
struct Registry {
    std::mutex lock;
    VREMidiPortOptions options;
    // Held here as well as by the ports, so the device and its state outlive the closing of a port
    // and are there for the next one.
    std::shared_ptr<SimulatorHost> simulator;
    juce::String simulatorBankNotice;
    // Weak, so that the port alone decides how long its stream lives. Once the port is gone the
    // reference expires and the path is judged by probing again.
    std::weak_ptr<VRERawMidiStream> rawInput;
    std::weak_ptr<VRERawMidiStream> rawOutput;
};

Registry& registry() {
    static Registry r;
    return r;
}

juce::MidiDeviceInfo simulatorInfo() { return {VREMidiPortSimulatorName, VREMidiPortSimulatorIdentifier}; }

// The path is part of the identifier: /tmp/a gives vre-raw-in:/tmp/a as an input and
// vre-raw-out:/tmp/a as an output, so one path used both ways is still two ports.
juce::MidiDeviceInfo rawInfo(const char* prefix, const juce::String& path) {
    return {"Raw MIDI " + path, juce::String(prefix) + path};
}

// Renames path to path.unreadable-DATE-TIME[-N], never over an existing file; the new name,
// or empty when it could not be renamed.
std::string setAside(const std::string& path) {
    const juce::String stamp = juce::Time::getCurrentTime().formatted("%Y%m%d-%H%M%S");
    // The first try has no number, the next ones end in -1 to -999. Only a name already taken
    // leads to another try; with any other error the search ends at once.
    for (int n = 0; n < 1000; ++n) {
        const std::string aside =
            path + ".unreadable-" + stamp.toStdString() + (n > 0 ? "-" + std::to_string(n) : std::string());
        // A hard link fails rather than replace an existing file.
        if (::link(path.c_str(), aside.c_str()) == 0) {
            ::unlink(path.c_str());
            return aside;
        }
        if (errno != EEXIST) return {};
    }
    return {};
}

// The simulated device with its bank from its file. A file that exists but does not load is
// set aside, never written over, and the device starts with a fresh bank in its place.
std::shared_ptr<SimulatorHost> makeSimulator(VRESimOptions options, juce::String& notice) {
    const std::string path = options.bank_path;
    if (!path.empty()) juce::File(juce::String::fromUTF8(path.c_str())).getParentDirectory().createDirectory();
    auto host = std::make_shared<SimulatorHost>(options);
    const std::string error = host->bankError();
    if (path.empty() || error.empty()) return host;
    if (!juce::File(juce::String::fromUTF8(path.c_str())).exists()) {
        notice = "The simulator's bank cannot be kept between runs: " + juce::String::fromUTF8(error.c_str());
        return host;
    }
    // Destroys the first host, and with it its thread, before the file is renamed, so that device
    // is no longer running on the path meanwhile.
    host.reset();
    const std::string aside = setAside(path);
    if (aside.empty()) {
        // Left as it is: the simulator's bank lives in memory only.
        options.bank_path.clear();
        notice =
            "The simulator's bank file could not be read, nor set aside; it is left as it is and the "
            "simulator's bank is not kept this time.\n\n" +
            juce::String::fromUTF8(error.c_str());
        return std::make_shared<SimulatorHost>(options);
    }
    notice = "The simulator's bank file could not be read. It was kept as " + juce::String::fromUTF8(aside.c_str()) +
             " and the simulator starts with a fresh bank.\n\n" + juce::String::fromUTF8(error.c_str());
    return std::make_shared<SimulatorHost>(options);
}

// With create false this only looks; with create true the first call builds the device. Building
// happens under the registry lock, so two ports opened at once share one host, and makeSimulator
// must not call anything that takes that lock.
std::shared_ptr<SimulatorHost> simulatorHost(bool create) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    if (!r.options.simulator) return nullptr;
    if (r.simulator == nullptr && create)
        r.simulator = makeSimulator(r.options.simulatorOptions, r.simulatorBankNotice);
    return r.simulator;
}

bool simulatorPresent() {
    if (!VREMidiPorts::options().simulator) return false;
    auto host = simulatorHost(false);
    // A device not built yet counts as present: it has to be listed before anyone can open it, and
    // listing does not start it.
    return host == nullptr || !host->vanished();
}

// JUCE on a machine without sound devices lists nothing and complains on stderr.
bool systemMidiPresent() {
#if JUCE_LINUX
    return juce::File("/dev/snd").isDirectory();
#else
    return true;
#endif
}

bool streamVanished(const std::weak_ptr<VRERawMidiStream>& weak) {
    auto stream = weak.lock();
    return stream != nullptr && stream->vanished();
}

bool rawInputPresent() {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    const juce::String& path = r.options.rawInputPath;
    // While a port still holds a vanished stream the input stays unlisted, even if its path could
    // be opened again. The path is probed only after that test.
    return path.isNotEmpty() && !streamVanished(r.rawInput) && VRERawMidiStream::inputAvailable(path.toStdString());
}

bool rawOutputPresent() {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    const juce::String& path = r.options.rawOutputPath;
    if (path.isEmpty() || streamVanished(r.rawOutput)) return false;
    // An output that is open already is present as long as it works; probing a FIFO
    // would only find the reader that is there anyway.
    if (r.rawOutput.lock() != nullptr) return true;
    return VRERawMidiStream::outputAvailable(path.toStdString());
}

//==============================================================================
class JuceInputPort : public VREMidiInputPort {
public:
    explicit JuceInputPort(std::unique_ptr<juce::MidiInput> in) : input(std::move(in)) {}
    void start() override { input->start(); }
    void stop() override { input->stop(); }
    juce::MidiDeviceInfo getDeviceInfo() const override { return input->getDeviceInfo(); }

private:
    std::unique_ptr<juce::MidiInput> input;
};

class JuceOutputPort : public VREMidiOutputPort {
public:
    explicit JuceOutputPort(std::unique_ptr<juce::MidiOutput> out) : output(std::move(out)) {}
    void sendMessageNow(const juce::MidiMessage& message) override { output->sendMessageNow(message); }
    juce::MidiDeviceInfo getDeviceInfo() const override { return output->getDeviceInfo(); }

private:
    std::unique_ptr<juce::MidiOutput> output;
};

class SimulatorInputPort : public VREMidiInputPort {
public:
    explicit SimulatorInputPort(std::shared_ptr<SimulatorHost> h) : host(std::move(h)) {}
    ~SimulatorInputPort() override { host->detach(); }
    void start() override { host->setStarted(true); }
    void stop() override { host->setStarted(false); }
    juce::MidiDeviceInfo getDeviceInfo() const override { return simulatorInfo(); }

private:
    std::shared_ptr<SimulatorHost> host;
};

class SimulatorOutputPort : public VREMidiOutputPort {
public:
    explicit SimulatorOutputPort(std::shared_ptr<SimulatorHost> h) : host(std::move(h)) {}
    void sendMessageNow(const juce::MidiMessage& message) override {
        host->receive(message.getRawData(), (unsigned)message.getRawDataSize());
    }
    juce::MidiDeviceInfo getDeviceInfo() const override { return simulatorInfo(); }

private:
    std::shared_ptr<SimulatorHost> host;
};

class RawInputPort : public VREMidiInputPort {
public:
    RawInputPort(std::shared_ptr<VRERawMidiStream> s, juce::MidiDeviceInfo i, juce::MidiInputCallback* cb)
        : stream(std::move(s)), info(std::move(i)), callback(cb) {}
    // The handler given to start() uses callback and splitter through this, so the stream is
    // closed here, while both still exist.
    ~RawInputPort() override { stream->close(); }

    void start() override {
        // A chunk can end in the middle of a message, so splitter carries its state from one call
        // to the next. Only SysEx comes through: createSysExMessage wraps what splitter hands over
        // and adds the F0 and F7 itself. Pieces marked as errors are dropped.
        stream->start([this](const uint8_t* bytes, unsigned size) {
            for (unsigned i = 0; i < size; ++i)
                splitter.process(bytes[i], [this](const uint8_t* data, unsigned n, bool error) {
                    if (!error && callback != nullptr)
                        callback->handleIncomingMidiMessage(nullptr,
                                                            juce::MidiMessage::createSysExMessage(data, (int)n));
                });
        });
    }
    void stop() override { stream->stop(); }
    juce::MidiDeviceInfo getDeviceInfo() const override { return info; }

private:
    std::shared_ptr<VRERawMidiStream> stream;
    juce::MidiDeviceInfo info;
    juce::MidiInputCallback* callback;
    midi_sysex_buffer<4096> splitter; // used on the stream's thread only
};

class RawOutputPort : public VREMidiOutputPort {
public:
    RawOutputPort(std::shared_ptr<VRERawMidiStream> s, juce::MidiDeviceInfo i)
        : stream(std::move(s)), info(std::move(i)) {}
    ~RawOutputPort() override { stream->close(); }
    void sendMessageNow(const juce::MidiMessage& message) override {
        stream->write(message.getRawData(), (unsigned)message.getRawDataSize());
    }
    juce::MidiDeviceInfo getDeviceInfo() const override { return info; }

private:
    std::shared_ptr<VRERawMidiStream> stream;
    juce::MidiDeviceInfo info;
};

juce::MidiDeviceInfo rawPortInfo(const VREMidiPortOptions& o, bool input) {
    return input ? rawInfo(VREMidiPortRawInputPrefix, o.rawInputPath)
                 : rawInfo(VREMidiPortRawOutputPrefix, o.rawOutputPath);
}

bool isRawPort(const VREMidiPortOptions& o, const juce::String& identifier, bool input) {
    // Only the path now configured matches. With an empty path the identifier would be the bare
    // prefix, so that case is refused first.
    return (input ? o.rawInputPath : o.rawOutputPath).isNotEmpty() && identifier == rawPortInfo(o, input).identifier;
}

// Opens one end of the raw stream and remembers it, so the listings can tell when it vanished.
std::shared_ptr<VRERawMidiStream> openRawStream(const VREMidiPortOptions& o, bool input) {
    auto stream = std::make_shared<VRERawMidiStream>(VRERawMidiStream::End::editor);
    const std::string path = (input ? o.rawInputPath : o.rawOutputPath).toStdString();
    if (!(input ? stream->openInput(path) : stream->openOutput(path))) return nullptr;
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    (input ? r.rawInput : r.rawOutput) = stream;
    return stream;
}

juce::Array<juce::MidiDeviceInfo> listPorts(bool input) {
    const VREMidiPortOptions o = VREMidiPorts::options();
    juce::Array<juce::MidiDeviceInfo> list;
    if (o.systemPorts && systemMidiPresent())
        list.addArray(input ? juce::MidiInput::getAvailableDevices() : juce::MidiOutput::getAvailableDevices());
    if (simulatorPresent()) list.add(simulatorInfo());
    if (input ? rawInputPresent() : rawOutputPresent()) list.add(rawPortInfo(o, input));
    return list;
}

// The raw stream comes before the simulator. An empty result means no preference; a filled one
// does not promise that the port is present.
juce::MidiDeviceInfo preferredPort(bool input) {
    const VREMidiPortOptions o = VREMidiPorts::options();
    if (o.connectToRawStream) return rawPortInfo(o, input);
    if (o.connectToSimulator) return simulatorInfo();
    return {};
}

} // namespace

//==============================================================================
void VREMidiPorts::configure(const VREMidiPortOptions& options) {
    // Declared outside the locked block so that the old host, if no port holds it, is destroyed
    // after the lock is released. Its destructor joins a thread that may be inside a MIDI
    // callback; if that callback asked for the ports, it would wait for this lock while this call
    // waited for it.
    std::shared_ptr<SimulatorHost> old;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> guard(r.lock);
        r.options = options;
        old = std::move(r.simulator);
        r.simulatorBankNotice = {};
    }
    // Open simulator ports keep their device; a new one starts with the next port.
}

VREMidiPortOptions VREMidiPorts::options() {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.options;
}

// Arguments it does not know are passed over. A false return can leave options half filled, so the
// caller must drop them, as configureFromCommandLine does.
bool VREMidiPorts::parseCommandLine(const juce::StringArray& args, VREMidiPortOptions& options, juce::String& error) {
    for (int i = 0; i < args.size(); ++i) {
        const juce::String& arg = args[i];
        if (arg == "--simulator") {
            options.simulator = true;
            options.connectToSimulator = true;
        } else if (arg == "--midi-in" || arg == "--midi-out") {
            // A following option is not taken as a path: --midi-in --midi-out x stops with
            // "--midi-in needs a path".
            if (i + 1 >= args.size() || args[i + 1].startsWith("--")) {
                error = arg + " needs a path";
                return false;
            }
            (arg == "--midi-in" ? options.rawInputPath : options.rawOutputPath) = args[++i];
        }
    }
    if (options.rawInputPath.isEmpty() != options.rawOutputPath.isEmpty()) {
        error = "--midi-in and --midi-out go together";
        return false;
    }
    // With both paths given the raw stream is preferred, even after --simulator, but
    // options.simulator stays set, so the simulator can still be listed and opened.
    options.connectToRawStream = options.rawInputPath.isNotEmpty();
    if (options.connectToRawStream) options.connectToSimulator = false;
    return true;
}

std::string VRESimulatorBankPath() {
    return juce::File(juce::String::fromUTF8(VRELibraryDefaultPath().c_str()))
        .getSiblingFile("simulator.velorin-bank")
        .getFullPathName()
        .toStdString();
}

// Empties the notice as it is read, so a second call returns nothing new. It is written when the
// simulator is built, which opening a port does, so ask after opening.
juce::String VREMidiPorts::takeSimulatorBankNotice() {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    juce::String notice;
    std::swap(notice, r.simulatorBankNotice);
    return notice;
}

bool VREMidiPorts::configureFromCommandLine(const juce::StringArray& args, juce::String& error) {
    VREMidiPortOptions o;
    if (!parseCommandLine(args, o, error)) return false;
    o.simulatorOptions.bank_path = VRESimulatorBankPath();
    // With no port asked for on a machine without sound devices, the simulator becomes the
    // preferred port.
    if (!o.connectToRawStream && !o.connectToSimulator && !systemMidiPresent()) o.connectToSimulator = true;
    configure(o);
    return true;
}

juce::Array<juce::MidiDeviceInfo> VREMidiPorts::getAvailableInputDevices() { return listPorts(true); }

juce::Array<juce::MidiDeviceInfo> VREMidiPorts::getAvailableOutputDevices() { return listPorts(false); }

std::unique_ptr<VREMidiInputPort> VREMidiPorts::openInput(const juce::String& identifier,
                                                          juce::MidiInputCallback* callback) {
    if (identifier.isEmpty() || callback == nullptr) return nullptr;
    const VREMidiPortOptions o = options();
    if (identifier == VREMidiPortSimulatorIdentifier) {
        if (!simulatorPresent()) return nullptr;
        auto host = simulatorHost(true);
        // configure may have run since the presence check, hence the null test. A second input
        // while one is attached gets null as well.
        if (host == nullptr || !host->attach(callback)) return nullptr;
        return std::make_unique<SimulatorInputPort>(host);
    }
    if (isRawPort(o, identifier, true)) {
        if (!rawInputPresent()) return nullptr;
        auto stream = openRawStream(o, true);
        return stream != nullptr ? std::make_unique<RawInputPort>(stream, rawPortInfo(o, true), callback) : nullptr;
    }
    if (o.systemPorts && systemMidiPresent())
        if (auto in = juce::MidiInput::openDevice(identifier, callback))
            return std::make_unique<JuceInputPort>(std::move(in));
    return nullptr;
}

std::unique_ptr<VREMidiOutputPort> VREMidiPorts::openOutput(const juce::String& identifier) {
    if (identifier.isEmpty()) return nullptr;
    const VREMidiPortOptions o = options();
    if (identifier == VREMidiPortSimulatorIdentifier) {
        if (!simulatorPresent()) return nullptr;
        auto host = simulatorHost(true);
        if (host == nullptr) return nullptr;
        return std::make_unique<SimulatorOutputPort>(host);
    }
    if (isRawPort(o, identifier, false)) {
        auto stream = openRawStream(o, false);
        return stream != nullptr ? std::make_unique<RawOutputPort>(stream, rawPortInfo(o, false)) : nullptr;
    }
    if (o.systemPorts && systemMidiPresent())
        if (auto out = juce::MidiOutput::openDevice(identifier))
            return std::make_unique<JuceOutputPort>(std::move(out));
    return nullptr;
}

juce::MidiDeviceInfo VREMidiPorts::preferredInput() { return preferredPort(true); }

juce::MidiDeviceInfo VREMidiPorts::preferredOutput() { return preferredPort(false); }

// Does nothing while the simulator has not been built, and does not build one. The local
// shared_ptr keeps the host alive through f even if configure drops it meanwhile.
void VREMidiPorts::withSimulator(const std::function<void(VRESimDevice&, uint32_t)>& f) {
    if (auto host = simulatorHost(false)) host->withDevice(f);
}
