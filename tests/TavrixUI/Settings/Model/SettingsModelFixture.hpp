/*
 * Base for settings model tests that need no window. The constructor points the main bundle at the
 * UI bundle directory and hooks the store's sender, so commands land in sent in order, where
 * sentAs, countOf and lastWasMarked read them. The destructor clears the bundle path, which would
 * otherwise outlive the fixture.
 */
#pragma once
// A store under a fake clock whose sends are recorded, for the settings models' tests.

#include "Platform/Bundle/Bundle.hpp"
#include "Platform/Dispatch/ManualDispatch.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TestSupport/TestPaths.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace tavrix::test {

struct SettingsModelFixture : ::testing::Test {
    dispatch::ManualDispatch dispatch;
    EQStore store;
    std::vector<UIToCoreMessage::Command> sent;

    SettingsModelFixture() {
        Bundle::setMainBundlePath(std::filesystem::path(testpaths::uiBundleDir));
        store.setMessageSender([this](const UIToCoreMessage& m) {
            // Other kinds of message are dropped, so indexes into sent count commands only.
            if (auto* c = std::get_if<UIToCoreMessage::Command>(&m.value)) sent.push_back(*c);
        });
    }
    ~SettingsModelFixture() override { Bundle::setMainBundlePath(std::nullopt); }

    // Null when command i has another type; at throws when there is no command i.
    template <class C> const C* sentAs(size_t i) const { return std::get_if<C>(&sent.at(i).command.value); }
    template <class C> size_t countOf() const {
        size_t n = 0;
        for (auto& c : sent) n += std::holds_alternative<C>(c.command.value);
        return n;
    }
    /// The last command is the pending local edit and still protected.
    bool lastWasMarked() const {
        // Needs at least one recorded command, since back on an empty vector is undefined.
        return store.clientSeqState().pendingLocalEditSeq() == sent.back().clientSeq &&
               store.clientSeqState().pendingLocalEditDeadline() > dispatch.now();
    }
    std::string text(L10nKey key) const { return L10n::tr(key, store.language()); }
};

} // namespace tavrix::test
