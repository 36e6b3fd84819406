// Helpers shared by the compressor tests: byte vectors from literals, compression into a
// vector, and a check that a failing call fails fast with a given text.
#pragma once

#include "io/vanteq/compression/ICompressor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace mivo { namespace test {

inline std::vector<std::uint8_t> bytes(std::initializer_list<int> values) {
    std::vector<std::uint8_t> out;
    for (int v : values)
        out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

inline std::vector<std::uint8_t> compressInt32(compression::ICompressor& c, const std::vector<std::int32_t>& v) {
    std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    static const std::int32_t none = 0; // a valid address also for no values
    c.CompressInt32(v.empty() ? &none : v.data(), static_cast<std::uint32_t>(v.size()), &data, &size);
    return std::vector<std::uint8_t>(data, data + size);
}

inline std::vector<std::uint8_t> compressUInt32(compression::ICompressor& c, const std::vector<std::uint32_t>& v) {
    std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    static const std::uint32_t none = 0;
    c.CompressUInt32(v.empty() ? &none : v.data(), static_cast<std::uint32_t>(v.size()), &data, &size);
    return std::vector<std::uint8_t>(data, data + size);
}

// Runs call, which must throw an exception of type E whose what() is text (or begins
// with it when prefixOnly), within seconds, not minutes.
template <class E>
void expectFailsFast(const std::function<void()>& call, const std::string& text, bool prefixOnly = false) {
    const auto start = std::chrono::steady_clock::now();
    try {
        call();
        ADD_FAILURE() << "no exception, expected: " << text;
    } catch (const E& e) {
        const std::string what = e.what();
        if (prefixOnly)
            EXPECT_EQ(what.substr(0, text.size()), text);
        else
            EXPECT_EQ(what, text);
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 10000) << text;
}

}} // namespace mivo::test
