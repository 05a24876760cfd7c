// What both tools' `main` does: take GMP's memory, then hand the command
// line and the standard streams to the tool.
#pragma once

#include <span>
#include <string_view>

#include "common/stream.hpp"

namespace lagrange {

// A tool as a whole: its command line (without its name) and its three
// ends in, its exit status out.
using Tool = int (*)(std::span<const std::string_view> args, Source& in, Sink& out, Sink& err);

// Runs `tool`, called `name` in messages, on the command line `argv`
// and the standard streams; returns the exit status.
int enter(int argc, char* argv[], std::string_view name, Tool tool);

} // namespace lagrange
