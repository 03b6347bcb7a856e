// The poster: two passes over the same stretch of orbit, the generator's
// own recurrence in its own arithmetic. The first finds the bounds that
// normalise the samples, as the saver's running bounds do once they have
// settled; the second normalises, colours and projects every triple of
// consecutive samples as the saver's frame does, and splats it into the
// histogram. Then the density is tone-mapped into the picture.
//
// Each point is splatted bilinearly over the four pixels around its exact
// position rather than dropped into one: a thin filament then shades
// smoothly across pixels instead of breaking into aliased dots, at the cost
// of four additions a point, where supersampling would multiply the
// histogram's memory.
#include "Poster.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Attractor.h"
#include "FrameBuffer.h"
#include "Png.h"

namespace {

constexpr double Gamma = 2.2;

// Count and the two colour indices' sums, per pixel, as floats: bounded by
// the poster's size (12 bytes a pixel, about 400 MB at 7680 x 4320).
struct Histogram {
    int width, height;
    std::vector<float> count, red, green;

    Histogram(int w, int h)
        : width(w), height(h), count(static_cast<std::size_t>(w) * h), red(count.size()), green(count.size())
    {
    }

    void Splat(double x, double y, float weightRed, float weightGreen)
    {
        const double fx = std::floor(x), fy = std::floor(y);
        const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
        const double ax = x - fx, ay = y - fy;
        const double weights[4] = {(1 - ax) * (1 - ay), ax * (1 - ay), (1 - ax) * ay, ax * ay};
        for (int k = 0; k < 4; ++k) {
            const int px = ix + (k & 1), py = iy + (k >> 1);
            if (px < 0 || py < 0 || px >= width || py >= height)
                continue;
            const std::size_t at = static_cast<std::size_t>(py) * width + px;
            const auto w = static_cast<float>(weights[k]);
            count[at] += w;
            red[at] += w * weightRed;
            green[at] += w * weightGreen;
        }
    }
};

void ShowProgress(bool progress, const char* pass, std::int64_t done, std::int64_t total)
{
    if (progress)
        std::fprintf(stderr, "\rposter: %s %3d%%", pass, static_cast<int>(100 * done / std::max<std::int64_t>(total, 1)));
}

}  // namespace

bool WritePoster(const PosterSettings& settings, std::FILE* out, std::string& error)
{
    const AttractorState start = attractor;
    const std::int64_t steps = settings.iterations;
    constexpr std::int64_t ProgressStep = 1 << 20;

    // Pass 1: the bounds of the newest coordinate.
    long double x0 = start.x0, x1 = start.x1, x2 = start.x2;
    long double low = x2, high = x2;
    for (std::int64_t i = 0; i < steps; ++i) {
        const long double n = MainOrbitStep(x0, x1, x2);
        x0 = x1;
        x1 = x2;
        x2 = n;
        low = std::min(low, n);
        high = std::max(high, n);
        if (i % ProgressStep == 0)
            ShowProgress(settings.progress, "bounds", i, 2 * steps);
    }
    if (!(high > low) || !std::isfinite(static_cast<double>(high - low))) {
        error = "the orbit does not spread out: no poster to draw";
        return false;
    }
    const long double scale = 1.0L / (high - low);

    // Pass 2: normalise, colour, rotate, project and splat, with the
    // saver's sample triples and colour positions.
    Histogram histogram(settings.width, settings.height);
    const FrameAngles& f = settings.angles;
    const double zoom = 160.0 * std::min(settings.width / 320.0, settings.height / 240.0);
    const double centreX = settings.width / 2.0, centreY = settings.height / 2.0;
    x0 = start.x0;
    x1 = start.x1;
    x2 = start.x2;
    float w[3] = {0, 0, 0};         // samples i - 2, i - 1, i
    std::int32_t colour[5] = {};    // colour indices i - 4 .. i
    for (std::int64_t i = 0; i < steps; ++i) {
        const long double n = MainOrbitStep(x0, x1, x2);
        x0 = x1;
        x1 = x2;
        x2 = n;
        w[0] = w[1];
        w[1] = w[2];
        w[2] = static_cast<float>(((n - low) * scale) - 0.5L);
        std::copy(colour + 1, colour + 5, colour);
        colour[4] = ColourIndex(w[2]);
        if (i < 4)
            continue;
        const double q1 = w[1], q2 = w[2], q3 = w[0];
        const double t = f.s1 * q1 + f.c1 * q2;
        const double y = f.c1 * q1 - f.s1 * q2;
        const double x = f.c2 * t + f.s2 * q3;
        const double u = f.c2 * q3 - f.s2 * t;
        const double perspective = zoom / (u + 1);
        histogram.Splat(x * perspective + centreX, y * perspective + centreY, static_cast<float>(colour[4 - RedIndexLag]),
                        static_cast<float>(colour[4 - GreenIndexLag]));
        if (i % ProgressStep == 0)
            ShowProgress(settings.progress, "points", steps + i, 2 * steps);
    }
    if (settings.progress)
        std::fputs("\r\033[K", stderr);

    // Brightness from the logarithm of the density, normalised by its
    // maximum, with a gamma; colour from the mean colour indices through the
    // taps' rule at full shade: red and green by their indices, blue the rest.
    const float densest = *std::max_element(histogram.count.begin(), histogram.count.end());
    const double normal = std::log1p(static_cast<double>(densest));
    const double full = settings.depth == 16 ? 65535.0 : 255.0;
    return WritePngRows(
        out, settings.width, settings.height, settings.depth,
        [&](int row, unsigned char* bytes) {
            for (int column = 0; column < settings.width; ++column) {
                const std::size_t at = static_cast<std::size_t>(row) * settings.width + column;
                const double count = histogram.count[at];
                double rgb[3] = {0, 0, 0};
                if (count > 0 && normal > 0) {
                    const double brightness = std::pow(std::log1p(count) / normal, 1 / Gamma);
                    const double red = histogram.red[at] / count / 256, green = histogram.green[at] / count / 256;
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
        },
        error);
}
