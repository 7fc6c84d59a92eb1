/*
 * Stores every query's reply and derives what the replies prove about the count of distinct
 * values. ReplyLog packs each item pair and its reply into one 64-bit slot of an open-addressed
 * table with linear probing, and grows it by half before it passes three quarters full. prove
 * joins items that replies made equal with a union-find and builds the strict replies as class
 * edges in compact rows. It then runs Kahn's order over those edges for the longest chain, the
 * class count, an unordered pair and two fitting value sets.
 */
#include "proof.hpp"

#include <algorithm>
#include <numeric>

namespace {

std::uint64_t mix(std::uint64_t v)
{
    // Each step folds high bits into low ones and multiplies, mixing the pair before home takes
    // the high half.
    v = (v ^ (v >> 30)) * 0xbf58476d1ce4e5b9ULL;
    v = (v ^ (v >> 27)) * 0x94d049bb133111ebULL;
    return v ^ (v >> 31);
}

}  // namespace

// The high 32 bits of the hash scaled to the table: a slot without a division.
std::size_t ReplyLog::home(std::uint64_t pair) const { return (std::size_t)((mix(pair) >> 32) * slots_.size() >> 32); }

// 16 slots an item, kept between 1024 and 2^20: 1000 items get 16000 slots.
ReplyLog::ReplyLog(std::size_t items) : slots_(std::clamp<std::size_t>(16 * items, 1024, 1 << 20), 0) {}

void ReplyLog::add(long long x, long long y, int reply)
{
    // Stored with x < y, so both orders of a pair share one slot: (3, 2) with reply 1 is kept as
    // (2, 3) with reply -1.
    if (x > y) {
        std::swap(x, y);
        reply = -reply;
    }
    const std::uint64_t pair = (std::uint64_t)x << 31 | (std::uint64_t)y;
    // The reply's sign plus 2 is 1, 2 or 3, so a used slot is never 0. x ends up from bit 33, and
    // y, below 2^31, in bits 2 to 32, as each decodes.
    const std::uint64_t slot = pair << 2 | (std::uint64_t)((reply > 0) - (reply < 0) + 2);
    // Growing first keeps the table at most three quarters full, so probing always meets an empty
    // slot: 1024 slots grow when the 769th pair comes.
    if (4 * (used_ + 1) > 3 * slots_.size())
        grow();
    for (std::size_t at = home(pair);; at = next(at)) {
        if (slots_[at] == 0) {
            slots_[at] = slot;
            ++used_;
            return;
        }
        if (slots_[at] >> 2 == pair)
            return;  // asked before: the replies agree, so the first one stands
    }
}

void ReplyLog::grow()
{
    std::vector<std::uint64_t> old(std::max<std::size_t>(1024, slots_.size() + slots_.size() / 2), 0);
    // Swapping before reinserting lets home, which scales by slots_.size(), place each old slot in
    // the larger table; used_ keeps its count.
    old.swap(slots_);
    for (std::uint64_t slot : old)
        if (slot != 0)
            for (std::size_t at = home(slot >> 2);; at = next(at))
                if (slots_[at] == 0) {
                    slots_[at] = slot;
                    break;
                }
}

namespace {

int root(std::vector<int>& parent, int v)
{
    // Path halving: each step points v at its grandparent.
    while (parent[(std::size_t)v] != v)
        v = parent[(std::size_t)v] = parent[(std::size_t)parent[(std::size_t)v]];
    return v;
}

}  // namespace

