// The message of the exception of type E that a call raises, for tests that
// pin exact error texts; "<no error>" when it returns normally. An exception
// of another type passes through and fails the test.
#pragma once

#include <functional>
#include <string>

namespace mivo { namespace test {

template <class E>
std::string errorTextOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const E& e) {
        return e.what();
    }
    return "<no error>";
}

}} // namespace mivo::test
