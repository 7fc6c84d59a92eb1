/*
 * Turns the command line into Options and then into the hidden values: parse_options checks each
 * flag and how the flags combine, without reading or drawing anything, and load_values later reads
 * the values file or draws the random set from the seed. Every rejected input throws UsageError
 * with a message naming the flag, value or byte at fault. usage prints its bounds and defaults
 * from default-constructed RunRules and Options, so the text follows them. rule_options writes the
 * flags that shape a run back out in command-line form.
 */
#include "options.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <random>
#include <sstream>
#include <thread>

#include "rules.hpp"

std::string usage()
{
    // Built only to print their default fields in the text below.
    const RunRules rules;
    const Options defaults;
    const std::string n = std::to_string(kMaxItems);
    std::ostringstream out;
    out << "usage: interactor (--values FILE | --random N DISTINCT) [--seed S] [--adversary] [--limit Q]\n"
           "                  [--timeout MS] [--time-limit S] [--memory-limit MB] [--transcript FILE|-]\n"
           "                  -- COMMAND [ARG...]\n"
           "       interactor --stress RUNS [--seed S] [--max-n N] [--save FILE] [--jobs N] [--adversary]\n"
           "                  [--limit Q] [--timeout MS] [--time-limit S] [--memory-limit MB] -- COMMAND [ARG...]\n"
           "       interactor --help\n"
           "\n"
           "Referees COMMAND, a program that speaks the distinct-count dialogue on its stdin and stdout,\n"
           "and prints one verdict line. Exit status: 0 on OK, 1 on any other verdict, 2 when it cannot run.\n"
           "\n"
           "  --values FILE        the hidden values: whitespace-separated 64-bit integers, at most\n"
           "                       " << n << " of them in at most " << (kMaxValuesFileBytes >> 20) << " MiB\n"
           "  --random N DISTINCT  N values (at most " << n << "), DISTINCT of them different, from the seed\n"
           "  --seed S             the seed of --random, --adversary and --stress (default " << defaults.seed << ")\n"
           "  --adversary          replies chosen as the queries come, to force the most queries (at most\n"
           "                       " << kMaxAdversaryItems << " items)\n"
           "  --limit Q            at most Q queries (default: none)\n"
           "  --timeout MS         each wait for a line, and for the end after the answer (default "
        << rules.timeout_ms << ")\n"
           "  --time-limit S       the whole run, in wall-clock seconds (default " << rules.time_limit_s << ")\n"
           "  --memory-limit MB    the resident memory of any process of the run, in MiB (default: none)\n"
           "  --transcript FILE|-  the whole dialogue, to FILE or to stdout\n"
           "  --stress RUNS        RUNS seeded runs; the first failure is shrunk, saved and replayed\n"
           "  --max-n N            the most items of a stress run (default " << defaults.max_n << ")\n"
           "  --save FILE          where a failing stress case goes (default " << defaults.save << ")\n"
           "  --jobs N             stress runs at once, 1 to " << kMaxJobs << " (default: the CPUs)\n";
    return out.str();
}

namespace {

// The whole text must be one decimal integer in [lo, hi]. from_chars takes no '+' and skips no
// spaces, so "+5" or " 5" stops early and is rejected, and a digit string past 64 bits sets error
// rather than v.
long long parse_integer(const std::string& text, const std::string& what, long long lo, long long hi)
{
    long long v = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, v);
    if (text.empty() || stop != end || error != std::errc() || v < lo || v > hi)
        throw UsageError(what + " takes an integer from " + std::to_string(lo) + " to " + std::to_string(hi) +
                         ", not " + quoted(text));
    return v;
}

// A value word: an optional sign and decimal digits within 64 bits, and nothing else.
std::optional<long long> value_word(std::string_view word)
{
    // from_chars takes no '+', so one leading '+' is dropped first; "+-5" keeps its '+' and fails,
    // and a lone "+" is kept and fails too.
    if (word.size() > 1 && word[0] == '+' && word[1] != '-')
        word.remove_prefix(1);
    long long v = 0;
    auto [stop, error] = std::from_chars(word.data(), word.data() + word.size(), v);
    if (word.empty() || stop != word.data() + word.size() || error != std::errc())
        return std::nullopt;
    return v;
}

void check_adversary_items(long long n)
{
    if (n > kMaxAdversaryItems)
        throw UsageError("--adversary takes at most " + std::to_string(kMaxAdversaryItems) + " items, not " +
                         std::to_string(n));
}

