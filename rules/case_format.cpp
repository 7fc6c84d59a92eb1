/*
 * Reads a test case's text into a TestCase, or into the reason it is not one, under the strict
 * layout the header gives. The text is cut into newline-ended lines and each line into
 * single-space words, and every number must be a canonical decimal. Keyword lines come first; the
 * values line then takes every line after it as values, so nothing else may follow it.
 */
#include "case_format.hpp"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstddef>
#include <string_view>

namespace {

// A canonical decimal within 64 bits: "0", or an optional '-' and digits without a leading zero.
std::optional<long long> canonical_64(std::string_view word)
{
    // sign is 0 or 1, so it both flags a leading '-' and tells where the digits start: "-12" gives
    // sign 1 and digits "12".
    const std::size_t sign = !word.empty() && word[0] == '-';
    const std::string_view digits = word.substr(sign);
    // "0" passes, while "", "-", "007", "-0" and "+5" fail.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos ||
        (digits[0] == '0' && (digits.size() > 1 || sign)))
        return std::nullopt;
    long long v = 0;
    // A value past 64 bits, such as "9223372036854775808", gives an out-of-range error and so no
    // number.
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), v);
    if (error != std::errc() || end != word.data() + word.size())
        return std::nullopt;
    return v;
}

// The text's lines, each without its newline; false when the last one has none.
bool split_lines(const std::string& text, std::vector<std::string_view>& lines)
{
    std::string_view rest = text;
    // Empty text gives no lines and true; "a\nb" stops at "b" and gives false.
    while (!rest.empty()) {
        const std::size_t nl = rest.find('\n');
        if (nl == std::string_view::npos)
            return false;
        lines.push_back(rest.substr(0, nl));
        rest.remove_prefix(nl + 1);
    }
    return true;
}

// The words of a line split on single spaces; an empty word where spaces double or edge it.
std::vector<std::string_view> words_of(std::string_view line)
{
    std::vector<std::string_view> words;
    for (std::size_t at = 0;;) {
        const std::size_t space = line.find(' ', at);
        // When no space is left, space - at is huge and substr clamps to the rest of the line. An
        // empty line gives one empty word, which matches no keyword.
        words.push_back(line.substr(at, space - at));
        if (space == std::string_view::npos)
            return words;
        at = space + 1;
    }
}

std::string shown(std::string_view word)
{
    std::string out = "\"";
    for (char ch : word.substr(0, 40))
        out += (unsigned char)ch < 32 || (unsigned char)ch >= 127 ? '?' : ch;
    return out + (word.size() > 40 ? "...\"" : "\"");
}

}  // namespace

CaseReading read_test_case(const std::string& text)
{
    std::vector<std::string_view> lines;
    if (!split_lines(text, lines))
        return {std::nullopt, "the last line has no newline"};
    TestCase c;
    bool has_limit = false;
    std::size_t at = 0;
    // Captures `at` by reference, so an error inside the values loop names the value line that
    // failed.
    auto error = [&](const std::string& why) {
        return CaseReading{std::nullopt, "line " + std::to_string(at + 1) + ": " + why};
    };
    // One number after a keyword, within lo..hi.
    auto number = [&](const std::vector<std::string_view>& words, long long lo, long long hi,
                      long long& v) -> std::optional<std::string> {
        std::optional<long long> n = words.size() == 2 ? canonical_64(words[1]) : std::nullopt;
        if (!n || *n < lo || *n > hi) {
            // rest is the text after the keyword and its space, clamped so that a bare keyword
            // gives an empty rest; "limit 1 2" is refused showing "1 2".
            const std::string_view line = lines[at], rest = line.substr(std::min(line.size(), words[0].size() + 1));
            return std::string(words[0]) + " takes one number from " + std::to_string(lo) + " to " +
                   std::to_string(hi) + ", not " + shown(rest);
        }
        v = *n;
        return std::nullopt;
    };
    for (; at < lines.size(); ++at) {
        const std::string_view line = lines[at];
        if (!line.empty() && line[0] == '#')
            continue;
        const std::vector<std::string_view> words = words_of(line);
        long long v = 0;
        if (words[0] == "limit") {
            if (has_limit)
                return error("a second limit line");
            if (auto why = number(words, 0, LLONG_MAX, v))
                return error(*why);
            c.limit = v;
            has_limit = true;
        } else if (words[0] == "adversary") {
            if (c.adversary)
                return error("a second adversary line");
            if (auto why = number(words, 0, LLONG_MAX, v))
                return error(*why);
            c.adversary = (unsigned long long)v;
        } else if (words[0] == "values") {
            if (!has_limit)
                return error("the values come before any limit line");
            if (auto why = number(words, 0, kMaxCaseItems, v))
                return error(*why);
            const long long n = v;
            // Values may spread over any number of lines: "values 3" followed by "5 -2" and "5"
            // gives {5, -2, 5}. A '#' line or an empty line here is refused as not an integer.
            while (++at < lines.size())
                for (std::string_view word : words_of(lines[at])) {
                    std::optional<long long> value = canonical_64(word);
                    if (!value)
                        return error(shown(word) + " is not a 64-bit integer");
                    if ((long long)c.values.size() == n)
                        return error("more than the " + std::to_string(n) + " values announced");
                    c.values.push_back(*value);
                }
            // There is no line number here, since the shortfall is at the end of the text.
            if ((long long)c.values.size() < n)
                return {std::nullopt, "the file ends after " + std::to_string(c.values.size()) + " of the " +
                                          std::to_string(n) + " values announced"};
            return {c, ""};
        } else {
            return error("unknown line " + shown(line));
        }
    }
    return {std::nullopt, "no values line"};
}
