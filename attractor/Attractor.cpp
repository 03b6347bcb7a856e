// The generator's iteration: reset, orbit step with the divergence test, and
// sample recording, all in x87 extended arithmetic rounded where noted.
#include "Attractor.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "FourSines.h"
#include "Generator.h"
#include "GeneratorSteps.h"
#include "NearbySines.h"
#include "PlatformSine.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <x86intrin.h>
#else
#include <chrono>
#endif
#if defined(__GLIBC__) && SINECLOUD_FOUR_SINES
#include "GlibcSine.h"
#endif

AttractorState attractor = AttractorAtLoad;
SampleRing sampleRing{};
CounterSequence counterSequence{};
FrameOrbit frameOrbit{};
int resetIteration = 0;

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
    // No time-stamp counter outside x86 (WebAssembly): the steady clock's
    // ticks stand in as the seed's entropy.
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

void sinecloud::EndAttractor()
{
    attractor.resetPending = 1;
    attractor.tries = 0;
}

void sinecloud::UseCounterSequence(std::uint64_t start, std::uint64_t step) { counterSequence = {true, start, step}; }

void CountFrameIntoAge()
{
    attractor.age += 1;
    if (attractor.age > LastAge)
        EndAttractor();
}

sinecloud::ShownAttractor sinecloud::AttractorOnShow()
{
    const AttractorState& a = attractor;
    return {static_cast<std::uint32_t>(a.seed),
            a.tries,
            a.sampleMin,
            a.sampleMax,
            FramesShown(a),
            FramesRecorded(a),
            JustReset(a),
            FramesRecorded(a) > 0};
}

namespace {

// The reset's work after it has chosen the seed.
void StartParameters(std::int32_t seed)
{
    AttractorState& a = attractor;
    a.tries += 1;
    a.resetPending = 0;
    a.seed = seed;
    a.age = AgeAtReset;
    for (int k = 0; k < 4; ++k) {
        const auto b = (static_cast<std::uint32_t>(a.seed) >> (8 * k)) & 255u;
        a.p[k] = (((static_cast<Extended>(b) - 0.5L) * Pi) * (1.0L / 256)) - HalfPi;
    }
    a.sampleMin = BoundStart;
    a.credit = CreditFloor;
    a.d0 = Displacement;
    a.sampleMax = -BoundStart;
    a.x0 = a.x1 = a.x2 = 0;
    a.d1 = a.d2 = 0;
}

}  // namespace

void ResetAttractor()
{
    const auto t = static_cast<std::uint32_t>(ReadTimeStampCounter());
    // Unsigned for the wrapping additions and the left shift; the right
    // shift is arithmetic on the signed seed.
    const auto seed = static_cast<std::uint32_t>(attractor.seed);
    const auto left = seed << 13;
    const auto right = static_cast<std::uint32_t>(attractor.seed >> 13);
    StartParameters(static_cast<std::int32_t>(t + left + right));
}

void StartAttractorAt(std::int32_t seed, int iteration)
{
    StartParameters(seed);
    resetIteration = iteration;
    AdvanceAttractor(iteration);
}

namespace {

#if SINECLOUD_FOUR_SINES
// Arguments on every path of the copied sine (the series, the table about
// 0 and about pi/2, reductions with each quadrant, the library beyond),
// and after them arguments where glibc's other forms of the sine (without
// FMA, as GLIBC_TUNABLES can choose) round differently from its FMA form.
constexpr double probeArguments[] = {
    1e-9, -0.1, 0.125, 0.3, -0.8, 0.9, 1.2, -2.0, 2.4, 2.5, -3.1, 3.2, 4.0, -4.7, 5.5, 6.2, -7.9, 10.0, 33.3, -100.5,
    1e5, 2e8, -1e300, 0.7853981633974483, 1.5707963267948966, 3.141592653589793,
    -0x1.26b754d420490p+1, 0x1.158831900be2dp-3, -0x1.5198469981a88p-1, 0x1.f7a35b06b5578p+1, 0x1.9ce407600f14cp+2,
    -0x1.7414927a7c58cp+5, 0x1.2e544170d658fp-1, -0x1.2ed4526936884p+0};

bool FourSinesAgree()
{
    constexpr int count = sizeof probeArguments / sizeof probeArguments[0];
    for (int k = 0; k < count; k += 4) {
        double in[4], out[4];
        for (int lane = 0; lane < 4; ++lane)
            in[lane] = probeArguments[(k + lane) % count];
        FourSinesFma(in, out);
        for (int lane = 0; lane < 4; ++lane)
            if (std::bit_cast<std::uint64_t>(out[lane]) != std::bit_cast<std::uint64_t>(std::sin(in[lane])))
                return false;
    }
    return true;
}

#endif

// Samples recorded a run at a time, their indices one by one.
using RecordCertified = RecordAfterIterations<CertifiedColourIndices<PlatformSine>>;

// The four sines copy the library's way under rounding to nearest, the
// mode a program starts in; under another the library's are called.
#if defined(__i386__) || defined(__x86_64__)
bool RoundingToNearest() { return (_mm_getcsr() & _MM_ROUND_MASK) == _MM_ROUND_NEAREST; }
#else
bool RoundingToNearest() { return true; }  // WebAssembly rounds only to nearest
#endif


}  // namespace

