// The task's rules on their own, without processes: every line a solution may write, the
// query limit at its boundary, and the verdict of an answer line.
#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "rules.hpp"

namespace {

// Reference: the number of different values.
long long naive_distinct_count(const std::vector<long long>& values)
{
    // Copying the values into a std::set drops duplicates, so its size is the count; {7, 7, 3}
    // gives the set {3, 7} and so 2.
    return (long long)std::set<long long>(values.begin(), values.end()).size();
}

// With these values and n = 3, "1 1 3" is answered 1 and "1 3 1" is answered -1, and any item
// outside 1..3 is refused; the cases below depend on all three facts.
const std::vector<long long> kValues = {7, 7, 3};  // items 1 and 2 equal, item 3 smaller

// Which outcome a case expects depends on which pointers are set: a reply means a query was
// answered, a verdict means the line was refused, and neither means an answer line carrying
// `answer`.
struct LineCase {
    const char* line;
    const char* reply;    // the reply sent, or nullptr
    long long answer;     // when reply is nullptr and verdict is nullptr: the answer taken
    const char* verdict;  // the verdict's kind and the start of its detail, or nullptr
};

TEST(RefereeRules, EachLineGetsItsReplyAnswerOrVerdict)
{
    // Every case runs on a new dialogue, so no queries have been counted yet; that is why details
    // such as "after 0 queries" can be expected.
    const LineCase cases[] = {
        // Queries, items at both ends of 1..n on either side.
        {"1 1 2", "0", 0, nullptr},
        {"1 1 3", "1", 0, nullptr},
        {"1 3 1", "-1", 0, nullptr},
        {"1 3 3", "0", 0, nullptr},
        {"1 1 1", "0", 0, nullptr},
        {"1 1 3\r", "1", 0, nullptr},  // a carriage return is part of the line end
        // Answer lines, right or wrong: the rules take any 32-bit k.
        {"2 2", nullptr, 2, nullptr},
        {"2 2\r", nullptr, 2, nullptr},
        {"2 0", nullptr, 0, nullptr},
        {"2 -7", nullptr, -7, nullptr},
        {"2 2147483647", nullptr, 2147483647, nullptr},
        {"2 -2147483648", nullptr, -2147483648LL, nullptr},
        // Items outside 1..n, on the left and on the right.
        {"1 0 1", nullptr, 0, "PROTOCOL item outside 1..3 in \"1 0 1\""},
        {"1 1 0", nullptr, 0, "PROTOCOL item outside 1..3 in \"1 1 0\""},
        {"1 4 1", nullptr, 0, "PROTOCOL item outside 1..3 in \"1 4 1\""},
        {"1 1 4", nullptr, 0, "PROTOCOL item outside 1..3 in \"1 1 4\""},
        {"1 -1 2", nullptr, 0, "PROTOCOL item outside 1..3"},
        {"1 2 -2147483648", nullptr, 0, "PROTOCOL item outside 1..3"},
        // Malformed queries and answer lines.
        {"", nullptr, 0, "PROTOCOL malformed line \"\" after 0 queries"},
        {"\r", nullptr, 0, "PROTOCOL malformed line \"\""},
        {"1 1 2\r\r", nullptr, 0, "PROTOCOL malformed line \"1 1 2\\x0d\""},
        {"1 1  2", nullptr, 0, "PROTOCOL malformed line \"1 1  2\""},
        {" 1 1 2", nullptr, 0, "PROTOCOL malformed line"},
        {"1 1 2 ", nullptr, 0, "PROTOCOL malformed line"},
        {"1\t1 2", nullptr, 0, "PROTOCOL malformed line \"1\\x091 2\""},
        {"1 01 2", nullptr, 0, "PROTOCOL malformed line"},
        {"1 1 +2", nullptr, 0, "PROTOCOL malformed line"},
        {"01 1 2", nullptr, 0, "PROTOCOL malformed line"},
        {"1 1", nullptr, 0, "PROTOCOL malformed line"},
        {"1 1 2 3", nullptr, 0, "PROTOCOL malformed line"},
        {"1 1 2 3 4 5 6", nullptr, 0, "PROTOCOL malformed line"},
        {"1 1 2147483648", nullptr, 0, "PROTOCOL malformed line"},
        {"3 1 2", nullptr, 0, "PROTOCOL malformed line"},
        {"2", nullptr, 0, "PROTOCOL malformed line \"2\""},
        {"2 2 2", nullptr, 0, "PROTOCOL malformed line"},
        {"2  2", nullptr, 0, "PROTOCOL malformed line"},
        {" 2 2", nullptr, 0, "PROTOCOL malformed line"},
        {"2 2 ", nullptr, 0, "PROTOCOL malformed line"},
        {"2 ", nullptr, 0, "PROTOCOL malformed line \"2 \""},
        {"1 1 ", nullptr, 0, "PROTOCOL malformed line"},
        {"2 1000000000000000000000000", nullptr, 0, "PROTOCOL malformed line"},
        {"2 02", nullptr, 0, "PROTOCOL malformed line"},
        {"2 +2", nullptr, 0, "PROTOCOL malformed line"},
        {"2 -0", nullptr, 0, "PROTOCOL malformed line"},
        {"2 -", nullptr, 0, "PROTOCOL malformed line"},
        {"2 2147483648", nullptr, 0, "PROTOCOL malformed line"},
        {"2 -2147483649", nullptr, 0, "PROTOCOL malformed line"},
        {"2 x", nullptr, 0, "PROTOCOL malformed line"},
        {"2 2.0", nullptr, 0, "PROTOCOL malformed line"},
        {"0 2", nullptr, 0, "PROTOCOL malformed line"},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line);
        // The two nullopt arguments give the dialogue no query limit, as the boundary test below
        // shows for the second one.
        Dialogue dialogue(kValues, std::nullopt, std::nullopt);
        Dialogue::Step step = dialogue.take(c.line);
        if (c.reply) {
            ASSERT_EQ(step.what, Dialogue::Step::kReply);
            // The reply the dialogue sends ends with its newline, so the expected text gets one
            // appended.
            EXPECT_EQ(step.reply, std::string(c.reply) + "\n");
            // A query line counts as one query; an answer line counts as none, as the next branch
            // checks.
            EXPECT_EQ(dialogue.queries(), 1);
        } else if (!c.verdict) {
            ASSERT_EQ(step.what, Dialogue::Step::kAnswer);
            EXPECT_EQ(step.answer, c.answer);
            EXPECT_EQ(dialogue.queries(), 0);
        } else {
            ASSERT_EQ(step.what, Dialogue::Step::kVerdict);
            std::string got = std::string(kind_name(step.verdict->kind)) + " " + step.verdict->detail;
            // rfind with position 0 only finds a match at the start, so this is a starts-with
            // test: the listed text may be just the beginning of a longer detail.
            EXPECT_EQ(got.rfind(c.verdict, 0), 0u) << got;
        }
    }
}

