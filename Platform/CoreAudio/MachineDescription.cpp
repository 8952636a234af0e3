/*
 * Builds a MachineSpec in two ways: defaultMachine assembles a fixed set of devices and processes
 * in code, and parseMachineDescription reads one from JSON text. The parser walks the tree from
 * the top, with one Reader per JSON object that fills spec fields, leaves absent ones at their
 * defaults and remembers which keys it was asked for, so that done() can refuse the rest. A bad
 * value throws DescriptionError with its path, which parseMachineDescription turns into the error
 * text and an empty result. Both ways share standardControls for devices that list no controls.
 */
#include "Platform/CoreAudio/MachineDescription.hpp"

#include <nlohmann/json.hpp>

#include <limits>
#include <set>
#include <stdexcept>

namespace tavrix::coreaudio {

namespace {

// Gives one main-element control per direction the device has, with volume 1.0, mute off and both
// settable. A device with neither direction gets an empty list.
std::vector<ControlSpec> standardControls(bool hasOutput, bool hasInput) {
    std::vector<ControlSpec> c;
    if (hasOutput) c.push_back(ControlSpec{scope::output, mainElement, 1.0f, true, false, true});
    if (hasInput) c.push_back(ControlSpec{scope::input, mainElement, 1.0f, true, false, true});
    return c;
}

// Makes an output-only device with one stream; fields not set here keep the defaults of
// DeviceSpec, and callers override what differs. Unlike inputDevice, it also sets a virtual main
// volume.
DeviceSpec outputDevice(std::string uid, std::string name, FourCC transport, std::uint32_t channels) {
    DeviceSpec d;
    d.uid = std::move(uid);
    d.name = std::move(name);
    d.transport = transport;
    d.outputStreams = {StreamSpec{channels}};
    d.controls = standardControls(true, false);
    d.virtualMainVolume = 1.0f;
    return d;
}

DeviceSpec inputDevice(std::string uid, std::string name, FourCC transport, std::uint32_t channels) {
    DeviceSpec d;
    d.uid = std::move(uid);
    d.name = std::move(name);
    d.transport = transport;
    d.inputStreams = {StreamSpec{channels}};
    d.controls = standardControls(false, true);
    return d;
}

// The process starts out playing, so a caller that wants an idle one has to clear the flag, as
// defaultMachine does for the browser.
ProcessSpec app(std::int32_t pid, std::string bundleID, std::string path, Signal signal) {
    ProcessSpec p;
    p.pid = pid;
    p.bundleID = std::move(bundleID);
    p.executablePath = std::move(path);
    p.playing = true;
    p.signal = signal;
    return p;
}

Signal tone(double frequency, double amplitude) {
    Signal s;
    s.kind = Signal::Kind::tone;
    s.frequency = frequency;
    s.amplitude = amplitude;
    return s;
}

} // namespace

// Devices and processes refer to each other by UID and pid. Each such link is copied from the spec
// it points at, so changing an identifier in one place keeps the links whole.
MachineSpec defaultMachine() {
    MachineSpec m;
    DeviceSpec speakers = outputDevice("BuiltInSpeakerDevice", "Built-in Speakers", transport::builtIn, 2);
    speakers.dataSource = dataSource::speakers;
    speakers.bufferRange = {14, 4096};
    DeviceSpec headphones = outputDevice("BuiltInHeadphoneOutputDevice", "External Headphones", transport::builtIn, 2);
    headphones.dataSource = dataSource::headphones;

    DeviceSpec headset = outputDevice("70-3A-CB-10-20-30:output", "Wireless Headset", transport::bluetooth, 2);
    headset.availableRates = {48000};
    headset.callSampleRate = 16000;
    headset.hasWorkgroup = false;
    // The headset is two devices, one per direction, with the same name but different UIDs. The
    // microphone names the output as its call partner, and the output is the one that carries the
    // call sample rate.
    DeviceSpec headsetMic = inputDevice("70-3A-CB-10-20-30:input", "Wireless Headset", transport::bluetooth, 1);
    headsetMic.availableRates = {48000};
    headsetMic.callPartnerUID = headset.uid;
    headsetMic.hasWorkgroup = false;

    DeviceSpec usb = outputDevice("USB-AudioInterface-6x2", "USB Audio Interface", transport::usb, 6);
    usb.inputStreams = {StreamSpec{2}};
    // Replaces the output-only control that outputDevice made, since this device has an input
    // stream as well.
    usb.controls = standardControls(true, true);
    // Element 0 is the main element, so the six output channels are elements 1 to 6. These
    // controls have a volume but no mute (nullopt). The bound has to follow the channel count
    // passed to outputDevice above.
    for (Element e = 1; e <= 6; ++e) usb.controls.push_back(ControlSpec{scope::output, e, 1.0f, true, std::nullopt, true});
    usb.preferredStereo = ChannelPair{1, 2};

    DeviceSpec mic = inputDevice("BuiltInMicrophoneDevice", "Built-in Microphone", transport::builtIn, 1);
    Signal room;
    room.kind = Signal::Kind::noise;
    room.amplitude = 0.01;
    mic.inputSignal = room;
    DeviceSpec usbMic = inputDevice("USB-Microphone", "USB Microphone", transport::usb, 1);

    // The list copies the specs, so they must be complete by now: a later change to a local would
    // not reach the machine. The locals stay usable, which the two default UIDs below rely on.
    m.devices = {speakers, headphones, headset, headsetMic, usb, mic, usbMic};
    m.defaultOutputUID = speakers.uid;
    m.defaultInputUID = mic.uid;

    Signal noise;
    noise.kind = Signal::Kind::noise;
    noise.amplitude = 0.05;
    ProcessSpec music = app(501, "com.example.MusicPlayer", "/Applications/Music Player.app/Contents/MacOS/Music Player",
                            tone(440, 0.25));
    ProcessSpec browser = app(502, "com.example.Browser", "/Applications/Browser.app/Contents/MacOS/Browser", {});
    browser.playing = false;
    ProcessSpec helper = app(503, "com.example.Browser.helper",
                             "/Applications/Browser.app/Contents/Frameworks/Browser Helper.app/Contents/MacOS/Browser Helper",
                             tone(1000, 0.1));
    // Ties the helper to the browser, pid 502, both as its child and as the process that answers
    // for it; the helper plays while the browser itself is idle.
    helper.parentPID = browser.pid;
    helper.responsiblePID = browser.pid;
    helper.policy = ActivationPolicy::prohibited;
    ProcessSpec call = app(504, "com.example.CallApp", "/Applications/Call.app/Contents/MacOS/Call", noise);
    call.recording = true;
    ProcessSpec sounds = app(505, "", "/usr/libexec/systemsounds", tone(880, 0.05));
    sounds.policy = ActivationPolicy::prohibited;
    m.processes = {music, browser, helper, call, sounds};
    return m;
}

// The match is exact and case-sensitive, and an unknown name gives none, which readStreams reports
// as an error. A name added to the table belongs in that error message too.
std::optional<SampleEncoding> encodingFromText(const std::string& t) {
    static const std::pair<const char*, SampleEncoding> table[] = {
        {"f32", SampleEncoding::float32},       {"f64", SampleEncoding::float64},
        {"i16", SampleEncoding::int16},         {"i24", SampleEncoding::int24Packed},
        {"i24l", SampleEncoding::int24In32Low}, {"i32", SampleEncoding::int32},
        {"f32be", SampleEncoding::float32BigEndian}, {"nonpcm", SampleEncoding::nonPCM},
    };
    for (auto& [name, e] : table)
        if (t == name) return e;
    return std::nullopt;
}

namespace {

using Json = nlohmann::json;

// A type of its own lets parseMachineDescription tell a description that breaks these rules from
// an exception of the JSON library.
struct DescriptionError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// Reads one JSON object, refusing keys it was not asked about.
class Reader {
public:
    // Keeps a reference to the JSON value, not a copy, so the value must outlive the Reader. The
    // path is the prefix of its error messages, such as machine.devices[0].controls[1].
    Reader(const Json& v, std::string path) : v_(v), path_(std::move(path)) {
        if (!v_.is_object()) fail(path_, "must be an object");
    }
    /// Refuses the keys nobody asked about, so that a misspelt key is an error.
    void done() const {
        // Has to run after the last read or find, since a key asked for later would still be
        // refused here. It throws at the first unknown key.
        for (auto it = v_.begin(); it != v_.end(); ++it)
            if (!seen_.count(it.key())) fail(path_ + "." + it.key(), "is not a known key");
    }
    const Json* find(const std::string& key) {
        // Recorded before the lookup, and for absent keys too: asking is what makes a key known.
        seen_.insert(key);
        auto it = v_.find(key);
        return it == v_.end() ? nullptr : &*it;
    }
    std::string at(const std::string& key) const { return path_ + "." + key; }

