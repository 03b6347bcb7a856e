// Per-frame cost of RenderFrame and of each of its stages on an attractor
// that is running (recording samples), each beside its straightforward form,
// with the ratio of the two measured in the same run: the median of a fixed
// run of frames.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Attractor.h"
#include "AttractorTesting.h"
#include "PlatformSine.h"
#include "FrameBuffer.h"
#include "GeneratorSteps.h"
#include "GoldenRuns.h"
#include "Kernels.h"
#include "RenderFrame.h"
#include "Plotter.h"
#include "Projection.h"
#include "Reference.h"
#include "TrailEffects.h"

namespace {

alignas(64) std::uint32_t pixels[FramePixels];

// This counter's first parameter set survives its whole life.
void StartRunningAttractor()
{
    attractor = AttractorAtLoad;
    sampleRing = {};
    UseCounterSequence(RunCCounterStart, RunCCounterStep);
    frameBuffer = pixels;
    std::fill(std::begin(pixels), std::end(pixels), 0u);
    timeValue = RunCTimeStart;
    for (int frame = 0; frame < 20; ++frame) {
        timeValue += RunCTimeStep;
        RenderFrameReference();
    }
}

using Clock = std::chrono::steady_clock;

double Microseconds(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double, std::micro>(end - start).count();
}

double Median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times.empty() ? 0 : times[times.size() / 2];
}

// Runs the straightforward and the fast form of a stage alternately, one
// frame each, over a fixed run of frames of one attractor while it records
// (its first frames record nothing and would flatter the generator), and
// reports the median frame of each: alternating puts both forms under the
// same conditions, the median leaves out the frames a busy machine spoils.
// Before its attractor's life would end, the run starts it again, untimed.
// Prepare runs untimed before each form, to keep the picture as a running
// saver's (plotting alone would saturate it).
template <class Reference, class Fast, class Prepare>
void Compare(benchmark::State& state, Reference reference, Fast fast, Prepare prepare)
{
    StartRunningAttractor();
    std::vector<double> times[2];
    for (auto _ : state) {
        if (attractor.age < 1 || attractor.age > 250)
            StartRunningAttractor();
        prepare();
        auto start = Clock::now();
        reference();
        times[0].push_back(Microseconds(start, Clock::now()));
        prepare();
        start = Clock::now();
        fast();
        times[1].push_back(Microseconds(start, Clock::now()));
        benchmark::DoNotOptimize(pixels[0]);
    }
    const double medians[2] = {Median(times[0]), Median(times[1])};
    state.counters["reference_us"] = medians[0];
    state.counters["fast_us"] = medians[1];
    state.counters["ratio"] = medians[0] / medians[1];
    state.counters["fast_min_us"] = *std::min_element(times[1].begin(), times[1].end());
    state.counters["fast_max_us"] = *std::max_element(times[1].begin(), times[1].end());
}

void BM_RenderFrame(benchmark::State& state)
{
    const auto step = [](void (*render)()) {
        return [render] {
            timeValue += RunCTimeStep;
            render();
        };
    };
    Compare(state, step(RenderFrameReference), step(RenderFrame), [] {});
}

void BM_TrailEffects(benchmark::State& state)
{
    const auto trail = [](void (*effects)(float, float)) {
        return [effects] {
            const FrameAngles angles = ComputeFrameAngles(timeValue);
            effects(angles.s1, angles.s2);
        };
    };
    Compare(state, trail(ApplyTrailEffectsReference), trail(ApplyTrailEffects), [] {});
}

void BM_AdvanceAttractor(benchmark::State& state)
{
    const auto advance = [](void (*generator)()) {
        return [generator] {
            generator();
            CountFrameIntoAge();
        };
    };
    Compare(state, advance(AdvanceAttractorReference), advance([] { AdvanceAttractor(); }), [] {});
}

void BM_ProjectAndPlot(benchmark::State& state)
{
    const auto plot = [](void (*points)(const FrameAngles&)) {
        return [points] {
            timeValue += RunCTimeStep;
            points(ComputeFrameAngles(timeValue));
        };
    };
    const auto fade = [] {
        const FrameAngles angles = ComputeFrameAngles(timeValue);
        ApplyTrailEffects(angles.s1, angles.s2);
    };
    Compare(state, plot(PlotPointsReference), plot(PlotPoints), fade);
}

// What bounds the generator, measured on the running attractor beside
// AdvanceAttractor itself:
// - the perturbed orbit's chain alone, its main orbit read from a table:
//   the longest chain of dependent steps of a frame, which no reordering
//   of the two orbits can shorten; each step waits for the last one's
//   square root and division, and runs a sine on their result (built of
//   the generator's own steps, on a local copy of the state as the
//   generator runs a frame);
// - the same chain for two copies of the state at once: whether the chain's
//   latency bounds it, or the processor's throughput;
// - the frame's 12,288 platform sines alone, as four independent chains of
//   3072, each sine taking the last one's result: what the sines cost when
//   nothing else is done and four run at a time.
struct BoundScratch {
    Extended mainOrbit[IterationsPerFrame + 3];
    CertifiedBatch batch;
};
BoundScratch bound{};

