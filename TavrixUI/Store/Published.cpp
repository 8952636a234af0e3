#include "TavrixUI/Store/Published.hpp"

#include <algorithm>

namespace tavrix {

ChangeNotifier::Token ChangeNotifier::subscribe(Subscriber subscriber) {
    const Token token = nextToken_++;
    subscribers_.emplace_back(token, std::move(subscriber));
    return token;
}

void ChangeNotifier::unsubscribe(Token token) {
    std::erase_if(subscribers_, [&](const auto& s) { return s.first == token; });
}

void ChangeNotifier::notify(const PublishedField& field) {
    ++noticeCount_;
    // A subscriber may subscribe or unsubscribe while told; walk a copy of the tokens.
    std::vector<Token> tokens;
    tokens.reserve(subscribers_.size());
    for (const auto& s : subscribers_) tokens.push_back(s.first);
    for (Token t : tokens) {
        auto it = std::find_if(subscribers_.begin(), subscribers_.end(), [&](const auto& s) { return s.first == t; });
        if (it == subscribers_.end()) continue;
        Subscriber copy = it->second;
        copy(field);
    }
}

} // namespace tavrix