// For a limit L, queries 1..L are answered and query L + 1 is refused; with L = 0 even the first
// query gets "query 1 exceeds the limit of 0".
TEST(RefereeRules, QueryLimitHoldsAtItsBoundary)
{
    for (long long limit : {0LL, 1LL, 5LL}) {
        SCOPED_TRACE(limit);
        Dialogue dialogue(kValues, limit, std::nullopt);
        for (long long q = 1; q <= limit; ++q)
            ASSERT_EQ(dialogue.take("1 1 2").what, Dialogue::Step::kReply) << "query " << q;
        Dialogue::Step over = dialogue.take("1 2 1");
        ASSERT_EQ(over.what, Dialogue::Step::kVerdict);
        EXPECT_EQ(over.verdict->kind, Kind::kLimit);
        EXPECT_EQ(over.verdict->detail, "query " + std::to_string(limit + 1) + " exceeds the limit of " +
                                           std::to_string(limit) + ": \"1 2 1\"");
        // The limit only counts query lines: after a LIMIT verdict, the same dialogue still takes
        // "2 2" as an answer line.
        EXPECT_EQ(dialogue.take("2 2").what, Dialogue::Step::kAnswer) << "the answer line is no query";
    }
    // With no limit, 100000 queries in a row are all answered.
    Dialogue unlimited(kValues, std::nullopt, std::nullopt);
    for (int q = 0; q < 100000; ++q)
        ASSERT_EQ(unlimited.take("1 3 2").what, Dialogue::Step::kReply);
}

