// The filter: cases in, one program per case out.
#pragma once

#include <span>
#include <string_view>

#include "common/files.hpp"
#include "common/stream.hpp"

namespace lagrange::generator {

// Reads each operand in turn as a stream of cases up to its final count of
// 0, and writes one program per case to `out`, with diagnostics on `err`.
// An operand "-" is standard input, `in`; any other is a file, opened by
// `open`; with no operand, `in` is read alone. A message about an operand
// names it, "-" too, and one about standard input alone names none.
// Each "-" reads `in` from where the last one left it: just past its
// final count if `in` can take back what was read beyond.
// A file that cannot be opened or read, or whose cases are bad, ends
// there, and the run goes on with the next operand; memory running out
// or a failed write ends the run. Returns the exit status: 0, or 1 if
// any operand or the run ended so.
int filter(std::span<const std::string_view> operands, Source& in, const Open& open, Sink& out,
           Sink& err);

} // namespace lagrange::generator
