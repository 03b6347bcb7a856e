/*
 * Matches command-line words against a table of option rows and builds the texts shown to the
 * user. Read finds each word's row, checks that the build supports it and pairs it with its value,
 * leaving the value's meaning to whoever takes the readings. Usage lays out the same rows as help,
 * skipping those the features do not cover. Both go by the caller's OptionStyle for dashes and
 * feature names, and user text goes through Echoed before it enters a message.
 */
#include "OptionTable.h"

#include <algorithm>
#include <optional>

namespace option_table {
namespace {

constexpr std::size_t Width = 80;

// needs is a bit mask of alternatives: one shared bit is enough, and 0 means the row needs
// nothing.
bool Available(const OptionText& row, unsigned features) { return row.needs == 0 || (row.needs & features) != 0; }

// The row a word names: "-h" is the help's, and with eitherDashes one dash
// or two name the same row.
const OptionText* Find(std::span<const OptionText> rows, const OptionStyle& style, std::string_view word)
{
    const std::string_view dashes(style.dashes);
    std::string_view name;
    if (word == "-h")
        name = "help";
    else if (style.eitherDashes && word.starts_with("--"))
        name = word.substr(2);
    else if (style.eitherDashes && word.starts_with("-"))
        name = word.substr(1);
    else if (word.starts_with(dashes))
        name = word.substr(dashes.size());
    else
        return nullptr;
    // Refuses bare dashes and one dash too many: where the style has a single dash and not
    // eitherDashes, "--help" would leave "-help" here.
    if (name.empty() || name.starts_with("-"))
        return nullptr;
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const OptionText& row) { return name == row.name; });
    return found == rows.end() ? nullptr : &*found;
}

std::string Named(const OptionText& row, const OptionStyle& style) { return std::string(style.dashes) + row.name; }

std::string FeatureNames(unsigned needs, const OptionStyle& style)
{
    // Bit k is named by features[k], so needs of binary 101 gives the first and third names joined
    // by " or ". The style's array must reach as far as the highest bit a row uses.
    std::string names;
    for (unsigned bit = 0; bit < 32 && style.features != nullptr; ++bit)
        if ((needs >> bit) & 1u)
            names += (names.empty() ? "" : " or ") + std::string(style.features[bit]);
    return names;
}

}  // namespace

bool Read(std::span<const OptionText> rows, const OptionStyle& style, const std::vector<std::string>& args,
          unsigned features, std::vector<Reading>& readings, std::string& error)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view word = args[i];
        std::optional<std::string_view> value;
        // Only the first '=' splits, so a value may itself contain one. "--name=" yields a value
        // that is present but empty, which is not the same as a missing one.
        if (const auto equals = word.find('='); style.equalsValue && word.starts_with("--") && equals != word.npos) {
            value = word.substr(equals + 1);
            word = word.substr(0, equals);
        }
        const OptionText* row = Find(rows, style, word);
        if (row == nullptr) {
            error = Echoed(word) + ": unknown option (see " + style.dashes + "help)";
            return false;
        }
        const std::string name = Named(*row, style);
        if (!Available(*row, features)) {
            error = name + ": this build has no " + FeatureNames(row->needs, style) + " support";
            return false;
        }
        if (row->value == nullptr) {
            if (value) {
                error = name + ": takes no value";
                return false;
            }
        } else if (!value) {
            if (i + 1 >= args.size()) {
                error = name + ": missing value";
                return false;
            }
            // The next word is taken whatever it looks like, so that a negative number can be a
            // value; the advance of i keeps it from being read as an option too.
            value = args[++i];
        }
        // Readings keep the order of the words, repeats included, and those made before a later
        // error stay in the vector. The row is stored as its index in rows; an option without a
        // value gets an empty one.
        readings.push_back({static_cast<std::size_t>(row - rows.data()), value.value_or("")});
    }
    return true;
}

std::string Usage(std::span<const OptionText> rows, const OptionStyle& style, unsigned features)
{
    const auto head = [&](const OptionText& row) {
        return Named(row, style) + (row.value != nullptr ? std::string(" ") + row.value : "");
    };
    const std::string start = std::string("usage: ") + style.program;
    std::string text = start;
    std::size_t lineStart = 0;
    for (const OptionText& row : rows) {
        if (!Available(row, features))
            continue;
        const std::string item = " [" + head(row) + "]";
        // item already counts its leading space. A line of 70 characters takes an item of 10,
        // reaching 80, but one of 11 moves to a new line, indented by the length of the "usage:
        // program" start.
        if (text.size() - lineStart + item.size() > Width) {
            // The new line starts just after the newline that is about to be appended, hence the +
            // 1.
            lineStart = text.size() + 1;
            text += '\n';
            text.append(start.size(), ' ');
        }
        text += item;
    }
    text += std::string("\n\n") + style.summary;
    const std::string indent(style.column, ' ');
    for (const OptionText& row : rows) {
        if (!Available(row, features))
            continue;
        // With a column of 20, an 18-character head is padded by two blanks; a 19-character one
        // puts its help on the next line.
        const std::string first = "  " + head(row);
        text += first;
        // Two blanks at least between an option and its help, so that the
        // help is not taken for its value.
        if (first.size() + 2 <= style.column)
            text.append(style.column - first.size(), ' ');
        else
            text += '\n' + indent;
        // Each newline inside a help text is followed by the indent, so its later lines stay in
        // the help column.
        for (const char* c = row.help; *c != '\0'; ++c) {
            text += *c;
            if (*c == '\n')
                text += indent;
        }
        text += '\n';
    }
    return text;
}

}  // namespace option_table

std::string Echoed(std::string_view word, std::size_t wholeSize)
{
    // wholeSize can exceed the word when the caller holds just the start of a longer text; a
    // smaller figure is raised to the word's own length.
    wholeSize = std::max(wholeSize, word.size());
    std::size_t cut = word.size();
    if (wholeSize > option_table::LongestEcho) {
        // The cut then backs over UTF-8 continuation bytes (10xxxxxx) to the character's first
        // byte, which is dropped with them. A word that ends before the limit is kept whole.
        cut = std::min(option_table::LongestEcho, word.size());
        // Not inside a character of several bytes.
        while (cut > 0 && cut < word.size() && (static_cast<unsigned char>(word[cut]) & 0xC0) == 0x80)
            --cut;
    }
    // Control characters as \xNN, so that the message stays one line and
    // a NUL does not end it.
    static const char digits[] = "0123456789abcdef";
    std::string shown;
    // Escaping comes after the cut, so the limit counts input bytes and the result can be longer:
    // byte 0x1B becomes the four characters \x1b. Bytes from 0x80 up pass unchanged.
    for (const char c : word.substr(0, cut)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            shown += {'\\', 'x', digits[byte >> 4], digits[byte & 15]};
        else
            shown += c;
    }
    if (cut < wholeSize)
        shown += "... (" + std::to_string(wholeSize) + " bytes)";
    return shown;
}

std::string BadValueMessage(const OptionText& row, const OptionStyle& style, std::string_view value,
                            std::size_t wholeSize)
{
    // expected must read on from "is not": with "--" as dashes, a frames value of 0 gives
    // "--frames: '0' is not a whole number from 1 to 100000000".
    return std::string(style.dashes) + row.name + ": '" + Echoed(value, wholeSize) + "' is not " + row.expected;
}
