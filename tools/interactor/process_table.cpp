#include "process_table.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

namespace process_table {

namespace {

// The whole of a /proc file, or "" when it cannot be read whole: a process may end and be
// reaped while its files are read, and a read then fails with ESRCH (which the standard
// streams would throw).
std::string proc_text(const std::string& path)
{
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char chunk[4096];
    for (ssize_t got; (got = read(fd, chunk, sizeof chunk)) != 0;) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            text.clear();
            break;
        }
        text.append(chunk, (std::size_t)got);
    }
    close(fd);
    return text;
}

}  // namespace

pid_t parent_of(pid_t pid)
{
    // "/proc/PID/stat", built without allocating.
    char path[32] = "/proc/";
    char digits[16];
    int d = 0;
    for (pid_t v = pid; v > 0 && d < 16; v /= 10)
        digits[d++] = (char)('0' + v % 10);
    std::size_t at = 6;
    while (d > 0)
        path[at++] = digits[--d];
    std::memcpy(path + at, "/stat", 6);
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char text[512];
    ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0)
        return -1;
    // "PID (NAME) STATE PPID ...": the name may hold anything, so look after its last ')'.
    ssize_t close_paren = got - 1;
    while (close_paren > 0 && text[close_paren] != ')')
        --close_paren;
    ssize_t i = close_paren + 4;  // past ") S "
    pid_t parent = 0;
    for (; i < got && text[i] >= '0' && text[i] <= '9'; ++i)
        parent = parent * 10 + (text[i] - '0');
    return i < got && close_paren > 0 ? parent : -1;
}

bool descends_from(pid_t pid, pid_t ancestor)
{
    for (int depth = 0; depth < 4096 && pid > 1; ++depth) {
        pid = parent_of(pid);
        if (pid == ancestor)
            return true;
    }
    return false;
}

std::vector<pid_t> children_of(pid_t pid)
{
    std::vector<pid_t> out;
    std::string base = "/proc/" + std::to_string(pid) + "/task";
    DIR* tasks = opendir(base.c_str());
    if (!tasks)
        return out;
    while (dirent* t = readdir(tasks)) {
        if (t->d_name[0] == '.')
            continue;
        std::istringstream list(proc_text(base + "/" + t->d_name + "/children"));
        for (pid_t p; list >> p;)
            out.push_back(p);
    }
    closedir(tasks);
    return out;
}

std::vector<pid_t> descendants(pid_t root)
{
    std::vector<pid_t> all = children_of(root);
    for (std::size_t i = 0; i < all.size() && all.size() < 100'000; ++i) {
        std::vector<pid_t> more = children_of(all[i]);
        all.insert(all.end(), more.begin(), more.end());
    }
    return all;
}

namespace {

int stop_signal_read_once(pid_t pid)
{
    std::istringstream status(proc_text("/proc/" + std::to_string(pid) + "/status"));
    unsigned long long pending = 0;
    bool stopped = false;
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("State:", 0) == 0)
            stopped = line.find("T (stopped)") != std::string::npos;
        else if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0)
            pending |= std::strtoull(line.c_str() + 7, nullptr, 16);
    }
    for (int sig : {SIGSTOP, SIGTSTP, SIGTTIN, SIGTTOU})
        if (pending >> (sig - 1) & 1)
            return sig;
    return stopped ? SIGSTOP : 0;
}

}  // namespace

int stop_signal(pid_t pid)
{
    // The state is read before the pending signals, and a stop taken between the two shows in
    // neither; it shows in the state of a second read.
    const int first = stop_signal_read_once(pid);
    return first != 0 ? first : stop_signal_read_once(pid);
}

long long resident_kb(pid_t pid)
{
    static const long page_kb = sysconf(_SC_PAGESIZE) / 1024;
    auto rss_pages = [](const std::string& stat_path) -> long long {
        const std::string text = proc_text(stat_path);
        std::size_t close = text.rfind(')');
        if (close == std::string::npos)
            return 0;
        // After the name: state, ppid, ..., the resident pages as the 22nd field.
        std::istringstream fields(text.substr(close + 2));
        std::string field;
        for (int i = 1; i <= 22 && fields >> field; ++i)
            if (i == 22)
                return std::atoll(field.c_str());
        return 0;
    };
    // /proc/PID/stat reads the main thread's memory, which is 0 once the main thread has
    // exited; the largest figure over the threads is then the process's (not their sum).
    std::string base = "/proc/" + std::to_string(pid);
    long long pages = rss_pages(base + "/stat");
    if (pages == 0)
        if (DIR* tasks = opendir((base + "/task").c_str())) {
            while (dirent* t = readdir(tasks))
                if (t->d_name[0] != '.')
                    pages = std::max(pages, rss_pages(base + "/task/" + t->d_name + "/stat"));
            closedir(tasks);
        }
    return pages * page_kb;
}

}  // namespace process_table