    // An absent key leaves `out` as it was, so whatever the caller put there beforehand is the
    // default. A present key of the wrong type throws; null does not count as absent.
    template <class T> void read(const std::string& key, T& out) {
        const Json* j = find(key);
        if (!j) return;
        // This branch has to come before the integral one, because bool is an integral type too
        // and true or false would be refused there as not a whole number.
        if constexpr (std::is_same_v<T, bool>) {
            if (!j->is_boolean()) fail(at(key), "must be true or false");
            out = j->get<bool>();
        } else if constexpr (std::is_same_v<T, std::string>) {
            if (!j->is_string()) fail(at(key), "must be a string");
            out = j->get<std::string>();
        } else if constexpr (std::is_integral_v<T>) {
            if (!j->is_number_integer()) fail(at(key), "must be a whole number");
            if constexpr (std::is_unsigned_v<T>) {
                // The JSON parser stores whole numbers from 0 up as unsigned and negative ones as
                // signed, so -1 is refused by the first test. The second runs before narrowing:
                // 4294967296 for a 32-bit field is an error instead of wrapping to 0.
                if (!j->is_number_unsigned() || j->get<unsigned long long>() > std::numeric_limits<T>::max())
                    fail(at(key), "is out of range");
                out = T(j->get<unsigned long long>());
            } else {
                const auto x = j->get<long long>();
                if (x < (long long)std::numeric_limits<T>::min() || x > (long long)std::numeric_limits<T>::max())
                    fail(at(key), "is out of range");
                out = T(x);
            }
        } else {
            // Whole numbers are accepted as well, so 48000 and 48000.0 read the same into a
            // double.
            if (!j->is_number()) fail(at(key), "must be a number");
            out = T(j->get<double>());
        }
    }
    // Reads into a temporary, so the optional is set only once the value has passed its checks; an
    // absent key leaves it untouched.
    template <class T> void readOptional(const std::string& key, std::optional<T>& out) {
        if (!find(key)) return;
        T v{};
        read(key, v);
        out = v;
    }
    // Checks presence only and does not mark the key as asked for, so the caller still has to read
    // it or done() will refuse it.
    void required(const std::string& key) {
        if (!v_.contains(key)) fail(at(key), "is missing");
    }

