/*
 * Tests event sources that deliver to a queue: merged bits, descriptor readiness, child exit and
 * signals. Most tests resume a source on the main queue, cause the event with real system calls
 * and then drain the queues by hand, so the handler runs at a known point. One test uses a real
 * queue to check merging across threads. Cancellation and who closes or reaps the underlying
 * resource are checked along the way.
 */
#include "Platform/Dispatch/DataOrSource.hpp"
#include "Platform/Dispatch/FDSource.hpp"
#include "Platform/Dispatch/ManualDispatch.hpp"
#include "Platform/Dispatch/ProcessExitSource.hpp"
#include "Platform/Dispatch/Semaphore.hpp"
#include "Platform/Dispatch/SignalSource.hpp"
#include "TestSupport/AllocationGuard.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

using namespace tavrix::dispatch;

extern char** environ;

namespace {

// Owns both ends of a non-blocking socket pair. A test that closes an end itself sets it to -1, so
// the destructor cannot close a descriptor number that has since been reused.
struct SocketPair {
    int fds[2] = {-1, -1};
    SocketPair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds), 0); }
    ~SocketPair() {
        for (int fd : fds)
            if (fd >= 0) close(fd);
    }
};

// F_GETFD fails on a closed descriptor. The answer means something only while the number has not
// been handed out again.
bool isOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

} // namespace

TEST(DataOrSource, MergesBitsFromAnotherThreadAndFiresOncePerBatch) {
    ManualDispatch manual;
    auto source = DataOrSource::create(Queue::main());
    ASSERT_TRUE(source);
    std::vector<uint64_t> batches;
    source->setEventHandler([&] { batches.push_back(source->data()); });
    source->resume();

    std::thread audio([&] {
        // 1 | 2 | 4 | 2 = 7: the repeated bit leaves no trace, since bits are combined and not
        // counted.
        for (uint64_t bit : {1u, 2u, 4u, 2u}) source->merge(bit);
    });
    audio.join();
    manual.runUntilIdle();
    // A second drain shows that the batch is not delivered again.
    manual.runUntilIdle();
    EXPECT_EQ(batches, (std::vector<uint64_t>{7}));

    source->merge(0); // nothing to report
    manual.runUntilIdle();
    source->merge(8);
    manual.runUntilIdle();
    EXPECT_EQ(batches, (std::vector<uint64_t>{7, 8}));

    // Held back while suspended, delivered as one batch on resume.
    source->suspend();
    source->merge(16);
    manual.runUntilIdle();
    source->merge(32);
    manual.runUntilIdle();
    EXPECT_EQ(batches.size(), 2u);
    source->resume();
    manual.runUntilIdle();
    // 16 | 32 = 48, although the queues were drained between the two merges.
    EXPECT_EQ(batches, (std::vector<uint64_t>{7, 8, 48}));
}

TEST(DataOrSource, MergeAllocatesNothing) {
    ManualDispatch manual;
    auto source = DataOrSource::create(Queue::main());
    ASSERT_TRUE(source);
    int fired = 0;
    source->setEventHandler([&] { ++fired; });
    source->resume();
    DataOrSource* raw = source.get(); // the render reaches the source through its address
    {
        // Covers just the merges, since creating the source and setting its handler may allocate.
        tavrix::test::AllocationGuard guard;
        raw->merge(1); // first of a batch: the eventfd write
        raw->merge(2); // rides along
    }
    manual.runUntilIdle();
    EXPECT_EQ(fired, 1);
}

TEST(DataOrSource, RealThreadsSeeEveryBitExactlyOnce) {
    Queue q("com.tavrix.test.data-or");
    auto source = DataOrSource::create(q);
    ASSERT_TRUE(source);
    uint64_t seen = 0;
    int calls = 0;
    Semaphore all;
    source->setEventHandler([&] {
        // Any bit already seen would show up in both masks.
        EXPECT_EQ(seen & source->data(), 0u) << "a bit reported twice";
        seen |= source->data();
        ++calls;
        // Sixteen bits, one per merge below, make 0xffff.
        if (seen == 0xffff) all.signal();
    });
    source->resume();
    std::thread audio([&] {
        for (int i = 0; i < 16; ++i) source->merge(uint64_t(1) << i);
    });
    audio.join();
    ASSERT_TRUE(all.waitFor(30.0));
    // Reading the count on the queue avoids a race with the handler. Sixteen is the upper limit,
    // as merges that arrive close together share a call.
    EXPECT_LE(q.sync([&] { return calls; }), 16);
    source->cancel();
}

