// The poster: two passes over the same stretches of orbit, the generator's
// own recurrence in its own arithmetic. The first finds the bounds that
// normalise the samples, as the saver's running bounds do once they have
// settled; the second normalises, colours and projects every triple of
// consecutive samples as the saver's frame does, and splats it into the
// histogram. Then the density is tone-mapped into the picture.
//
// A poster needs only the attractor's density, not one orbit's order, so
// its points come from several orbits at once, each on a core. All are
// the accepted orbit's own continuation: the first starts at the orbit's
// current point, and each other at a point the orbit itself reaches
// later, spaced apart (checkpoints of one sequential run), its newest
// coordinate nudged by 2^-40. Started exactly on the orbit, an orbit would
// only retrace the one before it, and so would one nudged by less than the
// rounding of the sines' arguments to double, which can drop the nudge.
// 2^-40 (about 1e-12) keeps its start on the attractor the orbit traces,
// far closer than any other attractor's basin, and the orbit's chaos parts
// it from the orbit it left within a few hundred steps (a few thousand at
// the slowest separation the generator accepts), which it draws no points
// from. The number of orbits and their starts come
// from the iterations alone, and the sums are integers, whose order does
// not matter: the same options give the same picture on any number of
// cores.
//
// Each point is splatted bilinearly over the four pixels around its
// position (to 1/1024 of a pixel) rather than dropped into one: a thin
// filament then shades smoothly across pixels instead of breaking into
// aliased dots, at the cost of four additions a point, where supersampling
// would multiply the histogram's memory.
#include "Poster.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "Cores.h"
#include "Memory.h"
#include "Png.h"
#include "sinecloud/Core.h"
#include "sinecloud/Rotation.h"

using sinecloud::FrameAngles;
using sinecloud::GreenIndexLag;
using sinecloud::OrbitPair;
using sinecloud::RedIndexLag;

namespace {

constexpr double Gamma = 2.2;

// Orbits: at most MostOrbits (a multiple of every common core count, so
// that the cores finish together), each at least LeastOrbitSteps long.
constexpr int MostOrbits = 240;
constexpr std::int64_t LeastOrbitSteps = 1 << 16;
// Steps between the checkpoints the later orbits start from, and the
// steps each of them takes before it draws: enough for the slowest
// separation the generator accepts (a factor of 1.01 a step on average)
// to part orbits a nudge apart.
constexpr int OrbitSpacing = 8192;
constexpr Extended Nudge = 0x1p-40L;
constexpr int Block = 256;  // steps taken at a time

// A pixel's sums, side by side, so that a point's two neighbouring pixels
// in a row lie in one or two cache lines, where planes apart took three:
// the weights (1/1024 of a pixel each way, so 2^20 a point), and the
// weights times the two colour indices (at most 256). Integers, so that no
// sum stops growing: a pixel's weight sum is at most 2^20 a point, its
// colour sums 256 times that, all within 64 bits for every orbit length
// the tool takes.
constexpr int FractionBits = 10;
constexpr std::int64_t Fraction = 1 << FractionBits;
struct Sums {
    std::uint64_t count, red, green;
};
constexpr auto MostWeight = static_cast<std::uint64_t>(MostPosterIterations * Fraction * Fraction);
static_assert(MostWeight <= UINT64_MAX / 256);

// A point's share of one row of the histogram: two pixels, x and x + 1.
struct RowShare {
    std::int32_t y, x;
    std::uint16_t ax, weight, red, green;  // ax and weight in 1/1024
};

// Rows in bands, each added to by one thread at a time under its lock.
struct Histogram {
    int width, height, bands;
    LargeBlock block{nullptr, {}};
    Sums* sums = nullptr;
    std::vector<std::mutex> locks;

    Histogram(int w, int h) : width(w), height(h), bands(std::min(h, 256)), locks(bands) {}

    Sums* Row(int y) const { return sums + static_cast<std::size_t>(y) * width; }
    int BandOf(int y) const { return static_cast<int>(static_cast<std::int64_t>(y) * bands / height); }

