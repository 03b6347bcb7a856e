// Each operation of the software extended type against the x87's own and
// against the type's general form (the one without the short paths), on
// the generator's kind of operands (normal, within a few binades of 1):
// nanoseconds an operation, the three forms alternated in one run, with
// the ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "DisplacementFactor.h"
#include "X87Bits.h"

namespace {

constexpr int Operands = 4096;

struct OperandTable {
    std::vector<SoftExtended> soft[2];
    std::vector<long double> x87[2];
};

OperandTable MakeOperands()
{
    std::mt19937_64 random(38);
    std::uniform_real_distribution<double> value(-4.0, 4.0);
    OperandTable t;
    for (int side = 0; side < 2; ++side)
        for (int k = 0; k < Operands; ++k) {
            // Extended values with all 64 significand bits in use.
            const SoftExtended v = SoftExtended(value(random)) * SoftExtended(1.0 + value(random) * 1e-9);
            t.soft[side].push_back(v);
            t.x87[side].push_back(Native(v));
        }
    return t;
}

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The three forms' medians and their ratios.
void Report(benchmark::State& state, const std::vector<double> (&times)[3])
{
    const double x87Time = Median(times[0]), generalTime = Median(times[1]), shortTime = Median(times[2]);
    state.counters["x87_ns"] = x87Time;
    state.counters["general_ns"] = generalTime;
    state.counters["short_ns"] = shortTime;
    state.counters["general_over_short"] = generalTime / shortTime;
    state.counters["short_over_x87"] = shortTime / x87Time;
}

// Nanoseconds an operation of op over the operand pairs, into out.
template <class T, class Op>
double NanosecondsEach(const std::vector<T>& a, const std::vector<T>& b, std::vector<T>& out, Op op)
{
    const auto start = Clock::now();
    for (int k = 0; k < Operands; ++k)
        out[k] = op(a[k], b[k]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / Operands;
}

// The three forms over the same operands, alternately, each on pairs that
// do not depend on each other (the throughput, as the generator's two
// orbits and the kernels' batches overlap their operations).
template <class X87, class General, class Short>
void CompareForms(benchmark::State& state, X87 x87, General general, Short quick)
{
    static const OperandTable t = MakeOperands();
    std::vector<long double> x87Out(Operands);
    std::vector<SoftExtended> softOut(Operands);
    std::vector<double> times[3];
    for (auto _ : state) {
        times[0].push_back(NanosecondsEach(t.x87[0], t.x87[1], x87Out, x87));
        times[1].push_back(NanosecondsEach(t.soft[0], t.soft[1], softOut, general));
        times[2].push_back(NanosecondsEach(t.soft[0], t.soft[1], softOut, quick));
    }
    Report(state, times);
}

void BM_Add(benchmark::State& state)
{
    CompareForms(
        state, [](long double a, long double b) { return a + b; },
        [](SoftExtended a, SoftExtended b) { return SoftExtended::GeneralSum(a, b); },
        [](SoftExtended a, SoftExtended b) { return a + b; });
}

void BM_Multiply(benchmark::State& state)
{
    CompareForms(
        state, [](long double a, long double b) { return a * b; },
        [](SoftExtended a, SoftExtended b) { return SoftExtended::GeneralProduct(a, b); },
        [](SoftExtended a, SoftExtended b) { return a * b; });
}

void BM_Divide(benchmark::State& state)
{
    CompareForms(
        state, [](long double a, long double b) { return a / b; },
        [](SoftExtended a, SoftExtended b) { return SoftExtended::GeneralQuotient(a, b); },
        [](SoftExtended a, SoftExtended b) { return a / b; });
}

// The sum's narrowing to double, widened again to keep one output type.
void BM_ToDouble(benchmark::State& state)
{
    CompareForms(
        state, [](long double a, long double) { return static_cast<long double>(static_cast<double>(a)); },
        [](SoftExtended a, SoftExtended) { return SoftExtended(SoftExtended::GeneralToDouble(a)); },
        [](SoftExtended a, SoftExtended) { return SoftExtended(static_cast<double>(a)); });
}

// The displacement factor of squared lengths (doubles about 1e-12, as the
// generator's): the x87's root and quotient, the type's own two operations
// (the general column), and the factor's short paths.
void BM_DisplacementFactor(benchmark::State& state)
{
    std::mt19937_64 random(6);
    std::uniform_real_distribution<double> decades(-2.0, 2.0);
    std::vector<double> squared(Operands);
    for (double& s : squared)
        s = 1e-12 * std::pow(10.0, decades(random));
    std::vector<long double> x87Out(Operands);
    std::vector<SoftExtended> softOut(Operands);
    std::vector<double> times[3];
    const auto each = [&](auto& out, auto factor) {
        const auto start = Clock::now();
        for (int k = 0; k < Operands; ++k)
            out[k] = factor(squared[k]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / Operands;
    };
    for (auto _ : state) {
        times[0].push_back(each(x87Out, [](double s) {
            return static_cast<long double>(DisplacementLength) / __builtin_sqrtl(static_cast<long double>(s));
        }));
        times[1].push_back(each(softOut, [](double s) {
            return SoftExtended(DisplacementLength) / SquareRoot(SoftExtended(s));
        }));
        times[2].push_back(each(softOut, [](double s) { return SoftDisplacementFactor(s); }));
    }
    Report(state, times);
}

}  // namespace

BENCHMARK(BM_Add)->Iterations(1000);
BENCHMARK(BM_Multiply)->Iterations(1000);
BENCHMARK(BM_Divide)->Iterations(1000);
BENCHMARK(BM_ToDouble)->Iterations(1000);
BENCHMARK(BM_DisplacementFactor)->Iterations(1000);
BENCHMARK_MAIN();
