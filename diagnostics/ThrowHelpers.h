// The one way errors leave the product code: the exception enriched with the
// throwing function, file, line and (for product code) the thread's stack trace.
#pragma once

#include "diagnostics/StackTrace.h"

#include <boost/current_function.hpp>
#include <boost/exception/exception.hpp>
#include <boost/exception/info.hpp>
#include <boost/throw_exception.hpp>

namespace mivo { namespace diag {

// Throws a clone-capable copy of e carrying function, file, line and the trace.
// An uncaptured trace is left off rather than standing in for the real error.
template <class E>
[[noreturn]] void throwWithStackTrace(const E& e, const char* function, const char* file, int line,
                                      const StackTrace& trace) {
    auto wrapped = boost::enable_error_info(e);
    wrapped << boost::throw_function(function) << boost::throw_file(file) << boost::throw_line(line);
    if (trace.captured())
        wrapped << StackTraceInfo(trace);
    throw boost::enable_current_exception(wrapped);
}

// The same for a site that has its exception at hand already: the trace is
// captured here, so its frames begin with this helper and then the site.
template <class E>
[[noreturn]] __attribute__((noinline)) void throwWithLocation(const E& e, const char* function, const char* file,
                                                              int line) {
    const StackTrace trace;
    throwWithStackTrace(e, function, file, line, trace);
}

// The location-only form used by the support libraries: function, file and line, no trace.
template <class E>
[[noreturn]] void throwLocatedWithoutTrace(const E& e, const char* function, const char* file, int line) {
    auto wrapped = boost::enable_error_info(e);
    wrapped << boost::throw_function(function) << boost::throw_file(file) << boost::throw_line(line);
    throw boost::enable_current_exception(wrapped);
}

}} // namespace mivo::diag

// Product code: captures the trace first, then builds the exception, then throws.
#define MIVO_THROW(...)                                                                            \
    do {                                                                                           \
        const ::mivo::diag::StackTrace mivo_diag_trace_;                                           \
        ::mivo::diag::throwWithStackTrace((__VA_ARGS__), BOOST_CURRENT_FUNCTION, __FILE__, __LINE__, \
                                          mivo_diag_trace_);                                       \
    } while (false)

// Product code whose site has its exception at hand: the trace is taken by the helper.
#define MIVO_THROW_WITH_LOCATION(...)                                                              \
    ::mivo::diag::throwWithLocation((__VA_ARGS__), BOOST_CURRENT_FUNCTION, __FILE__, __LINE__)

// Support libraries: function, file and line only.
#define MIVO_THROW_LOCATED(...)                                                                    \
    ::mivo::diag::throwLocatedWithoutTrace((__VA_ARGS__), BOOST_CURRENT_FUNCTION, __FILE__, __LINE__)