    // Shares within one band, whose lock the caller holds.
    void Add(const RowShare* shares, int count) const
    {
        for (int k = 0; k < count; ++k) {
            const RowShare& s = shares[k];
            Sums* row = Row(s.y);
            const std::uint64_t right = std::uint64_t{s.ax} * s.weight, left = std::uint64_t{s.weight} * Fraction - right;
            const auto add = [&](Sums& to, std::uint64_t w) {
                to.count += w;
                to.red += w * s.red;
                to.green += w * s.green;
            };
            if (s.x >= 0)
                add(row[s.x], left);
            if (s.x + 1 < width)
                add(row[s.x + 1], right);
        }
    }
};

// One thread's points on their way to the histogram: their rows' shares
// gathered by band and added a batch at a time, so that the adds need no
// atomic instructions and stay within a few rows, near in cache.
class Splatter {
public:
    explicit Splatter(Histogram& histogram)
        : histogram_(histogram), shares_(static_cast<std::size_t>(histogram.bands) * Batch), filled_(histogram.bands)
    {
    }
    ~Splatter()
    {
        for (int band = 0; band < histogram_.bands; ++band)
            Flush(band);
    }

    // The point at (x, y) in pixels, with its two colour indices.
    void Splat(double x, double y, std::int32_t red, std::int32_t green)
    {
        const double fx = x * Fraction, fy = y * Fraction;
        // Ordered comparisons: a point that is not a number is dropped too.
        if (!(fx > -Fraction && fx < static_cast<double>(histogram_.width) * Fraction && fy > -Fraction &&
              fy < static_cast<double>(histogram_.height) * Fraction))
            return;
        const auto qx = static_cast<std::int64_t>(std::floor(fx)), qy = static_cast<std::int64_t>(std::floor(fy));
        const int ix = static_cast<int>(qx >> FractionBits), iy = static_cast<int>(qy >> FractionBits);
        const auto ax = static_cast<std::uint16_t>(qx & (Fraction - 1));
        const auto ay = static_cast<int>(qy & (Fraction - 1));
        const auto r = static_cast<std::uint16_t>(red), g = static_cast<std::uint16_t>(green);
        Put({iy, ix, ax, static_cast<std::uint16_t>(Fraction - ay), r, g});
        Put({iy + 1, ix, ax, static_cast<std::uint16_t>(ay), r, g});
    }

private:
    static constexpr int Batch = 512;
    Histogram& histogram_;
    std::vector<RowShare> shares_;
    std::vector<int> filled_;

    void Put(const RowShare& share)
    {
        if (share.y < 0 || share.y >= histogram_.height || share.weight == 0)
            return;
        const int band = histogram_.BandOf(share.y);
        shares_[static_cast<std::size_t>(band) * Batch + filled_[band]] = share;
        if (++filled_[band] == Batch)
            Flush(band);
    }

