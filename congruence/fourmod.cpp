// fourmod: the first x on the walk r[k], r[k] + d[k], ... (d[k] the largest modulus, first of
// equals) with x % d[j] == r[j] for all four j, truncated remainders, residues unreduced.
//
// The walk is not taken; its first passing candidate is computed in 64-bit arithmetic:
// - Mirror: when d[k] < 0 every modulus is negative and the walk goes down. With y = -x,
//   x % d[j] == r[j] exactly when y % |d[j]| == -r[j], so with s = sign(d[k]), q[j] = s*r[j],
//   m[j] = |d[j]| and D = |d[k]| the walk is y = q[k] + t*D for t = 0, 1, ..., always upward.
// - Signs: for m > 0, y % m == q holds exactly when y == q (mod m) and either y > 0 and
//   0 <= q < m, or y < 0 and -m < q <= 0, or y == 0 and q == 0. So the passing y are the
//   negative, zero and positive values of one residue class mod lcm(m[j]), each part allowed
//   or not as a whole, and the walk meets them in that order.
// - Steps: y = q[k] + t*D == q[j] (mod m[j]) is a congruence on t alone, t == c[j] (mod n[j])
//   with n[j] = m[j] / gcd(D, m[j]) <= 2^31, or none when gcd(D, m[j]) does not divide
//   q[j] - q[k]. Four such congruences have a common t exactly when every pair agrees modulo
//   the gcd of its two moduli.
// - Range: the answer fits in 64 bits only for t below 2^64. Merging the congruences on t one
//   by one keeps their least non-negative solution; once the merged modulus passes 2^64 that
//   solution is the only one below 2^64, and the later congruences just test it. So the first
//   t of each sign part is exact, or shown to lie beyond the 64-bit range.
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

typedef unsigned long long u64;

static int d[4], r[4];

// One line on stderr; status 1 when the system has no answer, 2 when input or output failed.
static void fail(int status, const char *what, const char *why)
{
    std::fprintf(stderr, "fourmod: %s%s%s\n", what, why ? ": " : "", why ? why : "");
    exit(status);
}

// One "%d"-style token: whitespace, optional sign, decimal digits, within 32 bits.
static int rd(int idx)
{
    static const char *const names[8] = {"d[0]", "d[1]", "d[2]", "d[3]", "r[0]", "r[1]", "r[2]", "r[3]"};
    static char what[64];
    std::snprintf(what, sizeof what, "game.in: cannot read %s (number %d of 8)", names[idx], idx + 1);
    int ch = std::getchar();
    while (ch != EOF && std::isspace(ch))
        ch = std::getchar();
    if (ch == EOF)
        fail(2, what, std::ferror(stdin) ? std::strerror(errno) : "end of file");
    bool neg = ch == '-';
    if (ch == '-' || ch == '+')
        ch = std::getchar();
    if (!std::isdigit(ch))
        fail(2, what, "not a decimal integer");
    long long v = 0;
    while (std::isdigit(ch)) {
        v = v * 10 + (ch - '0');
        if (v > 2147483648LL)
            fail(2, what, "outside the 32-bit range");
        ch = std::getchar();
    }
    if (ch != EOF && !std::isspace(ch))
        fail(2, what, "not a decimal integer");
    if (neg)
        v = -v;
    if (v > 2147483647LL)
        fail(2, what, "outside the 32-bit range");
    return (int)v;
}

