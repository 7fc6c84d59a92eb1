/*
 * Stress-tests a solution: many runs, each over a case drawn only from the seed and the run's
 * index, are spread over parallel jobs, with each run judged by referee. Jobs take indices from a
 * shared atomic counter; everything else they share (runs done, the lowest-numbered failure, the
 * slowest passing run, an error, an interruption) sits under one mutex. On a failure, the case is
 * shrunk by dropping items, merging values and ranking them, for as long as each smaller case
 * fails with the same verdict kind. The shrunk case is then rerun to tell a steady failure from a
 * flaky one, saved, and printed as a replay command.
 */
#include "stress.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <system_error>
#include <thread>

#include "referee.hpp"

namespace {

// Shrinking stops after this many runs or seconds, whichever comes first.
constexpr long long kShrinkRuns = 2000;
constexpr double kShrinkSeconds = 120;
constexpr int kReruns = 5;  // of the shrunk case, to tell a steady failure from a flaky one

std::string shell_quoted(const std::string& s)
{
    // Strings made only of these characters stay bare. The empty string is always quoted, since a
    // bare one would vanish as an argument.
    if (!s.empty() && s.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-./=:+,") ==
                          std::string::npos)
        return s;
    std::string out = "'";
    for (char ch : s)
        out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return out + "'";
}

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// A progress line on a terminal, rewritten in place; nothing when stderr is not one.
class Progress {
public:
    Progress() : on_(isatty(2)) {}
    void show(const std::string& text)
    {
        if (on_)
            std::cerr << "\r\033[K" << text << std::flush;
    }
    void clear() { show(""); }

private:
    bool on_;
};

// Writes the case so that a regular file is never seen half-written: a new file, then a rename.
// Anything else the path names (a device, a link, a pipe) is written in place, never replaced.
void save_case(const std::string& path, const std::vector<long long>& values)
{
    std::string text;
    // Values separated by single spaces and ended by a newline; an empty case is just "\n".
    for (std::size_t i = 0; i < values.size(); ++i)
        text += (i ? " " : "") + std::to_string(values[i]);
    text += '\n';
    struct stat st {};
    // lstat does not follow a link, so a link counts as not regular and is written through in
    // place; a path that does not exist yet is made by the rename.
    const bool replace = lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode);
    const std::string target = replace ? path + ".partial" : path;
    int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    bool written = fd >= 0 && write(fd, text.data(), text.size()) == (ssize_t)text.size();
    // Taken before close can overwrite errno; when open failed, this is open's error.
    int e = errno;
    // A close failure is reported only when the write itself succeeded, so the first error wins.
    if (fd >= 0 && close(fd) != 0 && written) {
        written = false;
        e = errno;
    }
    if (written && (!replace || std::rename(target.c_str(), path.c_str()) == 0))
        return;
    // When the write succeeded, what failed was the rename, so its errno is the one reported.
    e = written ? errno : e;
    if (replace)
        unlink(target.c_str());
    throw UsageError("cannot write " + path + ": " + std::strerror(e));
}

// --save must be writable before any run; a file made only to find out is removed again.
void check_writable(const std::string& path)
{
    bool existed = access(path.c_str(), F_OK) == 0;
    // No O_TRUNC, so an existing file's contents survive the check.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        throw UsageError("--save: cannot write " + path + ": " + std::strerror(errno));
    close(fd);
    if (!existed)
        unlink(path.c_str());
}

class Stress {
public:
    Stress(Launcher& launcher, const Options& o)
        : launcher_(launcher), o_(o), start_(Clock::now()), cpus_(usable_cpus())
    {
    }

    int run()
    {
        std::vector<std::thread> workers;
        for (int j = 0; j < o_.jobs; ++j) {
            // The lock is held while each thread starts, so a job that begins at once sees error_
            // and working_ consistently. working_ counts only threads that really started, and
            // each work() lowers it once.
            std::lock_guard<std::mutex> lock(mutex_);
            try {
                workers.emplace_back([this, j] {
                    hold_to_own_cpu(j);
                    work();
                });
                ++working_;
            } catch (const std::system_error& e) {
                // The jobs started see it and end.
                error_ = std::make_exception_ptr(StartError("cannot start a thread: " + e.code().message()));
                break;
            }
        }
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // Redrawn every 100 ms until every started job has left work(); done_ is read under
            // the lock.
            do
                progress_.show("stress: " + std::to_string(done_) + " of " + std::to_string(o_.stress_runs) +
                               " runs done, " + std::to_string((int)seconds_since(start_)) + " s");
            while (!state_changed_.wait_for(lock, std::chrono::milliseconds(100), [this] { return working_ == 0; }));
        }
        for (std::thread& w : workers)
            w.join();
        progress_.clear();
        // Precedence: an error, then an interruption (exit 2), then a failure (exit 1), else
        // success.
        if (error_)
            std::rethrow_exception(error_);
        if (interrupted_)
            return 2;
        if (failure_)
            return failed();
        std::cout << "OK: " << o_.stress_runs << " runs from seed " << o_.seed << ", n up to " << o_.max_n
                  << "; the slowest, n = " << slowest_n_ << ": " << slowest_->figures.text() << std::endl;
        return 0;
    }

