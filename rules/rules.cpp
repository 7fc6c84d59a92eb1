/*
 * Holds the rules every judge of the dialogue shares: reading the solution's lines, replying to
 * queries and turning an answer into a verdict. Dialogue takes one line at a time. A query "1 X Y"
 * is counted, checked against the limit, answered from the values or by the adversary, and logged;
 * "2 K" is handed back as the answer. judge_answer weighs that answer against the proof built from
 * the log and against how the solution ran.
 */
#include "rules.hpp"

#include <climits>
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
    // Reached only for a value outside the listed kinds.
    return "?";
}

namespace {

// Reads the canonical number that starts at s[at] and ends at a space or the end of s, moving
// `at` past it; false when there is none.
bool read_canonical(std::string_view s, std::size_t& at, long long& v)
{
    const char* p = s.data() + at;
    const char* const end = s.data() + s.size();
    const bool negative = p < end && *p == '-';
    const char* const first = p + negative;
    p = first;
    long long value = 0;
    for (; p < end && (unsigned char)(*p - '0') < 10; ++p) {
        value = value * 10 + (*p - '0');
        // Stopping past 2^31 keeps the running value far from overflow however many digits come;
        // 2^31 itself passes so that -2147483648 can be read.
        if (value > 2147483648LL)
            return false;  // beyond 32 bits, whatever follows
    }
    // Refused are no digits, a number not ending at a space or the end, and a leading zero, "-0"
    // included. *first is read only once a digit was found.
    if (p == first || (p < end && *p != ' ') || (*first == '0' && (p - first > 1 || negative)))
        return false;
    v = negative ? -value : value;
    at = (std::size_t)(p - s.data());
    // The range is -2^31 to 2^31 - 1; "2147483648" moves `at` but still gives false.
    return v <= INT_MAX;
}

}  // namespace

std::optional<long long> canonical_int(std::string_view s)
{
    std::size_t at = 0;
    long long v;
    if (!read_canonical(s, at, v) || at != s.size())
        return std::nullopt;
    return v;
}

