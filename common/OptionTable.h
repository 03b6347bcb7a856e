// A program's command line as one table, in the manner of XScreenSaver's
// option lists and getopt_long's: each row names an option, its value and
// its help, and reads the value. The parsing, the --help text and the
// manual pages' check (which reads that text) all come from the table.
#pragma once

#include <cstddef>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// How a program spells its options.
struct OptionStyle {
    const char* program;  // for the usage line
    const char* summary;  // the paragraph under it
    const char* dashes;  // before each row's name: "-" or "--" ("" for the page's query)
    bool eitherDashes;  // "-name" and "--name" both work
    bool equalsValue;  // "--name=VALUE" works too
    std::size_t column;  // where the help's text starts
    const char* const* features = nullptr;  // names of the build's features, by bit
};

// A row as text, whatever the settings it fills.
struct OptionText {
    const char* name;  // without dashes
    const char* value;  // the value's name in the help; nullptr for a flag
    const char* help;  // lines after the first are indented under it
    const char* expected;  // what a bad value is not ("a whole number from 1 to 8")
    unsigned needs;  // the build's features it needs, any one of them (0: none)
};

// A row of a program's table, filling its Settings: the fields are
// OptionText's, and how the value is read.
template <typename Settings>
struct Option {
    const char* name;
    const char* value;
    const char* help;
    const char* expected;
    // Reads the value into the settings; a flag's gets "". nullptr: a flag
    // whose presence alone counts (see given).
    bool (*parse)(Settings&, std::string_view);
    unsigned needs = 0;
};

// The non-template part, over rows as text.
namespace option_table {

// A word of the command line, at most this long, is shown whole in a
// message; a longer one is cut.
constexpr std::size_t LongestEcho = 60;

struct Reading {
    std::size_t row;
    std::string_view value;  // empty for a flag
};

// Finds the words' rows and values, up to the first that is an unknown
// option, one the build lacks, or lacks or has an unwanted value: false,
// with one line for it in error.
bool Read(std::span<const OptionText> rows, const OptionStyle& style, const std::vector<std::string>& args,
          unsigned features, std::vector<Reading>& readings, std::string& error);

std::string Usage(std::span<const OptionText> rows, const OptionStyle& style, unsigned features);

}  // namespace option_table

// The word as a message shows it: cut when it is very long. wholeSize is
// its length where the word given is already a cut of it.
std::string Echoed(std::string_view word, std::size_t wholeSize = 0);

// "NAME: 'VALUE' is not EXPECTED", the line for a value its row refuses.
std::string BadValueMessage(const OptionText& row, const OptionStyle& style, std::string_view value,
                            std::size_t wholeSize = 0);

template <typename Settings>
std::vector<OptionText> OptionTexts(std::span<const Option<Settings>> table)
{
    std::vector<OptionText> rows;
    for (const Option<Settings>& o : table)
        rows.push_back({o.name, o.value, o.help, o.expected, o.needs});
    return rows;
}

// Parses argv[1..] into settings; the names of the rows given, with their
// dashes, go into given. On bad input returns false with one line in error
// naming the option.
template <typename Settings>
bool ParseOptions(std::span<const Option<Settings>> table, const OptionStyle& style,
                  const std::vector<std::string>& args, Settings& settings, std::string& error, unsigned features = ~0u,
                  std::set<std::string>* given = nullptr)
{
    const std::vector<OptionText> rows = OptionTexts(table);
    std::vector<option_table::Reading> readings;
    const bool wordsRead = option_table::Read(rows, style, args, features, readings, error);
    // The values before a bad word first, so that the first bad word is
    // the one named.
    for (const auto& [row, value] : readings) {
        if (given != nullptr)
            given->insert(std::string(style.dashes) + table[row].name);
        if (table[row].parse != nullptr && !table[row].parse(settings, value)) {
            error = BadValueMessage(rows[row], style, value);
            return false;
        }
    }
    return wordsRead;
}

// The usage line, the summary, and a line for every row the build has.
template <typename Settings>
std::string OptionUsage(std::span<const Option<Settings>> table, const OptionStyle& style, unsigned features = ~0u)
{
    return option_table::Usage(OptionTexts(table), style, features);
}
