// The solution's streams as descriptors of pipes or FIFOs, on a POSIX judge. A write waits for
// room only while the solution's output is open: once that has ended and it does not read, it
// never will, and what it wrote is judged at once.
#pragma once

#include <cstddef>
#include <string_view>

#include "stream_dialogue.hpp"

class PipeStreams : public SolutionStreams {
public:
    // from: the solution's output; to: its input.
    PipeStreams(int from, int to) : from_(from), to_(to) {}
    std::size_t read(char* at, std::size_t size) override;
    bool write(std::string_view text) override;

private:
    int from_, to_;
};
