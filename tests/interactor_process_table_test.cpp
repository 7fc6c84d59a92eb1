// The referee's Linux-specific process handling, tested directly against real processes: the
// process table (a process's parent, children, descendants and resident memory) and holding a
// thread to one CPU.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/syscall.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <set>
#include <thread>

#include "launcher.hpp"
#include "process.hpp"
#include "process_table.hpp"

namespace {

using namespace process_table;

// Touches kb KiB of fresh memory, a page at a time: the process's resident size grows by that much.
void touch_kb(long kb)
{
    const std::size_t bytes = (std::size_t)kb << 10;
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        _exit(9);
    for (std::size_t at = 0; at < bytes; at += 4096)
        static_cast<volatile char*>(block)[at] = 1;
}

void send_pid(int fd, pid_t pid)
{
    if (write(fd, &pid, sizeof pid) != (ssize_t)sizeof pid)
        _exit(9);
}

// Reads a pid from fd, waiting at most 5 s; -1 when none came.
pid_t receive_pid(int fd)
{
    pollfd p{fd, POLLIN, 0};
    pid_t pid = -1;
    if (poll(&p, 1, 5000) != 1 || read(fd, &pid, sizeof pid) != (ssize_t)sizeof pid)
        return -1;
    return pid;
}

// A tree of paused processes of a given shape, below a root that is our child and leads a
// process group of its own; killed and reaped with the object.
class Tree {
public:
    // up[i]: the node that starts node i (-1 for the root, node 0). Each node starts its own.
    explicit Tree(std::vector<int> up) : up_(std::move(up)), pids_(up_.size(), -1)
    {
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        root_ = fork();
        if (root_ == 0) {
            setpgid(0, 0);
            grow(0, ready[1]);
        }
        close(ready[1]);
        for (std::size_t i = 0; i < up_.size(); ++i) {
            Started s{};
            pollfd p{ready[0], POLLIN, 0};
            if (poll(&p, 1, 5000) != 1 || read(ready[0], &s, sizeof s) != (ssize_t)sizeof s)
                break;
            pids_[(std::size_t)s.node] = s.pid;
        }
        close(ready[0]);
    }
    ~Tree() { end(); }
    pid_t operator[](int node) const { return pids_[(std::size_t)node]; }
    std::set<pid_t> set(std::initializer_list<int> nodes) const
    {
        std::set<pid_t> out;
        for (int n : nodes)
            out.insert((*this)[n]);
        return out;
    }
    void end()
    {
        if (root_ <= 0)
            return;
        kill(-root_, SIGKILL);
        waitpid(root_, nullptr, 0);
        root_ = -1;
    }

private:
    struct Started {
        int node;
        pid_t pid;
    };
    // One write a node, so that nodes starting at once do not mix their words.
    [[noreturn]] void grow(int node, int ready)
    {
        const Started s{node, getpid()};
        if (write(ready, &s, sizeof s) != (ssize_t)sizeof s)
            _exit(9);
        for (std::size_t child = 0; child < up_.size(); ++child)
            if (up_[child] == node && fork() == 0)
                grow((int)child, ready);
        for (;;)
            pause();
    }
    std::vector<int> up_;
    std::vector<pid_t> pids_;
    pid_t root_ = -1;
};

std::set<pid_t> as_set(const std::vector<pid_t>& pids) { return {pids.begin(), pids.end()}; }

TEST(ProcessTable, ReadsATreeOfKnownShape)
{
    // 0 starts 1 and 2; 1 starts 3 and 4; 4 starts 5.
    Tree tree({-1, 0, 0, 1, 1, 4});
    for (int node = 0; node < 6; ++node)
        ASSERT_GT(tree[node], 0) << "node " << node << " did not start";
    EXPECT_EQ(parent_of(tree[0]), getpid());
    EXPECT_EQ(parent_of(tree[5]), tree[4]);
    EXPECT_EQ(parent_of(tree[3]), tree[1]);
    EXPECT_EQ(as_set(children_of(tree[0])), tree.set({1, 2}));
    EXPECT_EQ(as_set(children_of(tree[1])), tree.set({3, 4}));
    EXPECT_TRUE(children_of(tree[2]).empty());
    const std::vector<pid_t> below = descendants(tree[0]);
    EXPECT_EQ(below.size(), 5u) << "each process once";
    EXPECT_EQ(as_set(below), tree.set({1, 2, 3, 4, 5}));
    EXPECT_EQ(as_set(descendants(tree[1])), tree.set({3, 4, 5}));
    EXPECT_TRUE(descendants(tree[5]).empty());
    EXPECT_TRUE(descends_from(tree[5], tree[0]));
    EXPECT_TRUE(descends_from(tree[5], getpid()));
    EXPECT_TRUE(descends_from(tree[3], tree[1]));
    EXPECT_FALSE(descends_from(tree[2], tree[1])) << "a sibling";
    EXPECT_FALSE(descends_from(tree[0], tree[5])) << "an ancestor";
    EXPECT_FALSE(descends_from(tree[0], tree[0])) << "not below itself";
    EXPECT_GT(resident_kb(tree[5]), 0);
    const pid_t root = tree[0];
    tree.end();
    EXPECT_EQ(parent_of(root), -1) << "gone";
    EXPECT_TRUE(children_of(root).empty());
    EXPECT_EQ(resident_kb(root), 0);
}

TEST(ProcessTable, ResidentSizeGrowsByWhatAProcessTouches)
{
    int go[2], done[2];
    ASSERT_EQ(pipe2(go, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(done, O_CLOEXEC), 0);
    pid_t child = fork();
    if (child == 0) {
        char x;
        if (read(go[0], &x, 1) != 1)
            _exit(9);
        touch_kb(64 << 10);
        send_pid(done[1], getpid());
        for (;;)
            pause();
    }
    close(go[0]);
    close(done[1]);
    const long long before = resident_kb(child);
    ASSERT_EQ(write(go[1], "g", 1), 1);
    const pid_t grown = receive_pid(done[0]);
    const long long after = resident_kb(child);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    for (int fd : {go[1], done[0]})
        close(fd);
    ASSERT_EQ(grown, child);
    EXPECT_GT(before, 0);
    EXPECT_NEAR(after - before, 64 << 10, 2 * kernel_count_slack_kb());
}

// The state letter of a process ('Z' for a zombie), or 0 when it is gone.
char state_of(pid_t pid)
{
    std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    std::size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? 0 : stat[close + 2];
}

// The thread of a process whose main thread exits first: it touches 64 MiB, starts a child
// and reports the child's pid.
int report_fd = -1;
void* outlive_the_main_thread(void*)
{
    while (state_of(getpid()) != 'Z')
        usleep(1000);
    touch_kb(64 << 10);
    pid_t child = fork();
    if (child == 0)
        for (;;)
            pause();
    send_pid(report_fd, child);
    for (;;)
        pause();
}

TEST(ProcessTable, AProcessWhoseMainThreadHasExitedIsReadThroughItsThreads)
{
    int report[2];
    ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
    pid_t leader = fork();
    if (leader == 0) {
        report_fd = report[1];
        pthread_t thread;
        if (pthread_create(&thread, nullptr, outlive_the_main_thread, nullptr) != 0)
            _exit(9);
        syscall(SYS_exit, 0);  // this thread alone, with nothing unwound
    }
    close(report[1]);
    const pid_t grandchild = receive_pid(report[0]);
    close(report[0]);
    ASSERT_GT(grandchild, 0);
    EXPECT_EQ(state_of(leader), 'Z') << "the main thread has exited, the process runs on";
    EXPECT_GE(resident_kb(leader), (64 << 10) - kernel_count_slack_kb());
    EXPECT_EQ(children_of(leader), std::vector<pid_t>{grandchild}) << "a child of the other thread";
    EXPECT_EQ(descendants(leader), std::vector<pid_t>{grandchild});
    EXPECT_EQ(parent_of(grandchild), leader);
    // Every reading closes what it opened: a long stress run reads the table thousands of times.
    auto open_descriptors = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
    };
    const auto before = open_descriptors();
    for (int i = 0; i < 100; ++i) {
        children_of(leader);
        descendants(leader);
        resident_kb(leader);
    }
    EXPECT_EQ(open_descriptors(), before);
    kill(grandchild, SIGKILL);
    kill(leader, SIGKILL);
    waitpid(leader, nullptr, 0);
}

// A stop is seen from the moment it is sent, before the process has run to take it, and until
// it is continued; a process gone has none.
TEST(ProcessTable, AStopIsSeenFromTheMomentItIsSent)
{
    const pid_t child = fork();
    if (child == 0)
        for (;;)
            pause();
    EXPECT_EQ(stop_signal(child), 0);
    kill(child, SIGSTOP);
    EXPECT_EQ(stop_signal(child), SIGSTOP) << "pending or done";
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    EXPECT_TRUE(WIFSTOPPED(status));
    EXPECT_EQ(stop_signal(child), SIGSTOP) << "stopped";
    kill(child, SIGCONT);
    ASSERT_EQ(waitpid(child, &status, WCONTINUED), child);
    for (int waited = 0; waited < 2000 && stop_signal(child) != 0; ++waited)
        usleep(1000);
    EXPECT_EQ(stop_signal(child), 0) << "continued";
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(stop_signal(child), 0) << "gone";
}

// A process may end and be reaped while its files are read, and a read of them then fails
// (ESRCH): every reading says "nothing" then, and none throws. A reader reads each short-lived
// child over and over while the child is made, ends and is reaped.
TEST(ProcessTable, ReadsAProcessThatEndsMeanwhile)
{
    std::atomic<pid_t> current{0};
    std::atomic<bool> done{false};
    std::atomic<long> readings{0};
    std::thread reader([&] {
        while (!done) {
            const pid_t pid = current.load();
            if (pid <= 0)
                continue;
            (void)resident_kb(pid);
            (void)children_of(pid);
            (void)stop_signal(pid);
            (void)parent_of(pid);
            ++readings;
        }
    });
    for (int i = 0; i < 3000; ++i) {
        const pid_t child = fork();
        if (child == 0)
            _exit(0);
        current = child;
        waitpid(child, nullptr, 0);
    }
    done = true;
    reader.join();
    EXPECT_GT(readings.load(), 0);
    EXPECT_EQ(resident_kb(1 << 30), 0) << "a process that is not there holds nothing";
    EXPECT_TRUE(children_of(1 << 30).empty());
    EXPECT_EQ(stop_signal(1 << 30), 0);
}

// Fills a stretch of the stack below the caller with set bits, so that a set of CPUs that is
// not built from an empty one shows.
__attribute__((noinline)) void dirty_the_stack()
{
    volatile unsigned char junk[8192];
    for (std::size_t i = 0; i < sizeof junk; ++i)
        junk[i] = 0xff;
}

TEST(CpuHolding, AThreadIsHeldToExactlyTheOneCpuItIsGiven)
{
    const std::vector<int> cpus = usable_cpus();
    ASSERT_FALSE(cpus.empty());
    cpu_set_t mine;
    ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
    EXPECT_EQ((int)cpus.size(), CPU_COUNT(&mine)) << "every usable CPU, once";
    for (int cpu : cpus) {
        EXPECT_TRUE(CPU_ISSET(cpu, &mine));
        std::thread([cpu] {
            dirty_the_stack();
            hold_to_cpu(cpu);
            cpu_set_t now;
            ASSERT_EQ(sched_getaffinity(0, sizeof now, &now), 0);
            EXPECT_EQ(CPU_COUNT(&now), 1) << "CPU " << cpu << " and no other";
            EXPECT_TRUE(CPU_ISSET(cpu, &now));
        }).join();
    }
}

// The CPUs a stress run's jobs take in turn start from the one the interactor runs on, so that
// interactors started side by side spread over the CPUs.
TEST(CpuHolding, UsableCpusStartFromTheOneTheCallerRunsOn)
{
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    std::vector<int> ascending;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &all))
            ascending.push_back(c);
    if (ascending.size() < 2)
        GTEST_SKIP() << "one CPU: nothing to start from";
    std::thread([&] {
        for (int cpu : ascending) {
            std::vector<int> expected = ascending;
            std::rotate(expected.begin(), std::find(expected.begin(), expected.end(), cpu), expected.end());
            // Moved to the CPU, then allowed every CPU again: it stays where it is for a while.
            // A round in which it moved on meanwhile proves nothing and is tried again.
            bool tried = false;
            for (int round = 0; round < 100 && !tried; ++round) {
                cpu_set_t one;
                CPU_ZERO(&one);
                CPU_SET(cpu, &one);
                ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
                ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
                const int before = sched_getcpu();
                const std::vector<int> got = usable_cpus();
                if (before != cpu || sched_getcpu() != cpu)
                    continue;
                tried = true;
                EXPECT_EQ(got, expected) << "on CPU " << cpu;
            }
            EXPECT_TRUE(tried) << "never stayed on CPU " << cpu;
        }
    }).join();
}

}  // namespace
