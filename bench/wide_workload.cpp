// Writes one benchmark case whose denominators are far too wide for 64
// bits, then the final 0: POINTS distinct x over the whole 32-bit range
// with y over it too ("full", seeded), or x = 0, 1, ..., POINTS - 1 with
// D_i = +-i!(POINTS-1-i)! ("consecutive"). The same seed gives the same
// bytes on every machine.
//
//   wide_workload full|consecutive POINTS [SEED]

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_set>

#include "bench/random.hpp"

namespace {

bool parse(std::string_view text, long& value)
{
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value > 0;
}

std::string full_range(long points, Random& random)
{
    std::unordered_set<std::int32_t> used;
    std::string text = std::to_string(points) + '\n';
    while (static_cast<long>(used.size()) < points) {
        std::int32_t x = random.any_int32();
        if (used.insert(x).second)
            text += std::to_string(x) + ' ' + std::to_string(random.any_int32()) + '\n';
    }
    return text;
}

std::string consecutive(long points, Random& random)
{
    std::string text = std::to_string(points) + '\n';
    for (long x = 0; x < points; ++x)
        text += std::to_string(x) + ' ' + std::to_string(random.any_int32()) + '\n';
    return text;
}

} // namespace

int main(int argc, char* argv[])
{
    long points = 0;
    long seed = 1;
    const std::string_view kind = argc > 1 ? argv[1] : "";
    if (argc < 3 || argc > 4 || (kind != "full" && kind != "consecutive") ||
        !parse(argv[2], points) || points > (1L << 24) || (argc == 4 && !parse(argv[3], seed))) {
        std::fprintf(stderr, "usage: wide_workload full|consecutive POINTS [SEED]\n");
        return 2;
    }
    Random random{static_cast<std::uint64_t>(seed)};
    const std::string text =
        (kind == "full" ? full_range(points, random) : consecutive(points, random)) + "0\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
