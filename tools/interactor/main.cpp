// interactor: referees a program that speaks the distinct-count dialogue over its stdin and
// stdout. It sends the count, answers every "1 x y" query from the hidden values (or as an
// adversary), judges the final "2 k" line by what its replies prove, and prints one verdict
// line with the run's time and memory; or, with --stress, runs many seeded value sets and
// shrinks the first failure.
#include <signal.h>

#include <iostream>
#include <memory>
#include <new>
#include <system_error>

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
            std::cout << usage();
            return 0;
        }
        // Before any value is loaded, so that the solutions it starts are charged for nothing of ours.
        Launcher launcher(o.command);
        if (o.stress_runs > 0) {
            status = stress(launcher, o);
        } else {
            load_values(o);
            Transcript log(o.transcript);
            Outcome out = referee(launcher, o.values, o.rules, log);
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
    } catch (const std::bad_alloc&) {
        std::cerr << "interactor: out of memory\n";
    } catch (const std::system_error& e) {  // a thread or another resource the system refused
        std::cerr << "interactor: " << e.what() << '\n';
    }
    if (int sig = interrupting_signal()) {
        // Every run is stopped by now; end as the signal would have ended us.
        std::cerr << "interactor: interrupted by signal " << sig << "; the solution was stopped" << std::endl;
        signal(sig, SIG_DFL);
        raise(sig);
        return 128 + sig;
    }
    return status;
}
