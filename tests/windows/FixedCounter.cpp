// Linked only into the test build of the saver: its attractors are seeded
// from the counter sequence of the golden run A instead of the processor's,
// so that the tests know which pictures it draws. The real saver reads no
// options, so this seam is a separate program.
#include "sinecloud/Core.h"

namespace {

const bool seeded = (sinecloud::UseCounterSequence(0x12345678, 1000003), true);

}  // namespace
