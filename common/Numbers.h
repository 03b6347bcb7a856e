// The number syntax of every front end's options, the page's query too:
// each value is read in full, so a typo is an error rather than a silently
// different run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// No number an option takes is longer; a longer text is refused unread, so
// that a value's length is bounded before it is looked at.
constexpr std::size_t LongestNumberText = 64;

// An unsigned 64-bit value in decimal or "0x" hex, the whole text and
// nothing else: no sign, no blanks, no overflow.
bool ParseUnsigned64(std::string_view text, std::uint64_t& value);

// A decimal whole number from low to high: digits only.
bool ParseWholeNumber(std::string_view text, std::uint64_t low, std::uint64_t high, std::uint64_t& value);

// A finite decimal number in C notation ("-2.5e3", ".5", "3."), rounded to
// the nearest float: no hex, no infinity or NaN, no blanks. Subnormals and
// numbers too small for a float (they round to a signed zero) are values
// like any other; only one too large for a float is refused.
bool ParseDecimalFloat(std::string_view text, float& value);

// "START" or "START:STEP" of a reproducible counter; STEP is 0 when absent.
bool ParseCounterSequence(std::string_view text, std::uint64_t& start, std::uint64_t& step);

// The longest pause between frames, in microseconds (100 s).
constexpr std::uint64_t LongestDelayMicroseconds = 100000000;

// A pause between frames in microseconds: decimal only, up to the longest.
bool ParseDelayMicroseconds(std::string_view text, long& microseconds);
