// The rules of the dialogue, apart from any process: how each line from a solution is judged,
// what is replied, and which verdict a finished run gets.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class Kind { kOk, kWrong, kProtocol, kLimit, kIdle, kTime, kMemory, kCrashed };

const char* kind_name(Kind kind);

struct Verdict {
    Kind kind;
    std::string detail;
};

// The longest line judged; far above the longest valid one, "1 2147483647 2147483647".
constexpr std::size_t kMaxLine = 64;

// "-?[1-9][0-9]*" or "0" within 32 bits: the only number form a solution may write.
std::optional<long long> canonical_int(std::string_view text);

// The number of different values: what a right answer line says.
long long distinct_count(const std::vector<long long>& values);

// A line as the solution wrote it, for messages: quoted, with control bytes escaped.
std::string quoted(std::string_view text);

// The referee's side of one dialogue over fixed hidden values.
class Dialogue {
public:
    Dialogue(std::vector<long long> values, std::optional<long long> limit);

    std::string count_line() const;

    // One line from the solution without its newline (a carriage return before it is part of
    // the line end). A query gets its reply; the answer line ends the dialogue; anything else
    // is a verdict.
    struct Step {
        enum { kReply, kAnswer, kVerdict } what;
        std::string_view reply;  // kReply: the reply line, its newline included
        long long answer;        // kAnswer
        Verdict verdict;         // kVerdict
    };
    Step take(std::string_view line);

    long long items() const { return (long long)values_.size(); }
    long long queries() const { return queries_; }
    long long expected() const { return expected_; }
    // What the solution last waited on, for messages: "the count" or "reply Q (...)".
    std::string last_sent() const;

private:
    std::vector<long long> values_;
    std::optional<long long> limit_;
    long long expected_;
    long long queries_ = 0;
    std::string last_query_;
    std::string_view last_reply_;
};

// How the solution's process ended, as the referee observed it.
struct Ending {
    bool observed = false;  // its status was really seen
    bool signaled = false;
    int code = 0;           // exit status, or the signal's number
    std::string text() const;
    bool clean() const { return observed && !signaled && code == 0; }
};

// The verdict of a run whose answer line came and was followed by nothing: the answer, then
// the memory cap (when the solution went past it), then how the process ended.
Verdict judge_answer(long long answer, long long expected, long long queries, const Ending& ending, bool over_memory);
