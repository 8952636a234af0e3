#pragma once
// The coefficient glide of a ramped state-variable filter, one frame at a time, for kernels
// that interleave it with other work (two filters in series, a dynamic band's control
// blocks). Over R frames g moves geometrically and k and the mix linearly from `current` to
// `target`:
//     r = (gt / gc)^(1/R),  g *= r,  k = max(k + (kt - kc) / R, 1e-4),  m += (mt - m) / R
// with a1..a3 derived per frame. processRampedSVF is this glide over a whole block.

#include "Platform/RealtimeAnnotations.hpp"
#include "Tavrix/DSP/SVFCoeffs.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix {

class SVFGlide {
public:
    /// A glide that stays where it is, to be assigned one later.
    SVFGlide() = default;

    SVFGlide(const SVFCoeffs& current, const SVFCoeffs& target, int rampFrames) noexcept TAVRIX_NONBLOCKING {
        const double gc = std::max(current.g, SVFCoeffs::minG);
        const double kc = std::max(current.k, SVFCoeffs::minK);
        const double gt = std::max(target.g, SVFCoeffs::minG);
        const double R = std::max(rampFrames, 1);
        r_ = std::fabs(gt - gc) > 1e-14 ? std::pow(gt / gc, 1 / R) : 1.0;
        kStep_ = (target.k - kc) / R;
        m0Step_ = (target.m0 - current.m0) / R;
        m1Step_ = (target.m1 - current.m1) / R;
        m2Step_ = (target.m2 - current.m2) / R;
        c_ = current;
        c_.g = gc;
        c_.k = kc;
    }

    /// Advances one frame and returns the coefficients to filter it with.
    const SVFCoeffs& step() noexcept TAVRIX_NONBLOCKING {
        c_.g = c_.g * r_;
        c_.k = std::max(c_.k + kStep_, SVFCoeffs::minK);
        c_.a1 = 1 / ((c_.g + c_.k) * c_.g + 1);
        c_.a2 = c_.g * c_.a1;
        c_.a3 = c_.g * c_.a2;
        c_.m0 += m0Step_;
        c_.m1 += m1Step_;
        c_.m2 += m2Step_;
        return c_;
    }

    /// g's factor per frame and the increments of k and the mix, for a kernel that runs the
    /// same steps in another form (two lanes at once, say) from at() and hands back the values
    /// it reached with resume().
    struct Rates {
        double g, k, m0, m1, m2;
    };
    Rates rates() const noexcept TAVRIX_NONBLOCKING { return {r_, kStep_, m0Step_, m1Step_, m2Step_}; }
    const SVFCoeffs& at() const noexcept TAVRIX_NONBLOCKING { return c_; }
    void resume(const SVFCoeffs& at) noexcept TAVRIX_NONBLOCKING { c_ = at; }

    /// The glided values as a coefficient record to keep between blocks: g clamped to its
    /// range, k capped, a1..a3 recomputed; the identity when anything is not finite.
    SVFCoeffs stored() const noexcept TAVRIX_NONBLOCKING {
        SVFCoeffs s;
        s.g = std::clamp(c_.g, SVFCoeffs::minG, SVFCoeffs::maxG);
        s.k = std::min(c_.k, SVFCoeffs::maxK);
        s.a1 = 1 / ((s.g + s.k) * s.g + 1);
        s.a2 = s.g * s.a1;
        s.a3 = s.g * s.a2;
        s.m0 = c_.m0;
        s.m1 = c_.m1;
        s.m2 = c_.m2;
        const bool finite = std::isfinite(s.g) && std::isfinite(s.k) && std::isfinite(s.a1) && std::isfinite(s.a2) &&
                            std::isfinite(s.a3) && std::isfinite(s.m0) && std::isfinite(s.m1) && std::isfinite(s.m2);
        return finite ? s : SVFCoeffs::identity;
    }

private:
    SVFCoeffs c_;
    double r_ = 1;
    double kStep_ = 0;
    double m0Step_ = 0;
    double m1Step_ = 0;
    double m2Step_ = 0;
};

/// One stereo frame through a filter, in place.
inline void svfStepFrame(const SVFCoeffs& c, double* frame, SVFStereoState& s) noexcept TAVRIX_NONBLOCKING {
    frame[0] = svfStep(c, frame[0], s.ic1[0], s.ic2[0]);
    frame[1] = svfStep(c, frame[1], s.ic1[1], s.ic2[1]);
}

} // namespace tavrix