#if !SINECLOUD_FOUR_SINES
// Never chosen here (the build has no FMA form); the library's sines, one
// by one, stand in.
void FourSinesFma(const double* in, double* out) { OneByOne<PlatformSine>::Sines(in, out); }
void AdvanceAttractorFourSines(int first) { AdvanceAttractorWith<OneByOne<PlatformSine>, RecordCertified>(first); }
void FourColourIndices(const float* samples, std::int32_t* indices, int count)
{
    CertifiedColourIndices<PlatformSine>(samples, indices, count);
}
#endif

bool LibraryHasFourSines()
{
#if SINECLOUD_FOUR_SINES
    static const bool agree = FourSinesAgree();
    return agree;
#else
    return false;
#endif
}

namespace {

bool fourSinesChosen = false;

}  // namespace

void UseFourSines(bool fourAtOnce) { fourSinesChosen = fourAtOnce; }

bool UsingFourSines() { return fourSinesChosen; }

FrameSines SinesThisFrame()
{
    if (!RoundingToNearest())
        return FrameSines::OneByOne;
    return fourSinesChosen ? FrameSines::FourAtOnce : FrameSines::Nearby;
}

std::int32_t sinecloud::ColourIndex(float w) { return CertifiedColourIndex<PlatformSine>(w); }

Extended MainOrbitStep(Extended x0, Extended x1, Extended x2)
{
    return MainStep<PlatformSine>(attractor, SplitParameters(attractor.p), x0, x1, x2);
}

OrbitPair sinecloud::CurrentOrbitPair()
{
    const AttractorState& a = attractor;
    OrbitPair pair{{a.p[0], a.p[1], a.p[2], a.p[3]}, {a.x0, a.x0}, {a.x1, a.x1}, {a.x2, a.x2},
                   SinesThisFrame() == FrameSines::FourAtOnce};
    return pair;
}

namespace {

template <class FourSines>
void StepOrbitPairWith(OrbitPair& pair, Extended* newest, int count)
{
    AttractorState a{};
    for (int k = 0; k < 4; ++k)
        a.p[k] = pair.p[k];
    const Parameters pairs = SplitParameters(a.p);
    for (int i = 0; i < count; ++i) {
        const double argument[4] = {FirstArgument(a, pairs, pair.x2[0]), SecondArgument(a, pairs, pair.x1[0]),
                                    FirstArgument(a, pairs, pair.x2[1]), SecondArgument(a, pairs, pair.x1[1])};
        double sine[4];
        FourSines::Sines(argument, sine);
        for (int j = 0; j < 2; ++j) {
            const Extended n = NewestCoordinate(sine[2 * j], sine[2 * j + 1], pair.x0[j]);
            pair.x0[j] = pair.x1[j];
            pair.x1[j] = pair.x2[j];
            pair.x2[j] = n;
            newest[2 * i + j] = n;
        }
    }
}

struct FourAtOnce {
    static void Sines(const double* in, double* out) { FourSinesFma(in, out); }
};

}  // namespace

void sinecloud::StepOrbitPair(OrbitPair& pair, Extended* newest, int count)
{
    if (pair.fourAtOnce)
        StepOrbitPairWith<FourAtOnce>(pair, newest, count);
    else
        StepOrbitPairWith<OneByOne<PlatformSine>>(pair, newest, count);
}

// The sine inline where the platform's can be (see PlatformSine.h), and
// the colour index without it where it is certain.
void AdvanceAttractor(int first)
{
    switch (SinesThisFrame()) {
    case FrameSines::FourAtOnce:
        AdvanceAttractorFourSines(first);
        break;
    case FrameSines::Nearby:
        AdvanceAttractorWith<NearbySines, RecordCertified>(first);
        break;
    case FrameSines::OneByOne:
        AdvanceAttractorWith<OneByOne<PlatformSine>, RecordCertified>(first);
        break;
    }
}

namespace {

#if defined(__MINGW32__) && defined(__i386__)
// The x87 sine, whose last bits differ between the processors' makers.
const char* X87Variant()
{
    static char name[20] = "x87";
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (name[3] == '\0' && __get_cpuid(0, &eax, &ebx, &ecx, &edx) != 0) {
        char vendor[13] = {};
        for (int k = 0; k < 4; ++k) {
            vendor[k] = static_cast<char>(ebx >> (8 * k));
            vendor[4 + k] = static_cast<char>(edx >> (8 * k));
            vendor[8 + k] = static_cast<char>(ecx >> (8 * k));
        }
        const char* maker = std::string_view(vendor) == "GenuineIntel"   ? "Intel"
                            : std::string_view(vendor) == "AuthenticAMD" ? "AMD"
                                                                         : vendor;
        std::snprintf(name, sizeof name, "x87 %s", maker);
    }
    return name;
}
#elif defined(__GLIBC__) && SINECLOUD_FOUR_SINES
// Whether the library's sine gives the bits of glibc's form without FMA at
// the arguments where the forms differ.
bool LibraryHasSineWithoutFma()
{
    for (const double x : probeArguments)
        if (std::bit_cast<std::uint64_t>(GlibcSine(x)) != std::bit_cast<std::uint64_t>(std::sin(x)))
            return false;
    return true;
}
#endif

}  // namespace

const char* sinecloud::SineVariant()
{
#if defined(__MINGW32__) && defined(__i386__)
    return X87Variant();
#elif defined(__GLIBC__) && SINECLOUD_FOUR_SINES
    static const char* const name = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
                                            LibraryHasFourSines()
                                        ? "FMA"
                                    : LibraryHasSineWithoutFma() ? "non-FMA"
                                                                 : "libm";
    return name;
#elif defined(__GLIBC__) || defined(_WIN32)
    return "libm";
#else
    return "non-FMA";  // the copy of glibc's form without FMA
#endif
}
