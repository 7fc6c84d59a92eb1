#include "adversary.hpp"

#include <algorithm>
#include <map>
#include <random>

namespace {

// The index of the lowest set bit of a non-zero word.
std::size_t lowest_bit(std::uint64_t v)
{
    static const unsigned char table[64] = {
        0,  1,  2,  53, 3,  7,  54, 27, 4,  38, 41, 8,  34, 55, 48, 28, 62, 5,  39, 46, 44, 42,
        22, 9,  24, 35, 59, 56, 49, 18, 29, 11, 63, 52, 6,  26, 37, 40, 33, 47, 61, 45, 43, 21,
        23, 58, 17, 10, 51, 25, 36, 32, 60, 20, 57, 16, 50, 31, 19, 15, 30, 14, 13, 12};
    return table[((v & (0 - v)) * 0x022fdd63cc95386dULL) >> 58];
}

}  // namespace

Adversary::Adversary(const std::vector<long long>& values, unsigned long long seed)
{
    std::map<long long, std::size_t> classes;
    for (long long v : values)
        classes.emplace(v, classes.size());
    class_of_.reserve(values.size());
    for (long long v : values)
        class_of_.push_back(classes[v]);
    const std::size_t n = classes.size();
    words_ = (n + 63) / 64;
    weight_.assign(n, 0);
    for (std::size_t c : class_of_)
        ++weight_[c];
    score_.assign(n, 0);
    std::mt19937_64 gen(seed);
    for (std::size_t c = 0; c < n; ++c)
        priority_.push_back(gen());
    below_.assign(n * words_, 0);
    above_.assign(n * words_, 0);
    fresh_.assign(words_, 0);
}

bool Adversary::below(std::size_t a, std::size_t b) const
{
    return below_[b * words_ + a / 64] >> (a % 64) & 1;
}

int Adversary::reply(long long x, long long y)
{
    const std::size_t a = class_of_[(std::size_t)x - 1], b = class_of_[(std::size_t)y - 1];
    if (a == b)
        return 0;
    if (below(a, b))
        return -1;
    if (below(b, a))
        return 1;
    bool smaller = score_[a] != score_[b] ? score_[a] < score_[b] : priority_[a] < priority_[b];
    smaller ? relate(a, b) : relate(b, a);
    return smaller ? -1 : 1;
}

// Every class at or below `low` becomes known below every class at or above `high`. A pair
// (l, h) is new only if l is not yet below `high` itself, so only those l are tried against
// each h: merge sorts add one or two such l per reply, which keeps a reply near O(n / 64 + new pairs).
void Adversary::relate(std::size_t low, std::size_t high)
{
    std::uint64_t* const below_high = &below_[high * words_];
    const std::uint64_t* const below_low = &below_[low * words_];
    std::size_t first = words_, last = 0;
    for (std::size_t w = 0; w < words_; ++w) {
        fresh_[w] = (below_low[w] | (w == low / 64 ? 1ULL << (low % 64) : 0)) & ~below_high[w];
        if (fresh_[w]) {
            first = std::min(first, w);
            last = w;
        }
    }
    auto join = [&](std::size_t h) {
        std::uint64_t* row = &below_[h * words_];
        for (std::size_t w = first; w <= last; ++w) {
            for (std::uint64_t added = fresh_[w] & ~row[w]; added; added &= added - 1) {
                std::size_t l = w * 64 + lowest_bit(added);
                above_[l * words_ + h / 64] |= 1ULL << (h % 64);
                score_[h] += weight_[l];
                score_[l] -= weight_[h];
            }
            row[w] |= fresh_[w];
        }
    };
    const std::uint64_t* const above_high = &above_[high * words_];
    for (std::size_t w = 0; w < words_; ++w)
        for (std::uint64_t bits = above_high[w]; bits; bits &= bits - 1)
            join(w * 64 + lowest_bit(bits));
    join(high);
}
