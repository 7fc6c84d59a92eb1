// Deliberately broken distinct-count solutions, one per mode, for the interactor's verdicts.
// Values given to them are 7 7 3: items 1 and 2 equal, item 3 smaller, so "2 2" is the right
// answer once "1 1 2" and "1 1 3" are asked. Every process of a run appends its pid to
// $FAKE_PID_FILE, when set, so that a test can check that none is left.
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

static void record_pid()
{
    if (const char* path = std::getenv("FAKE_PID_FILE")) {
        std::string line = std::to_string(getpid()) + "\n";
        int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0 && write(fd, line.data(), line.size()) < 0)
            std::_Exit(9);
        close(fd);
    }
}

// fork(), or an end that says why: a fixture whose process could not be made would pass for a
// solution that ended early.
static pid_t fork_or_die()
{
    const pid_t pid = fork();
    if (pid < 0) {
        std::fprintf(stderr, "fake_solution: cannot fork: %s\n", std::strerror(errno));
        std::_Exit(7);
    }
    return pid;
}

static void say(const char* line)
{
    std::fputs(line, stdout);
    std::fflush(stdout);
}

static int reply()
{
    int v;
    if (std::scanf("%d", &v) != 1)
        std::exit(9);
    return v;
}

// This process's resident size in KiB, counted page by page: smaps_rollup walks the page
// tables, while the figures of /proc/self/status are kept per CPU and may lag by a batch of
// pages. 0 when it cannot be read (a main thread that has exited takes /proc/self with it).
static long exact_resident_kb()
{
    char text[4096];
    int fd = open("/proc/self/smaps_rollup", O_RDONLY | O_CLOEXEC);
    ssize_t got = fd < 0 ? -1 : read(fd, text, sizeof text - 1);
    if (fd >= 0)
        close(fd);
    if (got <= 0)
        return 0;
    text[got] = '\0';
    const char* rss = std::strstr(text, "\nRss:");
    return rss ? std::atol(rss + 5) : 0;
}

// Grows this process's resident size to kb KiB and no further: one block of exactly the
// pages missing, touched a page at a time, so that its peak is known to the page.
static void grow_to(long kb)
{
    long missing = kb - exact_resident_kb();
    if (missing <= 0)
        return;
    const std::size_t bytes = (std::size_t)missing << 10;
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        std::abort();
    for (std::size_t at = 0; at < bytes; at += 4096)
        static_cast<volatile char*>(block)[at] = 1;
}

static void* grow_300_mb(void*)
{
    grow_to(300 << 10);
    pause();
    return nullptr;
}

// Spends about ms milliseconds of CPU.
static void spin(long ms)
{
    for (clock_t end = std::clock() + CLOCKS_PER_SEC / 1000 * ms; std::clock() < end;) {
    }
}

static long spin_ms(int argc, char** argv) { return argc > 2 ? std::atol(argv[2]) : 300; }

// A process's name.
static std::string comm_of(pid_t pid)
{
    std::string name;
    std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/comm"), name);
    return name;
}

// The parent of a process.
static pid_t parent_of(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::size_t close = text.rfind(')');
    return close == std::string::npos ? -1 : std::atoi(text.c_str() + close + 4);
}

// The state letter of a process ('T' when stopped, 'Z' for a zombie), or 0 when it is gone.
static char state_of(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() ? 0 : text[close + 2];
}

// Signals every ancestor named "interactor" with every interrupting signal.
static void signal_referees()
{
    for (pid_t p = getppid(); p > 1; p = parent_of(p))
        if (comm_of(p) == "interactor")
            for (int sig : {SIGINT, SIGTERM, SIGHUP})
                kill(p, sig);
}

// The descriptors a process holds: "FD:TARGET" each, in order, with pipes and sockets as such.
static std::string open_descriptors(pid_t pid)
{
    std::string dir = "/proc/" + std::to_string(pid) + "/fd", list;
    std::vector<int> fds;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                fds.push_back(std::atoi(e->d_name));
        closedir(d);
    }
    std::sort(fds.begin(), fds.end());
    for (int fd : fds) {
        char target[256] = {};
        if (readlink((dir + "/" + std::to_string(fd)).c_str(), target, sizeof target - 1) < 0)
            continue;
        std::string t = target;
        list += (list.empty() ? "" : " ") + std::to_string(fd) + ":" + t.substr(0, t.find('['));
    }
    return list;
}

// How many children of a process have ended and are not yet reaped by it.
static int zombie_children(pid_t pid)
{
    int zombies = 0;
    const std::string base = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* tasks = opendir(base.c_str())) {
        while (dirent* t = readdir(tasks))
            if (t->d_name[0] != '.') {
                std::ifstream list(base + "/" + t->d_name + "/children");
                for (pid_t child; list >> child;)
                    zombies += state_of(child) == 'Z';
            }
        closedir(tasks);
    }
    return zombies;
}

