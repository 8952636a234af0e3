/*
 * Checks which region LiveEdgeDamage asks to repaint as an edge moves, and whether copies made by
 * LayerImageCache match, pixel for pixel, what QPainter gives when it draws the whole image under
 * a clip. The damage tests mark spans, call commit and compare the region it returns; each commit
 * also turns the current spans into the last frame's, so the order of calls is part of the test.
 * The cache tests build a reference with a plain painter, paint the same exposure through the
 * cache and compare. Several copy once or twice beforehand, so that the checked copy already uses
 * what the cache learned about its pixels.
 */
#include "TavrixUI/Common/LayerImageCache.hpp"
#include "TavrixUI/Common/LiveEdgeDamage.hpp"
#include "TavrixUI/Common/Model/DirectPixelWriters.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <utility>
#include <vector>

using namespace tavrix;

namespace {

// Cutting the region down to r must give r back whole. QRegion::contains(QRect) would not do here,
// as it is already true when the two merely overlap. An empty r gives true.
bool covers(const QRegion& region, const QRect& r) { return region.intersected(r) == QRegion(r); }

/// Whether a copy under `exposed` draws any ink.
struct InkCase {
    // Goes into the failure message only, to tell which row of a table failed.
    const char* name;
    // In the layer's own coordinates, whatever ratio the image is rendered at; it may be empty,
    // and then no ink is expected.
    QRegion exposed;
    // The answer expected from LayerImageCache::inks for this region.
    bool inks;
};

/// `layer` drawn by the painter over `under` at `shift`, clipped to `exposure`.
QImage drawnAt(const QImage& under, const QImage& layer, QPoint shift, const QRegion& exposure) {
    // The two images share pixels until the painter opens this one for writing and detaches it, so
    // the caller can use the same background again for the next case.
    QImage out = under;
    QPainter p(&out);
    // Must come before the clip is set: the clip is taken in the coordinates valid at that moment,
    // so exposure stays in the layer's coordinates and moves along with the image. With a shift of
    // (14, 53), the exposed pixel (0, 0) lands on (14, 53).
    p.translate(shift);
    p.setClipRegion(exposure);
    p.drawImage(0, 0, layer);
    return out;
}

} // namespace

TEST(LiveEdgeDamage, EachLaneRepaintsTheHullOfTheLastAndTheNewEdgeAndNothingElse) {
    LiveEdgeDamage damage(LiveEdgeDamage::Motion::vertical, 10);
    damage.resize({100, 200});
    // The first pair names pixels across the lanes, both included, so 0 to 9 is exactly the first
    // lane of 10. The second pair is the span along the motion with its end excluded: 50 to 52 is
    // two rows.
    damage.mark(0, 9, 50, 52);
    const QRegion first = damage.commit(0);
    EXPECT_TRUE(covers(first, QRect(0, 50, 10, 2)));
    // The edge drops from 50 to 150 in the first lane: everything between changed.
    damage.mark(0, 9, 150, 151);
    const QRegion moved = damage.commit(0);
    // The last span was 50 to 52 and the new one is 150 to 151, so their hull runs from 50 up to
    // 151, which is 101 rows. With a margin of 0 nothing beyond it is expected.
    EXPECT_TRUE(covers(moved, QRect(0, 50, 10, 101)));
    EXPECT_FALSE(moved.intersects(QRect(0, 0, 10, 49)));
    EXPECT_FALSE(moved.intersects(QRect(0, 152, 10, 48)));
    EXPECT_FALSE(moved.intersects(QRect(60, 0, 40, 200))) << "lanes nobody marked stay";
    // Unmarked now: the lane still repaints where the edge was last.
    const QRegion gone = damage.commit(0);
    EXPECT_TRUE(covers(gone, QRect(0, 150, 10, 1)));
    EXPECT_TRUE(damage.commit(0).isEmpty());
}

TEST(LiveEdgeDamage, AHorizontalEdgeMovesAlongItsRowAndForgettingDropsTheLastFrame) {
    LiveEdgeDamage damage(LiveEdgeDamage::Motion::horizontal, 2);
    damage.resize({300, 16});
    // With horizontal motion the pairs swap axes: the first is rows, the second columns. Rows 2 to
    // 6 touch the lanes 1, 2 and 3 of two rows each.
    damage.mark(2, 6, 99, 101);
    damage.commit(1);
    damage.mark(2, 6, 199, 201);
    const QRegion r = damage.commit(1);
    // The hull of 99 to 101 and 199 to 201 is 102 columns wide, and the margin of 1 widens it to
    // 98 up to 202. The two checks below begin a column further out, at 96 and 203.
    EXPECT_TRUE(covers(r, QRect(99, 2, 102, 4)));
    EXPECT_FALSE(r.intersects(QRect(0, 2, 97, 4)));
    EXPECT_FALSE(r.intersects(QRect(203, 0, 97, 16)));
    // Stands for a full repaint: the span at 199 no longer needs erasing, so the next commit may
    // only cover the new mark around 49 to 51. Without the call the hull would stretch back to the
    // old edge.
    damage.forgetLast();
    damage.mark(2, 6, 49, 51);
    const QRegion after = damage.commit(1);
    EXPECT_FALSE(after.intersects(QRect(60, 0, 240, 16))) << "the spans before the full repaint are gone";
}

