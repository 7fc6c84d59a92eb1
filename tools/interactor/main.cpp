// interactor: referees a program that speaks the distinct-count dialogue over its stdin and
// stdout. It sends the count, answers every "1 x y" query from the hidden values, checks the
// final "2 k" line, and prints one verdict line with the run's time and memory; or, with
// --stress, runs many seeded value sets and shrinks the first failure.
#include <signal.h>

#include <iostream>

#include "options.hpp"
#include "referee.hpp"
#include "stress.hpp"

int main(int argc, char** argv)
{
    prepare_referee_process();
    int status = 2;
    try {
        Options o = parse_options(argc, argv);
        if (o.help) {
            std::cout << kUsage;
            status = 0;
        } else if (o.stress_runs > 0) {
            status = stress(o);
        } else {
            Transcript log(o.transcript);
            Outcome out = referee(o.command, o.values, o.limits, log);
            if (!out.interrupted) {
                std::cout << out.line() << std::endl;
                status = out.verdict.kind == Kind::kOk ? 0 : 1;
            }
        }
    } catch (const UsageError& e) {
        std::cerr << "interactor: " << e.what() << '\n';
    } catch (const StartError& e) {
        std::cerr << "interactor: " << e.what() << '\n';
    } catch (const TranscriptError& e) {
        std::cerr << "interactor: " << e.what() << '\n';
    }
    if (int sig = interrupting_signal()) {
        // The solution is stopped by now; end as the signal would have ended us.
        std::cerr << "interactor: interrupted by signal " << sig << "; the solution was stopped" << std::endl;
        signal(sig, SIG_DFL);
        raise(sig);
        return 128 + sig;
    }
    return status;
}