private:
    struct Failure {
        long long index;
        std::vector<long long> values;
        Outcome outcome;
    };

    // Each job, with the runs it starts, on a CPU of its own while there are enough of them.
    void hold_to_own_cpu(int job) const
    {
        // Jobs wrap over the usable CPUs: with three CPUs, job 4 gets cpus_[1].
        if (!cpus_.empty())
            hold_to_cpu(cpus_[(std::size_t)job % cpus_.size()]);
    }

    RunRules rules_of(long long index) const
    {
        RunRules rules = o_.rules;
        // A set adversary is replaced by a seed derived from the run's index, so every run gets
        // its own, and the same seed and index always give the same one.
        if (rules.adversary)
            rules.adversary = run_seed(o_.seed, index);
        return rules;
    }

    Outcome once(const std::vector<long long>& values, const RunRules& rules)
    {
        Transcript none("");
        return referee(launcher_, values, rules, none);
    }

    // Takes runs in order until none is left or a lower-numbered run has failed, so that the
    // failure reported is the lowest-numbered one whatever the number of jobs.
    void work()
    {
        for (;;) {
            // Indices are handed out in increasing order, each exactly once, without the lock.
            // That is why a job may stop once a failure below its index is known: no lower index
            // is still unclaimed.
            long long index = next_++;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (index >= o_.stress_runs || interrupted_ || error_ || (failure_ && failure_->index < index))
                    break;
            }
            // The case depends only on the seed and index, never on which job runs it.
            std::vector<long long> values = draw_case(o_.seed, index, o_.max_n).values;
            std::optional<Outcome> run;
            try {
                run = once(values, rules_of(index));
            } catch (...) {
                std::lock_guard<std::mutex> lock(mutex_);
                // The other jobs see error_ when they take their next index and stop too.
                error_ = std::current_exception();  // the command cannot be run: no run can
                break;
            }
            const Outcome& out = *run;
            std::lock_guard<std::mutex> lock(mutex_);
            ++done_;
            if (out.interrupted) {
                interrupted_ = true;
            } else if (out.verdict.kind != Kind::kOk) {
                // Jobs finish out of order: if run 7 fails and then run 5 fails, run 5 replaces
                // run 7.
                if (!failure_ || index < failure_->index)
                    failure_ = Failure{index, values, out};
            } else if (!slowest_ || out.figures.wall_ms > slowest_->figures.wall_ms) {
                slowest_ = out;
                slowest_n_ = (long long)values.size();
            }
        }
        std::lock_guard<std::mutex> lock(mutex_);
        --working_;
        state_changed_.notify_all();
    }

    int failed()
    {
        const Failure& first = *failure_;
        const Kind kind = first.outcome.verdict.kind;
        const RunRules rules = rules_of(first.index);
        hold_to_own_cpu(0);
        const auto shrink_start = Clock::now();
        long long shrink_runs = 0;
        bool out_of_budget = false;
        Outcome best = first.outcome;
        // The budget is checked before each trial. A failure of another kind counts as passing, so
        // the shrunk case keeps the original verdict. Each kFails case is adopted by shrink, so
        // best always holds the outcome of the current smallest case.
        std::vector<long long> smallest = shrink(first.values, [&](const std::vector<long long>& values) {
            if (shrink_runs >= kShrinkRuns || seconds_since(shrink_start) >= kShrinkSeconds) {
                out_of_budget = true;
                return Trial::kStop;
            }
            ++shrink_runs;
            progress_.show("stress: shrinking, " + std::to_string(shrink_runs) + " runs, n = " +
                           std::to_string(values.size()));
            Outcome out = once(values, rules);
            if (out.interrupted)
                return Trial::kStop;
            if (out.verdict.kind != kind)
                return Trial::kPasses;
            best = out;
            return Trial::kFails;
        });
        // shrink returns the same way for an exhausted budget and for an interruption; only the
        // signal tells them apart.
        if (interrupting_signal())
            return 2;
        const double shrink_seconds = seconds_since(shrink_start);
        int same = 0;
        for (int i = 0; i < kReruns; ++i) {
            progress_.show("stress: rerunning the shrunk case, " + std::to_string(i + 1) + " of " +
                           std::to_string(kReruns));
            Outcome again = once(smallest, rules);
            if (again.interrupted)
                return 2;
            same += again.verdict.kind == kind;
        }
        progress_.clear();
        save_case(o_.save, smallest);

        std::string command;
        for (const std::string& a : o_.command)
            command += " " + shell_quoted(a);
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f", shrink_seconds);
        // Runs are counted from 1 here, though their indices start at 0.
        std::cout << "FAILED: run " << first.index + 1 << " of " << o_.stress_runs << " (seed " << o_.seed
                  << ", n = " << first.values.size() << ", " << distinct_count(first.values)
                  << " distinct): " << first.outcome.line() << '\n'
                  << "shrunk in " << shrink_runs << " runs (" << seconds << " s) to n = " << smallest.size() << ", "
                  << distinct_count(smallest) << " distinct: " << best.line() << '\n';
        if (out_of_budget)
            std::cout << "the shrinking budget (" << kShrinkRuns << " runs, " << kShrinkSeconds
                      << " s) ran out: this is the smallest case found so far\n";
        std::cout << (same == kReruns ? "steady" : "flaky") << ": " << same << " of " << kReruns
                  << " reruns of the shrunk case failed the same way\n"
                  << "saved to " << o_.save << "; replay it with:\n"
                  << "  interactor --values " << shell_quoted(o_.save) << rule_options(rules) << " --transcript - --"
                  << command << std::endl;
        return 1;
    }

    Launcher& launcher_;
    const Options& o_;
    const Clock::time_point start_;
    const std::vector<int> cpus_;
    Progress progress_;
    std::atomic<long long> next_{0};
    std::mutex mutex_;
    std::condition_variable state_changed_;
    int working_ = 0;
    long long done_ = 0;
    bool interrupted_ = false;
    std::exception_ptr error_;
    std::optional<Failure> failure_;
    std::optional<Outcome> slowest_;
    long long slowest_n_ = 0;
};

