// Number syntax the front ends share on their command lines.
#pragma once

#include <cstdint>
#include <string>

// Reads an unsigned 64-bit value in decimal or "0x" hex, the whole text and
// nothing else: no sign, no blanks, no overflow.
bool ParseUnsigned64(const std::string& text, std::uint64_t& value);

// Reads "START" or "START:STEP" of a reproducible counter; STEP is 0 when
// absent.
bool ParseCounterSequence(const std::string& text, std::uint64_t& start, std::uint64_t& step);

// A pause between frames in microseconds: decimal only, up to 100 s.
bool ParseDelayMicroseconds(const std::string& text, long& microseconds);
