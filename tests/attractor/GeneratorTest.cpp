// The fast generator against the straightforward one, bit for bit: its sine
// against the library's (under Wine this is the inline x87 replica), an
// iteration's sines against the library's (under Wine the perturbed ones
// follow from the orbit's), its four sines at once, its colour index
// against the straightforward one, and whole frames of iterations, with the sines one by
// one and four at once, from the first frames of an attractor and across
// rejections at the first, a middle and the last iteration of a frame.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#if defined(__i386__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include "CoreFixture.h"
#include "ExtendedValues.h"
#include "FourSines.h"

namespace {

using GeneratorTest = CoreTest;

std::uint64_t Bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// Four sines at a time, against the library's one by one.
void ExpectLibrarySines(void (*sines)(const double*, double*), const std::vector<double>& arguments)
{
    for (std::size_t k = 0; k + 4 <= arguments.size(); k += 4) {
        double four[4];
        sines(&arguments[k], four);
        for (int lane = 0; lane < 4; ++lane) {
            const double x = arguments[k + lane];
            ASSERT_EQ(Bits(four[lane]), Bits(std::sin(x))) << std::hexfloat << x << " in lane " << lane;
        }
    }
}

TEST_F(GeneratorTest, SineHasTheLibrarysBits)
{
    constexpr double Infinity = std::numeric_limits<double>::infinity();
    std::vector<double> arguments = {0.0, -0.0, 1e-310, -5e-324, 1.5707963267948966, -3.141592653589793,
                                     0x1p63, -0x1p63, 0x1.fffffffffffffp62, 1e300, -1e300, Infinity, -Infinity,
                                     std::numeric_limits<double>::quiet_NaN(),
                                     std::bit_cast<double>(0x7FF0000000000001ull),   // signalling NaNs
                                     std::bit_cast<double>(0xFFF7FFFFFFFFFFFFull)};
    std::mt19937_64 random(63);
    std::uniform_real_distribution<double> orbit(-4, 4);
    for (int k = 0; k < 300000; ++k) {
        arguments.push_back(orbit(random));
        arguments.push_back(std::bit_cast<double>(random()));  // every exponent, NaNs among them
    }
    for (const double x : arguments)
        ASSERT_EQ(Bits(GeneratorSine(x)), Bits(std::sin(x))) << std::hexfloat << x;
}

// The orbit's arguments with the perturbed orbit's beside them, as an
// iteration takes them: each perturbed one within a few 1e-6 of its own,
// also across the places where a sine taken from a nearby one cannot be
// certain (octants' ends, zeros of the sine and the cosine, the 1024 limit,
// a double's midpoint) and beside arguments that are not finite.
TEST_F(GeneratorTest, SinesNearTheOrbitsHaveTheLibrarysBits)
{
    constexpr double Infinity = std::numeric_limits<double>::infinity();
    std::vector<double> centres = {0.0, 1e-300, 1e-9, 1023.9999, 1024.0, 1024.0001, -1024.0, 3000.0};
    for (int k = -24; k <= 24; ++k)
        for (const double side : {-1e-7, -3e-12, 0.0, 3e-12, 1e-7})
            centres.push_back(k * 0.7853981633974483 + side);
    std::mt19937_64 random(19);
    std::uniform_real_distribution<double> orbit(-6, 6);
    for (int k = 0; k < 200000; ++k)
        centres.push_back(orbit(random));
    std::uniform_real_distribution<double> apart(-2e-6, 2e-6);
    std::vector<double> arguments;
    for (const double centre : centres)
        for (const double step : {apart(random), apart(random) * 1e-6, 1.5e-6, -7e-6, 8e-6, 0.0}) {
            arguments.push_back(centre);
            arguments.push_back(-centre * 0.5);
            arguments.push_back(centre + step);
            arguments.push_back(-centre * 0.5 - step);
        }
    for (const double odd : {Infinity, -Infinity, std::numeric_limits<double>::quiet_NaN(),
                             std::bit_cast<double>(0x7FF0000000000001ull)}) {
        arguments.insert(arguments.end(), {odd, 1.0, odd, 1.0 + 1e-7});
        arguments.insert(arguments.end(), {1.0, odd, 1.0 + 1e-7, odd});
        arguments.insert(arguments.end(), {1.0, 2.0, odd, odd});
    }
    ExpectLibrarySines(GeneratorSines, arguments);
}

// Puts the generator on its sines four at once or one by one, through the
// instruction set that brings them; false where that is unavailable.
bool ChooseFourSines(bool fourAtOnce)
{
    return ChooseKernels(fourAtOnce ? KernelChoice::Avx2 : KernelChoice::Sse2) && UsingFourSines() == fourAtOnce;
}

TEST_F(GeneratorTest, FourSinesHaveTheLibrarysBits)
{
    if (!ChooseFourSines(true))
        GTEST_SKIP() << "this processor or library has no FMA sine to match";
    constexpr double Infinity = std::numeric_limits<double>::infinity();
    std::vector<double> arguments = {0.0, -0.0, 5e-324, -1e-310, 1e300, -Infinity, Infinity,
                                     std::numeric_limits<double>::quiet_NaN(),
                                     std::bit_cast<double>(0x7FF0000000000001ull)};
    // Either side of every bound between the library's ways (2^-26, the
    // series' 0.126, 0.855469, 2.426265, 105414350), of the table's points
    // and midpoints i/256 and of multiples of pi/4, where a lane changes way.
    std::vector<double> bounds = {0x1p-26, 0.126, 0x1.b6p-1, std::bit_cast<double>(0x400368fd00000000ull),
                                  std::bit_cast<double>(0x419921fb00000000ull)};
    for (int i = 1; i <= 220; ++i)
        bounds.push_back(i / 256.0);
    for (int k = 1; k <= 40; ++k)
        bounds.push_back(k * 0.7853981633974483);
    for (const double bound : bounds)
        for (const double sign : {1.0, -1.0}) {
            double below = sign * bound, above = sign * bound;
            arguments.push_back(below);
            for (int n = 0; n < 8; ++n) {
                arguments.push_back(below = std::nextafter(below, 0.0));
                arguments.push_back(above = std::nextafter(above, sign * Infinity));
            }
        }
    std::mt19937_64 random(4);
    std::uniform_real_distribution<double> orbit(-8, 8);
    for (int k = 0; k < 400000; ++k) {
        arguments.push_back(orbit(random));
        arguments.push_back(orbit(random) / 8);
        arguments.push_back(orbit(random) * 1e4);
        arguments.push_back(std::bit_cast<double>(random()));
    }
    // Shuffled, so that the lanes of one call take different ways.
    std::shuffle(arguments.begin(), arguments.end(), random);
    while (arguments.size() % 4 != 0)
        arguments.push_back(1.0);
    ExpectLibrarySines(FourSinesFma, arguments);
}

TEST_F(GeneratorTest, ColourIndexIsTheStraightforwardOneNearEveryStepAndBeyond)
{
    std::vector<float> samples = {0.0f, -0.0f, 0.5f, -0.5f, 0.50000006f, -0.50000006f, 0.5000005f, 0.75f, -3.0f,
                                  std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                  std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::denorm_min()};
    // Either side of every sample at which the index steps.
    for (int k = 0; k <= 256; ++k) {
        float step = static_cast<float>(std::asin((k - 128) / 128.0) / 3.141592653589793);
        float below = step, above = step;
        for (int n = 0; n < 300; ++n) {
            samples.push_back(below = std::nextafter(below, -1.0f));
            samples.push_back(above = std::nextafter(above, 1.0f));
        }
        samples.push_back(step);
    }
    std::mt19937 random(256);
    std::uniform_real_distribution<float> usual(-0.5f, 0.5f);
    for (int k = 0; k < 1000000; ++k)
        samples.push_back(usual(random));
    for (const float w : samples)
        ASSERT_EQ(ColourIndex(w), ColourIndexReference(w)) << std::hexfloat << w;
    // The same samples a frame's worth at a time, as the generator takes
    // them after its iterations (four at once where it can), and again one
    // place on, so that each falls in another lane and the counts leave
    // tails of every length.
    for (const bool fourAtOnce : {false, true}) {
        if (!ChooseFourSines(fourAtOnce))
            continue;
        for (const std::size_t offset : {0, 1, 2, 3}) {
            const auto count = static_cast<int>(samples.size() - offset);
            std::vector<std::int32_t> indices(samples.size() - offset, -1);
            ColourIndices(samples.data() + offset, indices.data(), count);
            for (int k = 0; k < count; ++k)
                ASSERT_EQ(indices[k], ColourIndexReference(samples[offset + k]))
                    << std::hexfloat << samples[offset + k] << (fourAtOnce ? " four at once" : " one by one");
        }
    }
}

// Every field and both ring arrays, bit for bit.
void ExpectSameGenerator(const AttractorState& a, const SampleRing& ringA, const AttractorState& b,
                         const SampleRing& ringB, const char* what)
{
    EXPECT_EQ(a.resetPending, b.resetPending) << what;
    EXPECT_EQ(a.seed, b.seed) << what;
    EXPECT_EQ(a.age, b.age) << what;
    EXPECT_EQ(a.tries, b.tries) << what;
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(SameBits(a.p[k], b.p[k])) << what;
    for (const auto field : {&AttractorState::x0, &AttractorState::x1, &AttractorState::x2, &AttractorState::d0,
                             &AttractorState::d1, &AttractorState::d2, &AttractorState::credit})
        EXPECT_TRUE(SameBits(a.*field, b.*field)) << what;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(a.sampleMin), std::bit_cast<std::uint32_t>(b.sampleMin)) << what;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(a.sampleMax), std::bit_cast<std::uint32_t>(b.sampleMax)) << what;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(a.sampleScale), std::bit_cast<std::uint32_t>(b.sampleScale)) << what;
    EXPECT_EQ(ringA.writeIndex, ringB.writeIndex) << what;
    EXPECT_EQ(std::memcmp(ringA.samples, ringB.samples, sizeof ringA.samples), 0) << what;
    EXPECT_EQ(std::memcmp(ringA.colourIndices, ringB.colourIndices, sizeof ringA.colourIndices), 0) << what;
}

