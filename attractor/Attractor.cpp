// The generator's iteration: reset, orbit step with the divergence test, and
// sample recording, all in x87 extended arithmetic rounded where noted.
#include "Attractor.h"

#include <cmath>

#if defined(__i386__) || defined(__x86_64__)
#include <x86intrin.h>
#else
#include <chrono>
#endif

AttractorState attractor = AttractorAtLoad;
SampleRing sampleRing{};
CounterSequence counterSequence{};

namespace {

// Each constant is the double of its decimal, widened unchanged.
constexpr long double Pi = 3.141592653589793;
constexpr long double HalfPi = 1.5707963267948966;
constexpr long double Displacement = 1e-6;
constexpr long double CreditFloor = 4e-21;
constexpr long double CreditLimit = 3.4e38;
constexpr long double CreditGrowth = 1.01;
constexpr float BoundStart = 1000000.0f;

// sin(E) of an extended expression: E rounded to double, the double sine.
long double Sine(long double argument)
{
    return std::sin(static_cast<double>(argument));
}

}  // namespace

std::uint64_t ReadTimeStampCounter()
{
    if (counterSequence.active) {
        const std::uint64_t value = counterSequence.next;
        counterSequence.next += counterSequence.step;
        return value;
    }
#if defined(__i386__) || defined(__x86_64__)
    return __rdtsc();
#else
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

void ResetAttractor()
{
    AttractorState& a = attractor;
    a.tries += 1;
    a.resetPending = 0;
    const auto t = static_cast<std::uint32_t>(ReadTimeStampCounter());
    // Unsigned for the wrapping additions and the left shift; the right
    // shift is arithmetic on the signed seed.
    const auto left = static_cast<std::uint32_t>(a.seed) << 13;
    const auto right = static_cast<std::uint32_t>(a.seed >> 13);
    a.seed = static_cast<std::int32_t>(t + left + right);
    a.age = -4;
    for (int k = 0; k < 4; ++k) {
        const auto b = (static_cast<std::uint32_t>(a.seed) >> (8 * k)) & 255u;
        a.p[k] = (((static_cast<long double>(b) - 0.5L) * Pi) * (1.0L / 256)) - HalfPi;
    }
    a.sampleMin = BoundStart;
    a.credit = CreditFloor;
    a.d0 = Displacement;
    a.sampleMax = -BoundStart;
    a.x0 = a.x1 = a.x2 = 0;
    a.d1 = a.d2 = 0;
}

// The one-sided test of the separation's growth: q below 1/1.01 on average
// holds the credit at its floor, anything slower lets it climb to rejection.
void UpdateCredit(long double q)
{
    AttractorState& a = attractor;
    a.credit = (q * CreditGrowth) * a.credit;
    if (a.credit < CreditFloor)
        a.credit = CreditFloor;
    if (a.credit > CreditLimit)
        a.resetPending = 1;
}

void StepOrbit()
{
    AttractorState& a = attractor;
    const long double y0 = a.d0 + a.x0;
    const long double y1 = a.d1 + a.x1;
    const long double y2 = a.d2 + a.x2;

    const long double s1 = Sine(a.x2 * a.p[0] + a.p[1]);
    const long double s2 = Sine(a.x1 * a.p[2] + a.p[3]);
    const long double n = s2 + (s1 * a.x0);
    a.x0 = a.x1;
    a.x1 = a.x2;
    a.x2 = n;

    const long double s3 = Sine(y2 * a.p[0] + a.p[1]);
    const long double s4 = Sine(y1 * a.p[2] + a.p[3]);
    const long double m = s4 + (s3 * y0);

    // The displacement comes from the two stepped orbits, never from
    // stepping the old displacement.
    const long double e0 = y1 - a.x0;
    const long double e1 = y2 - a.x1;
    const long double e2 = m - a.x2;
    const double squared = static_cast<double>((e0 * e0 + e1 * e1) + e2 * e2);
    const long double length = std::sqrt(static_cast<long double>(squared));
    const long double q = Displacement / length;
    a.d0 = e0 * q;
    a.d1 = e1 * q;
    a.d2 = e2 * q;

    UpdateCredit(q);
}

void RecordSample()
{
    AttractorState& a = attractor;
    SampleRing& ring = sampleRing;
    const long double v = a.x2;
    if (v < a.sampleMin) {
        a.sampleMin = static_cast<float>(v);
        a.sampleScale = static_cast<float>(1.0L / (static_cast<long double>(a.sampleMax) - a.sampleMin));
    }
    if (v > a.sampleMax) {
        a.sampleMax = static_cast<float>(v);
        a.sampleScale = static_cast<float>(1.0L / (static_cast<long double>(a.sampleMax) - a.sampleMin));
    }
    const float w = static_cast<float>(((v - a.sampleMin) * a.sampleScale) - 0.5L);
    ring.samples[ring.writeIndex] = w;
    const long double s = Sine(static_cast<long double>(w) * Pi);
    ring.colourIndices[ring.writeIndex] = TruncateToInt32(((s * 0.5L) + 0.5L) * 256);
    ring.writeIndex = (ring.writeIndex + 1) & (RingSize - 1);
}

void AdvanceAttractor()
{
    for (int i = 0; i < IterationsPerFrame; ++i) {
        if (attractor.resetPending != 0)
            ResetAttractor();
        StepOrbit();
        if (attractor.age >= 0)
            RecordSample();
    }
}
