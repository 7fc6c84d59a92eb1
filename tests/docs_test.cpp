// The manual holds true: every example in README.md and docs/ written as a shell session (a
// line "$ command", then the lines it prints) is run and its output compared with the page;
// the options the programs' help lists are the options the pages document, with the same
// bounds and defaults; and the figures the code fixes are the ones the pages state.
//
// A session runs in a scratch folder of its own per page, its commands in order with /bin/sh and
// stderr joined to stdout; build/ there holds the programs just built, examples/ the bundled
// examples. What measures a run is not compared (docs/testing.md states the rule): a number
// followed by ms, s or MB, and the n of the slowest stress run. A fenced block without "$ "
// lines is not a session and is not run: that is how a page shows a command that cannot run
// here, such as the build itself or an upload to a judge.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

#include "process.hpp"

namespace fs = std::filesystem;

namespace {

const fs::path kSource = SOURCE_DIR;

std::vector<fs::path> pages()
{
    std::vector<fs::path> all = {kSource / "README.md"};
    for (const auto& f : fs::directory_iterator(kSource / "docs"))
        if (f.path().extension() == ".md")
            all.push_back(f.path());
    std::sort(all.begin() + 1, all.end());
    return all;
}

std::string page_name(const fs::path& page) { return fs::relative(page, kSource).string(); }

struct Example {
    int line;  // of its "$ " line
    std::string command, expected;
};

// The sessions of a page: every "$ " line of a fenced block, with the lines up to the next.
std::vector<Example> examples_of(const fs::path& page)
{
    std::vector<Example> examples;
    std::istringstream lines(read_file(page));
    bool fenced = false, session = false;
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        if (line.rfind("```", 0) == 0) {
            fenced = !fenced;
            session = false;
        } else if (fenced && line.rfind("$ ", 0) == 0) {
            examples.push_back({number, line.substr(2), ""});
            session = true;
        } else if (session) {
            examples.back().expected += line + "\n";
        }
    }
    return examples;
}

// What measures a run, masked: a number with its unit of time or memory, the slowest run's n.
std::string masked(const std::string& text)
{
    static const std::regex figure(R"(\b\d+(\.\d+)? (ms|s|MB)\b)"), slowest(R"(the slowest, n = \d+)");
    return std::regex_replace(std::regex_replace(text, figure, "# $2"), slowest, "the slowest, n = #");
}

// A scratch folder laid out as a checkout after its build, for a page's sessions.
void lay_out(const fs::path& dir)
{
    const std::pair<const char*, fs::path> links[] = {
        {"build/interactive/sortprobe", SORTPROBE_PATH},
        {"build/congruence/fourmod", FOURMOD_PATH},
        {"build/tools/interactor", INTERACTOR_PATH},
        {"build/tests/planted_fault", PLANTED_FAULT_PATH},
        {"build/tests/fake_solution", FAKE_SOLUTION_PATH},
        {"build/problem-package", fs::path(PACKAGE_DIR).parent_path()},
        {"examples", kSource / "examples"},
    };
    for (const auto& [name, target] : links) {
        fs::create_directories((dir / name).parent_path());
        fs::create_directory_symlink(target, dir / name);
    }
}

TEST(Docs, EveryExampleShowsWhatItsCommandPrints)
{
    int examples = 0;
    for (const fs::path& page : pages()) {
        TempDir dir;
        lay_out(dir.path());
        for (const Example& e : examples_of(page)) {
            ++examples;
            ProcessResult r = run_process({"/bin/sh", "-c", "exec 2>&1\n" + e.command}, "", dir.path(), 120000);
            if (masked(r.out) != masked(e.expected))
                ADD_FAILURE() << page_name(page) << ":" << e.line << ": $ " << e.command << "\nthe page shows:\n"
                              << e.expected << "the command prints:\n"
                              << r.out;
        }
    }
    EXPECT_GE(examples, 20) << "the examples were found";
}

TEST(Docs, TheMaskHidesOnlyWhatMeasuresARun)
{
    EXPECT_EQ(masked("OK: answered 2 with 5 queries (2 ms, CPU 1 ms, 3.2 MB)"),
              "OK: answered 2 with 5 queries (# ms, CPU # ms, # MB)");
    EXPECT_EQ(masked("shrunk in 25 runs (0.1 s) to n = 5"), "shrunk in 25 runs (# s) to n = 5");
    EXPECT_EQ(masked("the slowest, n = 1009: 33 ms"), "the slowest, n = #: # ms");
    EXPECT_EQ(masked("--time-limit 10 s of 5 items, 64 characters"), "--time-limit # s of 5 items, 64 characters");
    EXPECT_NE(masked("OK: answered 2 with 5 queries"), masked("OK: answered 2 with 6 queries"));
}

// A program's help, as option -> what its entry says (the option's line and those indented
// under it); every option the help names anywhere, its usage lines included.
struct Help {
    std::map<std::string, std::string> entries;
    std::set<std::string> named;
};

Help read_help(const std::string& text)
{
    static const std::regex option(R"((^|[\s\[(|])(--?[a-z][a-z-]*))"), entry(R"(^  (--?[a-z][a-z-]*)(, --?[a-z-]+)?\b)");
    Help help;
    for (std::sregex_iterator m(text.begin(), text.end(), option), end; m != end; ++m)
        help.named.insert((*m)[2]);
    std::istringstream lines(text);
    std::string current;
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, entry))
            current = m[1];
        else if (line.rfind("    ", 0) != 0)
            current.clear();
        if (!current.empty())
            help.entries[current] += line + "\n";
    }
    return help;
}