TEST(RefereeRules, RepliesAndExpectedCountFollowTheValues)
{
    const std::vector<std::vector<long long>> sets = {
        {}, {5}, {5, 5, 1, 9}, {-1, 1, -1, 1}, {LLONG_MIN, LLONG_MAX, 0, LLONG_MIN}, {4, 3, 2, 1, 0}};
    for (const auto& values : sets) {
        SCOPED_TRACE(::testing::PrintToString(values));
        Dialogue dialogue(values, std::nullopt, std::nullopt);
        // The count line is the bare decimal item count, with no newline.
        EXPECT_EQ(dialogue.count_line(), std::to_string(values.size()));
        EXPECT_EQ(distinct_count(values), naive_distinct_count(values));
        // Every ordered pair is asked, x == y included, so n * n queries are made in all.
        for (std::size_t x = 1; x <= values.size(); ++x)
            for (std::size_t y = 1; y <= values.size(); ++y) {
                long long a = values[x - 1], b = values[y - 1];
                Dialogue::Step step = dialogue.take("1 " + std::to_string(x) + " " + std::to_string(y));
                ASSERT_EQ(step.what, Dialogue::Step::kReply);
                EXPECT_EQ(step.reply, a < b ? "-1\n" : a == b ? "0\n" : "1\n");
            }
        // The last thing sent is the reply to "1 n n", which is always 0; with 4 items the text is
        // "reply 16 (0 to \"1 4 4\")". With no items nothing was asked, so it is "the count".
        EXPECT_EQ(dialogue.last_sent(), values.empty() ? "the count"
                                                       : "reply " + std::to_string(values.size() * values.size()) +
                                                             " (0 to \"1 " + std::to_string(values.size()) + " " +
                                                             std::to_string(values.size()) + "\")");
    }
}

// exit_with describes a normal exit with the given status. signal_of describes death by a signal
// and names the signal only for SIGKILL, so SIGABRT shows up as a bare number in the texts below.
Ending exit_with(int code) { return {true, false, code, ""}; }
Ending signal_of(int sig) { return {true, true, sig, sig == SIGKILL ? "Killed" : ""}; }

// The proof of a dialogue in which every pair of 1..n was asked about.
Proof full_proof(const std::vector<long long>& values)
{
    // For three items the two loops ask 1 2, 2 3 and 1 3, which covers every pair; for {7, 7, 3}
    // the replies are 0, 1 and 1.
    Dialogue dialogue(values, std::nullopt, std::nullopt);
    for (std::size_t x = 1; x < values.size(); ++x)
        dialogue.take("1 " + std::to_string(x) + " " + std::to_string(x + 1));
    for (std::size_t x = 1; x + 1 < values.size(); ++x)
        dialogue.take("1 " + std::to_string(x) + " " + std::to_string(x + 2));
    return dialogue.proof();
}

