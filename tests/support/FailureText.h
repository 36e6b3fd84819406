// The message of what a test step raises, so a table of cases can compare failure
// texts with one EXPECT_EQ.
#pragma once

#include <exception>
#include <functional>
#include <string>

namespace mivo { namespace test {

// The what() of the std::exception f raises; "no failure" when it returns.
inline std::string failureOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no failure";
}

}} // namespace mivo::test
