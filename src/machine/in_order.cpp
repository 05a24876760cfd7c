#include "machine/in_order.hpp"

#include <sched.h>

namespace lagrange::machine {

std::size_t available_cores()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) != 0)
        return 1;
    const int count = CPU_COUNT(&cores);
    return count > 0 ? static_cast<std::size_t>(count) : 1;
}

} // namespace lagrange::machine