std::string file_text(const std::string& path)
{
    // O_CLOEXEC keeps the descriptor out of any program this process later executes.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw UsageError("cannot open " + path + ": " + std::strerror(errno));
    std::string text;
    char chunk[1 << 16];
    for (;;) {
        ssize_t got = read(fd, chunk, sizeof chunk);
        // A read cut short by a signal is retried, not reported.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            int e = errno;
            close(fd);
            throw UsageError("cannot read " + path + ": " + std::strerror(e));
        }
        if (got == 0)
            break;
        text.append(chunk, (std::size_t)got);
        // Checked after every chunk, so at most one 64 KiB chunk past the bound is held; a file of
        // exactly the bound is accepted.
        if ((long long)text.size() > kMaxValuesFileBytes) {
            close(fd);
            throw UsageError(path + " is larger than " + std::to_string(kMaxValuesFileBytes >> 20) + " MiB");
        }
    }
    close(fd);
    return text;
}

}  // namespace

std::vector<long long> read_values(const std::string& path)
{
    const std::string text = file_text(path);
    std::vector<long long> values;
    const char* space = " \t\n\v\f\r";
    // Words are runs of non-whitespace; for "3 -7\n" they start at bytes 0 and 2.
    for (std::size_t at = text.find_first_not_of(space); at != std::string::npos;) {
        // find_first_of gives npos for the last word when the text ends without whitespace; min
        // turns that into the text's end.
        std::size_t end = std::min(text.find_first_of(space, at), text.size());
        std::string_view word(text.data() + at, end - at);
        // Checked before the word is parsed, so the first surplus word gives this error even when
        // it is not a number.
        if ((long long)values.size() == kMaxItems)
            throw UsageError(path + " holds more than " + std::to_string(kMaxItems) + " values");
        std::optional<long long> v = value_word(word);
        if (!v)
            throw UsageError(path + ": value " + std::to_string(values.size() + 1) + ", at byte " +
                             std::to_string(at + 1) + ", is not a 64-bit integer: " + quoted(word));
        values.push_back(*v);
        at = text.find_first_not_of(space, end);
    }
    return values;
}

std::vector<long long> random_values(long long n, long long distinct, unsigned long long seed)
{
    // Pool value i, for i from 0 to distinct-1, is (i - distinct/2)·2^20 plus an offset below
    // 2^20, centring the pool on zero; distinct 3 gives slots starting at -2^20, 0 and 2^20. The
    // other n - distinct values are copies of uniformly chosen pool values, and the shuffle hides
    // which positions repeat. Needs distinct ≤ n, and distinct ≥ 1 when n > 0, as parse_options
    // checks; n = 0 gives an empty set.
    std::mt19937_64 gen(seed);
    // Value i of the pool lies in its own slot of width 2^20, so the pool is distinct by construction.
    std::uniform_int_distribution<long long> offset(0, (1LL << 20) - 1);
    std::vector<long long> values;
    values.reserve((std::size_t)n);
    for (long long i = 0; i < distinct; ++i)
        values.push_back((i - distinct / 2) * (1LL << 20) + offset(gen));
    // max keeps the bounds in order when distinct is 0; n is then 0 too, so the loop below never
    // draws.
    std::uniform_int_distribution<long long> pick(0, std::max(distinct - 1, 0LL));
    while ((long long)values.size() < n)
        values.push_back(values[(std::size_t)pick(gen)]);
    std::shuffle(values.begin(), values.end(), gen);
    return values;
}

// Each flag has a leading space, so the result can be appended to a command. Limit and adversary
// appear only when set, the memory limit only when nonzero, and timeout and time limit always; the
// adversary's seed is written with it because rules.adversary holds that seed.
std::string rule_options(const RunRules& rules)
{
    std::ostringstream out;
    if (rules.adversary)
        out << " --adversary --seed " << *rules.adversary;
    if (rules.queries)
        out << " --limit " << *rules.queries;
    out << " --timeout " << rules.timeout_ms << " --time-limit " << rules.time_limit_s;
    if (rules.memory_limit_mb > 0)
        out << " --memory-limit " << rules.memory_limit_mb;
    return out.str();
}

