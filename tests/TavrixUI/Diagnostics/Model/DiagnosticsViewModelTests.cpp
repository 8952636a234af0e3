/*
 * Drives DiagnosticsViewModel with a hand-moved clock and judges it by the requests it sends
 * through the store. The fixture's message sender keeps the RequestDiagnostics messages and drops
 * the rest, so a test acts on the model, advances the clock and counts what arrived. Reports
 * travel the other way: a test hands them in through updateReport and reads them back from
 * report().
 */
#include "TavrixUI/Diagnostics/Model/DiagnosticsViewModel.hpp"

#include "Platform/Dispatch/ManualDispatch.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <gtest/gtest.h>

using namespace tavrix;

namespace {

class DiagnosticsViewModelTest : public ::testing::Test {
protected:
    DiagnosticsViewModelTest() {
        // The sender writes to requests, which is declared after the store; the constructor body
        // runs once both exist, so even the first message has a vector to land in.
        store.setMessageSender([this](const UIToCoreMessage& m) {
            if (const auto* r = std::get_if<UIToCoreMessage::RequestDiagnostics>(&m.value)) requests.push_back(*r);
        });
    }

    size_t copies() const {
        size_t n = 0;
        // A bool adds as 0 or 1, so the sum is the number of requests that ask for a copy.
        for (const auto& r : requests) n += r.copyToClipboard;
        return n;
    }

    dispatch::ManualDispatch manual;
    EQStore store;
    std::vector<UIToCoreMessage::RequestDiagnostics> requests;
};

} // namespace

TEST_F(DiagnosticsViewModelTest, OpeningRequestsAtOnceThenEveryHalfSecondWithOneTimer) {
    DiagnosticsViewModel vm(store);
    EXPECT_EQ(vm.report(), DiagnosticsReport::placeholder());
    EXPECT_TRUE(requests.empty()) << "creating sends nothing";
    vm.startAutoRefresh();
    EXPECT_EQ(requests.size(), 1u);
    manual.advance(0.49);
    EXPECT_EQ(requests.size(), 1u);
    manual.advance(0.01);
    EXPECT_EQ(requests.size(), 2u);
    vm.startAutoRefresh();
    EXPECT_EQ(requests.size(), 3u) << "showing again adds a request";
    // One second holds two half-second ticks, so 3 + 2 = 5; a second timer would have brought the
    // count to 7.
    manual.advance(1.0);
    EXPECT_EQ(requests.size(), 5u) << "and no second timer";
    vm.stopAutoRefresh();
    manual.advance(2.0);
    EXPECT_EQ(requests.size(), 5u);
    for (const auto& r : requests) EXPECT_FALSE(r.copyToClipboard);
}

TEST_F(DiagnosticsViewModelTest, EachWriteOfTheNameSwitchRequestsWithTheNewValue) {
    DiagnosticsViewModel vm(store);
    vm.setIncludeAppAndDeviceNames(true);
    // Writing the value it already has must still send a request, unlike an equal report, which is
    // swallowed.
    vm.setIncludeAppAndDeviceNames(true);
    vm.setIncludeAppAndDeviceNames(false);
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_TRUE(requests[0].includeNames);
    EXPECT_TRUE(requests[1].includeNames);
    EXPECT_FALSE(requests[2].includeNames);
}

TEST_F(DiagnosticsViewModelTest, AnEqualReportIsNotPublishedAgain) {
    DiagnosticsViewModel vm(store);
    int notices = 0;
    vm.notifier.subscribe([&](const PublishedField&) { ++notices; });
    DiagnosticsReport r = DiagnosticsReport::placeholder();
    r.deviceName = "Headphones";
    vm.updateReport(r);
    vm.updateReport(r);
    EXPECT_EQ(notices, 1);
    // The changed count sits inside the nested engine part, so the comparison with the last report
    // has to reach that deep.
    r.engine.totalOverloadCount = 3;
    vm.updateReport(r);
    EXPECT_EQ(notices, 2);
    EXPECT_EQ(vm.report().engine.totalOverloadCount, 3);
}

TEST_F(DiagnosticsViewModelTest, TheCopiedConfirmationStartsAtTheClipboardWriteAndLastsTwoSecondsFromTheLatest) {
    DiagnosticsViewModel vm(store);
    vm.copyReport();
    EXPECT_EQ(copies(), 1u);
    EXPECT_FALSE(vm.copiedFeedback()) << "nothing is copied until the answer is written";
    vm.noteReportCopied();
    EXPECT_TRUE(vm.copiedFeedback());
    manual.advance(1.0);
    vm.copyReport();
    vm.noteReportCopied();
    EXPECT_EQ(copies(), 2u);
    // The clock now reads 2.5 s. The first confirmation would have ended at 2.0 s; the second,
    // begun at 1.0 s, ends at 3.0 s.
    manual.advance(1.5);
    EXPECT_TRUE(vm.copiedFeedback()) << "the second write restarted the 2 s";
    manual.advance(0.5);
    EXPECT_FALSE(vm.copiedFeedback());
}

TEST_F(DiagnosticsViewModelTest, WithoutAChannelACopyNeitherLeavesNorConfirms) {
    store.setMessageSender(nullptr);
    DiagnosticsViewModel vm(store);
    vm.copyReport();
    manual.advance(0.1);
    EXPECT_FALSE(vm.copiedFeedback());
}

TEST_F(DiagnosticsViewModelTest, ANewModelStartsFromThePlaceholderWithNamesOff) {
    {
        DiagnosticsViewModel vm(store);
        vm.setIncludeAppAndDeviceNames(true);
        DiagnosticsReport r = DiagnosticsReport::placeholder();
        r.deviceName = "Other";
        vm.updateReport(r);
        vm.startAutoRefresh();
    }
    // The model died with its timer running, and two seconds would have held four more ticks. The
    // store outlives both models, so anything kept there would show up in the second one.
    const size_t before = requests.size();
    manual.advance(2);
    EXPECT_EQ(requests.size(), before) << "a released model's timer is gone";
    DiagnosticsViewModel again(store);
    EXPECT_EQ(again.report(), DiagnosticsReport::placeholder());
    EXPECT_FALSE(again.includeAppAndDeviceNames());
}
