// Distinct-count solutions with one planted fault each, for the interactor's stress mode. Each
// speaks the dialogue correctly and counts by comparing every item with one item of each value
// seen so far. Modes:
//   largest-repeats  answers one too many when there are five items or more and the largest
//                    value appears more than once (smallest failing case: 5 items, 1 value)
//   crash-at-four    aborts once it has seen four different values (smallest: 4 items, 4 values)
//   every-third-run  answers one too many on every third run, counted in $PLANTED_FAULT_STATE:
//                    a failure that comes and goes
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

static int ask(int x, int y)
{
    std::printf("1 %d %d\n", x, y);
    std::fflush(stdout);
    int reply;
    if (std::scanf("%d", &reply) != 1)
        std::exit(3);
    return reply;
}

// The number of this run, kept in a file from run to run.
static long next_run()
{
    const char* path = std::getenv("PLANTED_FAULT_STATE");
    long runs = 0;
    if (std::FILE* f = path ? std::fopen(path, "r") : nullptr) {
        if (std::fscanf(f, "%ld", &runs) != 1)
            runs = 0;
        std::fclose(f);
    }
    if (std::FILE* f = path ? std::fopen(path, "w") : nullptr) {
        std::fprintf(f, "%ld\n", runs + 1);
        std::fclose(f);
    }
    return runs;
}

int main(int argc, char** argv)
{
    const char* mode = argc > 1 ? argv[1] : "";
    int n;
    if (std::scanf("%d", &n) != 1)
        return 3;
    std::vector<int> first, items;  // one item of each value seen, and how many items have it
    for (int i = 1; i <= n; ++i) {
        std::size_t j = 0;
        while (j < first.size() && ask(i, first[j]) != 0)
            ++j;
        if (j == first.size()) {
            first.push_back(i);
            items.push_back(0);
        }
        ++items[j];
        if (std::strcmp(mode, "crash-at-four") == 0 && first.size() == 4)
            std::abort();
    }
    std::size_t largest = 0;
    for (std::size_t j = 1; j < first.size(); ++j)
        if (ask(first[j], first[largest]) > 0)
            largest = j;
    long k = (long)first.size();
    if (std::strcmp(mode, "largest-repeats") == 0 && n >= 5 && items[largest] > 1)
        ++k;
    if (std::strcmp(mode, "every-third-run") == 0 && next_run() % 3 == 0)
        ++k;
    std::printf("2 %ld\n", k);
    std::fflush(stdout);
    return 0;
}
