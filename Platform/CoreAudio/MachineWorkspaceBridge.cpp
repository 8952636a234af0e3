/*
 * Mirrors a simulated machine's processes into the workspace and, when one is given, the process
 * table. The constructor sends the processes already present through add(), then an observer sends
 * later launches down the same path and turns terminations and power events into workspace calls.
 * The machine must outlive the bridge, because the destructor unregisters the observer from it.
 */
#include "Platform/CoreAudio/MachineWorkspaceBridge.hpp"

#include "Platform/Text/ValidUTF8.hpp"

namespace tavrix::coreaudio {

workspace::RunningApplication MachineWorkspaceBridge::application(const ProcessInfo& p) {
    workspace::RunningApplication a;
    a.pid = p.pid;
    if (!p.bundleID.empty()) a.bundleIdentifier = text::validUTF8(p.bundleID);
    if (!p.executablePath.empty()) a.executablePath = p.executablePath;
    // The last ".app/" wins, so a helper nested in another bundle gets the inner one. For
    // "/Applications/Tavrix.app/Contents/MacOS/Tavrix" the match is at 20, the bundle path is the
    // first 24 characters, and the name is the 24 - 13 - 5 = 6 characters after the slash at 13:
    // "Tavrix".
    const auto app = p.executablePath.rfind(".app/");
    if (app != std::string::npos) {
        a.bundlePath = p.executablePath.substr(0, app + 4);
        const auto slash = a.bundlePath->rfind('/');
        a.localizedName = text::validUTF8(a.bundlePath->substr(slash + 1, a.bundlePath->size() - slash - 5));
    } else if (!p.executablePath.empty()) {
        // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path becomes the
        // name.
        a.localizedName = text::validUTF8(p.executablePath.substr(p.executablePath.rfind('/') + 1));
    }
    a.activationPolicy = p.policy == ActivationPolicy::regular     ? workspace::ActivationPolicy::regular
                         : p.policy == ActivationPolicy::accessory ? workspace::ActivationPolicy::accessory
                                                                   : workspace::ActivationPolicy::prohibited;
    return a;
}

void MachineWorkspaceBridge::add(const ProcessInfo& p) {
    workspace_.launch(application(p));
    if (!table_) return;
    process::SimulatedProcessInformation::Process entry;
    entry.pid = p.pid;
    entry.parent = p.parentPID;
    entry.executablePath = p.executablePath;
    entry.commandName = p.executablePath.substr(p.executablePath.rfind('/') + 1);
    // Left unset when the process answers for itself.
    if (p.responsiblePID != p.pid) entry.responsible = p.responsiblePID;
    table_->add(entry);
}

MachineWorkspaceBridge::MachineWorkspaceBridge(SimulatedHardware& machine, workspace::SimulatedWorkspace& ws,
                                               process::SimulatedProcessInformation* table)
    : machine_(machine), workspace_(ws), table_(table) {
    for (const auto& p : machine_.processes()) add(p);
    token_ = machine_.addObserver([this](const MachineEvent& e) {
        if (const auto* p = std::get_if<ProcessEvent>(&e)) {
            if (p->kind == ProcessEvent::Kind::launched) {
                // Only the pid comes from the event; a process the lookup no longer finds is not
                // added.
                if (auto info = machine_.processInfo(p->pid)) add(*info);
            } else {
                workspace_.terminate(p->pid);
                if (table_) table_->remove(p->pid);
            }
            return;
        }
        const auto* power = std::get_if<PowerEvent>(&e);
        if (!power) return;
        switch (power->kind) {
        case PowerEvent::Kind::willSleep: workspace_.willSleep(); break;
        case PowerEvent::Kind::didWake: workspace_.didWake(); break;
        case PowerEvent::Kind::screensDidSleep: workspace_.screensDidSleep(); break;
        case PowerEvent::Kind::screensDidWake: workspace_.screensDidWake(); break;
        }
    });
}

MachineWorkspaceBridge::~MachineWorkspaceBridge() { machine_.removeObserver(token_); }

} // namespace tavrix::coreaudio