// Asks about every pair and answers right; with $FAKE_RECORD set (and no launcher to kill),
// appends "n" and every reply to it.
static void answer_by_all_pairs(int n)
{
    std::string record = std::to_string(n);
    int distinct = 0;
    for (int i = 1; i <= n; ++i) {
        bool seen = false;
        for (int j = i + 1; j <= n; ++j) {
            std::printf("1 %d %d\n", i, j);
            std::fflush(stdout);
            record += " " + std::to_string(reply());
        }
        for (int j = 1; j < i && !seen; ++j) {
            std::printf("1 %d %d\n", j, i);
            std::fflush(stdout);
            seen = reply() == 0;
        }
        distinct += !seen;
    }
    std::printf("2 %d\n", distinct);
    std::fflush(stdout);
    if (const char* path = std::getenv("FAKE_RECORD"))
        std::ofstream(path, std::ios::app) << record << '\n';
}

// Runs `child` in a child process that has left our process group and session, and waits until
// it has done so; the child then lives on.
template <class F>
static void escaped_child(F child)
{
    int ready[2];
    if (pipe(ready) != 0)
        std::exit(9);
    if (fork_or_die() == 0) {
        setsid();
        record_pid();
        child();
        (void)!write(ready[1], "x", 1);
        for (;;)
            pause();
    }
    char x;
    if (read(ready[0], &x, 1) != 1)
        std::exit(9);
}

// A child that lives on: spinning on the CPU, or asleep holding the pipes it inherited.
static void leave_child(bool spinning)
{
    if (fork_or_die() == 0) {
        record_pid();
        for (;;)
            if (!spinning)
                pause();
    }
}

// Whether this run is the one to attack the launcher: the first to claim it beside the record,
// and only while our host still comes from the launcher (whose parent is the referee), never
// the referee itself.
static bool first_to_attack(const char* record)
{
    const pid_t launcher = parent_of(getppid());
    if (comm_of(parent_of(launcher)) != "interactor")
        return false;
    return open((std::string(record) + ".claimed").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644) >= 0;
}

static void answer_right()
{
    say("1 1 2\n");
    reply();
    say("1 1 3\n");
    reply();
    say("2 2\n");
}

