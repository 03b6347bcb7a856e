// The core's one door, the only header of it that front ends include: draw
// a frame, read what the attractor on show is, end it, make the runs
// reproducible, choose the kernels, and the orbits posters draw. The core
// keeps its state in static storage behind these procedures; there is one
// core per process.
#pragma once

#include <cstdint>

#include "sinecloud/Extended.h"

namespace sinecloud {

constexpr int FrameWidth = 320;
constexpr int FrameHeight = 240;
constexpr int FramePixels = FrameWidth * FrameHeight;
constexpr int FrameBytes = FramePixels * 4;
constexpr int RingSize = 32768;

// Draws the next frame into pixels at time (units of 1/70 second). Pixel
// (x, y) is word y * FrameWidth + x; bytes from the least significant up
// are blue, green, red and intensity. The frame fades and blurs the
// picture pixels hold, so pass the same FramePixels words every frame,
// zero before the first.
void DrawFrame(std::uint32_t* pixels, float time);

// The attractor on show after the last frame.
struct ShownAttractor {
    std::uint32_t seed;
    int tries;  // parameter sets drawn since the last one that lived out its life
    float sampleMin, sampleMax;  // the bounds its recorded samples are normalised by
    int framesShown;  // frames since its reset, the frame of the reset included
    int framesRecorded;  // frames whose samples it has recorded; 0 before the first
    bool justReset;  // the last frame drew it (framesShown is 1)
    bool recording;  // framesRecorded > 0: the ring holds its samples
};
ShownAttractor AttractorOnShow();
// Has the next frame draw a new attractor, as the end of its life does.
void EndAttractor();
// Makes the runs reproducible: from now on the resets read start,
// start + step, ... (wrapping) in place of the processor's time-stamp
// counter.
void UseCounterSequence(std::uint64_t start, std::uint64_t step);

// The kernel sets, one per instruction set; chosen once, at the first
// frame the best this processor runs unless chosen before.
enum class KernelChoice { Auto, Portable, Sse2, Avx2, Simd128, Neon };
// Uses this set from now on; false, and no change, where the build or the
// processor lacks it. Auto is the best available.
bool ChooseKernels(KernelChoice choice);
// Sets choice to the one named "auto", "portable", "sse2", "avx2",
// "simd128" or "neon" (whether or not this build has it); false for any
// other name.
bool KernelChoiceNamed(const char* name, KernelChoice& choice);

// The picture and the sample ring: what a frame starts from beyond the
// attractor's parameters, so that frames after a reset can be drawn again
// exactly (the reset clears the rest).
struct Snapshot {
    std::uint32_t picture[FramePixels];
    float samples[RingSize];
    std::int32_t colourIndices[RingSize];
    std::int32_t writeIndex;
};
// Copies pixels' picture and the ring out, and back (the write index
// modulo RingSize).
void TakeSnapshot(const std::uint32_t* pixels, Snapshot& out);
void RestoreSnapshot(const Snapshot& in, std::uint32_t* pixels);

// The generator's iterations in a frame.
constexpr int IterationsPerFrame = 3072;

// The reset of the attractor on show: its seed, the iteration of its frame
// at which it ran (a rejection resets in the middle of a frame, 0 to
// IterationsPerFrame - 1) and the count of tries the caption shows.
struct ResetPoint {
    std::uint32_t seed;
    int iteration;
    int tries;
};
ResetPoint AttractorReset();
// Makes the core as it was after the frame of that reset, from the
// snapshot taken after that frame (whose ring is the one the reset found,
// since nothing records in the rest of it): the attractor started again
// from the seed at that iteration and the frame's other iterations run, the
// picture in pixels. The frames after it then draw as they did.
void RestoreReset(const Snapshot& snapshot, const ResetPoint& reset, std::uint32_t* pixels);

// The sine this build draws with, as the reference frames name it: "FMA" or
// "non-FMA" (glibc's two forms on x86-64), "x87 Intel" or "x87 AMD" (the
// 32-bit Windows runtime's), or "libm" for any other. Two builds draw the
// same frames word for word only with the same one.
const char* SineVariant();

// What a poster of the attractor on show needs to draw many more of its
// points than a frame does, as the frame at the same time would.

// Single-precision sines and cosines of the frame's two rotation angles at
// a time.
struct FrameAngles {
    float s1, c1, s2, c2;
};
FrameAngles ComputeFrameAngles(float time);
// Point i takes its red colour index from sample i - 3 and its green one
// from sample i - 4.
constexpr int RedIndexLag = 3;
constexpr int GreenIndexLag = 4;
// The colour index of a normalised sample w, as the generator computes it.
std::int32_t ColourIndex(float w);
// Two orbits of one attractor's parameters, stepped together so that their
// four sines are taken at once: a copy that other threads may step apart
// from the generator's state, which StepOrbitPair never reads.
struct OrbitPair {
    Extended p[4];
    Extended x0[2], x1[2], x2[2];
    bool fourAtOnce;  // the generator's way to its sines when the pair was made
};
// Both orbits at the current attractor's main orbit's current point.
OrbitPair CurrentOrbitPair();
// count steps of both orbits in the generator's arithmetic, the coordinates
// the generator's main orbit takes; newest[2 k + j] is orbit j's newest
// coordinate after step k.
void StepOrbitPair(OrbitPair& pair, Extended* newest, int count);

}  // namespace sinecloud
