// The generator's steps, written once: the straightforward form and the
// fast ones are instances of these templates with their own sines. They
// live in an anonymous namespace, so that each translation unit that
// includes them has its own copy, compiled for its own instruction set
// (one is built for AVX2 and FMA and must share no code with the others).
#pragma once

#include <cmath>
#include <cstdint>

#include "CertainRounding.h"
#include "DisplacementFactor.h"
#include "Generator.h"
#include "LibraryMath.h"

// The orbit's newest coordinates of a frame, kept until the frame's
// iterations end; one for the whole program, whichever form runs.
struct FrameOrbit {
    Extended newest[IterationsPerFrame];
};
extern FrameOrbit frameOrbit;

namespace {

// Each constant is the double of its decimal, widened unchanged.
constexpr Extended Pi = 3.141592653589793;
constexpr Extended HalfPi = 1.5707963267948966;
constexpr Extended CreditFloor = 4e-21;
constexpr Extended CreditLimit = 3.4e38;
constexpr Extended CreditGrowth = 1.01;
constexpr float BoundStart = 1000000.0f;

// Takes sin(E) of an extended expression: E rounded to double, then the
// double sine.
template <double (*SineOf)(double)>
Extended Sine(Extended argument)
{
    return SineOf(static_cast<double>(argument));
}

// Steps either orbit from (x0, x1, x2): the first two give the arguments of
// its two sines, each rounded to double as the library's sine takes it, and
// the third the newest coordinate from those sines. Inline always: the
// software extended type's operations make them look too large to inline,
// and a call passes each value through memory.
using Parameters = ParameterPairs<Extended>;
[[gnu::always_inline]] inline double FirstArgument(const AttractorState& a, const Parameters& pairs, Extended x2)
{
    return NarrowedProductSum(x2, a.p, pairs, 0);
}
[[gnu::always_inline]] inline double SecondArgument(const AttractorState& a, const Parameters& pairs, Extended x1)
{
    return NarrowedProductSum(x1, a.p, pairs, 2);
}
[[gnu::always_inline]] inline Extended NewestCoordinate(double firstSine, double secondSine, Extended x0)
{
    return static_cast<Extended>(secondSine) + (static_cast<Extended>(firstSine) * x0);
}

// Returns the newest coordinate after (x0, x1, x2): the main orbit's step.
template <double (*SineOf)(double)>
Extended MainStep(const AttractorState& a, const Parameters& pairs, Extended x0, Extended x1, Extended x2)
{
    return NewestCoordinate(SineOf(FirstArgument(a, pairs, x2)), SineOf(SecondArgument(a, pairs, x1)), x0);
}

// Computes the colour index of a sample in its straightforward form: the integer part
// of ((s * 0.5) + 0.5) * 256 with s = sin(w pi), in extended precision.
template <double (*SineOf)(double)>
std::int32_t ColourIndexFromSine(float w)
{
    const Extended s = Sine<SineOf>(static_cast<Extended>(w) * Pi);
    return TruncateToInt32(((s * 0.5L) + 0.5L) * 256);
}

// The same index without the sine where it is certain. For |w| <= 0.5 + 1e-6
// and x = double(w) * double(pi), the odd Taylor polynomial P of
// 128 sin(x) + 128 to the x^13 term differs from T = 128 sin(pi w) + 128 by
// at most 128 (|x|^15 / 15! + 1e-14) < 9e-8: the truncation at x^15 for
// |x| < 1.571, and the roundings of x, of pi and of the evaluation (about
// twelve, of values below 2: under 3e-15). The
// straightforward value c, from the platform's sine (within an ulp or two of sin)
// of an argument within an ulp of pi w, differs from T by less than 1e-13.
// So |c - P| < 1e-7: where P lies farther than 1e-6 from every integer, c
// lies between the same two integers and trunc(c) = trunc(P). Elsewhere,
// near an integer (w = 0 and w = +-0.5 give integers, and about two
// samples in a million come close to one), outside the range, or for a
// sample that is not finite, the index is computed with the sine.
constexpr double CertainDistance = 1e-6;
constexpr double PolynomialRange = 0.5 + 1e-6;
constexpr double PiDouble = 3.141592653589793;
// The series' coefficients, 1/1! to 1/13! with alternating signs; both the
// form below and the one four at a time take them in pairs (Estrin's
// scheme, a shorter chain of steps).
constexpr double SineSeries[7] = {1, -1.0 / 6, 1.0 / 120, -1.0 / 5040, 1.0 / 362880, -1.0 / 39916800, 1.0 / 6227020800};

// The steps below are inline in the generator's loop, which has grown past
// the compiler's own limits for inlining: a call there would cost it its
// extended values, stored and reloaded around the call.
template <double (*SineOf)(double)>
[[gnu::always_inline]] inline std::int32_t CertifiedColourIndex(float w)
{
    const double wide = static_cast<double>(w);
    if (wide >= -PolynomialRange && wide <= PolynomialRange) {
        const double x = wide * PiDouble;
        const double x2 = x * x;
        const double x4 = x2 * x2;
        const auto pair = [&](int k) { return SineSeries[k] + x2 * SineSeries[k + 1]; };
        const double series = x * (pair(0) + x4 * (pair(2) + x4 * (pair(4) + x4 * SineSeries[6])));
        const double value = 128 * series + 128;
        // Its fraction by truncation, cheaper than floor where the processor
        // has no rounding instruction: value lies in [0, 257) but for a
        // rounding below 0, where either fraction fails the test below.
        const double fraction = value - static_cast<double>(static_cast<std::int32_t>(value));
        if (fraction > CertainDistance && fraction < 1 - CertainDistance)
            return static_cast<std::int32_t>(value);
    }
    return ColourIndexFromSine<SineOf>(w);
}

// Tests the separation's growth, one-sided: q below 1/1.01 on average holds
// the credit at its floor, anything slower lets it climb to rejection.
[[gnu::always_inline]] inline void UpdateCreditOf(AttractorState& a, Extended q)
{
    a.credit = (q * CreditGrowth) * a.credit;
    if (a.credit < CreditFloor)
        a.credit = CreditFloor;
    if (a.credit > CreditLimit)
        a.resetPending = 1;
}

// Pulls the displacement (e0, e1, e2) between the two stepped orbits back to
// its starting length, and updates the credit by its growth.
[[gnu::always_inline]] inline void RenormaliseDisplacement(AttractorState& a, Extended e0, Extended e1, Extended e2)
{
    const double squared = NarrowedSquaredLength(e0, e1, e2);
    const Extended q = DisplacementFactor(squared);
    a.d0 = e0 * q;
    a.d1 = e1 * q;
    a.d2 = e2 * q;
    UpdateCreditOf(a, q);
}

// Takes the four sines of an iteration with one call each.
template <double (*SineOf)(double)>
struct OneByOne {
    static void Sines(const double* in, double* out)
    {
        for (int k = 0; k < 4; ++k)
            out[k] = SineOf(in[k]);
    }
};

template <class FourSines>
[[gnu::always_inline]] inline void StepOrbitWith(AttractorState& a, const Parameters& pairs)
{
    const Extended y0 = a.d0 + a.x0;
    const Extended y1 = a.d1 + a.x1;
    const Extended y2 = a.d2 + a.x2;

    // The main orbit's two sines and the perturbed one's, all at once.
    const double argument[4] = {FirstArgument(a, pairs, a.x2), SecondArgument(a, pairs, a.x1),
                                FirstArgument(a, pairs, y2), SecondArgument(a, pairs, y1)};
    double sine[4];
    FourSines::Sines(argument, sine);

    const Extended n = NewestCoordinate(sine[0], sine[1], a.x0);
    a.x0 = a.x1;
    a.x1 = a.x2;
    a.x2 = n;

    const Extended m = NewestCoordinate(sine[2], sine[3], y0);

    // The displacement comes from the two stepped orbits, never from
    // stepping the old displacement.
    RenormaliseDisplacement(a, y1 - a.x0, y2 - a.x1, m - a.x2);
}

// Scales the newest coordinate v to a sample within the bounds of the
// attractor's samples so far, which it first widens to take v.
[[gnu::always_inline]] inline float ScaledSample(AttractorState& a, Extended v)
{
    float certain = 0;
    if (CertainScaledSample(v, a.sampleMin, a.sampleMax, a.sampleScale, certain))
        return certain;
    if (v < a.sampleMin) {
        a.sampleMin = static_cast<float>(v);
        a.sampleScale = static_cast<float>(1.0L / (static_cast<Extended>(a.sampleMax) - a.sampleMin));
    }
    if (v > a.sampleMax) {
        a.sampleMax = static_cast<float>(v);
        a.sampleScale = static_cast<float>(1.0L / (static_cast<Extended>(a.sampleMax) - a.sampleMin));
    }
    return static_cast<float>(((v - a.sampleMin) * a.sampleScale) - 0.5L);
}

template <std::int32_t (*ColourIndexOf)(float)>
[[gnu::always_inline]] inline void RecordSampleWith(AttractorState& a)
{
    SampleRing& ring = sampleRing;
    const float w = ScaledSample(a, a.x2);
    ring.samples[ring.writeIndex] = w;
    ring.colourIndices[ring.writeIndex] = ColourIndexOf(w);
    ring.writeIndex = (ring.writeIndex + 1) & (RingSize - 1);
}

// When samples are recorded: each as its iteration ends, as RecordSample
// in attractor/testing/ does; or a run of them at once, from the orbit's coordinates kept as
// they come, before each reset and after the frame's iterations. Out of
// the loop, the scaling and the colour index no longer crowd the
// iteration's chain of extended steps, which the processor then overlaps
// better. Both give the same ring and bounds: until a run is recorded,
// nothing but the recording reads or writes the ring and the bounds, and
// the run is recorded in order, from the write index on.
template <std::int32_t (*ColourIndexOf)(float)>
struct RecordEachIteration {
    static void Record(AttractorState& a, int) { RecordSampleWith<ColourIndexOf>(a); }
    static void RecordRun(AttractorState&, int) {}
};

template <void (*ColourIndicesOf)(const float* samples, std::int32_t* indices, int count)>
struct RecordAfterIterations {
    static void Record(const AttractorState& a, int k) { frameOrbit.newest[k] = a.x2; }
    // The count coordinates kept, scaled to the bounds they widen, then
    // their colour indices; the samples may wrap past the ring's end.
    static void RecordRun(AttractorState& a, int count)
    {
        SampleRing& ring = sampleRing;
        const int first = ring.writeIndex;
        for (int k = 0; k < count; ++k)
            ring.samples[(first + k) & (RingSize - 1)] = ScaledSample(a, frameOrbit.newest[k]);
        const int untilEnd = count < RingSize - first ? count : RingSize - first;
        ColourIndicesOf(ring.samples + first, ring.colourIndices + first, untilEnd);
        ColourIndicesOf(ring.samples, ring.colourIndices, count - untilEnd);
        ring.writeIndex = (first + count) & (RingSize - 1);
    }
};

// Computes the certified colour indices of count samples, one by one.
template <double (*SineOf)(double)>
void CertifiedColourIndices(const float* samples, std::int32_t* indices, int count)
{
    for (int k = 0; k < count; ++k)
        indices[k] = CertifiedColourIndex<SineOf>(samples[k]);
}

// Runs the frame's iterations from the first given on a copy of the state,
// which the compiler can keep in registers where the global would be read
// and written each step.
template <class FourSines, class Samples>
void AdvanceAttractorWith(int first = 0)
{
    AttractorState a = attractor;
    Parameters pairs = SplitParameters(a.p);
    int kept = 0;
    for (int i = first; i < IterationsPerFrame; ++i) {
        if (a.resetPending != 0) {
            attractor = a;
            Samples::RecordRun(attractor, kept);
            kept = 0;
            ResetAttractor();
            resetIteration = i;
            a = attractor;
            pairs = SplitParameters(a.p);
        }
        StepOrbitWith<FourSines>(a, pairs);
        if (Recording(a))
            Samples::Record(a, kept++);
    }
    attractor = a;
    Samples::RecordRun(attractor, kept);
}

}  // namespace