// Fewest items: drop halves, then quarters, and so on down to single items.
bool drop_items(std::vector<long long>& best, const std::function<Trial(const std::vector<long long>&)>& fails,
                bool& stop)
{
    bool changed = false;
    // The chunk starts at half the size, but at least 1, and halves each round: 8 items try chunks
    // 4, 2, 1. A removal that keeps the failure is adopted without moving at, so the next chunk at
    // the same position is tried.
    for (std::size_t chunk = std::max<std::size_t>(best.size() / 2, 1); !best.empty() && !stop; chunk /= 2) {
        for (std::size_t at = 0; at < best.size() && !stop;) {
            std::vector<long long> fewer = best;
            fewer.erase(fewer.begin() + (long)at, fewer.begin() + (long)std::min(at + chunk, fewer.size()));
            Trial t = fails(fewer);
            stop = t == Trial::kStop;
            if (t == Trial::kFails) {
                best = fewer;
                changed = true;
            } else {
                at += chunk;
            }
        }
        // Stops after single items, before halving would make the chunk 0.
        if (chunk == 1)
            break;
    }
    return changed;
}

// Fewest distinct values: each value merged into its neighbour below, one at a time.
bool merge_values(std::vector<long long>& best, const std::function<Trial(const std::vector<long long>&)>& fails,
                  bool& stop)
{
    bool changed = false;
    // After each adopted merge, the distinct values are recomputed and the scan starts again from
    // the lowest. The loop ends when a full scan merges nothing.
    for (bool merged = true; merged && !stop;) {
        merged = false;
        std::set<long long> distinct(best.begin(), best.end());
        std::vector<long long> levels(distinct.begin(), distinct.end());
        for (std::size_t i = 1; i < levels.size() && !merged && !stop; ++i) {
            std::vector<long long> fewer = best;
            // With {5, 2, 9}, the levels are 2, 5, 9; the first trial replaces every 5 by 2,
            // giving {2, 2, 9}.
            std::replace(fewer.begin(), fewer.end(), levels[i], levels[i - 1]);
            Trial t = fails(fewer);
            stop = t == Trial::kStop;
            if (t == Trial::kFails) {
                best = fewer;
                merged = changed = true;
            }
        }
    }
    return changed;
}

