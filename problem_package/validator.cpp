// referee: the output validator of sortprobe's problem package, for judges that run the legacy
// problem package format. Invoked as
//     referee INPUT_FILE ANSWER_FILE FEEDBACK_DIR [flags...]
// with the submission's output on stdin and its input on stdout. It sends the count, answers
// every query by the same rules as the interactor, and judges the answer line by what its
// replies prove. Exit 42: accepted; 43: rejected, with the reason in FEEDBACK_DIR/judgemessage.txt;
// any other status is its own failure (an unusable input, answer or feedback file), with one
// line on stderr. Flags are ignored: a judge that passes none gets the full judgement.
//
// INPUT_FILE, ours: lines "limit Q" (a query limit; optional), "adversary SEED" (replies chosen
// by the adversary; optional), then "values N" and N whitespace-separated 64-bit integers;
// '#' starts a comment line. ANSWER_FILE: the number of distinct values.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "rules.hpp"

namespace {

constexpr int kAccepted = 42, kRejected = 43, kOwnFailure = 2;

[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "referee: %s\n", message.c_str());
    std::exit(kOwnFailure);
}

struct Case {
    std::vector<long long> values;
    std::optional<long long> limit;
    std::optional<unsigned long long> adversary;
};

Case read_case(const char* path)
{
    std::ifstream in(path);
    if (!in)
        fail(std::string("cannot read ") + path + ": " + std::strerror(errno));
    Case c;
    std::string word;
    auto number = [&](const char* what) {
        long long v;
        if (!(in >> v))
            fail(std::string(path) + ": " + what + " is not an integer");
        return v;
    };
    while (in >> word) {
        if (word[0] == '#') {
            std::getline(in, word);
        } else if (word == "limit") {
            c.limit = number("the limit");
        } else if (word == "adversary") {
            c.adversary = (unsigned long long)number("the adversary's seed");
        } else if (word == "values") {
            long long n = number("the number of values");
            if (n < 0 || n > INT_MAX)
                fail(std::string(path) + ": " + std::to_string(n) + " values");
            for (long long i = 0; i < n; ++i)
                c.values.push_back(number("a value"));
            if (in >> word)
                fail(std::string(path) + ": more than " + std::to_string(n) + " values");
            return c;
        } else {
            fail(std::string(path) + ": unknown line " + quoted(word));
        }
    }
    fail(std::string(path) + ": no values");
}

// The feedback folder, with or without its trailing separator.
std::string feedback_file(std::string dir, const char* name)
{
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    return dir + name;
}

[[noreturn]] void judge(const std::string& feedback_dir, const Verdict& verdict)
{
    std::string file = feedback_file(feedback_dir, "judgemessage.txt");
    std::ofstream out(file);
    out << kind_name(verdict.kind) << ": " << verdict.detail << '\n';
    out.close();
    if (!out)
        fail("cannot write " + file);
    std::exit(verdict.kind == Kind::kOk ? kAccepted : kRejected);
}

// The submission's output, a line at a time, within a fixed buffer: whatever it writes, no more
// than the longest line judged is kept. At its end, and on a line too long, `line` is what came
// after the last newline.
class Lines {
public:
    enum Result { kLine, kTooLong, kEnd };
    Result next(std::string_view& line)
    {
        for (;;) {
            switch (buffer_.next(line)) {
            case Buffer::kLine: return kLine;
            case Buffer::kTooLong:
                if (line.empty())
                    line = buffer_.partial();
                return kTooLong;
            case Buffer::kMore: break;
            }
            Buffer::Room room = buffer_.room();
            ssize_t got = read(0, room.at, room.size);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                line = buffer_.partial();
                return kEnd;
            }
            buffer_.filled((std::size_t)got);
        }
    }

private:
    using Buffer = LineBuffer<1 << 16>;
    Buffer buffer_;
};

// Writes all of text; false once the submission no longer reads.
bool send(std::string_view text)
{
    while (!text.empty()) {
        ssize_t n = write(1, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        text.remove_prefix((std::size_t)n);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    signal(SIGPIPE, SIG_IGN);  // a submission that stops reading is judged, not our death
    if (argc < 4)
        fail("usage: referee INPUT_FILE ANSWER_FILE FEEDBACK_DIR [flags...]");
    Case c = read_case(argv[1]);
    std::ifstream answer_file(argv[2]);
    long long expected;
    if (!(answer_file >> expected))
        fail(std::string("cannot read the count in ") + argv[2]);
    if (expected != distinct_count(c.values))
        fail(std::string(argv[2]) + " says " + std::to_string(expected) + ", but the values have " +
             std::to_string(distinct_count(c.values)) + " distinct");
    const std::string feedback = argv[3];

    Dialogue dialogue(c.values, c.limit, c.adversary);
    send(dialogue.count_line() + "\n");  // whether it is read shows in what follows
    long long undelivered = 0;
    Lines lines;
    std::string_view line;
    auto queries = [&] { return " after " + std::to_string(dialogue.queries()) + " queries"; };
    for (;;) {
        Lines::Result r = lines.next(line);
        if (r == Lines::kTooLong)
            judge(feedback, line_too_long(line));
        if (r == Lines::kEnd) {
            if (!line.empty())
                judge(feedback, no_newline_at_end(line, dialogue.queries()));
            judge(feedback, {Kind::kCrashed, "ended before its answer line" + queries()});
        }
        Dialogue::Step step = dialogue.take(line);
        if (step.what == Dialogue::Step::kVerdict)
            judge(feedback, *step.verdict);
        if (step.what == Dialogue::Step::kAnswer) {
            // Nothing may follow the answer line: read to the end before accepting.
            std::string_view extra;
            if (lines.next(extra) != Lines::kEnd || !extra.empty())
                judge(feedback, output_after_answer(extra));
            Conduct conduct;
            conduct.undelivered = undelivered;
            conduct.ending = {true, false, 0};  // how it ended is the judge's to see
            judge(feedback, judge_answer(step.answer, dialogue.proof(), dialogue.queries(), conduct));
        }
        if (!send(step.reply))
            ++undelivered;  // it stopped reading: judged by what follows, and never accepted
    }
}
