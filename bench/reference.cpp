// The straightforward way to write the same programs, kept only to measure
// lagrange against: scanf("%d") for input, puts and printf for each line,
// denominators in 64 bits. It is right only for well-formed input whose
// denominators fit in 32 bits, which is what the benchmark workload holds.

#include <cstdio>

namespace {

int x[201];
int y[201];

void num(long long v)
{
    if (v < 0)
        std::printf("NUM %lld\nINV\n", -v);
    else
        std::printf("NUM %lld\n", v);
}

void program(int n)
{
    if (n < 0) {
        std::puts("POP");
        std::puts("END\n");
        return;
    }
    if (n == 1) {
        std::puts("POP");
        num(y[0]);
        std::puts("END\n");
        return;
    }
    for (int i = 0; i < n; ++i) {
        std::puts("DUP");
        for (int j = 0; j < n; ++j) {
            if (j == i)
                continue;
            std::puts("DUP");
            num(x[j]);
            std::puts("SUB");
            std::puts("SWP");
        }
        std::puts("POP");
        for (int k = 0; k < n - 2; ++k)
            std::puts("MUL");
        long long d = 1;
        for (int j = 0; j < n; ++j)
            if (j != i)
                d *= static_cast<long long>(x[i]) - x[j];
        num(d);
        std::puts("DIV");
        std::printf("NUM %d\n", y[i]);
        std::puts("MUL");
        std::puts("SWP");
    }
    std::puts("POP");
    for (int k = 0; k < n - 1; ++k)
        std::puts("ADD");
    std::puts("END\n");
}

} // namespace

int main()
{
    int n = 0;
    while (std::scanf("%d", &n) == 1 && n != 0) {
        for (int i = 0; i < n && i < 201; ++i)
            if (std::scanf("%d%d", &x[i], &y[i]) != 2)
                return 1;
        program(n);
    }
    return 0;
}
