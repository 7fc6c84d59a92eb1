#include "options.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <random>

const char kUsage[] =
    "usage: interactor (--values FILE | --random N DISTINCT) [--seed S] [--limit Q] [--timeout MS]\n"
    "                  [--time-limit S] [--memory-limit MB] [--transcript FILE|-] -- COMMAND [ARG...]\n"
    "       interactor --stress RUNS [--seed S] [--max-n N] [--save FILE] [--limit Q] [--timeout MS]\n"
    "                  [--time-limit S] [--memory-limit MB] -- COMMAND [ARG...]\n";

namespace {

long long parse_integer(const std::string& text, const std::string& what, long long lo, long long hi)
{
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno == ERANGE || v < lo || v > hi)
        throw UsageError(what + " takes an integer from " + std::to_string(lo) + " to " + std::to_string(hi) +
                         ", not \"" + text + "\"");
    return v;
}

}  // namespace

std::vector<long long> read_values(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw UsageError("cannot open " + path + ": " + std::strerror(errno));
    std::string text;
    char chunk[1 << 16];
    for (;;) {
        ssize_t got = read(fd, chunk, sizeof chunk);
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
        if ((long long)text.size() > kMaxValuesFileBytes) {
            close(fd);
            throw UsageError(path + " is larger than " + std::to_string(kMaxValuesFileBytes >> 20) + " MiB");
        }
    }
    close(fd);
    std::vector<long long> values;
    const char* space = " \t\n\v\f\r";
    for (std::size_t at = text.find_first_not_of(space); at != std::string::npos;) {
        std::size_t end = text.find_first_of(space, at);
        std::string word = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if ((long long)values.size() == kMaxItems)
            throw UsageError(path + " holds more than " + std::to_string(kMaxItems) + " values");
        values.push_back(parse_integer(word, path + ": value " + std::to_string(values.size() + 1), LLONG_MIN, LLONG_MAX));
        at = end == std::string::npos ? end : text.find_first_not_of(space, end);
    }
    return values;
}

std::vector<long long> random_values(long long n, long long distinct, unsigned long long seed)
{
    if (n < 0 || n > kMaxItems || distinct < (n > 0 ? 1 : 0) || distinct > n)
        throw UsageError("--random takes 0 <= N <= " + std::to_string(kMaxItems) +
                         " and 1 <= DISTINCT <= N (0 when N is 0)");
    std::mt19937_64 gen(seed);
    // Value i of the pool lies in its own slot of width 2^20, so the pool is distinct by construction.
    std::uniform_int_distribution<long long> offset(0, (1LL << 20) - 1);
    std::vector<long long> values;
    values.reserve((std::size_t)n);
    for (long long i = 0; i < distinct; ++i)
        values.push_back((i - distinct / 2) * (1LL << 20) + offset(gen));
    std::uniform_int_distribution<long long> pick(0, std::max(distinct - 1, 0LL));
    while ((long long)values.size() < n)
        values.push_back(values[(std::size_t)pick(gen)]);
    std::shuffle(values.begin(), values.end(), gen);
    return values;
}

Options parse_options(int argc, char** argv)
{
    Options o;
    std::optional<std::string> values_path;
    std::optional<std::pair<long long, long long>> random;
    int i = 1;
    auto next = [&](const std::string& flag) -> std::string {
        if (i + 1 >= argc)
            throw UsageError(flag + " needs a value");
        return argv[++i];
    };
    for (; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help") {
            o.help = true;
            return o;
        } else if (a == "--") {
            o.command.assign(argv + i + 1, argv + argc);
            break;
        } else if (a == "--values") {
            values_path = next(a);
        } else if (a == "--random") {
            long long n = parse_integer(next(a), "--random N", 0, kMaxItems);
            random = {n, parse_integer(next(a), "--random DISTINCT", 0, kMaxItems)};
        } else if (a == "--seed") {
            o.seed = (unsigned long long)parse_integer(next(a), a, 0, LLONG_MAX);
        } else if (a == "--limit") {
            o.limits.queries = parse_integer(next(a), a, 0, LLONG_MAX);
        } else if (a == "--timeout") {
            o.limits.timeout_ms = (int)parse_integer(next(a), a + " (milliseconds)", 1, 86'400'000);
        } else if (a == "--time-limit") {
            std::string text = next(a);
            char* end = nullptr;
            double s = std::strtod(text.c_str(), &end);
            if (text.empty() || *end != '\0' || !(s > 0 && s <= 86400))
                throw UsageError("--time-limit takes seconds, more than 0 and at most 86400, not \"" + text + "\"");
            o.limits.time_limit_s = s;
        } else if (a == "--memory-limit") {
            o.limits.memory_limit_mb = parse_integer(next(a), a + " (MB)", 1, 1 << 20);
        } else if (a == "--transcript") {
            o.transcript = next(a);
        } else if (a == "--stress") {
            o.stress_runs = parse_integer(next(a), "--stress RUNS", 1, 1'000'000'000);
        } else if (a == "--max-n") {
            o.max_n = parse_integer(next(a), a, 0, kMaxItems);
        } else if (a == "--save") {
            o.save = next(a);
        } else {
            throw UsageError("unknown option " + a + " (interactor --help shows the usage)");
        }
    }
    if (o.command.empty())
        throw UsageError("no command to referee (interactor --help shows the usage)");
    if (o.stress_runs > 0) {
        if (values_path || random || !o.transcript.empty())
            throw UsageError("--stress draws its own values and takes no --values, --random or --transcript");
        return o;
    }
    if (values_path.has_value() == random.has_value())
        throw UsageError("give one of --values FILE and --random N DISTINCT");
    o.values = values_path ? read_values(*values_path) : random_values(random->first, random->second, o.seed);
    return o;
}