// The option tables of the pages: option -> the rows whose first cell names it.
std::map<std::string, std::vector<std::string>> documented(const std::vector<std::string>& page_names)
{
    static const std::regex first_cell(R"(^\| (`-[^|]*) \|)"), option(R"(`(--?[a-z][a-z-]*))");
    std::map<std::string, std::vector<std::string>> rows;
    for (const std::string& name : page_names) {
        std::istringstream lines(read_file(kSource / name));
        for (std::string line; std::getline(lines, line);) {
            std::smatch cell;
            if (!std::regex_search(line, cell, first_cell))
                continue;
            const std::string names = cell[1];
            for (std::sregex_iterator m(names.begin(), names.end(), option), end; m != end; ++m)
                rows[(*m)[1]].push_back(line);
        }
    }
    return rows;
}

// The whole numbers of a text, "10,000" read as 10000.
std::set<std::string> numbers_in(const std::string& text)
{
    static const std::regex number(R"(\d{1,3}(,\d{3})+|\d+)");
    std::set<std::string> out;
    for (std::sregex_iterator m(text.begin(), text.end(), number), end; m != end; ++m)
        out.insert(std::regex_replace(m->str(), std::regex(","), ""));
    return out;
}

void expect_documented_as_helped(const std::string& help_text, const std::vector<std::string>& page_names)
{
    const Help help = read_help(help_text);
    const auto rows = documented(page_names);
    std::set<std::string> in_docs;
    for (const auto& [option, lines] : rows)
        in_docs.insert(option);
    EXPECT_EQ(in_docs, help.named) << "the options of the help and of the pages' tables";
    for (const auto& [option, lines] : rows)
        for (const std::string& line : lines) {
            SCOPED_TRACE(line);
            const auto entry = help.entries.find(option);
            const std::set<std::string> helped = entry == help.entries.end() ? std::set<std::string>{}
                                                                             : numbers_in(entry->second);
            for (const std::string& n : numbers_in(line))
                EXPECT_EQ(helped.count(n), 1u) << option << ": the page says " << n << ", the help does not";
        }
}

TEST(Docs, TheInteractorsOptionsAreDocumentedAsItsHelpGivesThem)
{
    ProcessResult help = run_process({INTERACTOR_PATH, "--help"}, "");
    ASSERT_EQ(help.status, 0);
    expect_documented_as_helped(help.out, {"docs/interactor.md", "docs/stress.md"});
}

TEST(Docs, TheTestingToolsOptionsAreDocumentedAsItsHelpGivesThem)
{
    const std::string tool = (fs::path(PACKAGE_DIR) / "attachments" / "testing_tool.py").string();
    ProcessResult help = run_process({"/usr/bin/env", "python3", tool, "--help"}, "");
    ASSERT_EQ(help.status, 0);
    expect_documented_as_helped(help.out, {"docs/problem-package.md"});
}

// The figures the code fixes, where the pages state them in prose: each statement of one is
// found by its wording, and must be the figure the program gives.
TEST(Docs, TheFiguresThePagesStateAreTheProgramsOwn)
{
    struct Fact {
        const char* what;
        const char* page;
        const char* wording;  // its number in the first group; every match counts
        std::vector<std::string> command;
        const char* said;  // the program's figure in the first group
    };
    const std::string long_line = "read n; echo 1" + std::string(80, '0');
    const Fact facts[] = {
        {"sortprobe's items", "docs/programs.md", R"((?:n may be 0 to|above) ([\d,]+))",
         {"/bin/sh", "-c", "echo 1010 | " + std::string(SORTPROBE_PATH)}, R"(outside 0\.\.(\d+))"},
        {"the longest line", "docs/interactor.md", R"(a line over ([\d,]+) characters)",
         {INTERACTOR_PATH, "--random", "1", "1", "--", "/bin/sh", "-c", long_line}, R"(longer than (\d+) characters)"},
        {"the adversary's items", "docs/interactor.md", R"(so n is at most ([\d,]+))",
         {INTERACTOR_PATH, "--random", "99999", "2", "--adversary", "--", "/bin/true"}, R"(at most (\d+) items)"},
        {"the values", "docs/interactor.md", R"(at most ([\d,]+) values)",
         {INTERACTOR_PATH, "--random", "99999999", "1", "--", "/bin/true"}, R"(from 0 to (\d+))"},
        {"the stress runs' default size", "docs/stress.md", R"(n up to ([\d,]+))",
         {INTERACTOR_PATH, "--stress", "1", "--seed", "1", "--", SORTPROBE_PATH}, R"(n up to (\d+))"},
    };
    for (const Fact& f : facts) {
        SCOPED_TRACE(f.what);
        ProcessResult r = run_process(f.command, "");
        std::smatch said;
        const std::string output = r.out + r.err;
        ASSERT_TRUE(std::regex_search(output, said, std::regex(f.said))) << output;
        const std::string text = read_file(kSource / f.page);
        const std::regex wording(f.wording);
        int statements = 0;
        for (std::sregex_iterator m(text.begin(), text.end(), wording), end; m != end; ++m, ++statements)
            EXPECT_EQ(std::regex_replace((*m)[1].str(), std::regex(","), ""), said[1].str()) << m->str();
        EXPECT_GT(statements, 0) << f.page << " no longer states it as " << f.wording;
    }
}

}  // namespace
