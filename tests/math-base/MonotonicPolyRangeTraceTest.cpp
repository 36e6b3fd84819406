// The TRACE records of the monotonic range: the test program's logger set-up
// (tests/support/logging) writes the range's logger at TRACE to standard output, which
// the test captures around one call.
#include "math-base/MonotonicPolyRange.h"
#include "tests/support/CapturedOutput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mivo { namespace math { namespace {

std::vector<std::string> messagesOf(const std::string& output) {
    // Each line ends with "<logger name>: <message>".
    const std::string marker = "mivo.math.monotonicPolyRange: ";
    std::vector<std::string> messages;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        const std::string line = output.substr(start, end - start);
        const std::size_t at = line.find(marker);
        messages.push_back(at == std::string::npos ? "unexpected line: " + line : line.substr(at + marker.size()));
        start = end + 1;
    }
    return messages;
}

TEST(MonotonicPolyRangeTrace, LogsPolynomialDerivativeAndRealRootsAtTrace) {
    const std::vector<double> c{0, -3, 0, 1}; // x^3 - 3x
    const vigra::Polynomial<double> f(c.begin(), 3);
    test::CapturedOutput out(1);
    const auto range = monotonicPolyRange(f, 2.0);
    const std::string text = out.finish();
    EXPECT_EQ(range.first, 1.0);
    const std::vector<std::string> messages = messagesOf(text);
    ASSERT_EQ(messages.size(), 3u) << text;
    EXPECT_EQ(messages[0], "f(x) poly: 0 -3 0 1");
    EXPECT_EQ(messages[1], "f'(x) poly: -3 0 3");
    // The roots in the order the eigenvalue routine returns them, each followed by a blank.
    EXPECT_TRUE(messages[2] == "Real roots: 1 -1 " || messages[2] == "Real roots: -1 1 ") << messages[2];
    EXPECT_NE(text.find("[TRACE] mivo.math.monotonicPolyRange: f(x) poly: "), std::string::npos) << text;
}

TEST(MonotonicPolyRangeTrace, PolynomialWithoutRealRootsLogsAnEmptyRootList) {
    const std::vector<double> c{5, 2}; // 2x + 5: constant derivative, no root search
    const vigra::Polynomial<double> f(c.begin(), 1);
    test::CapturedOutput out(1);
    monotonicPolyRange(f, 0.0);
    const std::vector<std::string> messages = messagesOf(out.finish());
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], "f(x) poly: 5 2");
    EXPECT_EQ(messages[1], "f'(x) poly: 2");
    EXPECT_EQ(messages[2], "Real roots: ");
}

}}} // namespace mivo::math