    [[noreturn]] static void fail(const std::string& where, const std::string& what) {
        throw DescriptionError(where + " " + what);
    }

private:
    const Json& v_;
    std::string path_;
    std::set<std::string> seen_;
};

// The length is counted in bytes and must be exactly four, so a shorter code is padded by the
// writer: "usb " with its space passes, "usb" does not. The first character becomes the top byte,
// as in fourCC.
FourCC codeFrom(const Json& j, const std::string& where) {
    if (!j.is_string() || j.get<std::string>().size() != 4) Reader::fail(where, "must be a four-character code");
    const std::string s = j.get<std::string>();
    return (FourCC(std::uint8_t(s[0])) << 24) | (FourCC(std::uint8_t(s[1])) << 16) | (FourCC(std::uint8_t(s[2])) << 8) |
           FourCC(std::uint8_t(s[3]));
}

// A signal without a kind is silence. The other fields are read whatever the kind, so a frequency
// given for noise is accepted and type-checked like any other.
Signal readSignal(const Json& j, const std::string& path) {
    Reader r(j, path);
    Signal s;
    std::string kind = "silence";
    r.read("kind", kind);
    static const std::pair<const char*, Signal::Kind> kinds[] = {
        {"silence", Signal::Kind::silence}, {"tone", Signal::Kind::tone},
        {"noise", Signal::Kind::noise},     {"file", Signal::Kind::file},
        {"nan", Signal::Kind::notANumber},  {"infinity", Signal::Kind::positiveInfinity},
        {"-infinity", Signal::Kind::negativeInfinity},
    };
    bool known = false;
    for (auto& [name, k] : kinds)
        if (kind == name) s.kind = k, known = true;
    if (!known) Reader::fail(r.at("kind"), "must be silence, tone, noise, file, nan, infinity or -infinity");
    r.read("frequency", s.frequency);
    r.read("amplitude", s.amplitude);
    r.read("path", s.path);
    r.read("seed", s.seed);
    // Only a file signal depends on its path, so this check has to wait until both kind and path
    // have been read.
    if (s.kind == Signal::Kind::file && s.path.empty()) Reader::fail(r.at("path"), "is missing");
    r.done();
    return s;
}

// A null `j` means the key was absent and gives an empty list, that is, a device without streams
// in that direction. The index goes into the path, so an error names the entry, such as
// output[1].format.
std::vector<StreamSpec> readStreams(const Json* j, const std::string& path) {
    std::vector<StreamSpec> out;
    if (!j) return out;
    if (!j->is_array()) Reader::fail(path, "must be a list");
    for (std::size_t i = 0; i < j->size(); ++i) {
        const std::string p = path + "[" + std::to_string(i) + "]";
        Reader r((*j)[i], p);
        StreamSpec s;
        r.read("channels", s.channels);
        std::string fmt = "f32";
        r.read("format", fmt);
        auto e = encodingFromText(fmt);
        if (!e) Reader::fail(r.at("format"), "must be f32, f64, i16, i24, i24l, i32, f32be or nonpcm");
        s.encoding = *e;
        r.read("nonInterleaved", s.nonInterleaved);
        r.read("settable", s.formatSettable);
        r.done();
        out.push_back(s);
    }
    return out;
}

std::vector<std::string> readStrings(const Json& j, const std::string& path) {
    if (!j.is_array()) Reader::fail(path, "must be a list of strings");
    std::vector<std::string> out;
    for (auto& e : j) {
        if (!e.is_string()) Reader::fail(path, "must be a list of strings");
        out.push_back(e.get<std::string>());
    }
    return out;
}

// Only the uid is required. The order of reads matters in places: the name falls back to the uid,
// default controls depend on the streams, and the aggregate section overrides what came before it.
DeviceSpec readDevice(const Json& j, const std::string& path) {
    Reader r(j, path);
    r.required("uid");
    DeviceSpec d;
    r.read("uid", d.uid);
    // Set before the read, so that a device without a name shows its uid.
    d.name = d.uid;
    r.read("name", d.name);
    if (const Json* t = r.find("transport")) d.transport = codeFrom(*t, r.at("transport"));
    r.read("alive", d.alive);
    r.read("sampleRate", d.sampleRate);
    if (!(d.sampleRate > 0)) Reader::fail(r.at("sampleRate"), "must be above 0");
    if (const Json* rates = r.find("availableRates")) {
        if (!rates->is_array()) Reader::fail(r.at("availableRates"), "must be a list of numbers");
        // A given list replaces the default rates instead of adding to them; an empty list leaves
        // none.
        d.availableRates.clear();
        for (auto& x : *rates) {
            if (!x.is_number()) Reader::fail(r.at("availableRates"), "must be a list of numbers");
            d.availableRates.push_back(x.get<double>());
        }
    }
    r.read("rateSettable", d.rateSettable);
    r.read("bufferFrames", d.bufferFrames);
    if (const Json* range = r.find("bufferRange")) {
        if (!range->is_array() || range->size() != 2 || !(*range)[0].is_number() || !(*range)[1].is_number())
            Reader::fail(r.at("bufferRange"), "must be [minimum, maximum]");
        d.bufferRange = {(*range)[0].get<double>(), (*range)[1].get<double>()};
    }
    d.outputStreams = readStreams(r.find("output"), r.at("output"));
    d.inputStreams = readStreams(r.find("input"), r.at("input"));
    if (const Json* s = r.find("dataSource")) d.dataSource = codeFrom(*s, r.at("dataSource"));
    if (const Json* p = r.find("preferredStereo")) {
        if (!p->is_array() || p->size() != 2 || !(*p)[0].is_number_unsigned() || !(*p)[1].is_number_unsigned())
            Reader::fail(r.at("preferredStereo"), "must be [left, right], 1-based");
        d.preferredStereo = ChannelPair{(*p)[0].get<std::uint32_t>(), (*p)[1].get<std::uint32_t>()};
    }
    r.read("hogPID", d.hogPID);
    // An absent key and an empty list differ: without "controls" the device gets the standard ones
    // for its directions, while [] gives it none.
    if (const Json* c = r.find("controls")) {
        if (!c->is_array()) Reader::fail(r.at("controls"), "must be a list");
        for (std::size_t i = 0; i < c->size(); ++i) {
            const std::string p = r.at("controls") + "[" + std::to_string(i) + "]";
            Reader cr((*c)[i], p);
            ControlSpec cs;
            std::string sc = "output";
            cr.read("scope", sc);
            if (sc != "output" && sc != "input") Reader::fail(cr.at("scope"), "must be output or input");
            cs.scope = sc == "input" ? scope::input : scope::output;
            cr.read("element", cs.element);
            cr.readOptional("volume", cs.volume);
            cr.readOptional("mute", cs.mute);
            cr.read("volumeSettable", cs.volumeSettable);
            cr.read("muteSettable", cs.muteSettable);
            cr.done();
            d.controls.push_back(cs);
        }
    } else {
        // Needs both stream lists filled already, since an empty list is what tells that a
        // direction is missing.
        d.controls = standardControls(!d.outputStreams.empty(), !d.inputStreams.empty());
    }
    r.readOptional("virtualMainVolume", d.virtualMainVolume);
    r.read("workgroup", d.hasWorkgroup);
    if (const Json* s = r.find("inputSignal")) d.inputSignal = readSignal(*s, r.at("inputSignal"));
    r.read("callSampleRate", d.callSampleRate);
    r.read("callPartner", d.callPartnerUID);
    if (const Json* a = r.find("aggregate")) {
        Reader ar(*a, r.at("aggregate"));
        d.isAggregate = true;
        // An aggregate ends up without controls, whether they were listed or standard, so this
        // must stay after the controls block.
        d.controls.clear();
        // Drops the default of the spec, so that an aggregate that does not mention "stacked" has
        // no value for it, as distinct from false.
        d.stacked.reset();
        ar.readOptional("stacked", d.stacked);
        ar.read("master", d.masterUID);
        if (const Json* s = ar.find("subdevices")) d.subDevices = readStrings(*s, ar.at("subdevices"));
        if (const Json* s = ar.find("active")) d.activeSubDevices = readStrings(*s, ar.at("active"));
        ar.done();
    }
    r.done();
    return d;
}

// Only the pid is required. The policy is matched by exact name, and an unknown one is an error,
// not a fall back to regular.
ProcessSpec readProcess(const Json& j, const std::string& path) {
    Reader r(j, path);
    r.required("pid");
    ProcessSpec p;
    r.read("pid", p.pid);
    r.read("parentPID", p.parentPID);
    r.read("responsiblePID", p.responsiblePID);
    r.read("path", p.executablePath);
    r.read("bundleID", p.bundleID);
    std::string policy = "regular";
    r.read("policy", policy);
    if (policy == "regular")
        p.policy = ActivationPolicy::regular;
    else if (policy == "accessory")
        p.policy = ActivationPolicy::accessory;
    else if (policy == "prohibited")
        p.policy = ActivationPolicy::prohibited;
    else
        Reader::fail(r.at("policy"), "must be regular, accessory or prohibited");
    r.read("output", p.outputDeviceUID);
    r.read("input", p.inputDeviceUID);
    r.read("playing", p.playing);
    r.read("recording", p.recording);
    if (const Json* s = r.find("signal")) p.signal = readSignal(*s, r.at("signal"));
    r.done();
    return p;
}

} // namespace

// On failure the result is empty and `error` holds one message for the first problem met; on
// success `error` is left untouched. Nothing of a half-read machine reaches the caller.
std::optional<MachineSpec> parseMachineDescription(const std::string& text, std::string& error) {
    try {
        const Json root = Json::parse(text);
        Reader r(root, "machine");
        MachineSpec m;
        r.read("ownPID", m.ownPID);
        r.read("ownBundleID", m.ownBundleID);
        r.read("ownPath", m.ownExecutablePath);
        std::string permission = "granted";
        r.read("permission", permission);
        if (permission == "granted")
            m.permission = RecordingPermission::granted;
        else if (permission == "denied")
            m.permission = RecordingPermission::denied;
        else if (permission == "silentlyDenied")
            m.permission = RecordingPermission::silentlyDenied;
        else
            Reader::fail(r.at("permission"), "must be granted, denied or silentlyDenied");
        r.read("captureSampleLimit", m.captureSampleLimit);
        std::set<std::string> uids;
        if (const Json* ds = r.find("devices")) {
            if (!ds->is_array()) Reader::fail(r.at("devices"), "must be a list");
            for (std::size_t i = 0; i < ds->size(); ++i) {
                m.devices.push_back(readDevice((*ds)[i], r.at("devices") + "[" + std::to_string(i) + "]"));
                // insert reports false for a UID already in the set. UIDs have to be unique
                // because the default devices are named by them, and the test controls address
                // devices that way.
                if (!uids.insert(m.devices.back().uid).second)
                    Reader::fail(r.at("devices") + "[" + std::to_string(i) + "].uid", "repeats another device's");
            }
        }
        std::set<std::int32_t> pids;
        if (const Json* ps = r.find("processes")) {
            if (!ps->is_array()) Reader::fail(r.at("processes"), "must be a list");
            for (std::size_t i = 0; i < ps->size(); ++i) {
                m.processes.push_back(readProcess((*ps)[i], r.at("processes") + "[" + std::to_string(i) + "]"));
                // The same rule for pids: two processes with one pid could not be told apart by a
                // parentPID or a responsiblePID.
                if (!pids.insert(m.processes.back().pid).second)
                    Reader::fail(r.at("processes") + "[" + std::to_string(i) + "].pid", "repeats another process's");
            }
        }
        // The set of UIDs must be complete before the check below, so the defaults are handled
        // after the devices, wherever they stand in the text.
        r.read("defaultOutput", m.defaultOutputUID);
        r.read("defaultInput", m.defaultInputUID);
        r.read("defaultSystemOutput", m.defaultSystemOutputUID);
        for (const char* key : {"defaultOutput", "defaultInput", "defaultSystemOutput"}) {
            const Json* v = r.find(key);
            // The reads above have already refused anything but a string, so get cannot meet
            // another type here. An absent key is not checked, and the field keeps its default.
            if (v && !uids.count(v->get<std::string>())) Reader::fail(r.at(key), "names no device");
        }
        r.done();
        return m;
    } catch (const DescriptionError& e) {
        // The message already carries the path, for instance "machine.devices[0].uid is missing".
        error = e.what();
    } catch (const nlohmann::json::exception& e) {
        error = std::string("machine is not JSON: ") + e.what();
    }
    return std::nullopt;
}

} // namespace tavrix::coreaudio
