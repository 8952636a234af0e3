#pragma once
// Observable fields for the UI's models. A field stores a new value only when it differs and
// then sends one change notice naming itself to every subscriber of its owner's notifier;
// its optional observer runs after every write, also of an equal value. Views subscribe (in
// Qt through a small bridge object) and re-read what they show; an owned field is written only
// by its owner. Main thread only.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace tavrix {

class PublishedField;

class ChangeNotifier {
public:
    using Token = uint64_t;
    using Subscriber = std::function<void(const PublishedField&)>;

    ChangeNotifier() = default;
    ChangeNotifier(const ChangeNotifier&) = delete;
    ChangeNotifier& operator=(const ChangeNotifier&) = delete;

    /// Told of every notice, with its field.
    Token subscribe(Subscriber subscriber);
    /// Told once at the end of a batch in which something changed, and of every notice outside
    /// batches: for a view that re-reads everything it shows, whichever field changed.
    Token subscribeCoalesced(std::function<void()> subscriber);
    void unsubscribe(Token token);
    /// Every subscriber in subscription order; one removed during the notice is not called.
    void notify(const PublishedField& field);
    /// Notices sent so far, for tests that check that nothing was published.
    uint64_t noticeCount() const { return noticeCount_; }

    /// Many fields written as one change (a snapshot): the coalesced subscribers are told once,
    /// when the outermost batch ends, and read every field written.
    class Batch {
    public:
        explicit Batch(ChangeNotifier& notifier) : notifier_(&notifier) { ++notifier.batchDepth_; }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        ~Batch() { end(); }
        /// Ends the batch before its scope does; once.
        void end();

    private:
        ChangeNotifier* notifier_;
    };

private:
    struct Entry {
        Token token;
        Subscriber subscriber;
        std::function<void()> coalesced;
    };
    /// `field` null: only the coalesced subscribers, at a batch's end.
    void tell(const PublishedField* field);

    std::vector<Entry> subscribers_;
    Token nextToken_ = 1;
    uint64_t noticeCount_ = 0;
    int batchDepth_ = 0;
    bool heldNotice_ = false;
};

class PublishedField {
public:
    explicit PublishedField(ChangeNotifier& notifier) : notifier_(notifier) {}
    PublishedField(const PublishedField&) = delete;
    PublishedField& operator=(const PublishedField&) = delete;

protected:
    void publish() const { notifier_.notify(*this); }

private:
    ChangeNotifier& notifier_;
};

/// The one test-only way into an owner's closed state, declared here and defined for each owner
/// beside the tests that need it.
template <class Owner> struct TestAccess;

/// A field's value and its change rule, shared by the open and the owned field.
template <class T> class PublishedValue : public PublishedField {
public:
    const T& operator()() const { return value_; }
    const T& get() const { return value_; }

protected:
    PublishedValue(ChangeNotifier& notifier, T initial) : PublishedField(notifier), value_(std::move(initial)) {}

    bool store(T&& value, const std::function<void()>& observer) {
        const bool changed = !(value == value_);
        if (changed) {
            value_ = std::move(value);
            publish();
        }
        if (observer) observer();
        return changed;
    }

private:
    T value_;
};

template <class T> class Published final : public PublishedValue<T> {
public:
    Published(ChangeNotifier& notifier, T initial) : PublishedValue<T>(notifier, std::move(initial)) {}

    /// Stores and publishes when the value differs; returns whether it did.
    bool set(T value) { return this->store(std::move(value), didSet); }

    /// The property observer, run after every set.
    std::function<void()> didSet;
};

/// A field that everyone reads and subscribes to and only its owner changes.
template <class T, class Owner> class OwnedPublished final : public PublishedValue<T> {
public:
    OwnedPublished(ChangeNotifier& notifier, T initial) : PublishedValue<T>(notifier, std::move(initial)) {}

private:
    friend Owner;
    friend struct TestAccess<Owner>;

    bool set(T value) { return this->store(std::move(value), didSet); }
    std::function<void()> didSet;
};

} // namespace tavrix
