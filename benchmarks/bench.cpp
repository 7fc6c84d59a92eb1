// Whole-process timings of both programs next to their floors, in one run on one CPU (the
// stress runs, whose point is using every CPU, excepted). Prints Markdown tables; every ratio
// compares medians of runs interleaved in the same rounds.
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "proof.hpp"

// Passed to posix_spawn so that each child starts with the benchmark's own environment.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Any failed start, failed check or wrong output ends the whole benchmark with status 2, so no
// later table is printed from a run that went wrong.
[[noreturn]] void die(const std::string& message)
{
    std::cerr << "bench: " << message << '\n';
    std::exit(2);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    // The vector is taken by value, so sorting leaves the caller's samples in run order. For an
    // even count it averages the middle two: {3, 1, 4, 2} sorts to {1, 2, 3, 4} and gives 2.5. An
    // empty vector gives 0.
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// A file that cannot be opened, such as a game.out that a program never created, reads as an empty
// string.
std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Starts argv with the given pipe ends as its stdin and stdout (-1: inherit, -2: /dev/null);
// its refusals, part of some inputs, go to /dev/null.
pid_t spawn(const std::vector<std::string>& argv, int in_fd, int out_fd)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the order they are added, so stderr goes to /dev/null before any dup2
    // below.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    // The pipe ends are made with O_CLOEXEC, and dup2 clears that flag on the copy. The child
    // therefore keeps fd 0 and 1, while the original pipe descriptors close at exec.
    if (in_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, in_fd, 0);
    if (out_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
    else if (out_fd == -2)
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // The pointers borrow argv's strings, which outlive the spawn. posix_spawn does not search
    // PATH, so argv[0] must be a path to the program.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    // posix_spawn returns an error number instead of setting errno, so any non-zero value means
    // the child never started.
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
        die("cannot start " + argv[0]);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int reap(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    // A signal maps to 128 plus its number, as shells report it, so a crash never reads as status
    // 0. For example, SIGSEGV (11) gives 139.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs `contenders` interleaved, round after round, until each has spent about `budget`
// seconds (at least one run, at most max_runs); returns their median times in seconds.
std::vector<double> race(const std::vector<std::function<double()>>& contenders, double budget, int max_runs)
{
    std::vector<std::vector<double>> samples(contenders.size());
    // Each contender starts by wanting one run. Its real count is fixed after that first run.
    std::vector<int> wanted(contenders.size(), 1);
    for (int round = 0;; ++round) {
        bool any = false;
        for (std::size_t i = 0; i < contenders.size(); ++i) {
            if ((int)samples[i].size() >= wanted[i])
                continue;
            samples[i].push_back(contenders[i]());
            if (round == 0)
                wanted[i] = std::clamp((int)(budget / std::max(samples[i][0], 1e-6)), 1, max_runs);
            any = true;
        }
        // A round in which no contender still wanted a run ends the race. Until then, every
        // contender short of its count runs once per round, side by side with the others.
        if (!any)
            break;
    }
    std::vector<double> medians;
    for (const auto& s : samples)
        medians.push_back(median(s));
    return medians;
}

std::string us(double seconds)
{
    char buf[32];
    // Rounds to whole microseconds: 0.00123 s prints as "1230 µs".
    std::snprintf(buf, sizeof buf, "%.0f µs", seconds * 1e6);
    return buf;
}

std::string fixed(double v, int digits)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return buf;
}

// ---- fourmod ----------------------------------------------------------------------------

struct GameRun {
    // Wall time from spawn through reap, so process start and exit are included.
    double seconds;
    int status;
    std::string out;
};

// One run of a program that reads game.in and writes game.out in the current folder. Every
// run finds no game.out: truncating one that another program filled would be charged to it.
GameRun run_game(const std::string& program)
{
    fs::remove("game.out");
    auto start = Clock::now();
    // -1 for both ends: the program keeps the benchmark's stdin and stdout, since it works on
    // files.
    pid_t pid = spawn({program}, -1, -1);
    int status = reap(pid);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // game.out is read after the clock stops, so reading it is not charged to the program.
    return {seconds, status, read_file("game.out")};
}

// A run of the floor, whose output means nothing.
std::function<double()> floor_contender(const std::string& program)
{
    return [program] { return run_game(program).seconds; };
}

// A run whose status and game.out are checked, so that a wrong program cannot look fast.
std::function<double()> game_contender(const std::string& program, const std::string& expected, int status)
{
    return [program, expected, status] {
        GameRun r = run_game(program);
        // When a refusal is expected, only the status is compared, because game.out is then not
        // checked.
        if (r.status != status || (status == 0 && r.out != expected))
            die(program + " wrote \"" + r.out + "\" with status " + std::to_string(r.status) + ", expected \"" +
                expected + "\"");
        return r.seconds;
    };
}

void fourmod_walk_table(const std::string& fourmod, const std::string& walk, const std::string& floor, int max_exp)
{
    std::cout << "### fourmod against the literal walk\n\n"
              << "Moduli 1000000007 1000000009 1 1; the residues put the first solution after the given number of\n"
              << "candidates on the walk of stride 1000000009.\n\n"
              << "| walk candidates | literal walk | fourmod | read and write only | fourmod / floor | walk / fourmod |\n"
              << "|---:|---:|---:|---:|---:|---:|\n";
    // The last two moduli are 1 with residue 0, which every candidate passes. Only q and p decide
    // the answer.
    const long long q = 1000000007, p = 1000000009, r1 = 12345;
    long long steps = 1;
    for (int e = 1; e <= max_exp; ++e) {
        // steps becomes 10, 100, 1000, and so on; rows start at 10^3.
        steps *= 10;
        if (e < 3)
            continue;
        long long x = r1 + (steps - 1) * p;  // candidate number `steps`; earlier ones differ mod q
        // The temporary stream is flushed and closed at the end of this statement, before any
        // contender reads game.in. The residue for q is x % q, which for positive x equals the
        // truncated remainder the programs compute.
        std::ofstream("game.in") << q << ' ' << p << " 1 1\n" << x % q << ' ' << r1 << " 0 0\n";
        // At e = 9, x is about 12345 + 999999999 * 1000000009, roughly 1.0e18, which still fits in
        // a long long.
        std::string expected = std::to_string(x) + "\n";
        // The order walk, fourmod, floor gives m[0], m[1] and m[2]. A walk run longer than the 1.5
        // s budget is run only once.
        std::vector<double> m = race({game_contender(walk, expected, 0), game_contender(fourmod, expected, 0),
                                      floor_contender(floor)},
                                     1.5, 200);
        // The walk's time switches from microseconds to seconds once its median reaches 0.1 s.
        std::cout << "| 10^" << e << " | " << (m[0] >= 0.1 ? fixed(m[0], 2) + " s" : us(m[0])) << " | " << us(m[1])
                  << " | " << us(m[2]) << " | " << fixed(m[1] / m[2], 3) << " | " << fixed(m[0] / m[1], 0) << " |"
                  << std::endl;
    }
    std::cout << '\n';
}

void fourmod_hard_table(const std::string& fourmod, const std::string& floor)
{
    struct Hard {
        const char* what;
        const char* game_in;
        const char* out;  // empty: refused with status 1
    };
    const Hard inputs[] = {
        {"moduli near 2^31, answer 2^63 - 1", "2147483647 2147483646 2147483645 1\n1 7 17 0\n",
         "9223372036854775807\n"},
        {"moduli near -2^31, answer -2^63", "-2147483647 -2147483646 -2147483645 -2147483648\n-2 -8 -18 0\n",
         "-9223372036854775808\n"},
        {"first solution just beyond 2^63 - 1", "2147483647 2147483646 2147483645 1\n2 8 18 0\n", ""},
        {"contradictory moduli near 2^31", "2147483646 2147483644 2147483642 2147483640\n1 0 1 0\n", ""},
        {"residues no candidate can meet", "2147483647 -2147483648 5 7\n-5 6 1 1\n", ""},
    };
    std::cout << "### fourmod on the hardest inputs against the floor\n\n"
              << "| input | fourmod | read and write only | ratio |\n|---|---:|---:|---:|\n";
    for (const Hard& h : inputs) {
        std::ofstream("game.in") << h.game_in;
        // An empty expected output stands for a refusal: status 1, with game.out left unchecked.
        int status = *h.out ? 0 : 1;
        // These runs are short, so up to 2000 runs fit in the budget.
        std::vector<double> m = race({game_contender(fourmod, h.out, status),
                                      floor_contender(floor)},
                                     1.5, 2000);
        std::cout << "| " << h.what << " | " << us(m[0]) << " | " << us(m[1]) << " | " << fixed(m[0] / m[1], 3) << " |"
                  << std::endl;
    }
    std::cout << '\n';
}

// ---- sortprobe --------------------------------------------------------------------------

struct Dialogue {
    double seconds;
    // Counts every line other than the answer line; each such line is answered as a comparison.
    long long queries;
    long long answer;
    std::string lines;  // everything the client wrote
};

// Plays the interactor with raw reads and writes: one dialogue with `argv` over hidden values.
Dialogue hold_dialogue(const std::vector<std::string>& argv, const std::vector<long long>& values)
{
    int to[2], from[2];
    // O_CLOEXEC keeps the child from inheriting the benchmark's own ends of the pipes. A child
    // holding the write end of its own stdin would never see end of file.
    if (pipe2(to, O_CLOEXEC) != 0 || pipe2(from, O_CLOEXEC) != 0)
        die("cannot make pipes");
    auto start = Clock::now();
    pid_t pid = spawn(argv, to[0], from[1]);
    // The parent drops the child's ends. Otherwise read on from[0] would block instead of
    // returning 0 once the client exits.
    close(to[0]);
    close(from[1]);
    Dialogue d{0, 0, -1, {}};
    std::string count = std::to_string(values.size()) + "\n";
    if (write(to[1], count.data(), count.size()) != (ssize_t)count.size())
        die("the client did not take the count");
    char buf[4096];
    std::string pending;
    // The loop stops at the answer or at end of file. If the client exits without answering,
    // answer stays -1.
    for (ssize_t got; d.answer < 0 && (got = read(from[0], buf, sizeof buf)) > 0;) {
        pending.append(buf, (std::size_t)got);
        std::size_t nl;
        // One read may hold several lines or part of one. pending keeps the unfinished tail until
        // its newline arrives.
        while ((nl = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, nl + 1);
            pending.erase(0, nl + 1);
            d.lines += line;
            int kind = 0, x = 0, y = 0;
            // Fewer than two fields is rejected. An answer line needs only kind and x.
            if (std::sscanf(line.c_str(), "%d %d %d", &kind, &x, &y) < 2)
                die("malformed line " + line);
            // Kind 2 carries the answer in x. Anything left in pending after it is dropped.
            if (kind == 2) {
                d.answer = x;
                break;
            }
            ++d.queries;
            // x and y are 1-based positions in values.
            long long a = values[(std::size_t)x - 1], b = values[(std::size_t)y - 1];
            const char* reply = a < b ? "-1\n" : a == b ? "0\n" : "1\n";
            if (write(to[1], reply, std::strlen(reply)) < 0)
                die("the client stopped reading");
        }
    }
    // Closing the write end lets the client see end of file on stdin after its answer.
    close(to[1]);
    close(from[0]);
    // The clock runs until the client has exited, so its shutdown is part of the time.
    if (reap(pid) != 0)
        die(argv[0] + " failed");
    d.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return d;
}

// The hidden values of both dialogues at n = 1009: 1009 values from 500 possible ones.
std::vector<long long> dialogue_values()
{
    // The fixed seed makes every call return the same values. Both sortprobe tables and the
    // interactor's first table use them.
    std::mt19937_64 gen(1009);
    // 1009 draws from 500 possible values, so there are at most 500 distinct values, and
    // duplicates are certain.
    std::uniform_int_distribution<long long> pick(0, 499);
    std::vector<long long> values(1009);
    for (long long& v : values)
        v = pick(gen);
    return values;
}

void sortprobe_table(const std::string& sortprobe, const std::string& client, int rounds)
{
    const std::vector<long long> values = dialogue_values();
    long long distinct = (long long)std::set<long long>(values.begin(), values.end()).size();
    // An untimed first dialogue is checked against the true distinct count and fixes the
    // transcript that later runs must repeat.
    Dialogue first = hold_dialogue({sortprobe}, values);
    if (first.answer != distinct)
        die("sortprobe answered " + std::to_string(first.answer) + ", expected " + std::to_string(distinct));
    // The replay client reads this file of sortprobe's lines.
    std::ofstream("dialogue") << first.lines;
    auto contender = [&](std::vector<std::string> argv) {
        return [argv, &values, &first] {
            Dialogue d = hold_dialogue(argv, values);
            // Each timed dialogue must match the first byte for byte, so that both contenders do
            // the same work.
            if (d.lines != first.lines)
                die(argv[0] + " held another dialogue");
            return d.seconds;
        };
    };
    std::vector<double> m =
        race({contender({sortprobe}), contender({client, (fs::current_path() / "dialogue").string()})}, 1e9, rounds);
    std::cout << "### sortprobe: one dialogue at n = 1009\n\n"
              << "Hidden values from 500 possible ones (" << distinct << " distinct), " << first.queries
              << " queries; the floor replays the same dialogue with one raw write and one raw read per line.\n\n"
              << "| client | median | µs per query | ratio |\n|---|---:|---:|---:|\n"
              << "| sortprobe | " << fixed(m[0] * 1e3, 1) << " ms | " << fixed(m[0] * 1e6 / (double)first.queries, 2)
              << " | " << fixed(m[0] / m[1], 3) << " |\n"
              << "| raw replay (floor) | " << fixed(m[1] * 1e3, 1) << " ms | "
              << fixed(m[1] * 1e6 / (double)first.queries, 2) << " | 1.000 |\n\n";
}

// ---- interactor -------------------------------------------------------------------------

// A whole process run, timed; it must exit 0.
std::function<double()> run_contender(std::vector<std::string> argv)
{
    return [argv] {
        auto start = Clock::now();
        // -2 discards the child's stdout. Any non-zero exit, including a signal, ends the
        // benchmark.
        if (reap(spawn(argv, -1, -2)) != 0)
            die(argv[0] + " did not find the answer right");
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
}

void write_values(const std::string& path, const std::vector<long long>& values)
{
    // The stream closes on return, so the file is complete before any child reads it.
    std::ofstream out(path);
    for (long long v : values)
        out << v << '\n';
}

// The values that the adversary's replies to sortprobe imply, read from the interactor's
// transcript: fixed values on which sortprobe holds the very same dialogue.
std::vector<long long> adversary_values(const std::string& interactor, const std::string& sortprobe, long long n)
{
    pid_t pid = spawn({interactor, "--random", std::to_string(n), std::to_string(n), "--adversary", "--transcript",
                       "transcript", "--", sortprobe},
                      -1, -2);
    if (reap(pid) != 0)
        die("sortprobe failed against the adversary");
    std::ifstream in("transcript");
    ReplyLog log;
    long long x = 0, y = 0;
    for (std::string line; std::getline(in, line);) {
        int kind = 0, a = 0, b = 0, reply = 0;
        // A kind-1 line from the client is remembered as the pending query. Answer lines never set
        // x.
        if (std::sscanf(line.c_str(), "< %d %d %d", &kind, &a, &b) == 3 && kind == 1) {
            x = a;
            y = b;
        } else if (std::sscanf(line.c_str(), "> %d", &reply) == 1 && x > 0) {
            log.add(x, y, reply);
            x = 0;
        }
    }
    Proof proof = prove(n, log);
    // The logged replies must leave prove's result determined. Its by_position values then serve
    // as fixed hidden values.
    if (!proof.determined())
        die("the adversary's replies do not prove sortprobe's answer");
    return proof.by_position;
}

// The interactor refereeing sortprobe against a minimal judge doing the same with one raw read
// and one raw write per line; both must find the answer right. Then the adversary, against the
// minimal judge on the values its replies imply, so that both hold the same dialogue.
void interactor_table(const std::string& interactor, const std::string& judge, const std::string& sortprobe, int rounds)
{
    std::string file = (fs::current_path() / "values").string();
    // These are the same seeded values used for the sortprobe table.
    write_values(file, dialogue_values());
    std::vector<double> m = race({run_contender({interactor, "--values", file, "--", sortprobe}),
                                  run_contender({judge, file, sortprobe})},
                                 1e9, rounds);
    std::cout << "### interactor: refereeing sortprobe at n = 1009\n\n"
              << "The same hidden values as above; the floor is a minimal judge with one raw read and one raw write "
                 "per line and no checks but the answer. The interactor also checks every line and that the "
                 "replies prove the answer.\n\n"
              << "| referee | median | ratio |\n|---|---:|---:|\n"
              << "| interactor | " << fixed(m[0] * 1e3, 1) << " ms | " << fixed(m[0] / m[1], 3) << " |\n"
              << "| minimal judge (floor) | " << fixed(m[1] * 1e3, 1) << " ms | 1.000 |\n\n";

    std::vector<long long> implied = adversary_values(interactor, sortprobe, 1009);
    Dialogue same = hold_dialogue({sortprobe}, implied);
    // An answer of 1009 means sortprobe found all the implied values different, as the table
    // heading states.
    if (same.answer != 1009)
        die("sortprobe answered " + std::to_string(same.answer) + " on the implied values");
    std::string implied_file = (fs::current_path() / "implied").string();
    write_values(implied_file, implied);
    // m[0] is the adversary interactor and m[1] is the minimal judge on the implied values.
    m = race({run_contender({interactor, "--random", "1009", "1009", "--adversary", "--", sortprobe}),
              run_contender({judge, implied_file, sortprobe})},
             1e9, rounds);
    std::cout << "### interactor --adversary: sortprobe at n = 1009, all values different\n\n"
              << "The adversary chooses each reply as the query comes (" << same.queries
              << " queries, the merge sort's worst case and the counting pass); the floor is the minimal judge on "
                 "fixed values that its replies imply, on which sortprobe holds the same dialogue.\n\n"
              << "| referee | median | ratio |\n|---|---:|---:|\n"
              << "| interactor --adversary | " << fixed(m[0] * 1e3, 1) << " ms | " << fixed(m[0] / m[1], 3) << " |\n"
              << "| minimal judge on the implied values (floor) | " << fixed(m[1] * 1e3, 1) << " ms | 1.000 |\n\n";
}

// Stress runs on every CPU: --jobs 2 against --jobs 1, interleaved.
void stress_table(const std::string& interactor, const std::string& sortprobe, int runs, int rounds)
{
    cpu_set_t all;
    CPU_ZERO(&all);
    for (long c = 0; c < sysconf(_SC_NPROCESSORS_ONLN); ++c)
        CPU_SET(c, &all);
    cpu_set_t before;
    // This saves the single-CPU affinity that main set. Children inherit the widened set, so the
    // jobs can spread.
    sched_getaffinity(0, sizeof before, &before);
    sched_setaffinity(0, sizeof all, &all);
    auto jobs = [&](int n) {
        return run_contender({interactor, "--stress", std::to_string(runs), "--jobs", std::to_string(n), "--save",
                              (fs::current_path() / "stress-case").string(), "--", sortprobe});
    };
    // jobs(1) runs first, so m[0] / m[1] is the speed-up of two jobs over one.
    std::vector<double> m = race({jobs(1), jobs(2)}, 1e9, rounds);
    // Restoring the single CPU keeps the tables that follow pinned as before.
    sched_setaffinity(0, sizeof before, &before);
    std::cout << "### interactor --stress " << runs << ": sortprobe, n up to 1009, on all "
              << sysconf(_SC_NPROCESSORS_ONLN) << " CPUs\n\n"
              << "| jobs | median | speed-up |\n|---|---:|---:|\n"
              << "| 1 | " << fixed(m[0], 2) << " s | 1.00 |\n"
              << "| 2 | " << fixed(m[1], 2) << " s | " << fixed(m[0] / m[1], 2) << " |\n\n";
}

}  // namespace

int main(int argc, char** argv)
{
    bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    // The only accepted argument is --quick. Anything else, or more than one argument, is a usage
    // error.
    if (argc > 2 || (argc == 2 && !quick))
        die("usage: bench [--quick]");
    // One CPU for the benchmark and every process it starts: both ends of a dialogue share it.
    cpu_set_t one;
    CPU_ZERO(&one);
    // The last online CPU is chosen. Every spawned process inherits this affinity, so both ends of
    // a dialogue take turns on it.
    CPU_SET(sysconf(_SC_NPROCESSORS_ONLN) - 1, &one);
    sched_setaffinity(0, sizeof one, &one);

    // A folder per process keeps concurrent benchmarks from sharing game.in. The relative names
    // used by the tables resolve inside it.
    fs::path dir = fs::temp_directory_path() / ("bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::current_path(dir);
    std::time_t now = std::time(nullptr);
    char date[32];
    // Formats the current UTC day as year-month-day.
    std::strftime(date, sizeof date, "%Y-%m-%d", std::gmtime(&now));
    std::string cpu = "unknown CPU";
    std::ifstream info("/proc/cpuinfo");
    for (std::string line; std::getline(info, line);)
        if (line.rfind("model name", 0) == 0) {
            // Takes the text after ": " on the first "model name" line. If there is no such line,
            // "unknown CPU" remains.
            cpu = line.substr(line.find(':') + 2);
            break;
        }
    std::cout << "Measured on " << date << ", " << cpu << ", " << sysconf(_SC_NPROCESSORS_ONLN)
              << " cores, all processes pinned to one of them" << (quick ? " (quick run)" : "") << ".\n\n";

    // --quick lowers the rounds from 51 to 3, the stress runs from 120 to 30 with 1 round instead
    // of 9, and the walk's largest exponent from 9 to 6.
    sortprobe_table(SORTPROBE_PATH, REPLAY_CLIENT_PATH, quick ? 3 : 51);
    interactor_table(INTERACTOR_PATH, MINIMAL_JUDGE_PATH, SORTPROBE_PATH, quick ? 3 : 51);
    stress_table(INTERACTOR_PATH, SORTPROBE_PATH, quick ? 30 : 120, quick ? 1 : 9);
    fourmod_hard_table(FOURMOD_PATH, IO_FLOOR_PATH);
    fourmod_walk_table(FOURMOD_PATH, LITERAL_WALK_PATH, IO_FLOOR_PATH, quick ? 6 : 9);
    // The benchmark leaves the folder before removing it.
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
    return 0;
}
