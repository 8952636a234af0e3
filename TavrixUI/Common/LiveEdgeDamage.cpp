#include "TavrixUI/Common/LiveEdgeDamage.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tavrix {

LiveEdgeDamage::LiveEdgeDamage(Motion motion, int laneSize, std::optional<int64_t> rectCost)
    : motion_(motion), laneSize_(std::max(laneSize, 1)), rectCost_(rectCost) {}

int LiveEdgeDamage::laneCount() const {
    const int across = motion_ == Motion::vertical ? size_.width() : size_.height();
    return across <= 0 ? 0 : (across + laneSize_ - 1) / laneSize_;
}

int LiveEdgeDamage::alongLength() const { return motion_ == Motion::vertical ? size_.height() : size_.width(); }

void LiveEdgeDamage::resize(QSize layerSize) {
    if (layerSize == size_) return;
    size_ = layerSize;
    last_.assign(size_t(laneCount()), std::nullopt);
    current_.assign(size_t(laneCount()), std::nullopt);
}

void LiveEdgeDamage::mark(double acrossFrom, double acrossTo, double alongFrom, double alongTo) {
    if (current_.empty() || !std::isfinite(acrossFrom) || !std::isfinite(acrossTo) || !std::isfinite(alongFrom) ||
        !std::isfinite(alongTo))
        return;
    if (acrossTo < acrossFrom) std::swap(acrossFrom, acrossTo);
    if (alongTo < alongFrom) std::swap(alongFrom, alongTo);
    const int n = laneCount();
    const int first = std::clamp(int(std::floor(acrossFrom / laneSize_)), 0, n - 1);
    const int last = std::clamp(int(std::floor(acrossTo / laneSize_)), 0, n - 1);
    for (int lane = first; lane <= last; ++lane) {
        std::optional<Span>& s = current_[size_t(lane)];
        if (!s)
            s = Span{alongFrom, alongTo};
        else
            s = Span{std::min(s->from, alongFrom), std::max(s->to, alongTo)};
    }
}

void LiveEdgeDamage::markRect(const QRectF& r) {
    if (motion_ == Motion::vertical)
        mark(r.left(), r.right(), r.top(), r.bottom());
    else
        mark(r.top(), r.bottom(), r.left(), r.right());
}

void LiveEdgeDamage::mergeNeighbours() {
    // Each rectangle costs every layer under it one more copy, worth about this many pixels, so
    // neighbouring lanes merge while their hull adds less than that.
    constexpr int64_t mergeSlack = 48 * 48;
    for (const Run& r : lanes_) {
        if (!runs_.empty()) {
            Run& last = runs_.back();
            const Run hull = last.hull(r);
            if (hull.area() - last.area() - r.area() < mergeSlack) {
                last = hull;
                continue;
            }
        }
        runs_.push_back(r);
    }
}

void LiveEdgeDamage::groupCheapest(int64_t rectCost) {
    // best_[j]: the least cost of the first j lanes; groupStart_[j]: where its last group begins.
    const size_t n = lanes_.size();
    best_.assign(n + 1, 0);
    groupStart_.assign(n + 1, 0);
    for (size_t j = 1; j <= n; ++j) {
        const Run& lastLane = lanes_[j - 1];
        best_[j] = best_[j - 1] + lastLane.area() + rectCost;
        groupStart_[j] = j - 1;
        // The lanes run across in order, so a group's hull spans from its first lane's start to
        // the last lane's end; only its height is gathered.
        int from = lastLane.from, to = lastLane.to;
        for (size_t i = j - 1; i > 0; --i) {
            const Run& first = lanes_[i - 1];
            from = std::min(from, first.from);
            to = std::max(to, first.to);
            const int64_t height = to - from;
            const int64_t area = int64_t(lastLane.a1 - first.a0) * height;
            // The hull only grows further back, and no cost is below nothing.
            if (area + rectCost >= best_[j]) break;
            const int64_t cost = best_[i - 1] + area + rectCost;
            if (cost < best_[j]) {
                best_[j] = cost;
                groupStart_[j] = i - 1;
            }
            // A group from any earlier lane costs at least best_[i - 1] (its lanes up to i - 2
            // cost no less than their best less the one rectangle it pays) plus the columns past
            // lane i - 2 at this hull's height, which its hull contains.
            if (i >= 2 && best_[i - 1] + int64_t(lastLane.a1 - lanes_[i - 2].a1) * height >= best_[j]) break;
        }
    }
    for (size_t j = n; j > 0; j = groupStart_[j]) {
        Run hull = lanes_[j - 1];
        for (size_t k = groupStart_[j]; k + 1 < j; ++k) hull = hull.hull(lanes_[k]);
        runs_.push_back(hull);
    }
}

QRegion LiveEdgeDamage::commit(int margin) {
    const int along = alongLength();
    const int across = motion_ == Motion::vertical ? size_.width() : size_.height();
    const int n = laneCount();
    lanes_.clear();
    runs_.clear();
    for (int lane = 0; lane < n; ++lane) {
        const std::optional<Span>& a = last_[size_t(lane)];
        const std::optional<Span>& b = current_[size_t(lane)];
        if (!a && !b) continue;
        const double lo = std::min(a ? a->from : b->from, b ? b->from : a->from);
        const double hi = std::max(a ? a->to : b->to, b ? b->to : a->to);
        const Run r{std::max(lane * laneSize_ - margin, 0), std::min((lane + 1) * laneSize_ + margin, across),
                    std::clamp(int(std::floor(lo)) - margin, 0, along), std::clamp(int(std::ceil(hi)) + margin, 0, along)};
        if (r.to <= r.from || r.a1 <= r.a0) continue;
        lanes_.push_back(r);
    }
    if (rectCost_)
        groupCheapest(*rectCost_);
    else
        mergeNeighbours();
    QRegion region;
    for (const Run& r : runs_)
        region += motion_ == Motion::vertical ? QRect(r.a0, r.from, r.a1 - r.a0, r.to - r.from)
                                              : QRect(r.from, r.a0, r.to - r.from, r.a1 - r.a0);
    last_.swap(current_);
    std::fill(current_.begin(), current_.end(), std::nullopt);
    return region;
}

void LiveEdgeDamage::forgetLast() { std::fill(last_.begin(), last_.end(), std::nullopt); }

} // namespace tavrix
