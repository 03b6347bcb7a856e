// Per-frame cost of RenderFrame and of each of its stages on an attractor
// that is running (recording samples), each beside its straightforward form,
// with the ratio of the two measured in the same run: the median of a fixed
// run of frames.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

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
    Compare(state, advance(AdvanceAttractorReference), advance(AdvanceAttractor), [] {});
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

// A fixed run of frames of each form, so that every run measures the same.
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_TrailEffects)->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_AdvanceAttractor)->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_ProjectAndPlot)->Unit(benchmark::kMillisecond)->Iterations(600);

BENCHMARK_MAIN();
