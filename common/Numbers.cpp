#include "Numbers.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

bool ParseUnsigned64(const std::string& text, std::uint64_t& value)
{
    // strtoull would accept a sign or leading blanks; a counter is neither.
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return false;
    const bool hex = text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (hex && (text.size() == 2 || !std::isxdigit(static_cast<unsigned char>(text[2]))))
        return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(text.c_str(), &end, hex ? 16 : 10);
    if (errno != 0 || *end != '\0')
        return false;
    value = parsed;
    return true;
}

bool ParseCounterSequence(const std::string& text, std::uint64_t& start, std::uint64_t& step)
{
    const auto colon = text.find(':');
    step = 0;
    if (colon == std::string::npos)
        return ParseUnsigned64(text, start);
    return ParseUnsigned64(text.substr(0, colon), start) && ParseUnsigned64(text.substr(colon + 1), step);
}

bool ParseDelayMicroseconds(const std::string& text, long& microseconds)
{
    std::uint64_t delay = 0;
    if (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0 || !ParseUnsigned64(text, delay) || delay > 100000000)
        return false;
    microseconds = static_cast<long>(delay);
    return true;
}