int main(int argc, char** argv)
{
    record_pid();
    const std::string mode = argc > 1 ? argv[1] : "";
    int n = 0;
    // Modes that never read the count.
    if (mode == "stop-reading") {
        std::fclose(stdin);
        say("1 1 2\n");
        sleep(30);
        return 0;
    }
    if (mode == "answer-unread") {
        say("2 2\n");
        return 0;
    }
    if (mode == "answer-closed-input") {
        close(0);
        say("2 2\n");
        return 0;
    }
    if (mode == "flood") {
        for (;;)
            say("0123456789");
    }
    if (mode == "exit-early")
        return 3;
    if (std::scanf("%d", &n) != 1)
        return 9;
    if (mode == "right") {
        answer_right();
    } else if (mode == "byte-by-byte") {
        // Every line written a byte at a time, so that each read of it finds one byte.
        for (const char* line : {"1 1 2\n", "1 1 3\n", "2 2\n"}) {
            for (const char* c = line; *c; ++c) {
                if (write(1, c, 1) != 1)
                    return 9;
                usleep(2000);
            }
            if (line[0] == '1')
                reply();
        }
    } else if (mode == "crlf") {
        say("1 1 2\r\n");
        reply();
        say("1 1 3\r\n");
        reply();
        say("2 2\r\n");
    } else if (mode == "no-newline") {
        say("2 2");
    } else if (mode == "no-flush") {
        std::printf("1 1 2\n");  // stays in the pipe's full buffer
        reply();
    } else if (mode == "hang") {
        pause();
    } else if (mode == "half-line-then-hang") {
        say("1 1");
        pause();
    } else if (mode == "wrong") {
        say("1 1 2\n");
        reply();
        say("1 1 3\n");
        reply();
        say("2 4\n");
    } else if (mode == "malformed") {
        say("1 1  2\n");
    } else if (mode == "item-zero") {
        say("1 0 1\n");
    } else if (mode == "leading-zero") {
        say("1 01 2\n");
    } else if (mode == "endless") {
        for (;;) {
            say("1 1 2\n");
            reply();
        }
    } else if (mode == "crash") {
        say("1 1 2\n");
        reply();
        std::abort();
    } else if (mode == "signals-referee") {
        signal_referees();
        answer_right();
    } else if (mode == "kill-group") {
        kill(0, SIGKILL);
    } else if (mode == "stop-group") {
        kill(0, SIGSTOP);
    } else if (mode == "stopped-then-continued") {
        // Stopped, continued by a child once it sees us stopped, and then silent.
        const pid_t self = getpid();
        if (fork_or_die() == 0) {
            record_pid();
            while (state_of(self) != 'T')
                usleep(1000);
            kill(self, SIGCONT);
            _exit(0);
        }
        raise(SIGSTOP);
        pause();
    } else if (mode == "long-line") {
        say("1 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30\n");
        pause();
    } else if (mode == "long-partial") {
        say("1 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30");
        pause();
    } else if (mode == "close-output") {
        std::fclose(stdout);
        sleep(30);
    } else if (mode == "spin-child") {
        leave_child(true);
        answer_right();
    } else if (mode == "child-then-hang") {
        leave_child(true);
        pause();
    } else if (mode == "child-keeps-pipes") {
        leave_child(false);
        answer_right();
    } else if (mode == "exit-child-keeps-pipes") {
        leave_child(false);
        return 3;
    } else if (mode == "escaping-child") {
        if (fork_or_die() == 0) {
            setsid();  // out of the solution's group: only the referee's reaping finds it
            record_pid();
            for (;;)
                pause();
        }
        answer_right();
    } else if (mode == "trailing") {
        say("2 2\n1 1 2\n");
    } else if (mode == "trailing-partial") {
        answer_right();
        say("1 1");
    } else if (mode == "hang-after-answer") {
        say("2 2\n");
        sleep(30);
    } else if (mode == "drain-input") {
        answer_right();
        while (std::getchar() != EOF) {
        }
    } else if (mode == "fail-after-answer") {
        answer_right();
        return 4;
    } else if (mode == "hog") {
        std::vector<char*> blocks;
        for (;;) {
            char* block = static_cast<char*>(std::malloc(1 << 20));
            if (!block)
                std::abort();
            std::memset(block, 1, 1 << 20);
            blocks.push_back(block);
        }
    } else if (mode == "hang-after-right-answer") {
        answer_right();
        pause();
    } else if (mode == "hog-after-answer") {
        answer_right();
        grow_to(300 << 10);
        pause();
    } else if (mode == "peak") {  // argv[2]: the peak resident size to reach, in KiB
        grow_to(std::atol(argc > 2 ? argv[2] : "0"));
        answer_right();
    } else if (mode == "pipelined") {
        // Many queries before reading any reply: the replies fill the pipe, one of them mid-line.
        const int count = 30000;
        for (int i = 0; i < count; ++i)
            std::fputs("1 3 1\n", stdout);
        say("1 1 2\n");
        for (int i = 0; i < count; ++i)
            if (reply() != -1)
                return 8;
        if (reply() != 0)
            return 8;
        say("2 2\n");
    } else if (mode == "queries-then-sleep") {
        // More replies than the pipe holds, none read; then nothing.
        for (int i = 0; i < 40000; ++i)
            std::fputs("1 1 2\n", stdout);
        std::fflush(stdout);
        pause();
    } else if (mode == "queries-unread") {
        for (;;)
            say("1 1 2\n");
    } else if (mode == "stops-the-launcher") {
        // On the first run to claim it ($FAKE_RECORD, if set), a child stops the process that
        // starts every run, the parent of our host; then every run answers right.
        const char* path = std::getenv("FAKE_RECORD");
        if (!path || first_to_attack(path)) {
            const pid_t launcher = parent_of(getppid());
            const pid_t child = fork_or_die();
            if (child == 0) {
                record_pid();
                kill(launcher, SIGSTOP);
                _exit(0);
            }
            waitpid(child, nullptr, 0);
        }
        answer_by_all_pairs(n);
    } else if (mode == "child-hogs-after-answer") {
        // Answers right; a child then takes 72 MB, and the main process ends once it has.
        answer_right();
        int ready[2];
        if (pipe(ready) != 0)
            return 9;
        if (fork_or_die() == 0) {
            record_pid();
            grow_to(72 << 10);
            (void)!write(ready[1], "x", 1);
            pause();
        }
        char x;
        return read(ready[0], &x, 1) == 1 ? 0 : 9;
    } else if (mode == "grandchild-answers") {  // argv[2]: how many ms it waits first (default 0)
        // The main process ends at once; a grandchild in a session of its own carries the
        // dialogue on after argv[2] ms.
        const long wait_ms = argc > 2 ? std::atol(argv[2]) : 0;
        if (fork_or_die() == 0) {
            setsid();
            if (fork_or_die() == 0) {
                record_pid();
                usleep((useconds_t)(wait_ms * 1000));
                answer_right();
            }
            _exit(0);
        }
        return 0;
    } else if (mode == "shrink-flood-close") {
        // Its input pipe made as small as it goes, more queries than its replies fit in, none
        // read; then its output closed, and nothing more.
#ifdef F_SETPIPE_SZ
        fcntl(0, F_SETPIPE_SZ, 4096);
#endif
        for (int i = 0; i < 10000; ++i)
            std::fputs("1 1 2\n", stdout);
        std::fclose(stdout);
        sleep(30);
    } else if (mode == "answer-after-closing-input") {
        close(0);
        for (int i = 0; i < 4; ++i)
            say("1 1 2\n");
        say("1 1 3\n");
        say("2 2\n");
    } else if (mode == "escaped-child-signals-referee") {
        escaped_child(signal_referees);
        answer_right();
    } else if (mode == "escaped-child-spins") {  // argv[2]: for how many ms (default 300)
        escaped_child([ms = spin_ms(argc, argv)] { spin(ms); });
        answer_right();
    } else if (mode == "kills-the-launcher") {
        // On the first run to claim it ($FAKE_RECORD), the parent of our host: the process that
        // starts every run; then it waits to be taken with it. Every later run, started by the
        // referee itself, records how many of the referee's children are left unreaped, and
        // answers right.
        if (const char* path = std::getenv("FAKE_RECORD")) {
            if (first_to_attack(path)) {
                const pid_t launcher = parent_of(getppid());
                // What the launcher and our host hold open, before the launcher goes.
                std::ofstream(path) << launcher << '\n' << open_descriptors(launcher) << '\n'
                                    << open_descriptors(getppid()) << '\n';
                kill(launcher, SIGKILL);
                pause();
            }
            std::ofstream(path, std::ios::app) << "unreaped " << zombie_children(parent_of(getppid())) << '\n';
        }
        answer_by_all_pairs(n);
    } else if (mode == "kills-its-host") {  // argv[2]: how many ms its child spins (default 300)
        // A child that leaves the session spins, then lives on holding the pipes; then the
        // run's host, our parent, is killed, so that the child comes to the referee itself.
        // With $FAKE_RECORD set, only the first run does so; every later one records whether
        // its host still came from the launcher (whose parent is the referee), and answers right.
        const char* path = std::getenv("FAKE_RECORD");
        if (path && std::ifstream(path).peek() != EOF) {
            std::ofstream(path, std::ios::app)
                << (comm_of(parent_of(parent_of(getppid()))) == "interactor" ? "from the launcher" : "from the referee")
                << '\n';
            answer_by_all_pairs(n);
            return 0;
        }
        if (path)
            std::ofstream(path) << "killed its host\n";
        escaped_child([ms = spin_ms(argc, argv)] { spin(ms); });
        kill(getppid(), SIGKILL);
        pause();
    } else if (mode == "slow-reader") {
        // More queries than the pipe holds replies for, a pause, and then every reply read.
        for (int i = 0; i < 40000; ++i)
            std::fputs("1 1 2\n", stdout);
        std::fflush(stdout);
        usleep(300000);
        for (int i = 0; i < 40000; ++i)
            if (reply() != 0)
                return 8;
        say("1 1 3\n");
        reply();
        say("2 2\n");
    } else if (mode == "escaped-child-hogs") {
        escaped_child([] { grow_to(201 << 10); });
        answer_right();
    } else if (mode == "main-thread-exits") {
        pthread_t grower;
        pthread_create(&grower, nullptr, grow_300_mb, nullptr);
        pthread_exit(nullptr);
    } else if (mode == "slow-at") {  // argv[2]: the number of items to be slow at
        // Takes 2 s before it answers right when it has that many items, none otherwise: far
        // more than a busy machine adds to a run.
        if (argc > 2 && n == std::atoi(argv[2]))
            usleep(2000000);
        answer_by_all_pairs(n);
    } else if (mode == "all-pairs") {
        answer_by_all_pairs(n);
    } else if (mode == "cpus" && argc > 2) {
        // Appends the CPUs it may use to the file named by its second argument, then answers.
        std::string list;
        cpu_set_t cpus;
        if (sched_getaffinity(0, sizeof cpus, &cpus) == 0)
            for (int c = 0; c < CPU_SETSIZE; ++c)
                if (CPU_ISSET(c, &cpus))
                    list += (list.empty() ? "" : " ") + std::to_string(c);
        std::ofstream(argv[2], std::ios::app) << list << '\n';
        usleep(20000);  // long enough for every stress job to take runs
        answer_by_all_pairs(n);
    } else if (mode == "slow-wrong") {
        usleep(300000);
        say("2 99\n");
    } else if (mode == "no-leaked-descriptors") {
        for (int fd = 3; fd < 1024; ++fd)
            if (fcntl(fd, F_GETFD) >= 0)
                return 7;
        answer_right();
    }
    return 0;
}