TEST(RefereeRules, AnswerVerdicts)
{
    // Both proofs come from {7, 7, 3}, but only `two` has replies that fix the distinct count at
    // 2; `open` has none, so any count from 1 to 3 fits.
    const Proof two = full_proof({7, 7, 3});  // determined: 2
    const Proof open = Dialogue({7, 7, 3}, std::nullopt, std::nullopt).proof();  // nothing asked: 1 to 3
    // As the expected lines show, a Conduct holds the number of queries whose reply went unread,
    // whether the memory limit was exceeded, and the optional ending of the process.
    struct Case {
        long long answer;
        const Proof& proof;
        Conduct conduct;
        const char* line;
    };
    // The cases set the order of precedence. An answer that is wrong or unproven is WRONG whatever
    // else happened. Otherwise memory beats unread replies and a bad ending (MEMORY even when
    // killed by SIGKILL), and unread replies or a non-clean ending make the run CRASHED.
    const Case cases[] = {
        {2, two, {0, false, exit_with(0)}, "OK answered 2 with 7 queries"},
        {3, two, {0, false, exit_with(0)}, "WRONG answered 3, expected 2 (7 queries, exit status 0)"},
        {1, two, {0, false, signal_of(SIGSEGV)}, "WRONG answered 1, expected 2 (7 queries, killed by signal 11"},
        {2, two, {0, false, exit_with(4)}, "CRASHED answered 2 correctly, then exit status 4"},
        {2, two, {0, false, exit_with(1)}, "CRASHED answered 2 correctly, then exit status 1"},
        {2, two, {0, false, signal_of(SIGABRT)}, "CRASHED answered 2 correctly, then killed by signal 6"},
        {2, two, {0, false, Ending{}}, "CRASHED answered 2 correctly, then its exit status could not be observed"},
        {2, two, {0, true, exit_with(0)}, "MEMORY answered 2 correctly with 7 queries but went past the memory limit"},
        {2, two, {0, true, signal_of(SIGKILL)}, "MEMORY"},
        {5, two, {0, true, exit_with(0)}, "WRONG"},
        {2, two, {3, false, exit_with(0)},
         "CRASHED answered 2 correctly, but had stopped reading its input: 3 of its 7 queries got no reply it could read"},
        {5, two, {3, false, exit_with(0)}, "WRONG answered 5, expected 2"},
        {2, two, {3, true, exit_with(0)}, "MEMORY"},
        // Right by luck: the replies prove nothing, whatever the process did.
        {2, open, {0, false, exit_with(0)},
         "WRONG answered 2, but the replies allow 1 to 3 distinct values: no chain of replies orders items 1 and 2, "
         "and the values 0 1 2 fit every reply with 3 distinct (7 queries, exit status 0)"},
        {3, open, {0, false, exit_with(0)},
         "WRONG answered 3, but the replies allow 1 to 3 distinct values: no chain of replies orders items 1 and 2, "
         "and the values 0 0 0 fit every reply with 1 distinct"},
        {2, open, {0, true, exit_with(9)}, "WRONG answered 2, but the replies allow 1 to 3"},
        // A judge's validator does not see the process: nothing is said of how it ended.
        {2, two, {0, false, std::nullopt}, "OK answered 2 with 7 queries"},
        {3, two, {0, false, std::nullopt}, "WRONG answered 3, expected 2 (7 queries)"},
        {2, open, {0, false, std::nullopt},
         "WRONG answered 2, but the replies allow 1 to 3 distinct values: no chain of replies orders items 1 and 2, "
         "and the values 0 1 2 fit every reply with 3 distinct (7 queries)"},
        {2, two, {3, false, std::nullopt},
         "CRASHED answered 2 correctly, but had stopped reading its input: 3 of its 7 queries got no reply it could read"},
    };
    for (const Case& c : cases) {
        // The 7 is only the query count shown in the text; it does not come from the proofs.
        Verdict v = judge_answer(c.answer, c.proof, 7, c.conduct);
        std::string got = std::string(kind_name(v.kind)) + " " + v.detail;
        EXPECT_EQ(got.rfind(c.line, 0), 0u) << got;
        // Without an ending nothing about the process may follow, so the whole detail must match
        // exactly and not just its start.
        if (!c.conduct.ending) {
            EXPECT_EQ(got, c.line) << "and nothing after";
        }
    }
}

TEST(RefereeRules, QuotedEscapesEveryByteOutsidePrintableAscii)
{
    // The length is given explicitly because the string begins with a NUL byte; the ten bytes are
    // NUL, 0x1f, space, '~', 0x7f, 0x80, 0xff, '"', '\' and 'a'.
    const std::string every = std::string("\0\x1f \x7e\x7f\x80\xff\"\\a", 10);
    // The :: is needed because a std::string argument makes argument-dependent lookup also find
    // std::quoted. The expected text escapes every byte outside space..'~' as lowercase \xHH, puts
    // a backslash before the quote and the backslash, and leaves space, '~' and 'a' as they are.
    EXPECT_EQ(::quoted(every), "\"\\x00\\x1f ~\\x7f\\x80\\xff\\\"\\\\a\"");
}

