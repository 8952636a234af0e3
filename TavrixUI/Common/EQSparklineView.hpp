#pragma once
// The 68 × 22 miniature of the equalizer response. It draws from its input alone and repaints
// only when a new input differs from the one it shows; it takes no clicks. Main thread only.

#include "TavrixUI/Common/Model/EQSparkline.hpp"

#include <QWidget>

#include <cstdint>

namespace tavrix {

class EQSparklineView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 68;
    static constexpr int height = 22;

    explicit EQSparklineView(QWidget* parent = nullptr);

    /// Returns whether the input differed (and a repaint was asked for).
    bool setInput(const EQSparklineInput& input);
    const EQSparklineInput& input() const { return input_; }
    uint64_t paintCount() const { return paintCount_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    EQSparklineInput input_;
    uint64_t paintCount_ = 0;
};

} // namespace tavrix