// One frame of each form from the same state; the age counted as
// RenderFrame counts it.
void ExpectSameFrame(const char* what)
{
    const AttractorState start = attractor;
    const SampleRing startRing = sampleRing;
    const CounterSequence counter = counterSequence;
    AdvanceAttractorReference();
    const AttractorState expected = attractor;
    static SampleRing expectedRing;
    expectedRing = sampleRing;
    attractor = start;
    sampleRing = startRing;
    counterSequence = counter;
    AdvanceAttractor();
    ExpectSameGenerator(attractor, sampleRing, expected, expectedRing, what);
    attractor.age += 1;
}

// The frame tests with the sines one by one and four at once.
class GeneratorFrameTest : public CoreTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        if (!ChooseFourSines(GetParam()))
            GTEST_SKIP() << "this processor or library has no FMA sine to match";
    }
};

INSTANTIATE_TEST_SUITE_P(Sines, GeneratorFrameTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "FourAtOnce" : "OneByOne"; });

TEST_P(GeneratorFrameTest, FramesMatchFromStartAcrossLivesAndRejections)
{
    // Ages -4 to 0 of the first attractors and then their lives, with the
    // rejections of run A's candidates wherever they fall.
    counterSequence = {true, 0x12345678, 1000003};
    for (int frame = 0; frame < 60; ++frame) {
        ExpectSameFrame("run A");
        if (HasFailure())
            FAIL() << "frame " << frame + 1;
    }
}

