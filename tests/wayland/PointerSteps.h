// The steps the input tools share: a pause, a pointer movement, a click.
#pragma once

#include <time.h>

#include <cstdlib>
#include <string>

// Plays steps[i] if it is one of them, its values after it (i then moves
// past them); false for any other step, or one whose values are missing.
template <class Move, class Click>
bool PlayPointerStep(char* const* steps, int count, int& i, Move move, Click click)
{
    const std::string step = steps[i];
    if (step == "sleep" && i + 1 < count) {
        const long ms = std::strtol(steps[++i], nullptr, 10);
        const timespec pause{ms / 1000, ms % 1000 * 1000000};
        nanosleep(&pause, nullptr);
        return true;
    }
    if (step == "move" && i + 2 < count) {
        move(std::strtod(steps[i + 1], nullptr), std::strtod(steps[i + 2], nullptr));
        i += 2;
        return true;
    }
    if (step == "click") {
        click();
        return true;
    }
    return false;
}
