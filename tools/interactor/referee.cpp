#include "referee.hpp"

#include <sstream>

namespace {

std::string ms(long long v) { return std::to_string(v) + " ms"; }

std::string seconds(double s)
{
    std::ostringstream out;
    out << s << " s";
    return out.str();
}

// The dialogue up to its verdict; the solution is still there for the figures.
Verdict hold(Solution& sol, Dialogue& dialogue, const Limits& limits, Transcript& log)
{
    const auto timeout = std::chrono::milliseconds(limits.timeout_ms);
    auto queries = [&] { return " after " + std::to_string(dialogue.queries()) + " queries"; };
    auto memory = [&] {
        return Verdict{Kind::kMemory, "went past the memory limit of " + std::to_string(limits.memory_limit_mb) +
                                          " MB" + queries() + " and was stopped"};
    };
    auto time = [&] {
        return Verdict{Kind::kTime, "the run went past the time limit of " + seconds(limits.time_limit_s) + queries()};
    };
    // A wait that ended early: the run's time limit passed, or the referee was interrupted.
    auto cut_short = [&] {
        return interrupting_signal() ? Verdict{Kind::kCrashed, "interrupted"} : time();
    };
    // The events that end the run whatever the dialogue's state.
    auto stopped = [&](Solution::Event event) {
        return event == Solution::Event::kMemory ? memory() : cut_short();
    };
    auto unterminated = [&] {
        return sol.partial().empty() ? std::string() : " (its last line has no newline: " + quoted(sol.partial()) + ")";
    };
    // Its output closed, or its main process ended, before the answer line.
    auto ended = [&] {
        if (!sol.partial().empty())
            log.received(sol.partial());
        auto deadline = Clock::now() + timeout;
        if (!sol.wait_exit(deadline) && Clock::now() < deadline)
            return cut_short();
        if (!sol.exited())
            return Verdict{Kind::kCrashed, "closed its output before its answer line" + queries() +
                                               ", and was still running " + ms(limits.timeout_ms) + " later" +
                                               unterminated()};
        if (sol.ending().clean() && !sol.partial().empty())
            return Verdict{Kind::kProtocol, "the last line has no newline: " + quoted(sol.partial()) + queries()};
        return Verdict{Kind::kCrashed,
                       "ended before its answer line" + queries() + ": " + sol.ending().text() + unterminated()};
    };

    const std::string count = dialogue.count_line();
    log.sent(count);
    sol.send(count + "\n", Clock::now() + timeout);
    std::optional<long long> answer;
    while (!answer) {
        std::string line;
        Solution::Event event = sol.next_line(line, Clock::now() + timeout);
        switch (event) {
        case Solution::Event::kLine:
            break;
        case Solution::Event::kTooLong:
            return {Kind::kProtocol, "line longer than " + std::to_string(kMaxLine) + " characters: " +
                                         quoted((line.empty() ? sol.partial() : line).substr(0, kMaxLine)) + "..."};
        case Solution::Event::kEnd:
        case Solution::Event::kExited:
            return ended();
        case Solution::Event::kDeadline: {
            if (!sol.input_open())
                return {Kind::kCrashed, "stopped reading its input" + queries() + ", and wrote nothing more for " +
                                            ms(limits.timeout_ms)};
            std::string detail = "no complete line within " + ms(limits.timeout_ms) + " after " + dialogue.last_sent();
            if (sol.stopped_by() != 0)
                detail += "; the solution is stopped (signal " + std::to_string(sol.stopped_by()) + ")";
            else
                detail += "; the solution probably did not flush its output";
            if (!sol.partial().empty())
                detail += " (received so far: " + quoted(sol.partial()) + ")";
            return {Kind::kIdle, detail};
        }
        case Solution::Event::kRunDeadline:
        case Solution::Event::kMemory:
        case Solution::Event::kInterrupted:
            return stopped(event);
        }
        log.received(line);
        Dialogue::Step step = dialogue.take(line);
        if (step.what == Dialogue::Step::kVerdict)
            return step.verdict;
        if (step.what == Dialogue::Step::kAnswer) {
            answer = step.answer;
            break;
        }
        log.sent(step.reply.substr(0, step.reply.size() - 1));
        sol.send(step.reply, Clock::now() + timeout);  // a failure is judged by what follows
    }

    // After the answer line: its input closed, nothing more may come, and it must end.
    sol.close_input();
    std::string extra;
    auto deadline = Clock::now() + timeout;
    Solution::Event event = sol.next_line(extra, deadline);
    switch (event) {
    case Solution::Event::kLine:
    case Solution::Event::kTooLong:
        log.received(extra);
        return {Kind::kProtocol, "output after the answer line: " + quoted(extra.substr(0, kMaxLine))};
    case Solution::Event::kEnd:
    case Solution::Event::kExited:
    case Solution::Event::kDeadline:
        if (!sol.partial().empty()) {
            log.received(sol.partial());
            return {Kind::kProtocol, "output after the answer line: " + quoted(sol.partial().substr(0, kMaxLine))};
        }
        break;
    case Solution::Event::kRunDeadline:
    case Solution::Event::kMemory:
    case Solution::Event::kInterrupted:
        return stopped(event);
    }
    if (!sol.wait_exit(deadline)) {
        if (Clock::now() < deadline)
            return cut_short();
        return {Kind::kIdle, "the solution did not end within " + ms(limits.timeout_ms) + " after its answer line"};
    }
    return judge_answer(*answer, dialogue.expected(), dialogue.queries(), sol.ending(), sol.over_memory());
}

}  // namespace

std::string Outcome::line() const
{
    return std::string(kind_name(verdict.kind)) + ": " + verdict.detail + " (" + figures.text() + ")";
}

Outcome referee(const std::vector<std::string>& command, const std::vector<long long>& values, const Limits& limits,
                Transcript& log)
{
    auto run_deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(limits.time_limit_s));
    Solution sol(command, run_deadline, limits.memory_limit_mb * 1024);
    Dialogue dialogue(values, limits.queries);
    Outcome out;
    try {
        out.verdict = hold(sol, dialogue, limits, log);
    } catch (...) {
        sol.stop();
        throw;
    }
    sol.stop();
    out.figures = sol.figures();
    out.interrupted = interrupting_signal();
    // A failure once past the memory limit is the limit's doing.
    if (out.verdict.kind == Kind::kCrashed && sol.over_memory())
        out.verdict = {Kind::kMemory, out.verdict.detail + "; it had gone past the memory limit of " +
                                          std::to_string(limits.memory_limit_mb) + " MB"};
    log.finish();
    return out;
}
