#include "stream_dialogue.hpp"

#include <sstream>

namespace {

// The solution's output, a line at a time, within a fixed buffer: whatever it writes, no more
// than the longest line judged is kept. At its end, and on a line too long, `line` is what came
// after the last newline.
class Lines {
public:
    explicit Lines(SolutionStreams& streams) : streams_(streams) {}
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
            const std::size_t got = streams_.read(room.at, room.size);
            if (got == 0) {
                line = buffer_.partial();
                return kEnd;
            }
            buffer_.filled(got);
        }
    }

private:
    using Buffer = LineBuffer<1 << 16>;
    SolutionStreams& streams_;
    Buffer buffer_;
};

StreamJudgement judged(const Verdict& verdict, long long answer = -1)
{
    const Kind label = verdict.kind == Kind::kCrashed ? Kind::kProtocol : verdict.kind;
    return {Verdict(label, verdict.detail), answer};
}

}  // namespace

StreamJudgement judge_streams(const TestCase& c, SolutionStreams& streams)
{
    Dialogue dialogue(c.values, c.limit, c.adversary);
    streams.write(dialogue.count_line() + "\n");  // whether it is read shows in what follows
    long long undelivered = 0;
    Lines lines(streams);
    std::string_view line;
    for (;;) {
        const Lines::Result r = lines.next(line);
        if (r == Lines::kTooLong)
            return judged(line_too_long(line));
        if (r == Lines::kEnd) {
            if (!line.empty())
                return judged(no_newline_at_end(line, dialogue.queries()));
            return judged({Kind::kProtocol, "its output ended before its answer line after " +
                                                std::to_string(dialogue.queries()) + " queries"});
        }
        Dialogue::Step step = dialogue.take(line);
        if (step.what == Dialogue::Step::kVerdict)
            return judged(*step.verdict);
        if (step.what == Dialogue::Step::kAnswer) {
            // Nothing may follow the answer line: read to the end before accepting.
            std::string_view extra;
            if (lines.next(extra) != Lines::kEnd || !extra.empty())
                return judged(output_after_answer(extra));
            Conduct conduct;
            conduct.undelivered = undelivered;  // how its process ended is the judge's to see
            return judged(judge_answer(step.answer, dialogue.proof(), dialogue.queries(), conduct), step.answer);
        }
        if (!streams.write(step.reply))
            ++undelivered;  // it stopped reading: judged by what follows, and never accepted
    }
}

std::optional<std::string> answer_file_fault(const std::string& answer, const TestCase& c)
{
    if (answer.find_first_not_of(" \t\r\n") == std::string::npos)
        return std::nullopt;
    long long expected = -1;
    if (!(std::istringstream(answer) >> expected))
        return std::string("it holds no count");
    if (expected != distinct_count(c.values))
        return "it says " + std::to_string(expected) + ", but the values have " +
               std::to_string(distinct_count(c.values)) + " distinct";
    return std::nullopt;
}
