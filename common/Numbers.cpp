/*
 * Parses option text strictly: each parser takes the whole text or returns false, and it writes
 * its outputs only on success, so a caller's earlier values survive a refusal. ParseDigits does
 * the integer work with its length and overflow checks, and the whole-number, counter and delay
 * parsers add ranges, the hex prefix and the colon on top of it. Decimal floats have their syntax
 * checked by hand before strtof converts them.
 */
#include "Numbers.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c)
{
    if (IsDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Digits of one base, at least one, without overflow.
bool ParseDigits(std::string_view digits, unsigned base, std::uint64_t& value)
{
    if (digits.empty() || digits.size() > LongestNumberText)
        return false;
    std::uint64_t parsed = 0;
    for (const char c : digits) {
        const int digit = base == 16 ? HexDigit(c) : IsDigit(c) ? c - '0' : -1;
        // Tests before multiplying, since unsigned arithmetic would wrap silently. In base 10,
        // with 1844674407370955161 parsed, a 5 gives exactly UINT64_MAX and passes; for a 6 the
        // bound drops to 1844674407370955160 and the text is refused.
        if (digit < 0 || parsed > (UINT64_MAX - static_cast<unsigned>(digit)) / base)
            return false;
        parsed = parsed * base + static_cast<unsigned>(digit);
    }
    value = parsed;
    return true;
}

// The length of a run of digits at the start of text.
std::size_t DigitsAt(std::string_view text)
{
    std::size_t n = 0;
    while (n < text.size() && IsDigit(text[n]))
        ++n;
    return n;
}

}  // namespace

bool ParseUnsigned64(std::string_view text, std::uint64_t& value)
{
    // A bare "0x" leaves no digits and is refused by ParseDigits. A leading zero alone does not
    // change the base: "010" is ten.
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return ParseDigits(text.substr(2), 16, value);
    return ParseDigits(text, 10, value);
}

bool ParseWholeNumber(std::string_view text, std::uint64_t low, std::uint64_t high, std::uint64_t& value)
{
    std::uint64_t parsed = 0;
    if (!ParseDigits(text, 10, parsed) || parsed < low || parsed > high)
        return false;
    value = parsed;
    return true;
}

bool ParseDecimalFloat(std::string_view text, float& value)
{
    if (text.empty() || text.size() > LongestNumberText)
        return false;
    // The syntax first, since strtof also takes blanks, hex, "inf" and
    // "nan", and stops at a NUL.
    std::size_t at = text[0] == '-' || text[0] == '+' ? 1 : 0;
    const std::size_t whole = DigitsAt(text.substr(at));
    at += whole;
    std::size_t fraction = 0;
    if (at < text.size() && text[at] == '.') {
        fraction = DigitsAt(text.substr(at + 1));
        at += 1 + fraction;
    }
    // Digits may be missing on one side of the point but not on both, which refuses "." and a lone
    // sign.
    if (whole + fraction == 0)
        return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '-' || text[at] == '+'))
            ++at;
        const std::size_t exponent = DigitsAt(text.substr(at));
        if (exponent == 0)
            return false;
        at += exponent;
    }
    if (at != text.size())
        return false;
    // strtof needs a terminating NUL, which a string_view does not promise; the length check at
    // the top keeps the copy within the array.
    char copy[LongestNumberText + 1];
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    // strtof reports ERANGE for underflow too, yet a subnormal or a zero is
    // still the nearest float; only an overflow (an infinity) is refused.
    errno = 0;
    const float parsed = std::strtof(copy, nullptr);
    if ((errno != 0 && errno != ERANGE) || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

bool ParseCounterSequence(std::string_view text, std::uint64_t& start, std::uint64_t& step)
{
    const auto colon = text.find(':');
    std::uint64_t first = 0, second = 0;
    // Without a colon, substr up to npos is the whole text and second stays 0. With one, a step
    // must follow: "5:" fails on its empty step, while "5:0x10" gives 5 and 16.
    if (!ParseUnsigned64(text.substr(0, colon), first) ||
        (colon != std::string_view::npos && !ParseUnsigned64(text.substr(colon + 1), second)))
        return false;
    start = first;
    step = second;
    return true;
}

bool ParseDelayMicroseconds(std::string_view text, long& microseconds)
{
    std::uint64_t delay = 0;
    if (!ParseWholeNumber(text, 0, LongestDelayMicroseconds, delay))
        return false;
    microseconds = static_cast<long>(delay);
    return true;
}
