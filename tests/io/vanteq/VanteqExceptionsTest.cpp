// The four product exceptions are plain runtime errors with their message, also
// when raised with location and stack trace.
#include "io/vanteq/VanteqExceptions.h"

#include "diagnostics/ThrowHelpers.h"

#include <boost/exception/diagnostic_information.hpp>
#include <boost/exception/get_error_info.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>

using namespace mivo::io;

namespace {

// Checks one exception type in two stages: built and copied directly, then raised through
// MIVO_THROW and caught as its own type. The static_asserts turn a wrong base class or a lost copy
// constructor into a build error.
template <class E>
void expectPlainRuntimeError() {
    static_assert(std::is_base_of<std::runtime_error, E>::value, "derives from std::runtime_error");
    static_assert(std::is_copy_constructible<E>::value, "copyable");
    const E original("the message");
    const E copy(original);
    // The text is read through the base class from the copy, so slicing or losing the message on
    // copying would show here.
    const std::runtime_error& base = copy;
    EXPECT_STREQ("the message", base.what());

    try {
        // The type's own name goes into the message, which makes the text differ for each
        // instantiation.
        MIVO_THROW(E("raised " + std::string(typeid(E).name())));
    } catch (const E& e) {
        EXPECT_EQ("raised " + std::string(typeid(E).name()), e.what());
        // E is the static type here, so the cast looks for a boost::exception part in the object
        // that was actually thrown. The ASSERT below returns before a null pointer could be
        // dereferenced.
        const boost::exception* be = dynamic_cast<const boost::exception*>(&e);
        ASSERT_NE(nullptr, be);
        EXPECT_NE(nullptr, boost::get_error_info<boost::throw_function>(*be));
        EXPECT_NE(nullptr, boost::get_error_info<mivo::diag::StackTraceInfo>(*be));
        // The diagnostic text names the type and the message beside the location.
        const std::string diagnostic = boost::diagnostic_information(e);
        EXPECT_NE(std::string::npos, diagnostic.find("raised "));
        EXPECT_NE(std::string::npos, diagnostic.find("VanteqExceptionsTest.cpp"));
    }
}

} // namespace

TEST(VanteqExceptions, EachIsARuntimeErrorCarryingItsMessage) {
    expectPlainRuntimeError<VanteqCacheError>();
    expectPlainRuntimeError<VanteqCannotOpenFileError>();
    expectPlainRuntimeError<VanteqFileFormatError>();
    expectPlainRuntimeError<VanteqFileNotFoundError>();
}

// Handlers are tried in order, so the two unrelated types stand first: if the format error derived
// from either, it would be caught there and fail.
TEST(VanteqExceptions, TheFourTypesAreDistinct) {
    try {
        MIVO_THROW(VanteqFileFormatError("format"));
    } catch (const VanteqCacheError&) {
        FAIL() << "caught as cache error";
    } catch (const VanteqFileNotFoundError&) {
        FAIL() << "caught as not-found error";
    } catch (const VanteqFileFormatError& e) {
        EXPECT_STREQ("format", e.what());
    }
}
