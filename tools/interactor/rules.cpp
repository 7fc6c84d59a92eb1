/*
 * Judges the dialogue: it names verdicts, holds protocol words to one strict integer spelling,
 * quotes text for messages, and keeps the Dialogue that checks each solution line and answers
 * queries from the hidden values. Dialogue::take turns one line into an answer, a reply or a
 * PROTOCOL or LIMIT verdict, and counts a query only once it is well formed and in range.
 * judge_answer then ranks the final answer by correctness, then memory, then how the process
 * ended.
 */
#include "rules.hpp"

#include <climits>
#include <csignal>
#include <cstring>
#include <set>

const char* kind_name(Kind kind)
{
    switch (kind) {
    case Kind::kOk: return "OK";
    case Kind::kWrong: return "WRONG";
    case Kind::kProtocol: return "PROTOCOL";
    case Kind::kLimit: return "LIMIT";
    case Kind::kIdle: return "IDLE";
    case Kind::kTime: return "TIME";
    case Kind::kMemory: return "MEMORY";
    case Kind::kCrashed: return "CRASHED";
    }
    return "?";
}

// Only one spelling of an int passes: an optional '-', no '+', no leading zeros, at most 11
// characters; "0" passes, while "-0", "007", "-" and "" fail. Eleven characters keep v from
// overflowing before the int range check: "-2147483648" passes, "2147483648" fails that check.
std::optional<long long> canonical_int(std::string_view s)
{
    std::size_t start = s.size() > 1 && s[0] == '-' ? 1 : 0;
    if (start == s.size() || s.size() > 11 || (s[start] == '0' && s.size() > 1))
        return std::nullopt;
    long long v = 0;
    for (std::size_t i = start; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9')
            return std::nullopt;
        v = v * 10 + (s[i] - '0');
    }
    v = start ? -v : v;
    if (v < INT_MIN || v > INT_MAX)
        return std::nullopt;
    return v;
}

std::string quoted(std::string_view s)
{
    std::string out = "\"";
    // Quotes and backslashes get a backslash, and control or non-ASCII bytes become \xHH; a tab
    // becomes \x09.
    for (unsigned char ch : s) {
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += (char)ch;
        } else if (ch < 32 || ch >= 127) {
            static const char hex[] = "0123456789abcdef";
            out += "\\x";
            out += hex[ch >> 4];
            out += hex[ch & 15];
        } else {
            out += (char)ch;
        }
    }
    return out + "\"";
}

long long distinct_count(const std::vector<long long>& values)
{
    return (long long)std::set<long long>(values.begin(), values.end()).size();
}

Dialogue::Dialogue(std::vector<long long> values, std::optional<long long> limit)
    : values_(std::move(values)), limit_(limit), expected_(distinct_count(values_))
{
}

std::string Dialogue::count_line() const { return std::to_string(values_.size()); }

Dialogue::Step Dialogue::take(std::string_view line)
{
    // A single trailing carriage return is dropped, so CRLF line ends are accepted.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    // Words split on single spaces, so a doubled or edge space gives an empty, invalid word.
    std::optional<long long> num[3];
    std::size_t words = 0;
    bool numbers = true;
    // Stops at the first word that is not a canonical int, or on meeting a fourth word. On exit,
    // words counts the words seen: "1 2 3" gives 3 and "2 5" gives 2, while an empty line gives
    // one invalid word.
    for (std::size_t at = 0; numbers; ++words) {
        std::size_t space = line.find(' ', at);
        if (words == 3) {
            numbers = false;  // a fourth word
            break;
        }
        num[words] = canonical_int(line.substr(at, space == std::string_view::npos ? line.npos : space - at));
        numbers = num[words].has_value();
        if (space == std::string_view::npos) {
            ++words;
            break;
        }
        at = space + 1;
    }
    auto verdict = [](Kind kind, std::string detail) { return Step{Step::kVerdict, {}, 0, {kind, std::move(detail)}}; };
    // Any int is taken as the answer, negative ones included; its correctness is judged later.
    if (numbers && words == 2 && *num[0] == 2)
        return Step{Step::kAnswer, {}, *num[1], {}};
    if (!numbers || words != 3 || *num[0] != 1)
        return verdict(Kind::kProtocol,
                       "malformed line " + quoted(line) + " after " + std::to_string(queries_) + " queries");
    long long x = *num[1], y = *num[2], n = items();
    if (x < 1 || x > n || y < 1 || y > n)
        return verdict(Kind::kProtocol, "item outside 1.." + std::to_string(n) + " in " + quoted(line));
    ++queries_;
    // The query over the limit is counted before the check, so with a limit of 3 the fourth query
    // gives LIMIT naming query 4.
    if (limit_ && queries_ > *limit_)
        return verdict(Kind::kLimit, "query " + std::to_string(queries_) + " exceeds the limit of " +
                                         std::to_string(*limit_) + ": " + quoted(line));
    long long a = values_[(std::size_t)x - 1], b = values_[(std::size_t)y - 1];
    // Positions are 1-based; with values {5, 5, 9}, "1 1 3" gets "-1", and x equal to y always
    // gets "0".
    last_reply_ = a < b ? "-1\n" : a == b ? "0\n" : "1\n";
    // Kept, with the reply, so that last_sent can describe the last exchange in timeout messages.
    last_query_.assign(line);
    return Step{Step::kReply, last_reply_, 0, {}};
}

std::string Dialogue::last_sent() const
{
    if (queries_ == 0)
        return "the count";
    // The stored reply ends in a newline, which is cut off here.
    std::string_view reply = last_reply_.substr(0, last_reply_.size() - 1);
    return "reply " + std::to_string(queries_) + " (" + std::string(reply) + " to " + quoted(last_query_) + ")";
}

std::string Ending::text() const
{
    if (!observed)
        return "its exit status could not be observed";
    if (!signaled)
        return "exit status " + std::to_string(code);
    const char* name = strsignal(code);
    return "killed by signal " + std::to_string(code) + (name ? std::string(" (") + name + ")" : "");
}

// The checks run in order, so a wrong answer is WRONG even when the run also went over memory or
// crashed, and a correct one over memory is MEMORY whatever its ending.
Verdict judge_answer(long long answer, long long expected, long long queries, const Ending& ending, bool over_memory)
{
    std::string tally = std::to_string(queries) + " queries";
    if (answer != expected)
        return {Kind::kWrong, "answered " + std::to_string(answer) + ", expected " + std::to_string(expected) + " (" +
                                  tally + ", " + ending.text() + ")"};
    if (over_memory)
        return {Kind::kMemory, "answered " + std::to_string(answer) + " correctly with " + tally +
                                   " but went past the memory limit (" + ending.text() + ")"};
    if (!ending.clean())
        return {Kind::kCrashed, "answered " + std::to_string(answer) + " correctly, then " + ending.text()};
    return {Kind::kOk, "answered " + std::to_string(answer) + " with " + tally};
}
