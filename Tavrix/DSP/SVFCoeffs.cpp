#include "Tavrix/DSP/SVFCoeffs.hpp"

#include <algorithm>

namespace tavrix {

namespace {

inline void stepFrame(const SVFCoeffs& c, double* frame, SVFStereoState& s) noexcept TAVRIX_NONBLOCKING {
    frame[0] = svfStep(c, frame[0], s.ic1[0], s.ic2[0]);
    frame[1] = svfStep(c, frame[1], s.ic1[1], s.ic2[1]);
}

} // namespace

void processRampedSVF(double* buffer, int frameCount, int rampRemaining, SVFCoeffs& current, const SVFCoeffs& target,
                      SVFStereoState& state) noexcept TAVRIX_NONBLOCKING {
    if (current.isIdentity() && target.isIdentity()) {
        current = target;
        return;
    }
    const int n = std::max(frameCount, 0);
    const int ramp = std::max(rampRemaining, 0);
    const int glided = std::min(ramp, n);

    if (ramp > 0) {
        // Start from values the invariant allows even if `current` was written by hand.
        const double gc = std::max(current.g, SVFCoeffs::minG);
        const double kc = std::max(current.k, SVFCoeffs::minK);
        const double gt = std::max(target.g, SVFCoeffs::minG);
        const double R = ramp;
        const double r = std::fabs(gt - gc) > 1e-14 ? std::pow(gt / gc, 1 / R) : 1.0;
        const double kStep = (target.k - kc) / R;
        const double m0Step = (target.m0 - current.m0) / R;
        const double m1Step = (target.m1 - current.m1) / R;
        const double m2Step = (target.m2 - current.m2) / R;

        SVFCoeffs c = current;
        c.g = gc;
        c.k = kc;
        for (int i = 0; i < glided; ++i) {
            c.g = c.g * r;
            c.k = std::max(c.k + kStep, SVFCoeffs::minK);
            c.a1 = 1 / ((c.g + c.k) * c.g + 1);
            c.a2 = c.g * c.a1;
            c.a3 = c.g * c.a2;
            c.m0 += m0Step;
            c.m1 += m1Step;
            c.m2 += m2Step;
            stepFrame(c, buffer + 2 * i, state);
        }

        if (ramp > n) {
            const double g = std::clamp(c.g, SVFCoeffs::minG, SVFCoeffs::maxG);
            const double k = std::min(c.k, SVFCoeffs::maxK);
            SVFCoeffs stored;
            stored.g = g;
            stored.k = k;
            stored.a1 = 1 / ((g + k) * g + 1);
            stored.a2 = g * stored.a1;
            stored.a3 = g * stored.a2;
            stored.m0 = c.m0;
            stored.m1 = c.m1;
            stored.m2 = c.m2;
            const bool finite = std::isfinite(stored.g) && std::isfinite(stored.k) && std::isfinite(stored.a1) &&
                                std::isfinite(stored.a2) && std::isfinite(stored.a3) && std::isfinite(stored.m0) &&
                                std::isfinite(stored.m1) && std::isfinite(stored.m2);
            current = finite ? stored : SVFCoeffs::identity;
            applyStateHygiene(state);
            return;
        }
    }

    current = target;
    if (!target.isIdentity()) {
        for (int i = glided; i < n; ++i) stepFrame(target, buffer + 2 * i, state);
    }
    applyStateHygiene(state);
}

} // namespace tavrix
