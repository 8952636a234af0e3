#pragma once
// Observable fields for the UI's models. A field stores a new value only when it differs and
// then sends one change notice naming itself to every subscriber of its owner's notifier;
// its optional observer runs after every write, also of an equal value. Views subscribe (in
// Qt through a small bridge object) and re-read what they show. Main thread only.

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

    Token subscribe(Subscriber subscriber);
    void unsubscribe(Token token);
    /// Every subscriber in subscription order; one removed during the notice is not called.
    void notify(const PublishedField& field);
    /// Notices sent so far, for tests that check that nothing was published.
    uint64_t noticeCount() const { return noticeCount_; }

private:
    std::vector<std::pair<Token, Subscriber>> subscribers_;
    Token nextToken_ = 1;
    uint64_t noticeCount_ = 0;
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

template <class T> class Published final : public PublishedField {
public:
    Published(ChangeNotifier& notifier, T initial) : PublishedField(notifier), value_(std::move(initial)) {}

    const T& operator()() const { return value_; }
    const T& get() const { return value_; }

    /// Stores and publishes when the value differs; returns whether it did.
    bool set(T value) {
        const bool changed = !(value == value_);
        if (changed) {
            value_ = std::move(value);
            publish();
        }
        if (didSet) didSet();
        return changed;
    }

    /// The property observer, run after every set.
    std::function<void()> didSet;

private:
    T value_;
};

} // namespace tavrix