    void Flush(int band)
    {
        const std::lock_guard<std::mutex> hold(histogram_.locks[band]);
        histogram_.Add(&shares_[static_cast<std::size_t>(band) * Batch], filled_[band]);
        filled_[band] = 0;
    }
};

// An orbit's stretch: the steps it takes before it draws, then those it draws.
struct Stretch {
    std::int64_t lead, drawn;
};

// The orbits, two to a pair; an odd count leaves the last pair's second
// orbit without steps to draw.
struct Orbits {
    std::vector<OrbitPair> pairs;
    std::vector<Stretch> stretches;  // one an orbit, two a pair
};

Orbits PlanOrbits(std::int64_t steps)
{
    const int count = static_cast<int>(std::clamp<std::int64_t>(steps / LeastOrbitSteps, 1, MostOrbits));
    Orbits orbits;
    OrbitPair walker = sinecloud::CurrentOrbitPair();
    Extended newest[2 * OrbitSpacing];
    for (int k = 0; k < count + (count & 1); ++k) {
        if (k % 2 == 0)
            orbits.pairs.push_back(walker);
        OrbitPair& pair = orbits.pairs.back();
        const int lane = k % 2;
        pair.x0[lane] = walker.x0[0];
        pair.x1[lane] = walker.x1[0];
        pair.x2[lane] = k == 0 ? walker.x2[0] : walker.x2[0] + Nudge;
        const std::int64_t drawn = k < count ? steps / count + (k < steps % count ? 1 : 0) : 0;
        orbits.stretches.push_back({k == 0 ? 0 : OrbitSpacing, drawn});
        sinecloud::StepOrbitPair(walker, newest, OrbitSpacing);
    }
    return orbits;
}

// Shows how far the two passes are, from whichever thread is free to.
class Progress {
public:
    Progress(bool shown, std::int64_t total) : shown_(shown), total_(std::max<std::int64_t>(total, 1)) {}
    void Add(std::int64_t steps)
    {
        const std::int64_t done = done_.fetch_add(steps, std::memory_order_relaxed) + steps;
        const auto percent = static_cast<int>(100 * done / total_);
        if (shown_ && percent > shownPercent_.load(std::memory_order_relaxed) && printing_.try_lock()) {
            if (percent > shownPercent_) {
                shownPercent_ = percent;
                std::fprintf(stderr, "\rposter: %s %3d%%", done * 2 < total_ ? "bounds" : "points", percent);
            }
            printing_.unlock();
        }
    }
    ~Progress()
    {
        if (shown_)
            std::fputs("\r\033[K", stderr);
    }

private:
    bool shown_;
    std::int64_t total_;
    std::atomic<std::int64_t> done_{0};
    std::atomic<int> shownPercent_{-1};
    std::mutex printing_;
};

// Steps a pair through both its orbits' stretches, handing each orbit's
// newest coordinates to visit(lane, step, coordinate) in order.
std::int64_t PairLength(const Stretch* stretch)
{
    return std::max(stretch[0].lead + stretch[0].drawn, stretch[1].lead + stretch[1].drawn);
}

template <class Visit>
void RunPair(OrbitPair pair, const Stretch* stretch, Progress& progress, Visit&& visit)
{
    const std::int64_t length = PairLength(stretch);
    Extended newest[2 * Block];
    for (std::int64_t step = 0; step < length; step += Block) {
        const int count = static_cast<int>(std::min<std::int64_t>(Block, length - step));
        sinecloud::StepOrbitPair(pair, newest, count);
        for (int lane = 0; lane < 2; ++lane) {
            const std::int64_t end = stretch[lane].lead + stretch[lane].drawn;
            for (int i = 0; i < count && step + i < end; ++i)
                visit(lane, step + i, newest[2 * i + lane]);
        }
        progress.Add(count);
    }
}

// The picture's rows in place of the histogram's, each row's bytes at the
// start of its sums, which the row reads before it overwrites them.
unsigned char* RowBytes(const Histogram& histogram, int y) { return reinterpret_cast<unsigned char*>(histogram.Row(y)); }

}  // namespace

