// The rules of the dialogue, apart from any process: how each line from a solution is judged,
// what is replied, and which verdict an answer gets by what the replies prove.
#pragma once

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adversary.hpp"
#include "proof.hpp"

// No kind is zero, so a verdict that was never set cannot read as OK.
enum class Kind { kWrong = 1, kProtocol, kLimit, kIdle, kTime, kMemory, kCrashed, kOk };

const char* kind_name(Kind kind);

struct Verdict {
    Verdict(Kind kind, std::string detail) : kind(kind), detail(std::move(detail)) {}
    Kind kind;
    std::string detail;
};

// The longest line judged; far above the longest valid one, "1 2147483647 2147483647".
constexpr std::size_t kMaxLine = 64;

// What a solution wrote and was not yet taken, split into lines within a fixed buffer. Only a
// line of at most kMaxLine characters is ever waited on, so a read always finds room once what
// is kept has moved to the front.
template <std::size_t kSize>
class LineBuffer {
    static_assert(kSize > kMaxLine + 1);

public:
    enum Result { kLine, kTooLong, kMore };
    // The next line without its newline; kTooLong also when what came after the last newline
    // is already too long (then `line` is empty: partial() holds it); kMore when a read must come first.
    Result next(std::string_view& line)
    {
        if (const void* nl = std::memchr(buf_ + head_, '\n', tail_ - head_)) {
            const std::size_t end = (std::size_t)(static_cast<const char*>(nl) - buf_);
            line = std::string_view(buf_ + head_, end - head_);
            head_ = end + 1;
            return line.size() > kMaxLine ? kTooLong : kLine;
        }
        line = {};
        return tail_ - head_ > kMaxLine ? kTooLong : kMore;
    }
    // What came after the last newline.
    std::string_view partial() const { return {buf_ + head_, tail_ - head_}; }
    // Where the next read goes, and how much it may take; filled() then counts what it took.
    struct Room {
        char* at;
        std::size_t size;
    };
    Room room()
    {
        std::memmove(buf_, buf_ + head_, tail_ - head_);
        tail_ -= head_;
        head_ = 0;
        return {buf_ + tail_, kSize - tail_};
    }
    void filled(std::size_t n) { tail_ += n; }

private:
    char buf_[kSize];
    std::size_t head_ = 0, tail_ = 0;
};

// "-?[1-9][0-9]*" or "0" within 32 bits: the only number form a solution may write.
std::optional<long long> canonical_int(std::string_view text);

// The number of different values.
long long distinct_count(const std::vector<long long>& values);

// A line as the solution wrote it, for messages: quoted, with control bytes escaped.
std::string quoted(std::string_view text);

// The referee's side of one dialogue over hidden values, replied from the values themselves or
// by an adversary that keeps their equal items equal.
class Dialogue {
public:
    Dialogue(std::vector<long long> values, std::optional<long long> limit,
             std::optional<unsigned long long> adversary);

    std::string count_line() const;

    // One line from the solution without its newline (a carriage return before it is part of
    // the line end). A query gets its reply; the answer line ends the dialogue; anything else
    // is a verdict.
    struct Step {
        enum { kReply, kAnswer, kVerdict } what;
        std::string_view reply;          // kReply: the reply line, its newline included
        long long answer = 0;            // kAnswer
        std::optional<Verdict> verdict;  // kVerdict
    };
    Step take(std::string_view line);

    long long items() const { return (long long)values_.size(); }
    long long queries() const { return queries_; }
    // What the replies so far prove.
    Proof proof() const { return prove(items(), log_); }
    // What the solution last waited on, for messages: "the count" or "reply Q (...)".
    std::string last_sent() const;

private:
    std::vector<long long> values_;
    std::optional<long long> limit_;
    std::unique_ptr<Adversary> adversary_;
    ReplyLog log_;
    long long queries_ = 0;
    long long last_x_ = 0, last_y_ = 0;
    std::string_view last_reply_;
};

// The verdicts on the shape of what a solution wrote, whoever referees it.
Verdict line_too_long(std::string_view start);  // more than kMaxLine characters before a newline
Verdict output_after_answer(std::string_view extra);
Verdict no_newline_at_end(std::string_view last, long long queries);

// How the solution's process ended, as the referee observed it.
struct Ending {
    bool observed = false;  // its status was really seen
    bool signaled = false;
    int code = 0;             // exit status, or the signal's number
    std::string signal_name;  // the system's name for that signal, where the observer knows it
    std::string text() const;
    bool clean() const { return observed && !signaled && code == 0; }
};

// What a run showed besides its dialogue, for judging its answer line.
struct Conduct {
    long long undelivered = 0;  // replies that could not be written: it had stopped reading
    bool over_memory = false;
    // None when the referee does not see the process at all (a judge's validator): then
    // nothing is said of how it ended.
    std::optional<Ending> ending;
};

// Values are shown in a verdict up to this many items.
constexpr long long kShownValues = 32;

// The verdict of a run whose answer line came and was followed by nothing: the answer against
// what the replies prove, then the memory limit, the replies it never took, and how it ended.
Verdict judge_answer(long long answer, const Proof& proof, long long queries, const Conduct& conduct);