TEST_P(GeneratorFrameTest, FramesMatchWhereTheirSamplesWrapTheRing)
{
    // A recording attractor whose frame's samples run past the ring's end
    // (the rejections below wrap it too).
    counterSequence = {true, 0x12345678, 1000003};
    for (int frame = 0; frame < 200 && attractor.age < 8 && !HasFailure(); ++frame)
        ExpectSameFrame("before");
    ASSERT_GE(attractor.age, 8) << "no attractor lived so long";
    for (const int left : {1, 1000, IterationsPerFrame - 1}) {
        sampleRing.writeIndex = RingSize - left;
        ExpectSameFrame("past the end");
        EXPECT_EQ(sampleRing.writeIndex, IterationsPerFrame - left);
    }
}

#if defined(__i386__) || defined(__x86_64__)
TEST_P(GeneratorFrameTest, FramesMatchUnderAnotherRounding)
{
    // The four sines copy the library's rounding to nearest; under another
    // mode the generator must give the library's sines all the same.
    const unsigned saved = _mm_getcsr();
    _mm_setcsr((saved & ~0x6000u) | 0x2000u);  // toward minus infinity
    counterSequence = {true, 0x12345678, 1000003};
    for (int frame = 0; frame < 12 && !HasFailure(); ++frame)
        ExpectSameFrame("rounding down");
    _mm_setcsr(saved);
}
#endif