namespace {

bool DrawPoster(const PosterSettings& settings, std::FILE* out, std::string& error)
{
    const std::int64_t steps = settings.iterations;
    const Orbits orbits = PlanOrbits(steps);
    const int pairs = static_cast<int>(orbits.pairs.size());
    std::int64_t length = 0;
    for (int p = 0; p < pairs; ++p)
        length += PairLength(&orbits.stretches[2 * p]);
    Progress progress(settings.progress, 2 * length);

    // Pass 1: the bounds of the newest coordinate over the stretches drawn.
    struct Bounds {
        Extended low = HUGE_VALL, high = -HUGE_VALL;
    };
    std::vector<Bounds> bounds(pairs);
    OnEveryCore(pairs, [&](int p) {
        Bounds& b = bounds[p];
        RunPair(orbits.pairs[p], &orbits.stretches[2 * p], progress, [&](int lane, std::int64_t step, Extended n) {
            if (step >= orbits.stretches[2 * p + lane].lead) {
                b.low = std::min(b.low, n);
                b.high = std::max(b.high, n);
            }
        });
    });
    Extended low = HUGE_VALL, high = -HUGE_VALL;
    for (const Bounds& b : bounds) {
        low = std::min(low, b.low);
        high = std::max(high, b.high);
    }
    if (!(high > low) || !std::isfinite(static_cast<double>(high - low))) {
        error = "the orbit does not spread out: no poster to draw";
        return false;
    }
    const Extended scale = 1.0L / (high - low);

    // The histogram, zero from the system (its pages are cleared as the
    // threads first touch them, on their cores), or a message with what it
    // needs.
    const std::size_t pixels = static_cast<std::size_t>(settings.width) * static_cast<std::size_t>(settings.height);
    Histogram histogram(settings.width, settings.height);
    if (pixels <= SIZE_MAX / sizeof(Sums)) {
        histogram.block = AllocateZeroed(pixels * sizeof(Sums));
        histogram.sums = static_cast<Sums*>(histogram.block.get());
    }
    if (histogram.sums == nullptr) {
        // All the address space the run needs, what it holds already with
        // the histogram, rounded up: a limit of that much lets it run.
        const double histogramBytes = static_cast<double>(pixels) * sizeof(Sums);
        const auto gigabytes = [](double bytes) { return std::ceil(bytes / 1e8) / 10; };
        char text[200];
        std::snprintf(text, sizeof text, "out of memory: a %d x %d poster needs %.1f GB of address space, %.1f GB of it for its histogram",
                      settings.width, settings.height, gigabytes(histogramBytes + static_cast<double>(AddressSpaceInUse())),
                      histogramBytes / 1e9);
        error = text;
        return false;
    }

    // Pass 2: normalise, colour, rotate, project and splat, with the
    // saver's sample triples and colour positions, each orbit on its own.
    const FrameAngles& f = settings.angles;
    const double zoom = 160.0 * std::min(settings.width / 320.0, settings.height / 240.0);
    const double centreX = settings.width / 2.0, centreY = settings.height / 2.0;
    OnEveryCore(pairs, [&](int p) {
        struct Window {
            float w[3] = {0, 0, 0};       // samples i - 2, i - 1, i
            std::int32_t colour[5] = {};  // colour indices i - 4 .. i
        } windows[2];
        Splatter splatter(histogram);
        RunPair(orbits.pairs[p], &orbits.stretches[2 * p], progress, [&](int lane, std::int64_t step, Extended n) {
            Window& o = windows[lane];
            o.w[0] = o.w[1];
            o.w[1] = o.w[2];
            o.w[2] = static_cast<float>(((n - low) * scale) - 0.5L);
            std::copy(o.colour + 1, o.colour + 5, o.colour);
            o.colour[4] = sinecloud::ColourIndex(o.w[2]);
            if (step < 4 || step < orbits.stretches[2 * p + lane].lead)
                return;
            using A = sinecloud::ScalarArithmetic<double>;
            const sinecloud::RotatedSample<A> r = sinecloud::RotateSample<A>(o.w[1], o.w[2], o.w[0], f.s1, f.c1, f.s2, f.c2);
            const double perspective = zoom / (r.u + 1);
            splatter.Splat(r.x * perspective + centreX, r.y * perspective + centreY, o.colour[4 - RedIndexLag],
                           o.colour[4 - GreenIndexLag]);
        });
    });

    // Brightness from the logarithm of the density, normalised by its
    // maximum, with a gamma; colour from the mean colour indices through the
    // taps' rule at full shade: red and green by their indices, blue the rest.
    std::vector<std::uint64_t> densestOfRow(settings.height);
    OnEveryCore(settings.height, [&](int y) {
        const Sums* row = histogram.Row(y);
        for (int x = 0; x < settings.width; ++x)
            densestOfRow[y] = std::max(densestOfRow[y], row[x].count);
    });
    const double densest = static_cast<double>(*std::max_element(densestOfRow.begin(), densestOfRow.end()));
    const double normal = std::log1p(densest / (Fraction * Fraction));
    const double full = settings.depth == 16 ? 65535.0 : 255.0;
    OnEveryCore(settings.height, [&](int y) {
        const Sums* row = histogram.Row(y);
        unsigned char* bytes = RowBytes(histogram, y);
        for (int column = 0; column < settings.width; ++column) {
            const Sums s = row[column];
            double rgb[3] = {0, 0, 0};
            if (s.count > 0 && normal > 0) {
                const double count = static_cast<double>(s.count);
                const double brightness = std::pow(std::log1p(count / (Fraction * Fraction)) / normal, 1 / Gamma);
                const double red = static_cast<double>(s.red) / count / 256;
                const double green = static_cast<double>(s.green) / count / 256;
                const double blue = std::max(0.0, (2 - red - green) / 2);
                rgb[0] = brightness * red;
                rgb[1] = brightness * green;
                rgb[2] = brightness * blue;
            }
            for (int k = 0; k < 3; ++k) {
                const auto value = static_cast<unsigned>(std::lround(std::clamp(rgb[k], 0.0, 1.0) * full));
                if (settings.depth == 16) {
                    bytes[6 * column + 2 * k] = static_cast<unsigned char>(value >> 8);
                    bytes[6 * column + 2 * k + 1] = static_cast<unsigned char>(value);
                } else {
                    bytes[3 * column + k] = static_cast<unsigned char>(value);
                }
            }
        }
    });
    return WritePngImage(
        out, settings.width, settings.height, settings.depth, [&](int y) { return RowBytes(histogram, y); }, error);
}

}  // namespace

bool WritePoster(const PosterSettings& settings, std::FILE* out, std::string& error)
{
    try {
        return DrawPoster(settings, out, error);
    } catch (const std::bad_alloc&) {
        error = "out of memory";
        return false;
    }
}
