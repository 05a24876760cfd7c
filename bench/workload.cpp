// Writes a deterministic benchmark input: `cases` cases of `points` points
// each, distinct x in [-100, 100] and y in [-1000000, 1000000], then the
// final 0. The same seed gives the same bytes on every machine.
//
//   workload CASES POINTS [SEED]

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "bench/random.hpp"

namespace {

long argument(const char* text, const char* name)
{
    long value = 0;
    std::string_view s(text);
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (error != std::errc() || end != s.data() + s.size() || value < 0) {
        std::fprintf(stderr, "workload: bad %s '%s'\n", name, text);
        std::exit(2);
    }
    return value;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: workload CASES POINTS [SEED]\n");
        return 2;
    }
    long cases = argument(argv[1], "case count");
    long points = argument(argv[2], "point count");
    if (points < 1 || points > 201) {
        std::fprintf(stderr, "workload: points must be 1 to 201 for distinct x in [-100, 100]\n");
        return 2;
    }
    Random random{argc == 4 ? static_cast<std::uint64_t>(argument(argv[3], "seed")) : 1};

    std::string text;
    for (long c = 0; c < cases; ++c) {
        // A partial Fisher-Yates shuffle of -100..100 picks distinct x.
        long xs[201];
        for (long i = 0; i < 201; ++i)
            xs[i] = i - 100;
        text += std::to_string(points) + '\n';
        for (long i = 0; i < points; ++i) {
            long pick = random.between(i, 200);
            std::swap(xs[i], xs[pick]);
            text += std::to_string(xs[i]) + ' ' +
                    std::to_string(random.between(-1'000'000, 1'000'000)) + '\n';
        }
        if (text.size() > (1 << 20)) {
            std::fwrite(text.data(), 1, text.size(), stdout);
            text.clear();
        }
    }
    text += "0\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
