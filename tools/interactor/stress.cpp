#include "stress.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "referee.hpp"

namespace {

// Shrinking stops after this many runs or seconds, whichever comes first.
constexpr long long kShrinkRuns = 2000;
constexpr double kShrinkSeconds = 120;
constexpr int kReruns = 5;  // of the shrunk case, to tell a steady failure from a flaky one

// The value set of run `index`: its size and shape drawn from a generator of its own, so that
// a run depends only on the seed and its index.
std::vector<long long> draw_case(unsigned long long seed, long long index, long long max_n)
{
    std::seed_seq seq{seed & 0xffffffffULL, seed >> 32, (unsigned long long)index};
    std::mt19937_64 gen(seq);
    auto uniform = [&](long long lo, long long hi) { return std::uniform_int_distribution<long long>(lo, hi)(gen); };
    // Small sizes as often as large ones: most faults show on a few items.
    const long long caps[3] = {8, 64, max_n};
    long long n = uniform(0, std::min(max_n, caps[uniform(0, 2)]));
    std::vector<long long> v((std::size_t)n);
    const long long wide = 1'000'000'000'000LL;
    switch (uniform(0, 6)) {
    case 0:  // all equal
        std::fill(v.begin(), v.end(), uniform(-wide, wide));
        break;
    case 1:  // all different
        for (long long i = 0; i < n; ++i)
            v[(std::size_t)i] = i * 3 - n;
        std::shuffle(v.begin(), v.end(), gen);
        break;
    case 2:  // few values, many ties
        for (long long& x : v)
            x = uniform(0, 2);
        break;
    case 3:  // sorted
    case 4:  // reversed
        for (long long& x : v)
            x = uniform(-n, n);
        std::sort(v.begin(), v.end());
        if (v.size() > 1 && gen() % 2 == 0)
            std::reverse(v.begin(), v.end());
        break;
    case 5:  // runs of equal values
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] = i > 0 && uniform(0, 3) != 0 ? v[i - 1] : uniform(-wide, wide);
        break;
    default:  // random, with a random number of different values
        for (long long& x : v)
            x = uniform(-wide, wide) % (n / 2 + 1);
        break;
    }
    return v;
}

std::string shell_quoted(const std::string& s)
{
    if (!s.empty() && s.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-./=:+,") ==
                          std::string::npos)
        return s;
    std::string out = "'";
    for (char ch : s)
        out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return out + "'";
}

// The options that shape a run, as they stand on the command line.
std::string limit_options(const Limits& l)
{
    std::ostringstream out;
    if (l.queries)
        out << " --limit " << *l.queries;
    out << " --timeout " << l.timeout_ms << " --time-limit " << l.time_limit_s;
    if (l.memory_limit_mb > 0)
        out << " --memory-limit " << l.memory_limit_mb;
    return out.str();
}

// A progress line on a terminal, rewritten in place; nothing when stderr is not one.
class Progress {
public:
    Progress() : on_(isatty(2)) {}
    void show(const std::string& text)
    {
        if (on_)
            std::cerr << "\r\033[K" << text << std::flush;
    }
    ~Progress()
    {
        if (on_)
            std::cerr << "\r\033[K" << std::flush;
    }

private:
    bool on_;
};

class Stress {
public:
    explicit Stress(const Options& o) : o_(o), start_(Clock::now()) {}

    int run()
    {
        for (long long i = 0; i < o_.stress_runs; ++i) {
            std::vector<long long> values = draw_case(o_.seed, i, o_.max_n);
            progress_.show("stress: run " + std::to_string(i + 1) + " of " + std::to_string(o_.stress_runs) + ", " +
                           std::to_string(elapsed()) + " s, n = " + std::to_string(values.size()));
            Outcome out = once(values);
            if (out.interrupted)
                return 2;
            if (out.verdict.kind != Kind::kOk)
                return failed(i, values, out);
            if (out.figures.wall_ms >= slowest_.figures.wall_ms) {
                slowest_ = out;
                slowest_n_ = (long long)values.size();
            }
        }
        progress_.show("");
        std::cout << "OK: " << o_.stress_runs << " runs from seed " << o_.seed << ", n up to " << o_.max_n
                  << "; the slowest, n = " << slowest_n_ << ": " << slowest_.figures.text() << std::endl;
        return 0;
    }

private:
    Outcome once(const std::vector<long long>& values)
    {
        Transcript none("");
        return referee(o_.command, values, o_.limits, none);
    }

    int elapsed() const { return (int)std::chrono::duration<double>(Clock::now() - start_).count(); }

    // Whether values still fail with the verdict kind being shrunk, within the budget.
    bool still_fails(const std::vector<long long>& values, Kind kind)
    {
        if (shrink_runs_ >= kShrinkRuns || std::chrono::duration<double>(Clock::now() - shrink_start_).count() >= kShrinkSeconds) {
            out_of_budget_ = true;
            return false;
        }
        ++shrink_runs_;
        progress_.show("stress: shrinking, " + std::to_string(shrink_runs_) + " runs, n = " +
                       std::to_string(best_.size()) + ", " + std::to_string(distinct_count(best_)) + " distinct");
        Outcome out = once(values);
        interrupted_ = interrupted_ || out.interrupted;
        if (out.interrupted || out.verdict.kind != kind)
            return false;
        best_outcome_ = out;
        return true;
    }