Proof prove(long long n, const ReplyLog& log)
{
    // Classes: items joined by equal replies; each named by its smallest item.
    std::vector<int> parent((std::size_t)n + 1);
    std::iota(parent.begin(), parent.end(), 0);
    log.each([&](long long x, long long y, int reply) {
        if (reply == 0) {
            int a = root(parent, (int)x), b = root(parent, (int)y);
            // The larger root joins the smaller, so each root is its class's smallest item.
            parent[(std::size_t)std::max(a, b)] = std::min(a, b);
        }
    });
    std::vector<int> class_of((std::size_t)n + 1, -1), first_item;
    // Items go in order, so a class's root is met before its other items, and classes are numbered
    // by their smallest item.
    for (int item = 1; item <= n; ++item) {
        int r = root(parent, item);
        if (class_of[(std::size_t)r] < 0) {
            class_of[(std::size_t)r] = (int)first_item.size();
            first_item.push_back(item);
        }
        class_of[(std::size_t)item] = class_of[(std::size_t)r];
    }
    const std::size_t classes = first_item.size();

    // The strict replies as edges from the smaller class to the greater, in compact rows.
    std::vector<std::size_t> start(classes + 1, 0);
    auto edge = [&](long long x, long long y, int reply) {
        int a = class_of[(std::size_t)x], b = class_of[(std::size_t)y];
        return reply < 0 ? std::pair<int, int>{a, b} : std::pair<int, int>{b, a};
    };
    log.each([&](long long x, long long y, int reply) {
        if (reply != 0)
            ++start[(std::size_t)edge(x, y, reply).first + 1];
    });
    // Counts stored at index a + 1 and then summed make start[c] the first edge of class c and
    // start[c + 1] the end of its row.
    std::partial_sum(start.begin(), start.end(), start.begin());
    std::vector<int> to(start[classes]), indegree(classes, 0);
    std::vector<std::size_t> fill(start.begin(), start.end() - 1);
    log.each([&](long long x, long long y, int reply) {
        if (reply != 0) {
            auto [a, b] = edge(x, y, reply);
            to[fill[(std::size_t)a]++] = b;
            ++indegree[(std::size_t)b];
        }
    });

    // Kahn's order. Two classes waiting at once are unordered: no chain leads from one to the other.
    Proof proof;
    std::vector<int> level(classes, 1), position(classes, 0), ready;
    for (std::size_t c = 0; c < classes; ++c)
        if (indegree[c] == 0)
            ready.push_back((int)c);
    std::size_t head = 0;
    for (int placed = 0; head < ready.size(); ++placed) {
        // Only the first moment with two classes waiting is kept; unordered_x is 0 until then, as
        // items start at 1. Example: items 1, 2 and 3 with the sole reply 1 < 2 start with the
        // classes of 1 and 3 ready, giving (1, 3), L = 2 and C = 3.
        if (ready.size() - head >= 2 && proof.unordered_x == 0) {
            proof.unordered_x = std::min(first_item[(std::size_t)ready[head]], first_item[(std::size_t)ready[head + 1]]);
            proof.unordered_y = std::max(first_item[(std::size_t)ready[head]], first_item[(std::size_t)ready[head + 1]]);
        }
        int c = ready[head++];
        position[(std::size_t)c] = placed;
        proof.least = std::max<long long>(proof.least, level[(std::size_t)c]);
        for (std::size_t e = start[(std::size_t)c]; e < start[(std::size_t)c + 1]; ++e) {
            int d = to[e];
            // level counts the classes on the longest chain ending at d, so the greatest level
            // placed is L.
            level[(std::size_t)d] = std::max(level[(std::size_t)d], level[(std::size_t)c] + 1);
            if (--indegree[(std::size_t)d] == 0)
                ready.push_back(d);
        }
    }
    proof.most = (long long)classes;
    proof.by_level.resize((std::size_t)n);
    proof.by_position.resize((std::size_t)n);
    for (long long item = 1; item <= n; ++item) {
        int c = class_of[(std::size_t)item];
        // All items of a class share its values: level - 1 ranges over 0..L-1, position over
        // 0..C-1.
        proof.by_level[(std::size_t)item - 1] = level[(std::size_t)c] - 1;
        proof.by_position[(std::size_t)item - 1] = position[(std::size_t)c];
    }
    return proof;
}
