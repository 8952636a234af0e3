/*
 * Turns the notifier's coalesced callback into a Qt signal; the destructor unsubscribes because
 * the callback captures `this`.
 */
#include "TavrixUI/Common/EQStoreBridge.hpp"

namespace tavrix {

EQStoreBridge::EQStoreBridge(ChangeNotifier& notifier, QObject* parent)
    : QObject(parent), notifier_(notifier),
      token_(notifier.subscribeCoalesced([this] { emit changed(); })) {}

EQStoreBridge::~EQStoreBridge() { notifier_.unsubscribe(token_); }

} // namespace tavrix
