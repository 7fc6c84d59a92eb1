// Replies chosen as the queries come, to force as many queries as a solution can be made to ask.
//
// Items that the value set makes equal stay one class and are answered 0 between them; the
// order between different classes is decided on the fly, consistent with every earlier reply:
// what the replies already imply (transitively) is answered as implied; otherwise the class
// with the larger s = (items known below it) - (items known above it) is the greater, and a
// seeded priority breaks ties. Deciding for the larger s keeps as much as possible unknown:
// top-down merge sort is pushed to its worst case, and a quicksort that takes its first item as
// pivot to n(n - 1) / 2. The known-below and known-above sets are bit sets, n^2 / 4 bytes.
#pragma once

#include <cstdint>
#include <vector>

class Adversary {
public:
    Adversary(const std::vector<long long>& values, unsigned long long seed);
    // -1 when item x is to be smaller than item y, 0 when equal, 1 when greater (items 1..n).
    int reply(long long x, long long y);

private:
    bool below(std::size_t a, std::size_t b) const;  // class a is known below class b
    void relate(std::size_t low, std::size_t high);  // low < high, and all that follows

    std::size_t words_ = 0;              // per bit-set row
    std::vector<std::size_t> class_of_;  // item - 1 -> class
    std::vector<long long> weight_;      // items in the class
    std::vector<long long> score_;       // s of the class
    std::vector<std::uint64_t> priority_;
    std::vector<std::uint64_t> below_, above_;  // row c: the classes known below / above c
    std::vector<std::uint64_t> fresh_;          // scratch row
};
