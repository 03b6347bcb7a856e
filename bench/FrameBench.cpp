// Per-frame cost of RenderFrame and of each of its stages on an attractor
// that is running (recording samples), each beside its straightforward form,
// with the ratio of the two measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "Attractor.h"
#include "FrameBuffer.h"
#include "GoldenRuns.h"
#include "RenderFrame.h"
#include "Plotter.h"
#include "Reference.h"
#include "TrailEffects.h"

namespace {

alignas(64) std::uint32_t pixels[FramePixels];

// This counter's first parameter set survives its whole life.
void StartRunningAttractor()
{
    attractor = AttractorAtLoad;
    sampleRing = {};
    counterSequence = {true, RunCCounterStart, RunCCounterStep};
    frameBuffer = pixels;
    std::fill(std::begin(pixels), std::end(pixels), 0u);
    timeValue = RunCTimeStart;
    for (int frame = 0; frame < 20; ++frame) {
        timeValue += RunCTimeStep;
        RenderFrameReference();
    }
}

using Clock = std::chrono::steady_clock;

// Runs the straightforward and the fast form of a stage alternately, one
// frame each per iteration, and keeps the fastest frame of each: on a shared,
// noisy machine the minimum is what the code costs, and alternating puts both
// forms under the same conditions.
// Prepare runs untimed before each form, to keep the picture as a running
// saver's (plotting alone would saturate it).
template <class Reference, class Fast, class Prepare>
void Compare(benchmark::State& state, Reference reference, Fast fast, Prepare prepare)
{
    StartRunningAttractor();
    double best[2] = {1e30, 1e30};
    for (auto _ : state) {
        prepare();
        auto start = Clock::now();
        reference();
        auto end = Clock::now();
        best[0] = std::min(best[0], std::chrono::duration<double, std::micro>(end - start).count());
        prepare();
        start = Clock::now();
        fast();
        end = Clock::now();
        best[1] = std::min(best[1], std::chrono::duration<double, std::micro>(end - start).count());
        benchmark::DoNotOptimize(pixels[0]);
    }
    state.counters["reference_us"] = best[0];
    state.counters["fast_us"] = best[1];
    state.counters["ratio"] = best[0] / best[1];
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

// The generator has one form: its cost is the platform's sine, on which
// every rounding step depends. Both columns run it.
void BM_AdvanceAttractor(benchmark::State& state)
{
    const auto advance = [] {
        AdvanceAttractor();
        CountFrameIntoAge();
    };
    Compare(state, advance, advance, [] {});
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

}  // namespace

BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TrailEffects)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_AdvanceAttractor)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ProjectAndPlot)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