TEST(RefereeRules, ValuesAreShownUpTo32Items)
{
    for (std::size_t n : {32u, 33u}) {
        // The answer 1 is unproven because nothing was asked. With 32 items the detail lists
        // values that fit every reply; with 33 it leaves the list out.
        Verdict v = judge_answer(1, Dialogue(std::vector<long long>(n, 5), std::nullopt, std::nullopt).proof(), 0,
                                 {0, false, exit_with(0)});
        EXPECT_EQ(v.detail.find(", and the values 0 1 2 ") != std::string::npos, n == 32) << v.detail;
    }
}

TEST(RefereeRules, EndingText)
{
    EXPECT_EQ(exit_with(0).text(), "exit status 0");
    EXPECT_EQ(exit_with(255).text(), "exit status 255");
    EXPECT_EQ(signal_of(SIGKILL).text(), "killed by signal 9 (Killed)");
    EXPECT_EQ(signal_of(SIGABRT).text(), "killed by signal 6") << "no name where the observer gave none";
    EXPECT_EQ(Ending{}.text(), "its exit status could not be observed");
    EXPECT_TRUE(exit_with(0).clean());
    EXPECT_FALSE(exit_with(3).clean());
    EXPECT_FALSE(Ending{}.clean());
    // A signal ending is never clean, even when its number is 0.
    EXPECT_FALSE(signal_of(0).clean());
}

TEST(RefereeRules, KindNames)
{
    const std::pair<Kind, const char*> names[] = {
        {Kind::kOk, "OK"},       {Kind::kWrong, "WRONG"}, {Kind::kProtocol, "PROTOCOL"}, {Kind::kLimit, "LIMIT"},
        {Kind::kIdle, "IDLE"},   {Kind::kTime, "TIME"},   {Kind::kMemory, "MEMORY"},     {Kind::kCrashed, "CRASHED"},
    };
    for (const auto& [kind, name] : names)
        EXPECT_STREQ(kind_name(kind), name);
    // A value-initialized Kind is zero, and kind_name gives "?" for it.
    EXPECT_STREQ(kind_name(Kind{}), "?") << "a kind never set names no verdict";
}

// The rules are built wherever a judge builds its programs, Windows included: they include
// nothing but the standard C++ library and each other.
TEST(RefereeRules, IncludeNothingButTheStandardLibrary)
{
    int sources = 0;
    // RULES_DIR is the rules' source directory; only its .cpp and .hpp files are checked.
    for (const auto& file : std::filesystem::directory_iterator(RULES_DIR)) {
        if (file.path().extension() != ".cpp" && file.path().extension() != ".hpp")
            continue;
        ++sources;
        std::ifstream in(file.path());
        for (std::string line; std::getline(in, line);) {
            std::smatch include;
            // Group 1 is the opening delimiter and group 2 the header name. A line that does not
            // start exactly with "#include " is skipped.
            if (!std::regex_match(line, include, std::regex("#include ([<\"])([^>\"]+)[>\"].*")))
                continue;
            const std::string name = include[2];
            if (include[1] == "<") {
                // The standard library's headers have no extension and no folder; a system's do.
                EXPECT_EQ(name.find_first_of("./"), std::string::npos) << file.path().filename() << " includes <" << name << ">";
            } else {
                // A quoted include must be a plain file name that exists in the rules' own
                // directory.
                EXPECT_TRUE(name.find('/') == std::string::npos && std::filesystem::exists(std::filesystem::path(RULES_DIR) / name))
                    << file.path().filename() << " includes \"" << name << "\" from outside the rules";
            }
        }
    }
    // At least 8 sources must have been scanned, so an empty or wrong directory cannot pass
    // without checking anything.
    EXPECT_GE(sources, 8);
}

}  // namespace