// Smallest values: each replaced by its rank among the different values, 0, 1, 2, ...
bool rank_values(std::vector<long long>& best, const std::function<Trial(const std::vector<long long>&)>& fails,
                 bool& stop)
{
    std::set<long long> levels(best.begin(), best.end());
    std::map<long long, long long> rank;
    for (long long v : levels)
        rank.emplace(v, (long long)rank.size());
    std::vector<long long> ranked = best;
    for (long long& v : ranked)
        v = rank[v];
    // A case that is already ranked costs no run and reports no change, so the loop in shrink can
    // settle.
    if (ranked == best)
        return false;
    Trial t = fails(ranked);
    stop = t == Trial::kStop;
    if (t != Trial::kFails)
        return false;
    best = ranked;
    return true;
}

}  // namespace

DrawnCase draw_case(unsigned long long seed, long long index, long long max_n)
{
    // std::seed_seq keeps only 32 bits of each element, so the 64-bit seed goes in as two halves;
    // the index makes each run's stream its own.
    std::seed_seq seq{seed & 0xffffffffULL, seed >> 32, (unsigned long long)index};
    std::mt19937_64 gen(seq);
    auto uniform = [&](long long lo, long long hi) { return std::uniform_int_distribution<long long>(lo, hi)(gen); };
    long long n;
    // Each of 0 and max_n is drawn about one time in 40. Otherwise the size is uniform up to a cap
    // picked among 8, 64 and max_n, never above max_n, which favours small cases.
    switch (uniform(0, 39)) {
    case 0: n = 0; break;
    case 1: n = max_n; break;
    default: {
        const long long caps[3] = {8, 64, max_n};
        n = uniform(0, std::min(max_n, caps[uniform(0, 2)]));
    }
    }
    // The shape is drawn after n from the same generator. Any change to the order of draws changes
    // every case for a given seed.
    DrawnCase c{(Shape)uniform(0, kShapes - 1), std::vector<long long>((std::size_t)n)};
    std::vector<long long>& v = c.values;
    const long long wide = 1'000'000'000'000LL;
    switch (c.shape) {
    case Shape::kAllEqual:
        std::fill(v.begin(), v.end(), uniform(-wide, wide));
        break;
    case Shape::kAllDifferent:
        for (long long i = 0; i < n; ++i)
            v[(std::size_t)i] = i * 3 - n;
        std::shuffle(v.begin(), v.end(), gen);
        break;
    case Shape::kFewValues:
        for (long long& x : v)
            x = uniform(0, 2);
        break;
    case Shape::kSorted:
    case Shape::kReversed:
        for (long long& x : v)
            x = uniform(-n, n);
        std::sort(v.begin(), v.end());
        if (c.shape == Shape::kReversed)
            std::reverse(v.begin(), v.end());
        break;
    case Shape::kRuns:  // each value repeated over a run of 1 to 8 neighbours
        for (std::size_t i = 0; i < v.size();) {
            long long value = uniform(-wide, wide);
            for (long long run = uniform(1, 8); run > 0 && i < v.size(); --run)
                v[i++] = value;
        }
        break;
    case Shape::kRandom:  // with a random number of different values
        for (long long& x : v)
            x = uniform(-wide, wide) % (n / 2 + 1);
        break;
    }
    return c;
}

unsigned long long run_seed(unsigned long long seed, long long index)
{
    // The extra 1 sets this stream apart from draw_case's for the same seed and index.
    std::seed_seq seq{seed & 0xffffffffULL, seed >> 32, (unsigned long long)index, 1ULL};
    std::mt19937_64 gen(seq);
    // Clearing the top bit keeps the value below 2^63.
    return gen() >> 1;  // within --seed's range, so that a replay can name it
}

std::vector<long long> shrink(std::vector<long long> values,
                              const std::function<Trial(const std::vector<long long>&)>& fails)
{
    bool stop = false;
    // Each round runs the passes in order: drop, merge, rank. It repeats until a whole round
    // changes nothing or a trial says stop; the !stop guards ensure no pass starts after a stop.
    for (bool changed = true; changed && !stop;) {
        changed = drop_items(values, fails, stop);
        changed = (!stop && merge_values(values, fails, stop)) || changed;
        changed = (!stop && rank_values(values, fails, stop)) || changed;
    }
    return values;
}

int stress(Launcher& launcher, const Options& o)
{
    // Checked before any run, so a bad --save path fails at once instead of after the whole stress
    // run.
    check_writable(o.save);
    return Stress(launcher, o).run();
}