TEST(FDSource, ReadAndWriteSourcesShareASocketAndTheCancelHandlersCloseItOnce) {
    ManualDispatch manual;
    SocketPair pair;
    const int fd = pair.fds[0];
    auto reader = FDSource::forReading(fd, Queue::main());
    auto writer = FDSource::forWriting(fd, Queue::main());
    ASSERT_TRUE(reader && writer);
    std::string received;
    int writable = 0;
    // Reads until the socket has no more data. The descriptor must be non-blocking, or the last
    // read would hang the main thread.
    reader->setEventHandler([&] {
        char buffer[64];
        ssize_t n;
        while ((n = read(fd, buffer, sizeof buffer)) > 0) received.append(buffer, size_t(n));
    });
    writer->setEventHandler([&] {
        ++writable;
        // An idle socket stays writable, so without this the source would keep firing and draining
        // the queues would not end.
        writer->suspend(); // the channel suspends its write source once its queue drains
    });
    int cancelHandlersLeft = 2;
    // Shared by both sources, because the descriptor may be closed only once neither watches it.
    // Setting -1 keeps the destructor from closing it again.
    auto closeWhenLast = [&] {
        if (--cancelHandlersLeft == 0) {
            EXPECT_EQ(close(fd), 0);
            pair.fds[0] = -1;
        }
    };
    reader->setCancelHandler(closeWhenLast);
    writer->setCancelHandler(closeWhenLast);
    reader->resume();
    writer->resume();

    manual.runUntilIdle();
    EXPECT_EQ(received, "");
    EXPECT_EQ(writable, 1);

    ASSERT_EQ(write(pair.fds[1], "ping", 4), 4);
    manual.runUntilIdle();
    EXPECT_EQ(received, "ping");
    ASSERT_EQ(write(pair.fds[1], "pong", 4), 4);
    manual.runUntilIdle();
    EXPECT_EQ(received, "pingpong");
    EXPECT_EQ(writable, 1);
    // The socket is still writable, so resuming reports it again without any new event.
    writer->resume();
    manual.runUntilIdle();
    EXPECT_EQ(writable, 2);

    reader->cancel();
    writer->cancel();
    ASSERT_EQ(write(pair.fds[1], "late", 4), 4);
    // Cancel handlers run later on the queue, so cancelling both sources has not closed the
    // descriptor yet.
    EXPECT_TRUE(isOpen(fd));
    manual.runUntilIdle();
    // The bytes arrived after cancel and before the drain, and must not reach the read handler.
    EXPECT_EQ(received, "pingpong");
    EXPECT_EQ(cancelHandlersLeft, 0);
    EXPECT_FALSE(isOpen(fd));
}

TEST(ProcessExitSource, FiresWhenAChildExitsAndLeavesTheReapingToTheOwner) {
    ManualDispatch manual;
    int stdinPipe[2];
    ASSERT_EQ(pipe2(stdinPipe, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 leaves the child's descriptor 0 open across exec, while O_CLOEXEC drops the pipe's own
    // ends. Were the child to keep the write end, it would never see end of input.
    posix_spawn_file_actions_adddup2(&actions, stdinPipe[0], 0);
    const char* argv[] = {"/bin/sh", "-c", "read line; exit 3", nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, "/bin/sh", &actions, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(stdinPipe[0]);

    auto source = ProcessExitSource::create(child, Queue::main());
    ASSERT_TRUE(source);
    int exits = 0;
    source->setEventHandler([&] { ++exits; });
    source->resume();
    manual.runUntilIdle();
    EXPECT_EQ(exits, 0); // the child waits for its input

    // Closes the last write end, so the shell's read meets end of input and the script goes on to
    // exit 3.
    close(stdinPipe[1]);
    siginfo_t info{};
    // Blocks until the child has exited, so the drain below cannot come too early. WNOWAIT leaves
    // its status to be collected.
    ASSERT_EQ(waitid(P_PID, id_t(child), &info, WEXITED | WNOWAIT), 0); // exited, not reaped
    manual.runUntilIdle();
    manual.runUntilIdle();
    EXPECT_EQ(exits, 1);

    int status = 0;
    // Succeeds only if the source has not reaped the child itself.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_FALSE(ProcessExitSource::create(child, Queue::main())); // gone
}

TEST(SignalSource, SIGTERMDeliveredToTheProcessReachesItsSource) {
    ManualDispatch manual;
    auto source = SignalSource::create(SIGTERM, Queue::main());
    ASSERT_TRUE(source);
    std::vector<uint64_t> deliveries;
    source->setEventHandler([&] { deliveries.push_back(source->data()); });
    source->resume();

    ASSERT_EQ(kill(getpid(), SIGTERM), 0);
    manual.runUntilIdle();
    EXPECT_EQ(deliveries, (std::vector<uint64_t>{1}));

    // A thread that did not block the signal takes it; the forwarding handler passes it on.
    std::thread foreign([] {
        // raise signals the calling thread, and a new thread inherits its creator's mask.
        // Unblocking here makes this thread take the signal through a handler.
        sigset_t term;
        sigemptyset(&term);
        sigaddset(&term, SIGTERM);
        pthread_sigmask(SIG_UNBLOCK, &term, nullptr);
        raise(SIGTERM);
    });
    foreign.join();
    manual.runUntilIdle();
    // A second entry with a count of 1: the forwarded signal arrives once, as a delivery of its
    // own.
    EXPECT_EQ(deliveries, (std::vector<uint64_t>{1, 1}));

    source->cancel();
    ASSERT_EQ(kill(getpid(), SIGTERM), 0); // still blocked: the process survives, nobody is told
    manual.runUntilIdle();
    EXPECT_EQ(deliveries.size(), 2u);
}
