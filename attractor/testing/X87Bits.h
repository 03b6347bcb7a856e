// The software extended type and the x87's long double as each other's
// bits, for the tests and the benchmark that compare the two (x86 only).
#pragma once

#include <cstdint>
#include <cstring>

#include "sinecloud/SoftExtended.h"

inline long double Native(SoftExtended v)
{
    long double x = 0;
    const std::uint64_t significand = v.Significand();
    const std::uint16_t signExponent = v.SignExponent();
    std::memcpy(&x, &significand, 8);
    std::memcpy(reinterpret_cast<char*>(&x) + 8, &signExponent, 2);
    return x;
}

inline SoftExtended Soft(long double x)
{
    std::uint64_t significand;
    std::uint16_t signExponent;
    std::memcpy(&significand, &x, 8);
    std::memcpy(&signExponent, reinterpret_cast<const char*>(&x) + 8, 2);
    return SoftExtended::FromBits(signExponent, significand);
}
