// One refereed run: the solution started, the dialogue held by the rules, a verdict with the
// run's figures, and nothing of the solution left running afterwards.
#pragma once

#include <string>
#include <vector>

#include "launcher.hpp"
#include "options.hpp"
#include "rules.hpp"
#include "solution.hpp"
#include "transcript.hpp"

struct Outcome {
    Verdict verdict;
    Figures figures;
    int interrupted = 0;  // the signal that cut the run short, or 0 (then the verdict means nothing)
    std::string line() const;  // "OK: answered 2 with 5 queries (3 ms, CPU 1 ms, 3.4 MB)"
};

// Throws StartError when the command cannot be run, TranscriptError when the log cannot be written.
Outcome referee(Launcher& launcher, const std::vector<long long>& values, const RunRules& rules, Transcript& log);
