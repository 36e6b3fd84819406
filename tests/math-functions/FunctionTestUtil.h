// Helpers the function tests share: a function initialised from a knot table, and the text
// of the std::invalid_argument a call raises.
#pragma once

#include "math-functions/cfunction/CSpec1dElementFunction.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace mivo { namespace math { namespace test {

// The status of Init is left to the test, which looks at the function itself.
template <class Imp = CSpec1dElementFunction>
std::unique_ptr<Imp> build(unsigned int kind, const std::vector<double>& x, const std::vector<double>& y) {
    auto f = std::make_unique<Imp>(kind);
    int status = 0;
    f->Init(x, y, status);
    return f;
}

// "no error" when the call returns.
template <class F>
std::string messageOf(F f) {
    try {
        f();
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "no error";
}

}}} // namespace mivo::math::test