Options parse_options(int argc, char** argv)
{
    Options o;
    bool adversary = false;
    int i = 1;
    // Moves i onto the flag's value, so the loop's ++i then reaches the next flag; a flag given
    // last throws.
    auto next = [&](const std::string& flag) -> std::string {
        if (i + 1 >= argc)
            throw UsageError(flag + " needs a value");
        return argv[++i];
    };
    for (; i < argc; ++i) {
        std::string a = argv[i];
        // Returns at once, so nothing after --help, not even a missing command, is checked.
        if (a == "--help") {
            o.help = true;
            return o;
        } else if (a == "--") {
            // Everything after "--" is the command, taken word for word even when it looks like a
            // flag.
            o.command.assign(argv + i + 1, argv + argc);
            break;
        } else if (a == "--values") {
            o.values_path = next(a);
        } else if (a == "--random") {
            long long n = parse_integer(next(a), "--random N", 0, kMaxItems);
            o.random = {n, parse_integer(next(a), "--random DISTINCT", 0, kMaxItems)};
            // DISTINCT must lie in 1..N, or be 0 only when N is 0: "5 5" and "0 0" pass, "5 0" and
            // "3 4" fail.
            if (o.random->second < (n > 0 ? 1 : 0) || o.random->second > n)
                throw UsageError("--random takes 0 <= N <= " + std::to_string(kMaxItems) +
                                 " and 1 <= DISTINCT <= N (0 when N is 0)");
        } else if (a == "--seed") {
            // Parsed as a signed value, so the seed tops out at LLONG_MAX.
            o.seed = (unsigned long long)parse_integer(next(a), a, 0, LLONG_MAX);
        } else if (a == "--adversary") {
            adversary = true;
        } else if (a == "--limit") {
            // A limit of 0 is accepted; the first query then exceeds it.
            o.rules.queries = parse_integer(next(a), a, 0, LLONG_MAX);
        } else if (a == "--timeout") {
            o.rules.timeout_ms = (int)parse_integer(next(a), a + " (milliseconds)", 1, 86'400'000);
        } else if (a == "--time-limit") {
            std::string text = next(a);
            char* end = nullptr;
            double s = std::strtod(text.c_str(), &end);
            // The negated test also rejects NaN, which fails every comparison, and infinity.
            if (text.empty() || *end != '\0' || !(s > 0 && s <= 86400))
                throw UsageError("--time-limit takes seconds, more than 0 and at most 86400, not " + quoted(text));
            o.rules.time_limit_s = s;
        } else if (a == "--memory-limit") {
            o.rules.memory_limit_mb = parse_integer(next(a), a + " (MB)", 1, 1 << 20);
        } else if (a == "--transcript") {
            o.transcript = next(a);
        } else if (a == "--stress") {
            o.stress_runs = parse_integer(next(a), "--stress RUNS", 1, 1'000'000'000);
        } else if (a == "--max-n") {
            o.max_n = parse_integer(next(a), a, 0, kMaxItems);
        } else if (a == "--save") {
            o.save = next(a);
            if (o.save.empty())
                throw UsageError("--save needs a file name");
        } else if (a == "--jobs") {
            o.jobs = (int)parse_integer(next(a), a, 1, kMaxJobs);
        } else {
            throw UsageError("unknown option " + a + " (interactor --help shows the usage)");
        }
    }
    if (o.command.empty())
        throw UsageError("no command to referee (interactor --help shows the usage)");
    // Set after the loop, so --seed counts wherever it stands relative to --adversary.
    if (adversary)
        o.rules.adversary = o.seed;
    if (o.stress_runs > 0) {
        if (o.values_path || o.random || !o.transcript.empty())
            throw UsageError("--stress draws its own values and takes no --values, --random or --transcript");
        if (adversary && o.max_n > kMaxAdversaryItems)
            throw UsageError("--adversary takes at most " + std::to_string(kMaxAdversaryItems) +
                             " items, so --max-n at most that, not " + std::to_string(o.max_n));
        // hardware_concurrency gives 0 when it cannot tell; the clamp then makes it 1 job.
        if (o.jobs == 0)
            o.jobs = (int)std::clamp<long long>(std::thread::hardware_concurrency(), 1, kMaxJobs);
        return o;
    }
    // jobs stays 0 unless --jobs was given, so a nonzero value outside stress mode was set by the
    // user.
    if (o.jobs != 0)
        throw UsageError("--jobs goes with --stress");
    // Exactly one source of values must be named: both, or neither, is an error.
    if (o.values_path.has_value() == o.random.has_value())
        throw UsageError("give one of --values FILE and --random N DISTINCT");
    if (adversary && o.random)
        check_adversary_items(o.random->first);  // before drawing millions of values
    return o;
}

// Needs options that parse_options accepted outside stress mode, so exactly one source is set. A
// values file's size is known only once it is read, so the adversary bound is checked here for it;
// for --random it was already checked at parsing.
void load_values(Options& o)
{
    o.values = o.values_path ? read_values(*o.values_path) : random_values(o.random->first, o.random->second, o.seed);
    if (o.rules.adversary)
        check_adversary_items((long long)o.values.size());
}
