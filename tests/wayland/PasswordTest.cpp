// The lock's password: editing by whole UTF-8 characters, and memory that
// is locked and holds nothing of what was taken back or cleared.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "Password.h"

namespace {

constexpr std::size_t Page = 4096;

bool AllZeroFrom(const Password& password, std::size_t start)
{
    return std::all_of(password.Text() + start, password.Text() + Page, [](char c) { return c == '\0'; });
}

TEST(PasswordTest, EditsWholeCharacters)
{
    // steps: a character to add, or "<" for Backspace, "!" for a clear
    struct Case {
        std::vector<std::string> steps;
        std::string text;
    };
    const Case cases[] = {
        {{"a", "b", "c"}, "abc"},
        {{"a", "\xc3\xa4", "<"}, "a"},                    // ä: two bytes
        {{"\xe2\x82\xac", "x", "<", "<"}, ""},            // €: three bytes
        {{"\xf0\x9f\x94\x92", "z", "<"}, "\xf0\x9f\x94\x92"},  // four bytes
        {{"<", "a", "<", "<", "b"}, "b"},
        {{"a", "b", "!", "c"}, "c"},
    };
    for (const Case& c : cases) {
        Password password;
        for (const std::string& step : c.steps) {
            if (step == "<")
                password.DeleteLast();
            else if (step == "!")
                password.Clear();
            else
                password.Append(step.data(), step.size());
        }
        EXPECT_EQ(std::string(password.Text()), c.text);
        EXPECT_EQ(password.Empty(), c.text.empty());
        EXPECT_TRUE(AllZeroFrom(password, c.text.size())) << c.text;
    }
}

TEST(PasswordTest, FullPasswordDropsWhatDoesNotFit)
{
    Password password;
    const std::string two = "\xc3\xa4";
    for (std::size_t i = 0; i < Page; ++i)
        password.Append(two.data(), two.size());
    const std::size_t length = std::string(password.Text()).size();
    EXPECT_EQ(length, Page - 2);  // whole characters, and the terminator
    password.Append("x", 1);
    EXPECT_EQ(std::string(password.Text()).size(), Page - 1);
    password.Append("y", 1);
    EXPECT_EQ(std::string(password.Text()).size(), Page - 1);
    password.Clear();
    EXPECT_TRUE(password.Empty());
    EXPECT_TRUE(AllZeroFrom(password, 0));
}

// The process's locked memory grows by the password's page, where the
// limit allows one.
TEST(PasswordTest, MemoryIsLocked)
{
    rlimit limit{};
    getrlimit(RLIMIT_MEMLOCK, &limit);
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < 64 * Page)
        GTEST_SKIP() << "RLIMIT_MEMLOCK is too low here to lock a page";
    const auto lockedKilobytes = [] {
        std::ifstream status("/proc/self/status");
        std::string key;
        long value = -1;
        while (status >> key)
            if (key == "VmLck:") {
                status >> value;
                break;
            }
        return value;
    };
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's mlock locks nothing";
#endif
    const long before = lockedKilobytes();
    Password password;
    EXPECT_GE(lockedKilobytes(), before + 4);
}

}  // namespace
