// GMP's memory: by default a failed allocation inside GMP aborts the
// process with GMP's own message. lagrange-run reports it as its own
// diagnostic and exits 1 instead.
#pragma once

namespace lagrange {

// Makes every allocation GMP cannot get end the process with
// "lagrange-run: out of memory" on standard error and status 1. GMP gives
// no way to recover inside one of its calls, so this is the whole answer.
void exit_when_gmp_runs_out();

} // namespace lagrange