static u64 gcd(u64 a, u64 b)
{
    while (b != 0) {
        u64 t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// x mod m in 0..m-1 for m > 0.
static long long md(long long x, long long m)
{
    long long v = x % m;
    return v < 0 ? v + m : v;
}

// Inverse of a modulo m, for gcd(a, m) = 1 and 0 < m <= 2^31.
static u64 inv(u64 a, u64 m)
{
    long long g = (long long)m, x = 0, g1 = (long long)(a % m), x1 = 1;
    while (g1 != 0) {
        long long q = g / g1, t;
        t = g - q * g1; g = g1; g1 = t;
        t = x - q * x1; x = x1; x1 = t;
    }
    return (u64)md(x, (long long)m);
}

static const u64 none = ~0ULL;  // no step below 2^64

// The first step t >= from with t == b (mod n), or none. big: n is at least 2^64, so b is
// the only such step below 2^64.
static u64 first_step(u64 b, u64 n, bool big, u64 from)
{
    if (b == none || big)
        return b >= from ? b : none;
    u64 f = from % n, t = from + (b >= f ? b - f : n - (f - b));
    return t < from ? none : t;  // wrapped past 2^64
}

// The step count t of the walk's first passing candidate (k the step modulus), or none with *beyond set when one
// exists but lies past 2^64 steps; none with *beyond clear when no candidate ever passes.
static u64 first_pass(int k, bool *beyond)
{
    long long s = d[k] > 0 ? 1 : -1, big_d = s * (long long)d[k];
    long long lo = s * (long long)r[k];
    u64 c[4], n[4];
    bool pos = true, neg = true, zero = true;  // which signs of y can pass every test
    for (int j = 0; j < 4; ++j) {
        long long m = d[j] < 0 ? -(long long)d[j] : d[j], q = s * (long long)r[j];
        pos = pos && 0 <= q && q < m;
        neg = neg && -m < q && q <= 0;
        zero = zero && q == 0;
        u64 g = gcd((u64)big_d, (u64)m), diff = (u64)md(q - lo, m);
        if (diff % g != 0)
            return none;  // the walk never meets this residue
        n[j] = (u64)m / g;
        c[j] = (diff / g) % n[j] * inv((u64)big_d / g % n[j], n[j]) % n[j];
    }
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            if (c[i] % gcd(n[i], n[j]) != c[j] % gcd(n[i], n[j]))
                return none;  // the congruences contradict each other
    u64 b = 0, nn = 1;  // t == b (mod nn): the congruences merged so far
    bool big = false;
    for (int j = 0; j < 4 && b != none; ++j) {
        if (big) {
            b = b % n[j] == c[j] ? b : none;
            continue;
        }
        u64 g = gcd(nn % n[j], n[j]), ng = n[j] / g;
        u64 u = (c[j] + n[j] - b % n[j]) % n[j] / g * inv(nn / g % ng, ng) % ng;
        b = u != 0 && nn > (none - b) / u ? none : b + nn * u;
        big = nn > none / ng;
        nn *= big ? 1 : ng;
    }
    // Steps while y is negative, the step of y == 0, and the first step with y positive.
    u64 to_zero = lo < 0 ? (u64)(-lo) : 0;
    u64 neg_end = (to_zero + (u64)big_d - 1) / (u64)big_d;
    u64 t = neg ? first_step(b, nn, big, 0) : none;
    if (t != none && t < neg_end)
        return t;
    if (zero)
        return 0;  // then lo is 0 as well: the walk starts at 0
    if (!pos)
        return none;
    *beyond = true;
    return first_step(b, nn, big, lo > 0 ? 0 : to_zero / (u64)big_d + 1);
}

int main()
{
    // Both files are opened first, so "game.out" is empty whatever goes wrong later.
    int in_err = std::freopen("game.in", "r", stdin) ? 0 : errno;
    if (!std::freopen("game.out", "w", stdout))
        fail(2, "cannot open game.out", std::strerror(errno));
    if (in_err != 0)
        fail(2, "cannot open game.in", std::strerror(in_err));
    for (int i = 0; i < 4; ++i)
        d[i] = rd(i);
    for (int i = 0; i < 4; ++i)
        r[i] = rd(4 + i);
    for (int j = 0; j < 4; ++j)
        if (d[j] == 0)
            fail(2, "game.in: a modulus is 0, which has no remainder", nullptr);
    int k = 0;
    for (int j = 0; j < 4; ++j)
        if (d[j] > d[k])
            k = j;
    bool beyond = false;
    u64 t = first_pass(k, &beyond);
    if (t == none && !beyond)
        fail(1, "no solution", nullptr);
    // x = r[k] + t*d[k] within 64 bits: t at most the steps from r[k] to the end of the range.
    u64 dk = d[k] > 0 ? (u64)d[k] : 0 - (u64)d[k];
    u64 room = d[k] > 0 ? (u64)INT64_MAX - (u64)(long long)r[k] : (u64)r[k] - (u64)INT64_MIN;
    if (t == none || t > room / dk)
        fail(1, "no solution in the signed 64-bit range: the first one lies beyond it", nullptr);
    u64 x = (u64)(long long)r[k] + (d[k] > 0 ? t * dk : 0 - t * dk);
    std::printf("%" PRId64 "\n", x <= (u64)INT64_MAX ? (int64_t)x : -(int64_t)(~x) - 1);
    if (std::fflush(stdout) != 0 || std::ferror(stdout) || std::fclose(stdout) != 0)
        fail(2, "cannot write game.out", std::strerror(errno));
    return 0;
}
