// The four-wide kernels against their scalar twins, bit for bit: on random inputs, on the
// boundaries of each comparison, and on the values that make comparisons false (NaN,
// infinities, negative radii, which mark an entry that is not a sphere).
#include "platform/physics/kernels.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <random>
#include <utility>
#include <vector>

using namespace aq;
using namespace aq::phys;

namespace {

#if defined(__SSE2__)

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Inputs {
    std::mt19937 rng{20240611u};
    float any() {
        static const float odd[] = {0.f, -0.f, 1.f, -1.f, kNaN, kInf, -kInf, 1e-40f, 3e38f};
        if (std::uniform_int_distribution<int>(0, 9)(rng) == 0)
            return odd[std::uniform_int_distribution<size_t>(0, std::size(odd) - 1)(rng)];
        return std::uniform_real_distribution<float>(-4.f, 4.f)(rng);
    }
    Vector3 point() { return {any(), any(), any()}; }
    Vector3 direction() {
        Vector3 d = point();
        return std::uniform_int_distribution<int>(0, 3)(rng) ? Normalized(d) : d;
    }
};

// A ray along x from the origin; each sphere sits exactly on one boundary of the test.
struct Edge {
    Vector3 centre;
    float r;
};
const Edge kEdges[] = {
    {{5.f, 1.f, 0.f}, 1.f},  // grazing: the discriminant is exactly zero
    {{0.f, 0.f, 0.f}, 0.f},  // the origin on a point sphere: outside by exactly zero
    {{1.f, 0.f, 0.f}, 1.f},  // the origin on the surface
    {{0.f, 3.f, 0.f}, 1.f},  // beside the origin: pointing neither towards nor away
    {{-5.f, 0.f, 0.f}, 1.f}, // behind
    {{5.f, 0.f, 0.f}, -1.f}, // not a sphere
    {{5.f, 0.f, 0.f}, kNaN}, // no radius
    {{kInf, 0.f, 0.f}, 1.f}, // infinitely far
};

TEST(PhysicsKernels, SpheresAheadOfARayAgreeWithTheScalarTest) {
    Inputs in;
    for (int trial = 0; trial < 20000; ++trial) {
        Vector3 o = in.point(), d = in.direction();
        float x[4], y[4], z[4], r[4];
        for (int k = 0; k < 4; ++k) {
            x[k] = in.any(), y[k] = in.any(), z[k] = in.any();
            r[k] = std::uniform_int_distribution<int>(0, 7)(in.rng) ? std::fabs(in.any()) : in.any();
        }
        ASSERT_EQ(aheadOfRaySse(RayLanesSse(o, d), x, y, z, r), aheadOfRayScalar(o, d, x, y, z, r))
            << "trial " << trial;
    }
    const Vector3 o(0.f), d(1.f, 0.f, 0.f);
    for (size_t e = 0; e < std::size(kEdges); ++e) {
        float x[4], y[4], z[4], r[4];
        for (size_t k = 0; k < 4; ++k) {
            const Edge& g = kEdges[(e + k) % std::size(kEdges)];
            x[k] = g.centre.x, y[k] = g.centre.y, z[k] = g.centre.z, r[k] = g.r;
        }
        EXPECT_EQ(aheadOfRaySse(RayLanesSse(o, d), x, y, z, r), aheadOfRayScalar(o, d, x, y, z, r))
            << "edges from " << e;
    }
    // The grazing sphere counts, the one behind does not, and a non-sphere always does.
    const float x[4] = {5.f, -5.f, 5.f, 0.f}, y[4] = {1.f, 0.f, 0.f, 3.f}, z[4] = {0.f, 0.f, 0.f, 0.f},
                r[4] = {1.f, 1.f, -1.f, 1.f};
    EXPECT_EQ(aheadOfRayScalar(o, d, x, y, z, r), 0b0101u);
}

TEST(PhysicsKernels, CentresNearAPointAreKeptAsTheScalarScanKeepsThem) {
    Inputs in;
    constexpr int kEntries = 23;
    for (int trial = 0; trial < 5000; ++trial) {
        // Three spare entries past the end, as the callers' arrays have.
        std::vector<float> px(kEntries + 3), py(kEntries + 3), pz(kEntries + 3);
        for (int m = 0; m < kEntries + 3; ++m) px[m] = in.any(), py[m] = in.any(), pz[m] = in.any();
        const Vector3 c = in.point();
        const float lim2 = trial % 7 == 0 ? 0.f : std::fabs(in.any()) * 4.f;
        int first = std::uniform_int_distribution<int>(0, kEntries)(in.rng);
        int end = std::uniform_int_distribution<int>(first, kEntries)(in.rng);
        std::vector<int> wide(kEntries + 8, -1), plain(kEntries + 8, -1);
        // A row that follows another: kept places go after those already found.
        const size_t before = trial % 3;
        const NearBall ball(c, lim2);
        size_t nw = nearCentresSse(ball, px.data(), py.data(), pz.data(), first, end, wide.data(), before);
        size_t np =
            nearCentresScalar(ball, px.data(), py.data(), pz.data(), first, end, plain.data(), before);
        ASSERT_EQ(nw, np) << "trial " << trial;
        for (size_t k = before; k < np; ++k)
            ASSERT_EQ(wide[k], plain[k]) << "trial " << trial << " entry " << k;
    }
}

TEST(PhysicsKernels, FanOfRaysGivesEachRayWhatItsOwnTestGives) {
    Inputs in;
    auto check = [&]<int N>() {
        for (int trial = 0; trial < 2000; ++trial) {
            Vector3 o = in.point(), dirs[N];
            for (auto& d : dirs) d = in.direction();
            float x[4], y[4], z[4], r[4];
            for (int k = 0; k < 4; ++k) x[k] = in.any(), y[k] = in.any(), z[k] = in.any(), r[k] = in.any();
            __m128 ok[N];
            unsigned any =
                static_cast<unsigned>(_mm_movemask_ps(fanAheadSse<N>(FanLanes<N>(o, dirs), x, y, z, r, ok)));
            unsigned all = 0;
            for (int a = 0; a < N; ++a) {
                unsigned own = aheadOfRayScalar(o, dirs[a], x, y, z, r);
                ASSERT_EQ(static_cast<unsigned>(_mm_movemask_ps(ok[a])), own) << N << " rays, ray " << a;
                all |= own;
            }
            ASSERT_EQ(any, all) << N << " rays";
        }
    };
    [&]<int... K>(std::integer_sequence<int, K...>) {
        (check.template operator()<K + 1>(), ...);
    }
    (std::make_integer_sequence<int, 8>{});
}

#else

TEST(PhysicsKernels, ScalarBuildHasOnlyTheTwins) {
    GTEST_SKIP() << "built without SSE2: the scalar kernels are the only ones";
}

#endif

} // namespace