TEST(LiveEdgeDamage, WithACostPerRectangleTheLanesGroupTheCheapestWay) {
    struct Case {
        const char* name;
        // The price of one more rectangle, in the same unit as area, so that it can be weighed
        // against the extra pixels a merged rectangle repaints.
        int64_t rectCost;
        std::vector<QRect> expected;
    };
    // Lanes of 10 across a 100 x 200 layer: two low lanes, an empty one, then two high lanes.
    // Apart they cost 2 x 20 x 10 pixels and two rectangles; together 50 x 110 and one.
    for (const Case& c : {Case{"cheap rectangles", 500, {QRect(0, 0, 20, 10), QRect(30, 100, 20, 10)}},
                          Case{"dear rectangles", 10'000, {QRect(0, 0, 50, 110)}},
                          Case{"nearly even", 5'000, {QRect(0, 0, 20, 10), QRect(30, 100, 20, 10)}},
                          Case{"just dearer", 5'200, {QRect(0, 0, 50, 110)}}}) {
        // Merging adds 5,500 - 400 = 5,100 pixels and saves one rectangle, so 5,100 is the turning
        // point. At 5,000 apart costs 400 + 10,000 = 10,400 against 10,500 together; at 5,200 it
        // is 10,800 against 10,700, and the single hull wins, taking in the empty lane between.
        LiveEdgeDamage damage(LiveEdgeDamage::Motion::vertical, 10, c.rectCost);
        damage.resize({100, 200});
        damage.mark(0, 19, 0, 10);
        damage.mark(30, 49, 100, 110);
        const QRegion region = damage.commit(0);
        QRegion expected;
        // Adding to a QRegion unites, so the comparison depends on the covered pixels and not on
        // the order or number of rectangles returned.
        for (const QRect& r : c.expected) expected += r;
        EXPECT_EQ(region, expected) << c.name;
    }

    // A lane the edge left this frame still counts with its last span; each frame is grouped anew.
    LiveEdgeDamage damage(LiveEdgeDamage::Motion::vertical, 10, 500);
    damage.resize({100, 200});
    damage.mark(0, 9, 0, 10);
    damage.mark(80, 89, 0, 10);
    damage.commit(0);
    damage.mark(0, 9, 0, 10);
    damage.mark(10, 19, 5, 12);
    // The first two lanes cost 100 + 70 + 2 x 500 = 1,170 apart and 20 x 12 + 500 = 740 together,
    // so they merge. The lane at 80 has only its last span; joining it would cost 90 x 12 + 500 =
    // 1,580 against 740 + 600 = 1,340, so it stays apart.
    EXPECT_EQ(damage.commit(0), QRegion(0, 0, 20, 12) + QRegion(80, 0, 10, 10));
}

namespace {

// Every grouping of the lanes tried, with no shortcut: the least area plus rectCost per
// rectangle, and of equal costs the one whose last group starts latest.
QRegion cheapestGroupingByTryingAll(const std::vector<QRect>& lanes, int64_t rectCost) {
    // Groups are runs of neighbouring entries, so lanes must come in order from left to right. An
    // empty list skips both loops and gives an empty region.
    const size_t n = lanes.size();
    // Widened to 64 bits before multiplying, like the costs it is added to.
    const auto area = [](const QRect& r) { return int64_t(r.width()) * r.height(); };
    // best[j] is the least cost of covering the first j lanes, and start[j] the index of the first
    // lane in the last group of that solution. best[0] is 0, since no lanes need no rectangle.
    std::vector<int64_t> best(n + 1, 0);
    std::vector<size_t> start(n + 1, 0);
    for (size_t j = 1; j <= n; ++j) {
        // Begins with the last lane as a group of its own; the inner loop then lets that group
        // grow to the left one lane at a time, so the hull only ever needs one more union.
        best[j] = best[j - 1] + area(lanes[j - 1]) + rectCost;
        start[j] = j - 1;
        QRect hull = lanes[j - 1];
        for (size_t g = j - 1; g > 0; --g) {
            hull = hull.united(lanes[g - 1]);
            // The strict comparison settles ties: g runs downwards, so of equal costs the group
            // that starts latest was found first and stays. With <= the earliest start would win,
            // and the region could differ at the same cost.
            if (const int64_t cost = best[g - 1] + area(hull) + rectCost; cost < best[j]) {
                best[j] = cost;
                start[j] = g - 1;
            }
        }
    }
    QRegion region;
    // Walks the solution backwards, from the last group to the one that starts at lane 0. start[j]
    // is always below j, so the loop ends.
    for (size_t j = n; j > 0; j = start[j]) {
        QRect hull = lanes[j - 1];
        // The hull already holds lane j - 1, so the loop stops before it; for a group of one lane
        // it does not run.
        for (size_t k = start[j]; k + 1 < j; ++k) hull = hull.united(lanes[k]);
        region += hull;
    }
    return region;
}

} // namespace

TEST(LiveEdgeDamage, GroupingWithACostGivesTheRegionOfTryingEveryGrouping) {
    // Spectrum-like edges (a random walk, sometimes a gap) and wild ones, over the last frame's.
    constexpr int laneSize = 12, margin = 2, width = 940, height = 660;
    // Rounded up so that a partial lane counts: (940 + 11) / 12 = 79 lanes, the last of which
    // reaches past the layer and is cut at 940.
    const int laneCount = (width + laneSize - 1) / laneSize;
    uint32_t state = 2024;
    const auto next = [&state](int below) {
        // Unsigned arithmetic wraps by definition, so the sequence is the same on each run.
        // Adding, removing or reordering calls of next changes all the frames that follow.
        state = state * 1664525u + 1013904223u;
        return int((state >> 8) % uint32_t(below));
    };
    // The costs span both ends. At 0 only area counts, and merging can still win because
    // neighbours overlap by their margins. At 1,000,000 one rectangle beats any split, as the
    // whole layer is just 940 x 660 = 620,400 pixels.
    for (const int64_t rectCost : {int64_t(0), int64_t(500), int64_t(14'000), int64_t(60'000), int64_t(1'000'000)}) {
        LiveEdgeDamage damage(LiveEdgeDamage::Motion::vertical, laneSize, rectCost);
        damage.resize({width, height});
        using Spans = std::vector<std::optional<std::pair<int, int>>>;
        Spans last(static_cast<size_t>(laneCount));
        for (int frame = 0; frame < 60; ++frame) {
            // Every third frame draws each span independently, so neighbouring lanes share little
            // and long hulls become expensive; the other frames follow a connected walk.
            const bool wild = frame % 3 == 2;
            Spans spans(static_cast<size_t>(laneCount));
            int y = 100 + next(400);
            for (int lane = 0; lane < laneCount; ++lane) {
                // The walk moves by -30 to 30 rows per lane and goes on through gaps. The bound
                // leaves 40 rows below, so that a span of at most 40 rows ends inside the layer.
                y = std::clamp(y + next(61) - 30, 0, height - 40);
                // About one lane in ten stays unmarked. If the last frame had a span there the
                // lane still counts through that one; if neither frame did, it is left out further
                // down.
                if (next(10) == 0) continue;
                const int top = wild ? next(height - 40) : y;
                const int bottom = top + 1 + (wild ? next(40) : next(12));
                spans[size_t(lane)] = {top, bottom};
                damage.mark(lane * laneSize, lane * laneSize + laneSize - 1, top, bottom);
            }
            std::vector<QRect> lanes;
            // Rebuilds by hand the rectangle commit has to start from for each lane: the hull of
            // both frames' spans, widened by the margin on all sides and cut to the layer.
            for (int lane = 0; lane < laneCount; ++lane) {
                const auto& a = last[size_t(lane)];
                const auto& b = spans[size_t(lane)];
                if (!a && !b) continue;
                // Where one frame has no span, the other frame's bound takes its place, so min and
                // max then return that single span unchanged. At least one exists after the check
                // above.
                const int lo = std::min(a ? a->first : b->first, b ? b->first : a->first);
                const int hi = std::max(a ? a->second : b->second, b ? b->second : a->second);
                // The margin also widens across the lanes, so neighbours overlap: lane 0 covers
                // columns 0 up to 14 and lane 1 columns 10 up to 26, four in common.
                const int left = std::max(lane * laneSize - margin, 0);
                const int right = std::min((lane + 1) * laneSize + margin, width);
                // A QRect built from two points includes both corners, hence the - 1 on the
                // excluded right and bottom ends.
                lanes.push_back(QRect(QPoint(left, std::max(lo - margin, 0)),
                                      QPoint(right - 1, std::min(hi + margin, height) - 1)));
            }
            ASSERT_EQ(damage.commit(margin), cheapestGroupingByTryingAll(lanes, rectCost))
                << "cost " << rectCost << ", frame " << frame;
            // Mirrors what commit has just done. Gaps are carried over too, so a lane unmarked for
            // two frames in a row drops out.
            last = spans;
        }
    }
}

TEST(LayerImageCache, DrawsOnceUntilInvalidatedOrResizedAndCopiesOnlyWhereItHasInk) {
    LayerImageCache cache;
    int draws = 0;
    // The callback counts how often the cache really renders. It also declares its ink while it is
    // being run, which is how the cache learns the bounds that belong to this rendering.
    const auto draw = [&](QPainter& p) {
        ++draws;
        p.fillRect(QRect(10, 10, 20, 20), Qt::red);
        cache.setInkBounds(QRect(10, 10, 20, 20));
    };
    QImage target(100, 100, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    {
        QPainter p(&target);
        cache.paint(p, QRegion(0, 0, 100, 100), {100, 100}, 1, draw);
        // Same size and ratio as before, so this copy must reuse the image although it asks for
        // another region.
        cache.paint(p, QRegion(0, 0, 15, 15), {100, 100}, 1, draw);
    }
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(target.pixelColor(20, 20), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(50, 50), QColor(Qt::white));
    cache.invalidate();
    // Three renderings follow the first: one after invalidate, one for the new width and one for
    // the new ratio, which makes four. The call with unchanged size and ratio below must not add a
    // fifth.
    cache.image({100, 100}, 1, draw);
    cache.image({120, 100}, 1, draw);
    cache.image({120, 100}, 2, draw);
    EXPECT_EQ(draws, 4);
    // The size is given in layer units and the image is in device pixels: 120 x 100 at ratio 2
    // gives 240 x 200.
    EXPECT_EQ(cache.image({120, 100}, 2, draw).size(), QSize(240, 200));
    EXPECT_EQ(cache.renderCount(), 4u);
}

TEST(ColumnStrips, CutTheRegionWhereAnyRectangleStartsOrEndsAndCoverItExactlyOnce) {
    struct Case {
        const char* name;
        std::vector<QRect> rects;  // the region, as united
        // From left to right, and from top to bottom within the same columns. For the lanes that
        // overlap, the cuts fall at 0, 20, 24 and 40, and the middle strip joins rows 10 to 40 and
        // 25 to 55 into 45 rows.
        std::vector<QRect> strips; // in order
    };
    const std::vector<Case> cases = {
        {"one rectangle", {QRect(10, 20, 30, 40)}, {QRect(10, 20, 30, 40)}},
        {"two lanes side by side at different rows",
         {QRect(0, 10, 20, 30), QRect(20, 25, 20, 30)},
         {QRect(0, 10, 20, 30), QRect(20, 25, 20, 30)}},
        {"two lanes overlapping by four columns",
         {QRect(0, 10, 24, 30), QRect(20, 25, 20, 30)},
         {QRect(0, 10, 20, 30), QRect(20, 10, 4, 45), QRect(24, 25, 16, 30)}},
        {"a rectangle under a wider one",
         {QRect(0, 0, 40, 10), QRect(10, 10, 10, 10)},
         {QRect(0, 0, 10, 10), QRect(10, 0, 10, 20), QRect(20, 0, 20, 10)}},
        {"two apart in one strip", {QRect(0, 0, 10, 10), QRect(0, 30, 10, 10)}, {QRect(0, 0, 10, 10), QRect(0, 30, 10, 10)}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        QRegion region;
        for (const QRect& r : c.rects) region += r;
        const std::vector<QRect> strips = columnStrips(region);
        EXPECT_EQ(strips, c.strips) << c.name;
        QRegion covered;
        // No strip may meet the ones before it, and together they must equal the region. Both
        // checks are needed: a translucent layer would be blended twice where strips overlap, and
        // left out where one is missing.
        for (const QRect& s : strips) {
            EXPECT_FALSE(covered.intersects(s)) << c.name << ": strips overlap";
            covered += s;
        }
        EXPECT_EQ(covered, region) << c.name;
    }
}

TEST(LayerImageCache, CopiesWhereItsHintProvesOpaqueGiveTheVeryPixelsOfABlend) {
    // Left half opaque, right half translucent; the target's pixels differ from column to column.
    const auto draw = [](QPainter& p) {
        p.fillRect(QRect(0, 0, 50, 40), QColor(30, 140, 200));
        p.fillRect(QRect(50, 0, 50, 40), QColor(200, 60, 20, 120));
    };
    QImage under(100, 40, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < under.height(); ++y)
        for (int x = 0; x < under.width(); ++x) under.setPixelColor(x, y, QColor(x * 2, 255 - x, y * 5, 255));
    QImage layer(100, 40, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        draw(p);
    }
    QImage blended = under;
    {
        QPainter p(&blended);
        p.drawImage(0, 0, layer);
    }
    struct Case {
        const char* name;
        QRegion hint;
        // Whether the hint is borne out by the drawn pixels. One that reaches even partly into
        // translucent pixels is dropped as a whole: columns 40 to 60 include ten translucent ones,
        // and opaqueArea is then empty.
        bool holds;
    };
    const std::vector<Case> cases = {
        {"the opaque half", QRegion(0, 0, 50, 40), true},
        {"part of it", QRegion(10, 5, 20, 20), true},
        {"reaching into the translucent half", QRegion(40, 0, 20, 40), false},
        {"none", QRegion(), false},
    };
    for (const Case& c : cases) {
        LayerImageCache cache;
        QImage target = under;
        {
            QPainter p(&target);
            // The region leaves out a block that crosses the border between the halves at column
            // 50. The second paint fills exactly that block, so each translucent pixel is blended
            // once over the two calls.
            cache.paint(p, QRegion(0, 0, 100, 40) - QRegion(20, 10, 40, 5), {100, 40}, 1, [&](QPainter& q) {
                draw(q);
                cache.setOpaqueHint(c.hint);
            });
            // The empty drawing shows that the image is reused: a new rendering here would leave
            // the block without ink and the comparison below would fail.
            cache.paint(p, QRegion(20, 10, 40, 5), {100, 40}, 1, [](QPainter&) {});
        }
        EXPECT_EQ(cache.opaqueArea(), c.holds ? c.hint : QRegion()) << c.name;
        EXPECT_EQ(target, blended) << c.name;
    }
}

TEST(LayerImageCache, DrawnOnAPoolThreadGivesThePixelsOfADrawingHereAndNestsWithoutAHandOff) {
    // A wide antialiased stroke: the raster engine splits its span batches between threads
    // unless it already runs on one of the pool's.
    QPainterPath wave;
    wave.moveTo(0, 60);
    // Two sines of different period make a long, irregular outline with a vertex at every column,
    // which gives the rasteriser many short antialiased spans.
    for (int x = 1; x <= 600; ++x) wave.lineTo(x, 60 + 40 * std::sin(x / 23.0) * std::cos(x / 71.0));
    const auto draw = [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(wave, QColor(40, 160, 90, 60));
        p.strokePath(wave, QPen(QColor(230, 90, 40, 200), 2.25, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    };
    LayerImageCache here;
    const QImage expected = here.image({600, 120}, 1, draw);

    LayerImageCache pooled;
    pooled.setDrawnOnPoolThread(true);
    QThread* outer = nullptr;
    QThread* nested = nullptr;
    // Both thread pointers are written on the pool's thread and read here once image has returned,
    // so the call has to wait for the drawing to finish.
    const QImage& got = pooled.image({600, 120}, 1, [&](QPainter& p) {
        outer = QThread::currentThread();
        // Called from a thread that already belongs to the pool, this has to run in place, so
        // nested must equal outer and not name another worker.
        paintOnPoolThread([&] { nested = QThread::currentThread(); });
        draw(p);
    });
    EXPECT_EQ(got, expected);
    // Must stop the test if the callback never ran: a null pointer would pass the next check,
    // since it too differs from the current thread.
    ASSERT_NE(outer, nullptr);
    EXPECT_NE(outer, QThread::currentThread());
    EXPECT_TRUE(QThreadPool::globalInstance()->contains(outer));
    EXPECT_EQ(nested, outer);
}

TEST(LayerImageCache, ARedrawGivesTheImageOfAFreshCacheWhereverTheInkMoved) {
    // Each drawing fills its own rectangle and declares it; the redraw clears only the last ink.
    struct Step {
        const char* name;
        // Both what the step fills and what it declares as ink. The colour is translucent, so old
        // ink left behind shows, and so does old ink painted over, which would come out denser.
        QRect ink;
        qreal dpr;
    };
    const std::vector<Step> steps = {
        {"first", QRect(10, 10, 30, 20), 1},
        {"moved apart", QRect(60, 40, 25, 15), 1},
        {"overlapping the last", QRect(50, 30, 30, 30), 1},
        {"the whole image", QRect(0, 0, 100, 80), 1},
        {"a sliver", QRect(20, 70, 5, 3), 1},
        {"at twice the ratio", QRect(30, 5, 11, 9), 2},
        {"again at twice", QRect(3, 50, 40, 7), 2},
    };
    LayerImageCache kept;
    for (const Step& s : steps) {
        // Built per cache because the drawing must declare its ink on the cache that is rendering
        // it; the kept and the fresh one each get their own.
        const auto draw = [&](LayerImageCache& cache) {
            return [&](QPainter& p) {
                p.fillRect(s.ink, QColor(20, 120, 220, 160));
                cache.setInkBounds(s.ink);
            };
        };
        // Size and ratio mostly stay the same from step to step, so without this call the kept
        // cache would return the previous step's image.
        kept.invalidate();
        const QImage& got = kept.image({100, 80}, s.dpr, draw(kept));
        LayerImageCache fresh;
        EXPECT_EQ(got, fresh.image({100, 80}, s.dpr, draw(fresh))) << s.name;
    }
}

TEST(LayerImageCache, CopiesCutToTheInkTheyFindGiveTheVeryPixelsOfTheWholeImageBlended) {
    // Single translucent pixels on the first and last rows and columns of the ink map's bands,
    // a stroke across them, and clear space between: each copy after the first reads the map.
    const auto draw = [](QPainter& p) {
        for (const QPoint& at : {QPoint(7, 3), QPoint(8, 4), QPoint(63, 35), QPoint(0, 0), QPoint(99, 59), QPoint(40, 20)})
            p.fillRect(QRect(at, QSize(1, 1)), QColor(200, 40, 90, 130));
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(20, 130, 220, 200), 1.3));
        p.drawLine(QPointF(12.3, 47.6), QPointF(71.8, 52.2));
    };
    QImage under(100, 60, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < under.height(); ++y)
        for (int x = 0; x < under.width(); ++x) under.setPixelColor(x, y, QColor(x * 2, 250 - y * 3, (x * y) % 256, 255));
    // The regions are cut against the points drawn above: one holds exactly (8, 4), the next takes
    // in (7, 3), (8, 4) and (63, 35), and the last leaves out the corners (0, 0) and (99, 59) by
    // one pixel on each side.
    const std::vector<QRegion> exposures = {
        QRegion(0, 0, 100, 60),
        QRegion(8, 4, 1, 1),
        QRegion(7, 3, 2, 2) + QRegion(63, 33, 5, 3),
        QRegion(30, 10, 40, 15),
        QRegion(60, 35, 40, 25),
        QRegion(10, 45, 20, 5) + QRegion(70, 50, 3, 4),
        QRegion(1, 1, 98, 58),
    };
    for (const qreal dpr : {1.0, 2.0}) {
        LayerImageCache cache;
        const QImage& layer = cache.image({100, 60}, dpr, draw);
        for (size_t i = 0; i < exposures.size(); ++i) {
            QImage expected = under;
            {
                QPainter p(&expected);
                p.setClipRegion(exposures[i]);
                // The target stays at ratio 1, so for a layer at ratio 2 this scales 200 x 120
                // pixels into 100 x 60. The cache has to match that scaling at the cut edges as
                // well.
                p.drawImage(QRectF(0, 0, 100, 60), layer);
            }
            QImage target = under, inOneDraw = under;
            {
                QPainter p(&target);
                cache.paint(p, exposures[i], {100, 60}, dpr, draw);
            }
            {
                // Taller than a handle: copied rectangle by rectangle all the same.
                QPainter p(&inOneDraw);
                // This painter is already clipped to the exposure, while the one given to paint
                // has no clip and relies on the region argument alone.
                p.setClipRegion(exposures[i]);
                cache.paintInOneDraw(p, exposures[i], {100, 60}, dpr, draw);
            }
            EXPECT_EQ(target, expected) << "ratio " << dpr << ", exposure " << i;
            EXPECT_EQ(inOneDraw, expected) << "in one draw, ratio " << dpr << ", exposure " << i;
        }
    }
}

TEST(LayerImageCache, CopiesOverRowsThatRepeatGiveTheVeryPixelsOfACopyAtEveryShift) {
    // A canvas in bands of identical rows, rows that differ only in their last columns, grid
    // columns, and translucent corners outside the opaque hint.
    const auto draw = [](QPainter& p) {
        // Each band has seven rows, the last only one. Row 21 is then changed in columns 86 to 89
        // and rows 30 and 31 in column 89 alone, so rows compared without their last pixels would
        // wrongly pass as equal.
        for (int y = 0; y < 50; ++y) p.fillRect(QRect(0, y, 90, 1), QColor(240 - (y / 7) * 9, 244 - (y / 7) * 5, 250));
        p.fillRect(QRect(86, 21, 4, 1), QColor(10, 200, 30));
        p.fillRect(QRect(89, 30, 1, 2), QColor(200, 10, 30));
        for (int x : {9, 33, 34, 70}) p.fillRect(QRect(x, 0, 1, 50), QColor(180, 190, 200));
        // Source mode replaces pixels instead of blending. Under the default mode the translucent
        // fill would stay opaque over the canvas, and the transparent one would change nothing.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(QRect(0, 0, 5, 5), QColor(30, 60, 90, 100));
        p.fillRect(QRect(85, 45, 5, 5), Qt::transparent);
    };
    // The union is the whole image without its four 5 x 5 corners. Two of them are not opaque, so
    // a larger hint would not hold.
    const QRegion hint = QRegion(0, 5, 90, 40) | QRegion(5, 0, 80, 50);
    QImage opaqueUnder(120, 110, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < opaqueUnder.height(); ++y)
        for (int x = 0; x < opaqueUnder.width(); ++x)
            opaqueUnder.setPixelColor(x, y, QColor((x * 7) % 256, (y * 5) % 256, 90, 255));
    const std::vector<QRegion> exposures = {
        QRegion(0, 0, 90, 50),
        QRegion(20, 6, 70, 30),
        QRegion(80, 18, 10, 16) + QRegion(2, 40, 30, 10),
        QRegion(33, 0, 2, 50) + QRegion(60, 7, 1, 1),
    };
    // A window's image of either format, and a painter clipped to the exposure or, as in a paint
    // event, only by the repaint itself.
    for (const QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32})
    for (const bool clipped : {true, false})
    for (const QPoint shift : {QPoint(0, 0), QPoint(14, 53), QPoint(3, 0)}) {
        const QImage under = opaqueUnder.convertToFormat(format);
        LayerImageCache cache;
        const auto drawn = [&](QPainter& p) {
            draw(p);
            cache.setOpaqueHint(hint);
        };
        const QImage layer = cache.image({90, 50}, 1, drawn);
        // Fatal on purpose in its effect: if the hint were dropped, the copies would blend, and
        // the rest would say nothing about opaque rows.
        ASSERT_EQ(cache.opaqueArea(), hint);
        {
            // The first copy; the rows are read at the second.
            QImage first = under;
            QPainter p(&first);
            cache.paint(p, QRegion(0, 0, 90, 50), {90, 50}, 1, drawn);
        }
        for (size_t i = 0; i < exposures.size(); ++i) {
            // The reference is moved by the painter's world transform, the cache's copy by its
            // window; both put layer pixel (0, 0) on the device pixel shift.
            const QImage expected = drawnAt(under, layer, shift, exposures[i]);
            QImage target = under;
            {
                QPainter p(&target);
                // Shifts the device as a widget's place in its window does, the world staying as it is.
                p.setWindow(QRect(-shift, target.size()));
                if (clipped) p.setClipRegion(exposures[i]);
                cache.paint(p, exposures[i], {90, 50}, 1, drawn);
            }
            EXPECT_EQ(target, expected) << "format " << format << (clipped ? ", clipped" : "") << ", shift "
                                        << shift.x() << "," << shift.y() << ", exposure " << i;
            // The pixels match on either path, so only the recorded outcome tells which one ran.
            // It belongs to the class and not to this cache, so it is read right after the copy it
            // describes.
            EXPECT_EQ(DirectPixelWriters::lastOutcome(DirectWriter::opaqueRowCopy),
                      clipped ? DirectWriterOutcome::clipped : DirectWriterOutcome::direct)
                << "format " << format << (clipped ? ", clipped" : "") << ", exposure " << i;
        }
    }
}

TEST(LayerImageCache, OpaqueRowsWrittenStraightIntoTheImageGiveThePaintersVeryPixelsAndOnlyWhereItMay) {
    EXPECT_TRUE(copiesOpaqueRowsAsThePainter());
    // Bands of identical rows with a few rows apart, grid columns, and translucent corners outside
    // the hint, at the ratio of the target or of another screen.
    const QSize size(90, 70);
    const auto draw = [&](LayerImageCache& cache) {
        return [&cache](QPainter& p) {
            for (int y = 0; y < 70; ++y) p.fillRect(QRect(0, y, 90, 1), QColor(240 - (y / 9) * 9, 230, 250 - y));
            p.fillRect(QRect(0, 17, 90, 1), QColor(120, 40, 30));
            for (int x : {11, 40, 41, 77}) p.fillRect(QRect(x, 0, 1, 70), QColor(180, 190, 200));
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.fillRect(QRect(0, 0, 6, 6), QColor(30, 60, 90, 100));
            p.fillRect(QRect(84, 64, 6, 6), Qt::transparent);
            cache.setOpaqueHint(QRegion(0, 6, 90, 58) | QRegion(6, 0, 78, 70));
        };
    };
    // The hole makes the region more than one rectangle, and its pixels have to keep the target's
    // own colours.
    const QRegion exposure = QRegion(0, 0, 90, 70) - QRegion(30, 20, 25, 9);
    const QPoint shift(7, 4);
    struct Case {
        const char* name;
        bool on;
        // The painter's own clip, when it has one: a copy's region lies within it.
        std::optional<QRegion> clip;
        // The ratio of the image painted on and the one the cache renders at; the last case sets
        // them apart.
        qreal targetDpr, imageDpr;
        // What the last of the copies must report. The pixels have to equal the painter's in each
        // case, whichever outcome it is.
        DirectWriterOutcome outcome;
    };
    const Case cases[] = {
        {"unclipped", true, std::nullopt, 1, 1, DirectWriterOutcome::direct},
        {"clipped", true, exposure + QRegion(30, 20, 5, 5), 1, 1, DirectWriterOutcome::clipped},
        {"switched off", false, std::nullopt, 1, 1, DirectWriterOutcome::switchedOff},
        {"at ratio 2", true, std::nullopt, 2, 2, DirectWriterOutcome::notWholePixelImage},
        {"an image at ratio 2 on a target at 1", true, std::nullopt, 1, 2, DirectWriterOutcome::notWholePixelImage},
    };
    for (const QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32})
        for (const Case& c : cases) {
            DirectPixelWriters& writers = DirectPixelWriters::current();
            // A copy by value of the shared settings, put back at the end of the loop body. The
            // checks in between are non-fatal, so a failed one does not skip the restoring and
            // leave the switch off for other tests.
            const DirectPixelWriters before = writers;
            writers.opaqueRowCopy = c.on;
            QImage under((QSizeF(130, 90) * c.targetDpr).toSize(), format);
            for (int y = 0; y < under.height(); ++y)
                for (int x = 0; x < under.width(); ++x)
                    under.setPixelColor(x, y, QColor((x * 7) % 256, (y * 5) % 256, 90, 60 + (x + y) % 190));
            under.setDevicePixelRatio(c.targetDpr);
            // A deep copy is needed: a plain assignment would share the pixels with under, and the
            // final comparison would then hold a buffer against itself.
            const QImage pristine = under.copy();
            LayerImageCache cache;
            const QImage layer = cache.image(size, c.imageDpr, draw(cache));
            QImage expected = under.copy();
            {
                QPainter p(&expected);
                p.translate(shift);
                p.setClipRegion(exposure);
                p.drawImage(QPointF(), layer);
            }
            // The first copy reads nothing; the second maps the ink and the repeated rows.
            for (int copy = 0; copy < 3; ++copy) {
                QImage target = under;
                {
                    QPainter p(&target);
                    // Shifts the device as a widget's place in its window does, the world staying as it is.
                    p.setWindow(p.window().translated(-shift));
                    // The clip in the table is wider than the exposure by 5 x 5 pixels inside the
                    // hole, so a copy that kept to the clip and not to its own region would fail
                    // the comparison.
                    if (c.clip) p.setClipRegion(*c.clip);
                    cache.paint(p, exposure, size, c.imageDpr, draw(cache));
                }
                EXPECT_TRUE(target == expected) << "format " << format << ", " << c.name << ", copy " << copy;
            }
            EXPECT_EQ(DirectPixelWriters::lastOutcome(DirectWriter::opaqueRowCopy), c.outcome)
                << "format " << format << ", " << c.name;
            // The image the painter drew into had its own pixels: the one it was copied from is as it was.
            EXPECT_TRUE(under == pristine) << "format " << format << ", " << c.name;
            writers = before;
        }
}

TEST(LayerImageCache, TellsWhetherACopyUnderARegionWouldDrawAnyInk) {
    // One translucent pixel and a short line; the drawing declares a rectangle around both.
    const auto draw = [](LayerImageCache& cache) {
        return [&cache](QPainter& p) {
            p.fillRect(QRect(20, 9, 1, 1), QColor(90, 10, 200, 40));
            p.fillRect(QRect(50, 30, 12, 1), QColor(10, 90, 20));
            cache.setInkBounds(QRect(10, 5, 60, 30));
        };
    };
    // The pixel is at (20, 9), and the two blocks around it stop at column 19 and begin at column
    // 21. The line covers columns 50 to 61, so column 61 is its last. The declared ink starts at
    // row 5, below the strip of rows 0 to 3.
    const std::vector<InkCase> cases = {
        {"the whole layer", QRegion(0, 0, 100, 50), true},
        {"the single pixel", QRegion(20, 9, 1, 1), true},
        {"around the pixel, not on it", QRegion(10, 5, 10, 10) + QRegion(21, 10, 10, 10), false},
        {"the line's last pixel", QRegion(61, 30, 30, 1), true},
        {"inside the declared ink, on no pixel", QRegion(25, 15, 20, 14), false},
        {"outside the declared ink", QRegion(0, 0, 100, 4), false},
        {"nothing", QRegion(), false},
    };
    for (const qreal dpr : {1.0, 2.0}) {
        LayerImageCache cache;
        const auto drawn = draw(cache);
        // Left unfilled, because the checks ask the cache about ink and never look at these
        // pixels.
        QImage target(100, 50, QImage::Format_ARGB32_Premultiplied);
        {
            // Two copies: the second reads where the pixels are.
            QPainter p(&target);
            cache.paint(p, QRegion(0, 0, 100, 50), {100, 50}, dpr, drawn);
            cache.paint(p, QRegion(0, 0, 100, 50), {100, 50}, dpr, drawn);
        }
        for (const InkCase& c : cases) EXPECT_EQ(cache.inks(c.exposed, {100, 50}, dpr, drawn), c.inks) << c.name << ", ratio " << dpr;
    }
}

TEST(LayerImageCache, CopiesCutToTheirRectanglesGiveTheRasterEnginesVeryPixelsOfOneBlend) {
    // Random premultiplied pixels with runs of clear and of opaque ones as long as a vector and
    // longer, over a target of random pixels in either 32-bit format, at shifts a widget's place
    // in its window gives; exposures of odd widths leave pixels after the last full vector.
    uint32_t seed = 12345;
    const auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    // Draws each channel between 0 and a, since no channel of a premultiplied pixel may exceed its
    // alpha. An alpha of 0 therefore gives a wholly clear pixel.
    const auto premultiplied = [&](int a) {
        const auto channel = [&] { return int(next() % uint32_t(a + 1)); };
        const int r = channel(), g = channel(), b = channel();
        return qRgba(r, g, b, a);
    };
    // Takes from the shared random sequence, so running it twice gives two different images. The
    // comparison works only if the cache renders once and the copies reuse the image taken as
    // reference.
    const auto draw = [&](QPainter& p) {
        QImage pixels(97, 70, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < pixels.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(pixels.scanLine(y));
            for (int x = 0; x < pixels.width(); ++x) {
                // Cycles through four runs of 11 columns: clear, opaque, then two of random alpha,
                // moved left by 5 every nine rows. In row 0 columns 0 to 10 are clear and 11 to 21
                // opaque; in row 9 the clear run ends at column 5.
                const int run = (x + y / 9 * 5) / 11 % 4;
                row[x] = premultiplied(run == 0 ? 0 : run == 1 ? 255 : int(next() % 256));
            }
        }
        p.drawImage(0, 0, pixels);
    };
    // The two parts of the last region cross in row 60. As a region they are united, so the
    // crossing must be blended once.
    const std::vector<QRegion> exposures = {
        QRegion(0, 0, 97, 70),
        QRegion(3, 2, 9, 5) + QRegion(40, 30, 57, 40),
        QRegion(1, 60, 95, 1) + QRegion(88, 0, 7, 70),
    };
    for (const QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
        QImage under(130, 100, format);
        for (int y = 0; y < under.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(under.scanLine(y));
            for (int x = 0; x < under.width(); ++x) {
                // A target without an alpha channel gets alpha 255, as that format expects its
                // unused byte to be set.
                row[x] = premultiplied(format == QImage::Format_RGB32 ? 255 : int(next() % 256));
            }
        }
        for (const QPoint shift : {QPoint(0, 0), QPoint(13, 21), QPoint(1, 3)}) {
            LayerImageCache cache;
            const QImage layer = cache.image({97, 70}, 1, draw);
            for (size_t i = 0; i < exposures.size(); ++i) {
                const QImage expected = drawnAt(under, layer, shift, exposures[i]);
                QImage target = under;
                {
                    QPainter p(&target);
                    p.setWindow(QRect(-shift, target.size()));
                    cache.paint(p, exposures[i], {97, 70}, 1, draw);
                }
                EXPECT_EQ(target, expected) << "format " << format << ", shift " << shift.x() << "," << shift.y()
                                            << ", exposure " << i;
            }
        }
    }
}

TEST(LayerImageCache, ASmallImageFromItsSecondCopyOnCopiesTheRectangleAroundItsInkAndTheVeryPixels) {
    // A handle's size: a soft dot off the centre, its pixels reaching the declared ink's edge on
    // no side, and one faint pixel apart from it.
    const auto draw = [](LayerImageCache& cache) {
        return [&cache](QPainter& p) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(30, 140, 220, 180));
            p.drawEllipse(QPointF(13.3, 15.6), 6.2, 5.1);
            // An alpha of 3 is almost invisible but still counts as ink, so it must widen the
            // rectangle around the ink up to row 4 and right to column 22.
            p.fillRect(QRect(22, 4, 1, 1), QColor(200, 20, 20, 3));
            cache.setInkBounds(QRect(2, 1, 25, 26));
        };
    };
    // The dot covers about columns 7 to 19 and rows 10 to 20, so with the faint pixel the ink lies
    // in columns 7 to 22 and rows 4 to 20, well inside the declared rectangle. The regions
    // expected to find none stay outside these bounds.
    const std::vector<InkCase> cases = {
        {"the whole image", QRegion(0, 0, 28, 28), true},
        {"the faint pixel alone", QRegion(22, 4, 1, 1), true},
        {"the dot's middle", QRegion(12, 14, 2, 2), true},
        {"left of the dot, inside the declared ink", QRegion(2, 1, 4, 26), false},
        {"below the dot, inside the declared ink", QRegion(2, 23, 25, 4), false},
        {"a strip across the top and one down the right", QRegion(0, 0, 28, 3) + QRegion(24, 0, 4, 28), false},
        {"strips that reach the dot's edge", QRegion(0, 0, 8, 28) + QRegion(0, 20, 28, 8), true},
        {"a round mask's rows", QRegion(0, 0, 28, 28, QRegion::Ellipse) - QRegion(0, 0, 28, 9), true},
    };
    QImage under(28, 28, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < under.height(); ++y)
        for (int x = 0; x < under.width(); ++x) under.setPixelColor(x, y, QColor(x * 9, 250 - y * 8, (x * y) % 256, 255));
    for (const qreal dpr : {1.0, 2.0}) {
        LayerImageCache cache;
        const auto drawn = draw(cache);
        const QImage layer = cache.image({28, 28}, dpr, drawn);
        QImage first = under;
        {
            // Two copies: the second finds the ink.
            QPainter p(&first);
            cache.paint(p, QRegion(0, 0, 28, 28), {28, 28}, dpr, drawn);
            cache.paint(p, QRegion(0, 0, 28, 28), {28, 28}, dpr, drawn);
        }
        for (const InkCase& c : cases) {
            EXPECT_EQ(cache.inks(c.exposed, {28, 28}, dpr, drawn), c.inks) << c.name << ", ratio " << dpr;
            QImage expected = under;
            {
                QPainter p(&expected);
                p.setClipRegion(c.exposed);
                p.drawImage(QRectF(0, 0, 28, 28), layer);
            }
            QImage target = under, inOneDraw = under;
            {
                QPainter p(&target);
                cache.paint(p, c.exposed, {28, 28}, dpr, drawn);
            }
            {
                // A paint event's painter: clipped to the region it is handed.
                QPainter p(&inOneDraw);
                p.setClipRegion(c.exposed);
                cache.paintInOneDraw(p, c.exposed, {28, 28}, dpr, drawn);
            }
            EXPECT_EQ(target, expected) << c.name << ", ratio " << dpr;
            EXPECT_EQ(inOneDraw, expected) << c.name << ", in one draw, ratio " << dpr;
        }
        // image, inks and both ways of painting must all have been served by the same rendering.
        EXPECT_EQ(cache.renderCount(), 1u);
    }
}

TEST(LayerImageCache, CopiesAtEveryRatioWriteEveryPixelTheirRegionCoversAsTheWholeImageClippedToIt) {
    // An opaque drawing, so that every pixel a copy reaches differs from the target's mark, and
    // one of translucent strokes over clear space, whose copies blend; both with odd sizes.
    const QSize size(97, 61);
    const auto opaque = [&](LayerImageCache& cache) {
        return [&cache, size](QPainter& p) {
            // The stripes are three columns wide and the last one reaches past column 97, where
            // the image cuts it off. Their red is at least 40, so none can be mistaken for the
            // mark.
            for (int x = 0; x < size.width(); x += 3)
                p.fillRect(QRect(x, 0, 3, size.height()), QColor(40 + x * 2, 200 - x, (x * 37) % 256));
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(QColor(250, 250, 90), 2.3));
            p.drawLine(QPointF(3.3, 50.2), QPointF(91.7, 8.6));
            cache.setOpaqueHint(QRegion(QRect(QPoint(), size)));
        };
    };
    const auto strokes = [](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(20, 130, 220, 200), 1.7));
        p.drawLine(QPointF(2.6, 40.1), QPointF(94.2, 12.7));
        p.setPen(QPen(QColor(220, 90, 20, 120), 4.1));
        p.drawLine(QPointF(10.2, 5.5), QPointF(60.8, 58.3));
    };
    const QColor mark(1, 2, 3);
    // The seed is fixed, but how uniform_int_distribution turns it into numbers is up to the
    // standard library, so regions can differ between platforms.
    std::mt19937 random(103);
    const auto between = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    // A window's image of either format: an opaque drawing's rows are copied into both.
    for (const QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32})
    for (const qreal dpr : {1.0, 1.25, 1.5, 1.75, 2.0})
        for (const bool isOpaque : {true, false}) {
            LayerImageCache cache;
            // Naming the type on one arm gives both arms a common one; the two lambdas have
            // unrelated types and the expression would not compile without it.
            const LayerImageCache::Draw draw = isOpaque ? LayerImageCache::Draw(opaque(cache)) : strokes;
            const QImage layer = cache.image(size, dpr, draw);
            const auto blank = [&] {
                // At a fractional ratio the size is rounded, 97 x 61 at 1.25 becoming 121 x 76,
                // and layer edges fall between device pixels: column 3 starts at 3.75. Which
                // pixels a region then covers is what has to match.
                QImage image((QSizeF(size) * dpr).toSize(), format);
                image.setDevicePixelRatio(dpr);
                image.fill(mark);
                return image;
            };
            for (int i = 0; i < 150; ++i) {
                QRegion region;
                for (int n = between(1, 4); n > 0; --n) {
                    const int x = between(0, size.width() - 1), y = between(0, size.height() - 1);
                    // Width and height are limited by the chosen corner, so each rectangle holds
                    // at least one pixel and stays inside the layer. The rectangles may overlap,
                    // and the region unites them.
                    region += QRect(x, y, between(1, size.width() - x), between(1, size.height() - y));
                }
                QImage expected = blank(), covered = blank(), target = blank();
                {
                    QPainter p(&expected);
                    p.setClipRegion(region);
                    p.drawImage(QPointF(), layer);
                }
                {
                    QPainter p(&covered);
                    p.setClipRegion(region);
                    // Filling white under the same clip records which device pixels the painter
                    // counts as covered, independently of the layer and the cache.
                    p.fillRect(QRect(QPoint(), size), Qt::white);
                }
                {
                    QPainter p(&target);
                    cache.paint(p, region, size, dpr, draw);
                }
                // Only an opaque drawing can be checked this way, because the strokes leave the
                // mark showing through their clear space. It finds gaps even where the reference
                // itself has them.
                if (isOpaque) {
                    int unwritten = 0;
                    for (int y = 0; y < target.height(); ++y)
                        for (int x = 0; x < target.width(); ++x)
                            if (covered.pixelColor(x, y) == Qt::white && target.pixelColor(x, y) == mark) ++unwritten;
                    ASSERT_EQ(unwritten, 0) << "ratio " << dpr << ", copy " << i;
                }
                ASSERT_TRUE(target == expected) << "format " << format << ", ratio " << dpr
                                                << (isOpaque ? ", opaque" : ", strokes") << ", copy " << i;
            }
        }
}
