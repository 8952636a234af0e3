#pragma once
// Hands the store's change notices to Qt: widgets connect to `changed` and re-read the store,
// once per snapshot however many of its fields changed. Main thread only.

#include "TavrixUI/Store/Published.hpp"

#include <QObject>

namespace tavrix {

class EQStoreBridge final : public QObject {
    Q_OBJECT

public:
    /// Subscribes to `notifier` for the bridge's lifetime; the notifier must outlive it.
    explicit EQStoreBridge(ChangeNotifier& notifier, QObject* parent = nullptr);
    ~EQStoreBridge() override;

signals:
    void changed();

private:
    ChangeNotifier& notifier_;
    ChangeNotifier::Token token_;
};

} // namespace tavrix