// The perturbed orbit's chain for the given copies of the state at once,
// step by step in turn: two independent chains would take no longer than
// one if the chain's latency bounded it, and twice as long if the
// processor's throughput does. The copies start from opposite
// displacements, so that their sines take branches of their own.
template <int Copies>
void RunPerturbedChains()
{
    AttractorState copies[Copies];
    for (int k = 0; k < Copies; ++k) {
        copies[k] = attractor;
        if (k % 2 == 1) {
            copies[k].d0 = -copies[k].d0;
            copies[k].d1 = -copies[k].d1;
            copies[k].d2 = -copies[k].d2;
        }
    }
    Extended* x = bound.mainOrbit;
    const Parameters pairs = SplitParameters(attractor.p);
    for (int i = 0; i < IterationsPerFrame; ++i)
        for (AttractorState& a : copies) {
            const Extended y0 = a.d0 + x[i];
            const Extended y1 = a.d1 + x[i + 1];
            const Extended y2 = a.d2 + x[i + 2];
            const Extended m =
                NewestCoordinate(PlatformSine(FirstArgument(a, pairs, y2)), PlatformSine(SecondArgument(a, pairs, y1)), y0);
            RenormaliseDisplacement(a, y1 - x[i + 1], y2 - x[i + 2], m - x[i + 3]);
        }
    benchmark::DoNotOptimize(copies);
}

void RunSinesAlone()
{
    const AttractorState& a = attractor;
    const Parameters pairs = SplitParameters(a.p);
    Extended x[4] = {a.x0, a.x1, a.x2, a.d0};
    for (int i = 0; i < IterationsPerFrame; ++i)
        for (Extended& chain : x)
            chain = PlatformSine(FirstArgument(a, pairs, chain));
    benchmark::DoNotOptimize(x);
}

void BM_GeneratorBounds(benchmark::State& state)
{
    StartRunningAttractor();
    std::vector<double> times[5];
    for (auto _ : state) {
        if (attractor.age < 1 || attractor.age > 250)
            StartRunningAttractor();
        auto start = Clock::now();
        Extended* x = bound.mainOrbit;
        x[0] = attractor.x0;
        x[1] = attractor.x1;
        x[2] = attractor.x2;
        for (int i = 0; i < IterationsPerFrame; ++i)
            x[i + 3] = MainOrbitStep(x[i], x[i + 1], x[i + 2]);
        times[3].push_back(Microseconds(start, Clock::now()));
        start = Clock::now();
        RunPerturbedChains<1>();
        times[1].push_back(Microseconds(start, Clock::now()));
        start = Clock::now();
        RunPerturbedChains<2>();
        times[4].push_back(Microseconds(start, Clock::now()));
        start = Clock::now();
        RunSinesAlone();
        times[2].push_back(Microseconds(start, Clock::now()));
        start = Clock::now();
        AdvanceAttractor();
        CountFrameIntoAge();
        times[0].push_back(Microseconds(start, Clock::now()));
    }
    state.counters["generator_us"] = Median(times[0]);
    state.counters["perturbed_chain_us"] = Median(times[1]);
    state.counters["sines_us"] = Median(times[2]);
    state.counters["main_orbit_us"] = Median(times[3]);
    state.counters["two_perturbed_chains_us"] = Median(times[4]);
}

// The fast plotter's two stages apart, batch by batch as it runs them:
// the certified projection of a batch, then its taps.
void BM_PlotStages(benchmark::State& state)
{
    StartRunningAttractor();
    const KernelSet& kernels = ActiveKernels();
    CertifiedBatch& batch = bound.batch;
    std::vector<double> times[2];
    for (auto _ : state) {
        if (attractor.age < 1 || attractor.age > 250)
            StartRunningAttractor();
        timeValue += RunCTimeStep;
        const FrameAngles angles = ComputeFrameAngles(timeValue);
        ApplyTrailEffects(angles.s1, angles.s2);
        double stage[2] = {0, 0};
        for (int start = FirstPoint; start < RingSize; start += ProjectionBatch) {
            const int count = std::min(ProjectionBatch, RingSize - start);
            const auto projecting = Clock::now();
            kernels.projectBatch(sampleRing.samples, start, count, angles, batch);
            const auto blending = Clock::now();
            for (int k = 0; k < count;) {
                k = kernels.blendTapGroups(batch, start, k, count, sampleRing.colourIndices, frameBuffer);
                k += k < count ? 1 : 0;  // a point left alone, skipped here
            }
            stage[0] += Microseconds(projecting, blending);
            stage[1] += Microseconds(blending, Clock::now());
        }
        times[0].push_back(stage[0]);
        times[1].push_back(stage[1]);
    }
    state.counters["projection_us"] = Median(times[0]);
    state.counters["taps_us"] = Median(times[1]);
}

}  // namespace

// A fixed run of frames of each form, so that every run measures the same.
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_TrailEffects)->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_AdvanceAttractor)->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_ProjectAndPlot)->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_GeneratorBounds)->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_PlotStages)->Unit(benchmark::kMillisecond)->Iterations(600);

// SINECLOUD_KERNELS chooses the kernel set, as in the programs.
int main(int argc, char** argv)
{
    if (const char* name = std::getenv("SINECLOUD_KERNELS")) {
        KernelChoice choice{};
        if (!KernelChoiceNamed(name, choice) || !ChooseKernels(choice)) {
            std::fprintf(stderr, "frame_bench: SINECLOUD_KERNELS=%s: no such kernel set here\n", name);
            return 2;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
