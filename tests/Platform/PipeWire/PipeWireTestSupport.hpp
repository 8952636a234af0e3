#pragma once
// What the PipeWire backend's tests share: the backend on a private daemon, reads by device UID,
// a listener that counts its calls, and bounded waits for a condition.

#include "Platform/CoreAudio/AudioHardware.hpp"
#include "Platform/CoreAudio/Dictionary.hpp"
#include "Platform/PipeWire/PipeWireHardware.hpp"
#include "TestSupport/PipeWireDaemon.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tavrix::test {

namespace ca = coreaudio;

/// Polls `condition` until it holds or `seconds` pass.
inline bool eventually(const std::function<bool()>& condition, double seconds = 5) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

template <class T>
std::optional<T> read(ca::AudioHardware& hw, ca::AudioObjectID object, ca::Selector selector,
                      ca::Scope scope = ca::scope::global, const ca::PropertyValue* qualifier = nullptr) {
    ca::PropertyValue v;
    if (hw.getPropertyData(object, {selector, scope, ca::mainElement}, v, qualifier) != ca::status::ok) return std::nullopt;
    if (const T* t = std::get_if<T>(&v)) return *t;
    return std::nullopt;
}

inline ca::AudioObjectID deviceByUID(ca::AudioHardware& hw, const std::string& uid) {
    for (ca::AudioObjectID d : read<ca::ObjectList>(hw, ca::systemObject, ca::selector::devices).value_or(ca::ObjectList{}))
        if (read<std::string>(hw, d, ca::selector::deviceUID) == uid) return d;
    return ca::noObject;
}

inline ca::AudioObjectID processOfPID(ca::AudioHardware& hw, std::int32_t pid) {
    const ca::PropertyValue q = pid;
    return read<std::uint32_t>(hw, ca::systemObject, ca::selector::translatePIDToProcess, ca::scope::global, &q)
        .value_or(ca::noObject);
}

/// A listener block that counts its calls.
class CountingListener {
public:
    CountingListener(ca::AudioHardware& hw, ca::AudioObjectID object, ca::PropertyAddress address)
        : hw_(hw), object_(object), address_(address) {
        block_ = ca::makeListenerBlock([count = count_](std::uint32_t, const ca::PropertyAddress*) { ++*count; });
        status_ = hw_.addPropertyListener(object_, address_, queue_, block_);
    }
    ~CountingListener() { hw_.removePropertyListener(object_, address_, queue_, block_); }
    ca::OSStatus status() const { return status_; }
    int count() const { return count_->load(); }
    /// Waits for a call after the `since`-th one.
    bool calledAfter(int since, double seconds = 5) {
        return eventually([&] { return count() > since; }, seconds);
    }

private:
    ca::AudioHardware& hw_;
    ca::AudioObjectID object_;
    ca::PropertyAddress address_;
    dispatch::Queue queue_{"test.listener"};
    std::shared_ptr<std::atomic<int>> count_ = std::make_shared<std::atomic<int>>(0);
    ca::ListenerBlock block_;
    ca::OSStatus status_ = ca::status::ok;
};

/// A private daemon and the backend on it.
class PipeWireTest : public ::testing::Test {
protected:
    void SetUp() override { startWith({}); }
    void startWith(PipeWireDaemonOptions options) {
        hw.reset();
        // The old daemon goes first: it puts back the XDG_RUNTIME_DIR it found when it ends.
        daemon.reset();
        daemon = std::make_unique<PipeWireDaemon>(options);
        ASSERT_TRUE(daemon->ready()) << daemon->error();
        hw = pipewire::makePipeWireHardware([log = log_](const std::string& line) {
            std::fprintf(stderr, "%s\n", line.c_str());
            std::lock_guard<std::mutex> lock(log->mutex);
            log->text += line + "\n";
        });
        ASSERT_TRUE(hw) << "the backend did not connect";
    }
    void TearDown() override {
        hw.reset();
        daemon.reset();
    }

    /// The global id of the object of a type ("Factory", "Metadata", ...) whose `key` reads `value`, or 0.
    std::uint32_t globalID(const std::string& type, const std::string& key, const std::string& value) {
        const std::string all = daemon->run({"pw-cli", "ls", type});
        const std::size_t at = all.find(key + " = \"" + value + "\"");
        const std::size_t id = at == std::string::npos ? std::string::npos : all.rfind("\tid ", at);
        return id == std::string::npos ? 0 : std::uint32_t(std::stoul(all.substr(id + 4)));
    }
    /// Sets our connections' permissions on an object, one step after the other (octal, as
    /// `pw-cli permissions` takes them), as another client may (a portal, a policy).
    void setOurPermissions(std::uint32_t object, std::initializer_list<const char*> steps) {
        const std::string clients = daemon->run({"pw-cli", "ls", "Client"});
        const std::string ours = "pipewire.sec.pid = \"" + std::to_string(::getpid()) + "\"";
        std::vector<std::string> ids;
        for (std::size_t at = clients.find(ours); at != std::string::npos; at = clients.find(ours, at + 1))
            if (const std::size_t id = clients.rfind("\tid ", at); id != std::string::npos)
                ids.push_back(std::to_string(std::stoul(clients.substr(id + 4))));
        ASSERT_FALSE(ids.empty()) << clients;
        for (const char* permissions : steps)
            for (const auto& id : ids)
                daemon->run({"pw-cli", "permissions", id, std::to_string(object), permissions});
    }

    /// What the backend logged so far.
    std::string logged() const {
        std::lock_guard<std::mutex> lock(log_->mutex);
        return log_->text;
    }

    std::unique_ptr<PipeWireDaemon> daemon;
    std::shared_ptr<ca::AudioHardware> hw;

private:
    struct Log {
        std::mutex mutex;
        std::string text;
    };
    std::shared_ptr<Log> log_ = std::make_shared<Log>();
};

} // namespace tavrix::test