    // Fewest items: drop halves, then quarters, and so on down to single items.
    bool drop_items(Kind kind)
    {
        bool changed = false;
        for (std::size_t chunk = std::max<std::size_t>(best_.size() / 2, 1); chunk >= 1 && !best_.empty(); chunk /= 2) {
            for (std::size_t at = 0; at < best_.size() && !out_of_budget_ && !interrupted_;) {
                std::vector<long long> fewer = best_;
                fewer.erase(fewer.begin() + (long)at, fewer.begin() + (long)std::min(at + chunk, fewer.size()));
                if (still_fails(fewer, kind)) {
                    best_ = fewer;
                    changed = true;
                } else {
                    at += chunk;
                }
            }
            if (chunk == 1)
                break;
        }
        return changed;
    }

    // Fewest distinct values: each value merged into its neighbour below.
    bool merge_values(Kind kind)
    {
        bool changed = false;
        for (bool merged = true; merged && !out_of_budget_ && !interrupted_;) {
            merged = false;
            std::set<long long> distinct(best_.begin(), best_.end());
            std::vector<long long> levels(distinct.begin(), distinct.end());
            for (std::size_t i = 1; i < levels.size() && !merged && !out_of_budget_ && !interrupted_; ++i) {
                std::vector<long long> fewer = best_;
                std::replace(fewer.begin(), fewer.end(), levels[i], levels[i - 1]);
                if (still_fails(fewer, kind)) {
                    best_ = fewer;
                    merged = changed = true;
                }
            }
        }
        return changed;
    }

    // Smallest values: each replaced by its rank among the different values, 0, 1, 2, ...
    bool rank_values(Kind kind)
    {
        std::set<long long> levels(best_.begin(), best_.end());
        std::map<long long, long long> rank;
        for (long long v : levels)
            rank.emplace(v, (long long)rank.size());
        std::vector<long long> ranked = best_;
        for (long long& v : ranked)
            v = rank[v];
        if (ranked == best_ || !still_fails(ranked, kind))
            return false;
        best_ = ranked;
        return true;
    }

    int failed(long long index, const std::vector<long long>& values, const Outcome& first)
    {
        const Kind kind = first.verdict.kind;
        best_ = values;
        best_outcome_ = first;
        shrink_start_ = Clock::now();
        while (!out_of_budget_ && !interrupted_) {
            bool changed = drop_items(kind);
            changed = merge_values(kind) || changed;
            changed = rank_values(kind) || changed;
            if (!changed)
                break;
        }
        if (interrupted_)
            return 2;
        double shrink_seconds = std::chrono::duration<double>(Clock::now() - shrink_start_).count();
        int same = 0;
        for (int i = 0; i < kReruns; ++i) {
            progress_.show("stress: rerunning the shrunk case, " + std::to_string(i + 1) + " of " + std::to_string(kReruns));
            Outcome again = once(best_);
            if (again.interrupted)
                return 2;
            same += again.verdict.kind == kind;
        }
        progress_.show("");

        std::ofstream save(o_.save);
        for (std::size_t i = 0; i < best_.size(); ++i)
            save << (i ? " " : "") << best_[i];
        save << '\n';
        save.close();
        if (!save)
            throw UsageError("cannot write " + o_.save + ": " + std::strerror(errno));

        std::string command;
        for (const std::string& a : o_.command)
            command += " " + shell_quoted(a);
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f", shrink_seconds);
        std::cout << "FAILED: run " << index + 1 << " of " << o_.stress_runs << " (seed " << o_.seed << ", n = "
                  << values.size() << ", " << distinct_count(values) << " distinct): " << first.line() << '\n'
                  << "shrunk in " << shrink_runs_ << " runs (" << seconds << " s) to n = " << best_.size() << ", "
                  << distinct_count(best_) << " distinct: " << best_outcome_.line() << '\n';
        if (out_of_budget_)
            std::cout << "the shrinking budget (" << kShrinkRuns << " runs, " << kShrinkSeconds
                      << " s) ran out: this is the smallest case found so far\n";
        std::cout << (same == kReruns ? "steady" : "flaky") << ": " << same << " of " << kReruns
                  << " reruns of the shrunk case failed the same way\n"
                  << "saved to " << o_.save << "; replay it with:\n"
                  << "  interactor --values " << shell_quoted(o_.save) << limit_options(o_.limits) << " --transcript - --"
                  << command << std::endl;
        return 1;
    }

    const Options& o_;
    Clock::time_point start_, shrink_start_;
    Progress progress_;
    Outcome slowest_{};
    long long slowest_n_ = 0;
    std::vector<long long> best_;
    Outcome best_outcome_{};
    long long shrink_runs_ = 0;
    bool out_of_budget_ = false, interrupted_ = false;
};

// --save must be writable before any run; a file made only to find out is removed again.
void check_writable(const std::string& path)
{
    bool existed = access(path.c_str(), F_OK) == 0;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        throw UsageError("--save: cannot write " + path + ": " + std::strerror(errno));
    close(fd);
    if (!existed)
        unlink(path.c_str());
}

}  // namespace

int stress(const Options& o)
{
    check_writable(o.save);
    return Stress(o).run();
}
