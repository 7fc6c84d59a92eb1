// The floor for the interactor: referees one dialogue with one raw read and one raw write per
// line and no checks but the answer. Usage: minimal_judge VALUES_FILE COMMAND [ARG...]
// Exit status 0 when the answer is the number of distinct values.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    std::vector<long long> values;
    std::ifstream in(argv[1]);
    for (long long v; in >> v;)
        values.push_back(v);
    long long expected = (long long)std::set<long long>(values.begin(), values.end()).size();
    int to[2], from[2];
    if (pipe(to) != 0 || pipe(from) != 0)
        return 2;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(to[0], 0);
        dup2(from[1], 1);
        close(to[0]), close(to[1]), close(from[0]), close(from[1]);
        execv(argv[2], argv + 2);
        _exit(127);
    }
    close(to[0]);
    close(from[1]);
    std::string count = std::to_string(values.size()) + "\n";
    if (write(to[1], count.data(), count.size()) < 0)
        return 2;
    char buf[4096];
    long long answer = -1;
    for (ssize_t got; answer < 0 && (got = read(from[0], buf, sizeof buf)) > 0;) {
        for (char* p = buf; p < buf + got && answer < 0;) {
            char* end;
            long long kind = std::strtoll(p, &end, 10), x = std::strtoll(end, &end, 10);
            if (kind == 2) {
                answer = x;
                break;
            }
            long long y = std::strtoll(end, &end, 10);
            p = end + 1;  // past the newline
            long long a = values[(std::size_t)x - 1], b = values[(std::size_t)y - 1];
            const char* reply = a < b ? "-1\n" : a == b ? "0\n" : "1\n";
            if (write(to[1], reply, a < b ? 3 : 2) < 0)
                return 2;
        }
    }
    close(to[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    return answer == expected && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
