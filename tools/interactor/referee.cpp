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

// The dialogue up to its verdict; the solution is still there for the figures. Every wait
// after a line from the solution, for the room to send its reply and then for its next line,
// ends one timeout after that line.
Verdict hold(Solution& sol, Dialogue& dialogue, const RunRules& rules, Transcript& log)
{
    const auto timeout = std::chrono::milliseconds(rules.timeout_ms);
    bool partial_logged = false;
    // What came after the last complete line belongs in the transcript, once.
    auto log_partial = [&] {
        if (!sol.partial().empty() && !partial_logged)
            log.received(sol.partial());
        partial_logged = true;
    };
    auto queries = [&] { return " after " + std::to_string(dialogue.queries()) + " queries"; };
    auto memory = [&] {
        return Verdict{Kind::kMemory, "went past the memory limit of " + std::to_string(rules.memory_limit_mb) +
                                          " MB" + queries() + " and was stopped"};
    };
    auto time = [&] {
        return Verdict{Kind::kTime, "the run went past the time limit of " + seconds(rules.time_limit_s) + queries()};
    };
    // A wait that ended early: the run's time limit passed, or the referee was interrupted.
    auto cut_short = [&] {
        return interrupting_signal() ? Verdict{Kind::kCrashed, "interrupted"} : time();
    };
    // The events that end the run whatever the dialogue's state.
    auto stopped = [&](Solution::Event event) {
        log_partial();
        return event == Solution::Event::kMemory ? memory() : cut_short();
    };
    auto unterminated = [&] {
        return sol.partial().empty() ? std::string() : " (its last line has no newline: " + quoted(sol.partial()) + ")";
    };
    // Its output closed, or its main process ended, before the answer line.
    auto ended = [&](Clock::time_point deadline) {
        log_partial();
        if (!sol.wait_exit(deadline) && Clock::now() < deadline)
            return cut_short();
        if (!sol.exited())
            return Verdict{Kind::kCrashed, "closed its output before its answer line" + queries() +
                                               ", and was still running " + ms(rules.timeout_ms) + " later" +
                                               unterminated()};
        if (sol.ending().clean() && !sol.partial().empty())
            return no_newline_at_end(sol.partial(), dialogue.queries());
        return Verdict{Kind::kCrashed,
                       "ended before its answer line" + queries() + ": " + sol.ending().text() + unterminated()};
    };
    auto too_long = [&](std::string_view line) {
        if (line.empty())
            log_partial();
        else
            log.received(line);
        return line_too_long(line.empty() ? sol.partial() : line);
    };

    const std::string count = dialogue.count_line();
    log.sent(count);
    auto deadline = Clock::now() + timeout;
    sol.send(count + "\n", deadline);
    long long undelivered = 0;
    std::optional<long long> answer;
    while (!answer) {
        std::string_view line;
        Solution::Event event = sol.next_line(line, deadline);
        switch (event) {
        case Solution::Event::kLine:
            break;
        case Solution::Event::kTooLong:
            return too_long(line);
        case Solution::Event::kEnd:
        case Solution::Event::kExited:
            return ended(Clock::now() + timeout);
        case Solution::Event::kDeadline: {
            log_partial();
            if (!sol.input_open())
                return {Kind::kCrashed, "stopped reading its input" + queries() + ", and wrote nothing more for " +
                                            ms(rules.timeout_ms)};
            std::string detail = "no complete line within " + ms(rules.timeout_ms) + " after " + dialogue.last_sent();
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
        // Once it no longer reads, what it has written is still judged, but no new wait begins.
        if (sol.input_open())
            deadline = sol.coarse_now() + timeout;
        log.received(line);
        Dialogue::Step step = dialogue.take(line);
        if (step.what == Dialogue::Step::kVerdict)
            return *step.verdict;
        if (step.what == Dialogue::Step::kAnswer) {
            answer = step.answer;
            break;
        }
        log.sent(step.reply.substr(0, step.reply.size() - 1));
        if (!sol.send(step.reply, deadline))
            ++undelivered;  // judged by what follows, and never OK
    }

    // After the answer line: its input closed, nothing more may come, and it must end.
    sol.close_input();
    std::string_view extra;
    Solution::Event event = sol.next_line(extra, deadline);
    switch (event) {
    case Solution::Event::kLine:
        log.received(extra);
        return output_after_answer(extra);
    case Solution::Event::kTooLong:
        return too_long(extra);
    case Solution::Event::kEnd:
    case Solution::Event::kExited:
    case Solution::Event::kDeadline:
        if (!sol.partial().empty()) {
            log_partial();
            return output_after_answer(sol.partial());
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
        return {Kind::kIdle, "the solution did not end within " + ms(rules.timeout_ms) + " after its answer line"};
    }
    return judge_answer(*answer, dialogue.proof(), dialogue.queries(),
                        Conduct{undelivered, sol.over_memory(), sol.ending()});
}

}  // namespace

std::string Outcome::line() const
{
    return std::string(kind_name(verdict.kind)) + ": " + verdict.detail + " (" + figures.text() + ")";
}

Outcome referee(Launcher& launcher, const std::vector<long long>& values, const RunRules& rules, Transcript& log)
{
    Dialogue dialogue(values, rules.queries, rules.adversary);
    auto run_deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(rules.time_limit_s));
    Solution sol(launcher, run_deadline, rules.memory_limit_mb * 1024);
    std::optional<Verdict> verdict;
    try {
        verdict = hold(sol, dialogue, rules, log);
    } catch (...) {
        sol.stop();
        throw;
    }
    sol.stop();
    // Judged again once every process of the run is gone and its figures are final: a run past
    // the memory limit is never OK, and a failure past it is the limit's doing.
    Outcome out{*verdict, sol.figures(), interrupting_signal()};
    if ((out.verdict.kind == Kind::kOk || out.verdict.kind == Kind::kCrashed) && sol.over_memory())
        out.verdict = {Kind::kMemory, out.verdict.detail + "; it had gone past the memory limit of " +
                                          std::to_string(rules.memory_limit_mb) + " MB"};
    // A run that stopped or killed the helper that starts runs did what no solution may.
    if (std::string harm = launcher.check(); !harm.empty()) {
        if (out.verdict.kind == Kind::kOk)
            out.verdict.kind = Kind::kCrashed;
        out.verdict.detail += "; " + harm;
    }
    log.finish();
    return out;
}
