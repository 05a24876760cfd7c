// Tables of small programs run in one domain: each case's line of values,
// and its fault on standard error or none.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/harness.hpp"

namespace lagrange::testing {

struct DomainCase {
    std::string body; // the program's lines before END
    std::vector<std::string_view> xs;
    std::string value;   // the line the program gives
    std::string fault{}; // what standard error gets, if the program faults
};

// The program with END and the empty line after it.
inline std::string program(const std::string& body)
{
    return body + (body.empty() ? "" : "\n") + "END\n\n";
}

// Runs each case with --domain=`domain`: its line, and its fault or none.
inline void check_cases(const std::vector<DomainCase>& cases, std::string_view domain)
{
    const std::string option = "--domain=" + std::string(domain);
    for (const DomainCase& c : cases) {
        std::vector<std::string_view> args{option};
        args.insert(args.end(), c.xs.begin(), c.xs.end());
        const auto ran = run_programs(program(c.body), args);
        EXPECT_EQ(ran.status, c.fault.empty() ? 0 : 1) << domain << ": " << c.body;
        EXPECT_EQ(ran.err, c.fault) << domain << ": " << c.body;
        EXPECT_EQ(ran.out, c.value + "\n") << domain << ": " << c.body;
    }
}

// The message of a DIV fault `why` at X = x, on the program's second line.
inline std::string div_fault(std::string_view why, std::string_view x)
{
    return "lagrange-run: line 2: DIV " + std::string(why) + " at X = " + std::string(x) + "\n";
}

} // namespace lagrange::testing