std::string quoted(std::string_view s)
{
    std::string out = "\"";
    // A quote or backslash gets a backslash, and a byte outside printable ASCII becomes \x and two
    // hex digits: a tab shows as \x09.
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

Dialogue::Dialogue(std::vector<long long> values, std::optional<long long> limit,
                   std::optional<unsigned long long> adversary)
    : values_(std::move(values)), limit_(limit), log_(values_.size())
{
    if (adversary)
        adversary_ = std::make_unique<Adversary>(values_, *adversary);
}

std::string Dialogue::count_line() const { return std::to_string(values_.size()); }

Dialogue::Step Dialogue::take(std::string_view line)
{
    // Lines ending in "\r\n" thus read like lines ending in "\n".
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    // Up to three canonical numbers split on single spaces: a doubled or edge space leaves an
    // empty word, which is no number.
    long long num[3];
    std::size_t words = 0, at = 0;
    bool numbers = true;
    // For "1 3 5", `at` stops at 1, 3 and then 5, the end, with three words read. A fourth word
    // fails the words < 3 test, and an empty line fails at once, so both are malformed.
    while (numbers) {
        numbers = words < 3 && read_canonical(line, at, num[words]);
        words += numbers;
        if (at == line.size())
            break;
        ++at;  // past the space
    }
    auto verdict = [](Kind kind, std::string detail) {
        return Step{Step::kVerdict, {}, 0, Verdict(kind, std::move(detail))};
    };
    // The answer is returned before any counting, so it never adds a query.
    if (numbers && words == 2 && num[0] == 2)
        return Step{Step::kAnswer, {}, num[1], std::nullopt};
    if (!numbers || words != 3 || num[0] != 1)
        return verdict(Kind::kProtocol,
                       "malformed line " + quoted(line) + " after " + std::to_string(queries_) + " queries");
    const long long x = num[1], y = num[2], n = items();
    // Out-of-range items are refused before counting, so queries_ counts only valid queries; x may
    // equal y, which replies 0.
    if (x < 1 || x > n || y < 1 || y > n)
        return verdict(Kind::kProtocol, "item outside 1.." + std::to_string(n) + " in " + quoted(line));
    ++queries_;
    // The count rises first, so with limit 5 the sixth query is refused.
    if (limit_ && queries_ > *limit_)
        return verdict(Kind::kLimit, "query " + std::to_string(queries_) + " exceeds the limit of " +
                                         std::to_string(*limit_) + ": " + quoted(line));
    int reply;
    if (adversary_) {
        reply = adversary_->reply(x, y);
    } else {
        long long a = values_[(std::size_t)x - 1], b = values_[(std::size_t)y - 1];
        reply = a < b ? -1 : a == b ? 0 : 1;
    }
    log_.add(x, y, reply);
    last_x_ = x;
    last_y_ = y;
    last_reply_ = reply < 0 ? "-1\n" : reply == 0 ? "0\n" : "1\n";
    return Step{Step::kReply, last_reply_, 0, std::nullopt};
}

std::string Dialogue::last_sent() const
{
    // Before any query, only the count line has been sent.
    if (queries_ == 0)
        return "the count";
    std::string_view reply = last_reply_.substr(0, last_reply_.size() - 1);
    // An accepted query is canonical: its numbers give back its line.
    return "reply " + std::to_string(queries_) + " (" + std::string(reply) + " to " +
           quoted("1 " + std::to_string(last_x_) + " " + std::to_string(last_y_)) + ")";
}

Verdict line_too_long(std::string_view start)
{
    return {Kind::kProtocol,
            "line longer than " + std::to_string(kMaxLine) + " characters: " + quoted(start.substr(0, kMaxLine)) + "..."};
}

Verdict output_after_answer(std::string_view extra)
{
    return {Kind::kProtocol, "output after the answer line: " + quoted(extra.substr(0, kMaxLine))};
}

Verdict no_newline_at_end(std::string_view last, long long queries)
{
    return {Kind::kProtocol,
            "the last line has no newline: " + quoted(last) + " after " + std::to_string(queries) + " queries"};
}

std::string Ending::text() const
{
    if (!observed)
        return "its exit status could not be observed";
    if (!signaled)
        return "exit status " + std::to_string(code);
    return "killed by signal " + std::to_string(code) + (signal_name.empty() ? "" : " (" + signal_name + ")");
}

namespace {

// Why an answer that the replies do not prove is refused, with a value set to replay.
std::string unproven(long long answer, const Proof& proof)
{
    std::string detail = "answered " + std::to_string(answer) + ", but the replies allow " +
                         std::to_string(proof.least) + " to " + std::to_string(proof.most) +
                         " distinct values: no chain of replies orders items " + std::to_string(proof.unordered_x) +
                         " and " + std::to_string(proof.unordered_y);
    // The values are listed only for at most kShownValues items, which keeps the message bounded.
    if ((long long)proof.by_level.size() <= kShownValues) {
        // Another count than the answer's, so that replaying these values shows the fault.
        bool fewest = answer == proof.most;
        const std::vector<long long>& values = fewest ? proof.by_level : proof.by_position;
        detail += ", and the values";
        for (long long v : values)
            detail += " " + std::to_string(v);
        detail += " fit every reply with " + std::to_string(fewest ? proof.least : proof.most) + " distinct";
    }
    return detail;
}

}  // namespace

Verdict judge_answer(long long answer, const Proof& proof, long long queries, const Conduct& conduct)
{
    const std::string tally = std::to_string(queries) + " queries";
    const std::string k = std::to_string(answer);
    const std::string ended = conduct.ending ? ", " + conduct.ending->text() : "";
    // An unproven or wrong answer is WRONG whatever else happened. Only a correct answer is then
    // checked for memory, unread replies and an unclean ending, in that order, before OK.
    if (!proof.determined())
        return {Kind::kWrong, unproven(answer, proof) + " (" + tally + ended + ")"};
    if (answer != proof.most)
        return {Kind::kWrong, "answered " + k + ", expected " + std::to_string(proof.most) + " (" + tally + ended + ")"};
    if (conduct.over_memory)
        return {Kind::kMemory, "answered " + k + " correctly with " + tally + " but went past the memory limit" +
                                   (conduct.ending ? " (" + conduct.ending->text() + ")" : "")};
    if (conduct.undelivered > 0)
        return {Kind::kCrashed, "answered " + k + " correctly, but had stopped reading its input: " +
                                    std::to_string(conduct.undelivered) + " of its " + tally +
                                    " got no reply it could read"};
    if (conduct.ending && !conduct.ending->clean())
        return {Kind::kCrashed, "answered " + k + " correctly, then " + conduct.ending->text()};
    return {Kind::kOk, "answered " + k + " with " + tally};
}
