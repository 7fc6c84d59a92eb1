// What the replies of a dialogue prove about the number of distinct values.
//
// Join the items that a reply declared equal into classes; the strict replies order classes.
// With C classes, and L classes on the longest chain of strict replies, the value sets that fit
// every reply have exactly the counts L..C: values by longest-chain level have L distinct ones,
// values by position in a topological order have C, and merging levels one at a time gives every
// count between. So the replies prove the count exactly when L = C, that is, when they put all
// classes in one chain. A deterministic correct solution is never refused by this: on any value
// set that fits the same replies it would ask the same queries and give the same answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The distinct pairs of items compared so far, each with its reply: 8 bytes a pair in an open
// table kept at most three quarters full. It starts with room for about 12 pairs an item (a
// sort's worth for a thousand items) and then grows by half, so that past that first table it
// holds at most 16 bytes a distinct pair. Items are 1..2^31 - 1.
class ReplyLog {
public:
    explicit ReplyLog(std::size_t items = 0);
    // reply: negative when x is smaller than y, 0 when equal, positive when greater.
    void add(long long x, long long y, int reply);
    std::size_t pairs() const { return used_; }
    std::size_t capacity() const { return slots_.size(); }
    // The slot where the search for the pair x < y starts; the search goes on from the last
    // slot to the first.
    std::size_t home(long long x, long long y) const { return home((std::uint64_t)x << 31 | (std::uint64_t)y); }

    // Calls f(x, y, reply) once for every pair, with x < y and reply -1, 0 or 1.
    template <class F>
    void each(F f) const
    {
        for (std::uint64_t slot : slots_)
            if (slot != 0)
                f((long long)(slot >> 33), (long long)((slot >> 2) & 0x7fffffff), (int)(slot & 3) - 2);
    }

private:
    std::size_t home(std::uint64_t pair) const;
    std::size_t next(std::size_t at) const { return at + 1 == slots_.size() ? 0 : at + 1; }
    void grow();
    std::vector<std::uint64_t> slots_;  // pair << 2 | (reply + 2); 0 is an empty slot
    std::size_t used_ = 0;
};

struct Proof {
    long long least = 0;  // L: the fewest distinct values that fit every reply
    long long most = 0;   // C: the most
    bool determined() const { return least == most; }
    // When not determined: two items, x < y, each the smallest of its class, that no chain orders.
    long long unordered_x = 0, unordered_y = 0;
    // Values that fit every reply, item i at index i - 1: with `least` distinct, and with `most`.
    std::vector<long long> by_level, by_position;
};

// n items; every pair of the log within 1..n. O(n + pairs) time.
Proof prove(long long n, const ReplyLog& log);
