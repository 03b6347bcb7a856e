// Per-frame cost of RenderFrame and of each of its stages, on an attractor
// that is running (recording samples) rather than on the start-up ring.
#include <benchmark/benchmark.h>

#include "Attractor.h"
#include "FrameBuffer.h"
#include "RenderFrame.h"
#include "TrailEffects.h"

namespace {

alignas(64) std::uint32_t pixels[FramePixels];

// This counter's first parameter set survives its whole life.
void StartRunningAttractor()
{
    attractor = AttractorAtLoad;
    sampleRing = {};
    counterSequence = {true, 0xDEADBEEF, 0x9E3779B97F4A7C15ull};
    frameBuffer = pixels;
    timeValue = 1000000;
    for (int frame = 0; frame < 20; ++frame) {
        timeValue += 1.1666666f;
        RenderFrame();
    }
}

void BM_RenderFrame(benchmark::State& state)
{
    StartRunningAttractor();
    for (auto _ : state) {
        timeValue += 1.1666666f;
        RenderFrame();
        benchmark::DoNotOptimize(pixels[0]);
    }
}

void BM_TrailEffects(benchmark::State& state)
{
    StartRunningAttractor();
    const FrameAngles angles = ComputeFrameAngles(timeValue);
    for (auto _ : state) {
        ApplyTrailEffects(angles.s1, angles.s2);
        benchmark::DoNotOptimize(pixels[0]);
    }
}

void BM_AdvanceAttractor(benchmark::State& state)
{
    StartRunningAttractor();
    for (auto _ : state) {
        AdvanceAttractor();
        CountFrameIntoAge();
        benchmark::DoNotOptimize(sampleRing.samples[0]);
    }
}

void BM_ProjectAndPlot(benchmark::State& state)
{
    StartRunningAttractor();
    for (auto _ : state) {
        timeValue += 1.1666666f;
        PlotPoints(ComputeFrameAngles(timeValue));
        benchmark::DoNotOptimize(pixels[0]);
    }
}

}  // namespace

BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrailEffects)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AdvanceAttractor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProjectAndPlot)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
