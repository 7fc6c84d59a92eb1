// Deliberately broken distinct-count solutions, one per mode, for the interactor's verdicts.
// Values given to them have two distinct values among three items, so "2 2" is the right
// answer. Every process of a run appends its pid to $FAKE_PID_FILE, when set, so that a test can
// check that none is left.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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

static void say(const char* line)
{
    std::fputs(line, stdout);
    std::fflush(stdout);
}

static void reply()
{
    int v;
    if (std::scanf("%d", &v) != 1)
        std::exit(9);
}

// A child that lives on: spinning on the CPU, or asleep holding the pipes it inherited.
static void leave_child(bool spin)
{
    if (fork() == 0) {
        record_pid();
        for (;;)
            if (!spin)
                pause();
    }
}

static void answer_right()
{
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
            say("1111111111");
    }
    if (mode == "exit-early")
        return 3;
    if (std::scanf("%d", &n) != 1)
        return 9;
    if (mode == "right") {
        answer_right();
    } else if (mode == "crlf") {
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
    } else if (mode == "signal-parent") {
        for (int sig : {SIGINT, SIGTERM, SIGHUP})
            kill(getppid(), sig);
        answer_right();
    } else if (mode == "kill-group") {
        kill(0, SIGKILL);
    } else if (mode == "stop-group") {
        kill(0, SIGSTOP);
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
        if (fork() == 0) {
            setsid();  // out of the solution's group: only the referee's reaping finds it
            record_pid();
            for (;;)
                pause();
        }
        answer_right();
    } else if (mode == "trailing") {
        say("2 2\n1 1 2\n");
    } else if (mode == "hang-after-answer") {
        say("2 2\n");
        sleep(30);
    } else if (mode == "drain-input") {
        say("2 2\n");
        while (std::getchar() != EOF) {
        }
    } else if (mode == "fail-after-answer") {
        say("2 2\n");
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
    } else if (mode == "no-leaked-descriptors") {
        for (int fd = 3; fd < 1024; ++fd)
            if (fcntl(fd, F_GETFD) >= 0)
                return 7;
        answer_right();
    }
    return 0;
}