// A candidate just reset from the counter value t.
void ResetFromCounter(std::uint64_t t)
{
    attractor = AttractorAtLoad;
    sampleRing = {};
    counterSequence = {true, t, 0};
    ResetAttractor();
}

// The iteration after its reset at which the straightforward steps reject
// the candidate, or -1 if not within the limit.
int RejectingIteration(std::uint64_t t, int limit)
{
    ResetFromCounter(t);
    for (int i = 0; i < limit; ++i) {
        StepOrbit();
        if (attractor.resetPending != 0)
            return i;
    }
    return -1;
}

TEST_P(GeneratorFrameTest, FramesMatchWhenTheRejectionFallsOnAnyIteration)
{
    // The first counter value whose candidate lives longer than a frame
    // and is then rejected.
    std::uint64_t t = 1;
    int rejecting = -1;
    for (; t < 1000 && rejecting <= IterationsPerFrame; ++t)
        rejecting = RejectingIteration(t, 30000);
    --t;
    ASSERT_GT(rejecting, IterationsPerFrame) << "no such candidate";
    // Stepped to just before, so that its rejection falls on the frame's
    // first, a middle or its last iteration, while recording and while not;
    // the samples recorded before it run past the ring's end.
    for (const int target : {0, 1536, IterationsPerFrame - 1})
        for (const int age : {-2, 7}) {
            ResetFromCounter(t);
            for (int i = 0; i < rejecting - target; ++i)
                StepOrbit();
            attractor.age = age;
            sampleRing.writeIndex = RingSize - 1000;
            ExpectSameFrame(target == 0 ? "rejected at the first iteration"
                            : target == 1536 ? "rejected in the middle"
                                             : "rejected at the last iteration");
            // Rejected at the last iteration, it is reset at the next frame's first.
            const bool resetNext = target == IterationsPerFrame - 1;
            EXPECT_EQ(attractor.tries, resetNext ? 1 : 2);
            EXPECT_EQ(attractor.resetPending, resetNext ? 1 : 0);
            ExpectSameFrame("the frame after");
        }
}

// The poster's orbits: two at once give, bit for bit, what MainOrbitStep
// gives one at a time from each start, four sines at once or one by one,
// and the generator's state stays as it was.
TEST_F(GeneratorTest, OrbitPairsStepAsTheMainOrbit)
{
    // The first candidate the generator keeps for 30,000 steps: chaotic,
    // since its orbits separate fast enough.
    std::uint64_t t = 1;
    while (t < 1000 && RejectingIteration(t, 30000) >= 0)
        ++t;
    ASSERT_LT(t, 1000u) << "no such candidate";
    const AttractorState before = attractor;
    for (const bool fourAtOnce : {false, true}) {
        if (!ChooseFourSines(fourAtOnce))
            continue;
        OrbitPair pair = CurrentOrbitPair();
        ASSERT_EQ(pair.fourAtOnce, fourAtOnce);
        // A second orbit that parts from the first: the poster's nudge. (One
        // unit in the last place of extended precision can be lost in the
        // sines' arguments, rounded to double, and the orbits then merge.)
        pair.x2[1] += 0x1p-40;
        Extended starts[2][3] = {{pair.x0[0], pair.x1[0], pair.x2[0]}, {pair.x0[1], pair.x1[1], pair.x2[1]}};
        constexpr int Steps = 20000;
        std::vector<Extended> newest(2 * Steps);
        StepOrbitPair(pair, newest.data(), 1);  // in two calls, so that one begins where the other ended
        StepOrbitPair(pair, newest.data() + 2, Steps - 1);
        for (int j = 0; j < 2; ++j) {
            Extended x0 = starts[j][0], x1 = starts[j][1], x2 = starts[j][2];
            for (int k = 0; k < Steps; ++k) {
                const Extended n = MainOrbitStep(x0, x1, x2);
                x0 = x1;
                x1 = x2;
                x2 = n;
                ASSERT_TRUE(SameBits(newest[2 * k + j], n)) << "orbit " << j << ", step " << k;
            }
        }
        EXPECT_FALSE(SameBits(newest[2 * (Steps - 1)], newest[2 * (Steps - 1) + 1])) << "the orbits never parted";
        ExpectSameGenerator(attractor, sampleRing, before, sampleRing, "the generator after the pair");
    }
}

}  // namespace
