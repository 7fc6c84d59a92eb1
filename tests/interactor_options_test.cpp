// The interactor's command line and value files on their own: every valid form of the options
// that shape runs is taken with its value, every out-of-range or malformed one is refused with
// its message, and value files hold nothing but 64-bit integers.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>

#include "options.hpp"
#include "process.hpp"

namespace {

Options parse(std::vector<std::string> args)
{
    // The program name and a trailing "-- solution" make every argument list complete, so each
    // test gives only the options it checks.
    args.insert(args.begin(), "interactor");
    args.insert(args.end(), {"--", "solution"});
    std::vector<char*> argv;
    // argv points into the strings of args, which is a by-value copy and lives through the
    // parse_options call.
    for (std::string& a : args)
        argv.push_back(a.data());
    return parse_options((int)argv.size(), argv.data());
}

TEST(InteractorOptions, TakesEveryValidForm)
{
    // The lowest value each of these options takes.
    Options o = parse({"--stress", "1", "--seed", "0", "--max-n", "0", "--jobs", "1"});
    EXPECT_EQ(o.stress_runs, 1);
    EXPECT_EQ(o.seed, 0u);
    EXPECT_EQ(o.max_n, 0);
    EXPECT_EQ(o.jobs, 1);
    // The highest value of each. A --save name that begins with "-" and holds a space is taken as
    // it stands.
    o = parse({"--stress", "1000000000", "--seed", "9223372036854775807", "--max-n", "10000000", "--jobs", "256",
               "--save", "-odd name"});
    EXPECT_EQ(o.stress_runs, 1000000000);
    EXPECT_EQ(o.seed, 9223372036854775807ULL);
    EXPECT_EQ(o.max_n, 10000000);
    EXPECT_EQ(o.jobs, 256);
    EXPECT_EQ(o.save, "-odd name");
    EXPECT_GE(parse({"--stress", "5"}).jobs, 1) << "one job per CPU by default";
    EXPECT_EQ(parse({"--stress", "5"}).save, "stress-case.txt");
    // rules.adversary carries the --seed value when --adversary is given and is empty without it.
    EXPECT_EQ(parse({"--stress", "5", "--adversary", "--seed", "4"}).rules.adversary, 4u);
    EXPECT_FALSE(parse({"--stress", "5"}).rules.adversary);
    // Includes 0 0, the one case where DISTINCT may be 0, and the upper limit for N.
    for (auto [n, distinct] : {std::pair<const char*, const char*>{"0", "0"}, {"1", "1"}, {"5", "5"}, {"5", "1"},
                              {"10000000", "10000000"}}) {
        o = parse({"--random", n, distinct});
        ASSERT_TRUE(o.random);
        EXPECT_EQ(o.random->first, std::atoll(n));
        EXPECT_EQ(o.random->second, std::atoll(distinct));
    }
    // The lowest value of each rule option: the query limit may be 0 and the time limit may be
    // fractional.
    o = parse({"--random", "3", "2", "--limit", "0", "--timeout", "1", "--time-limit", "0.25", "--memory-limit", "1"});
    EXPECT_EQ(*o.rules.queries, 0);
    EXPECT_EQ(o.rules.timeout_ms, 1);
    EXPECT_EQ(o.rules.time_limit_s, 0.25);
    EXPECT_EQ(o.rules.memory_limit_mb, 1);
}

TEST(InteractorOptions, RefusesEveryOutOfRangeOrMalformedForm)
{
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Each message is matched as a prefix, so a case may give only its start. A flag with no value
    // reads the "--" that parse appends, which is why that word is quoted. A sign, a leading space
    // or an empty word is refused just as a fraction is.
    const Case cases[] = {
        {{"--stress", "0"}, "--stress RUNS takes an integer from 1 to 1000000000, not \"0\""},
        {{"--stress", "1000000001"}, "--stress RUNS takes an integer from 1 to 1000000000"},
        {{"--stress", "-5"}, "--stress RUNS takes an integer from 1"},
        {{"--stress", "1.5"}, "--stress RUNS takes an integer from 1"},
        {{"--stress", "+5"}, "--stress RUNS takes an integer from 1"},
        {{"--stress", " 5"}, "--stress RUNS takes an integer from 1"},
        {{"--stress", ""}, "--stress RUNS takes an integer from 1"},
        {{"--stress"}, "--stress RUNS takes an integer from 1 to 1000000000, not \"--\""},
        {{"--stress", "5", "--seed", "-1"}, "--seed takes an integer from 0 to 9223372036854775807, not \"-1\""},
        {{"--stress", "5", "--seed", "9223372036854775808"}, "--seed takes an integer from 0"},
        {{"--stress", "5", "--seed", "1x"}, "--seed takes an integer from 0"},
        {{"--stress", "5", "--max-n", "-1"}, "--max-n takes an integer from 0 to 10000000, not \"-1\""},
        {{"--stress", "5", "--max-n", "10000001"}, "--max-n takes an integer from 0 to 10000000"},
        {{"--stress", "5", "--save", ""}, "--save needs a file name"},
        {{"--stress", "5", "--jobs", "0"}, "--jobs takes an integer from 1 to 256, not \"0\""},
        {{"--stress", "5", "--jobs", "257"}, "--jobs takes an integer from 1 to 256"},
        {{"--random", "3", "2", "--jobs", "2"}, "--jobs goes with --stress"},
        {{"--stress", "5", "--random", "3", "2"}, "--stress draws its own values"},
        {{"--stress", "5", "--adversary", "--max-n", "10001"},
         "--adversary takes at most 10000 items, so --max-n at most that, not 10001"},
        {{"--random", "0", "1"}, "--random takes 0 <= N <= 10000000 and 1 <= DISTINCT <= N (0 when N is 0)"},
        {{"--random", "3", "0"}, "--random takes 0 <= N"},
        {{"--random", "3", "4"}, "--random takes 0 <= N"},
        {{"--random", "-1", "0"}, "--random N takes an integer from 0 to 10000000, not \"-1\""},
        {{"--random", "10000001", "1"}, "--random N takes an integer from 0 to 10000000"},
        {{"--random", "3", "x"}, "--random DISTINCT takes an integer from 0"},
        {{"--random", "3"}, "--random DISTINCT takes an integer from 0 to 10000000, not \"--\""},
        {{"--random", "10001", "3", "--adversary"}, "--adversary takes at most 10000 items, not 10001"},
        {{"--random", "3", "2", "--values", "f"}, "give one of --values FILE and --random N DISTINCT"},
        {{}, "give one of --values FILE and --random N DISTINCT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        try {
            parse(c.args);
            // The test fails if parse returns; any throw other than UsageError is not caught and
            // fails the test too.
            ADD_FAILURE() << "taken";
        } catch (const UsageError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
}

TEST(InteractorOptions, ValueFilesHoldOnly64BitIntegers)
{
    TempDir dir;
    const std::string path = (dir.path() / "values").string();
    struct Case {
        std::string text;
        std::vector<long long> values;  // when taken
        std::string message;            // when refused: after "PATH: "
    };
    // Byte positions count from 1 at the start of the bad word: in "1 -9223372036854775809" value
    // 2 starts at byte 3. The NUL case uses an explicit length of 7, so the NUL stays inside the
    // string. The word runs through the NUL, and the message shows the NUL as \x00.
    const Case cases[] = {
        {"", {}, ""},
        {" \t\n\v\f\r", {}, ""},
        {"7 -3\n+5\t0\r\n", {7, -3, 5, 0}, ""},
        {"-9223372036854775808 9223372036854775807", {LLONG_MIN, LLONG_MAX}, ""},
        {"9223372036854775808", {}, "value 1, at byte 1, is not a 64-bit integer: \"9223372036854775808\""},
        {"1 -9223372036854775809", {}, "value 2, at byte 3, is not a 64-bit integer"},
        {std::string("7\0" "9 7 1", 7), {}, "value 1, at byte 1, is not a 64-bit integer: \"7\\x009\""},
        {"1 2 3x", {}, "value 3, at byte 5, is not a 64-bit integer: \"3x\""},
        {"1 +-2", {}, "value 2, at byte 3, is not a 64-bit integer: \"+-2\""},
        {"- 1", {}, "value 1, at byte 1, is not a 64-bit integer: \"-\""},
        {"1 0x10", {}, "value 2, at byte 3, is not a 64-bit integer"},
        {"1 2.5", {}, "value 2, at byte 3, is not a 64-bit integer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        write_file(path, c.text);
        // A file that is read must have no expected message; a refused one must have a message,
        // and the error begins with the path and ": ".
        try {
            EXPECT_EQ(read_values(path), c.values);
            EXPECT_TRUE(c.message.empty());
        } catch (const UsageError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(path + ": " + c.message, 0), 0u) << e.what();
            EXPECT_FALSE(c.message.empty());
        }
    }
}

TEST(InteractorOptions, RandomValuesHaveExactlyTheDistinctCountAsked)
{
    // Includes an empty set, all equal values, and all but one value different.
    for (auto [n, distinct] : {std::pair<long long, long long>{0, 0}, {1, 1}, {7, 7}, {1000, 1}, {1000, 999}}) {
        std::vector<long long> v = random_values(n, distinct, 3);
        EXPECT_EQ((long long)v.size(), n);
        std::sort(v.begin(), v.end());
        EXPECT_EQ(std::unique(v.begin(), v.end()) - v.begin(), distinct);
    }
    // The same seed must give the same values, and another seed must give different ones.
    EXPECT_EQ(random_values(50, 10, 8), random_values(50, 10, 8));
    EXPECT_NE(random_values(50, 10, 8), random_values(50, 10, 9));
}

TEST(InteractorOptions, RuleOptionsReadBackAsTheSameRules)
{
    RunRules rules;
    rules.queries = 12;
    rules.timeout_ms = 300;
    rules.time_limit_s = 1.5;
    rules.memory_limit_mb = 64;
    rules.adversary = 77;
    // rule_options turns the rules into option words. Splitting those words on whitespace and
    // parsing them must give the same rules back.
    std::istringstream words(rule_options(rules));
    std::vector<std::string> args;
    for (std::string w; words >> w;)
        args.push_back(w);
    // One of --values and --random has to be given, so --values is added to make the list parse.
    args.insert(args.begin(), {"--values", "f"});
    Options o = parse(args);
    EXPECT_EQ(o.rules.queries, rules.queries);
    EXPECT_EQ(o.rules.timeout_ms, rules.timeout_ms);
    EXPECT_EQ(o.rules.time_limit_s, rules.time_limit_s);
    EXPECT_EQ(o.rules.memory_limit_mb, rules.memory_limit_mb);
    EXPECT_EQ(o.rules.adversary, rules.adversary);
    // Default rules give only a 2000 timeout and a 10 time limit. The rendered text starts with a
    // space, and unset rules add no words.
    EXPECT_EQ(rule_options(RunRules{}), " --timeout 2000 --time-limit 10");
}

}  // namespace
