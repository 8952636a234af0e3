/*
 * Delivers change notices. A plain subscriber hears of each one at once; a coalesced one is
 * skipped while a batch is open and told when the outermost batch ends, with batchDepth_ and
 * heldNotice_ carrying that state.
 */
#include "TavrixUI/Store/Published.hpp"

#include <algorithm>

namespace tavrix {

ChangeNotifier::Token ChangeNotifier::subscribe(Subscriber subscriber) {
    const Token token = nextToken_++;
    subscribers_.push_back({token, std::move(subscriber), nullptr});
    return token;
}

ChangeNotifier::Token ChangeNotifier::subscribeCoalesced(std::function<void()> subscriber) {
    const Token token = nextToken_++;
    subscribers_.push_back({token, nullptr, std::move(subscriber)});
    return token;
}

void ChangeNotifier::unsubscribe(Token token) {
    std::erase_if(subscribers_, [&](const Entry& s) { return s.token == token; });
}

void ChangeNotifier::notify(const PublishedField& field) {
    ++noticeCount_;
    if (batchDepth_ > 0) heldNotice_ = true;
    tell(&field);
}

void ChangeNotifier::tell(const PublishedField* field) {
    const bool held = batchDepth_ > 0;
    // A subscriber may subscribe or unsubscribe while told; walk a copy of the tokens.
    std::vector<Token> tokens;
    tokens.reserve(subscribers_.size());
    for (const Entry& s : subscribers_) tokens.push_back(s.token);
    for (Token t : tokens) {
        // Looked up anew for each token, since an earlier callback may have erased entries or
        // moved them in memory.
        auto it = std::find_if(subscribers_.begin(), subscribers_.end(), [&](const Entry& s) { return s.token == t; });
        if (it == subscribers_.end()) continue;
        if (it->coalesced) {
            if (held) continue;
            // The copy keeps the callable alive if it unsubscribes itself while running.
            auto copy = it->coalesced;
            copy();
        } else if (field) {
            Subscriber copy = it->subscriber;
            copy(*field);
        }
    }
}

void ChangeNotifier::Batch::end() {
    // Clearing notifier_ makes a second end, such as the destructor's, do nothing.
    ChangeNotifier* notifier = std::exchange(notifier_, nullptr);
    if (!notifier || --notifier->batchDepth_ > 0) return;
    // Cleared before the callbacks run, so a batch they open starts with nothing held.
    if (std::exchange(notifier->heldNotice_, false)) notifier->tell(nullptr);
}

} // namespace tavrix
