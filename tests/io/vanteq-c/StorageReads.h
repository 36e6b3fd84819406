// Reads through the storage exports shared by the end-to-end tests: the last
// error text, whole arrays sized by the count export and the cache of an
// analysis (the array ids of a spectrum's row are in tests/io/vanteq/AnalysisFixture.h).
#pragma once

#include "io/vanteq-c/vanteq.h"

#include <boost/filesystem/path.hpp>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace mivo { namespace test {

inline std::string lastError() {
    char buffer[2048];
    vanteq_get_last_error_string(buffer, sizeof buffer);
    return buffer;
}

template <class T>
int32_t readExport(uint64_t h, uint64_t id, T* dest);
template <>
inline int32_t readExport<double>(uint64_t h, uint64_t id, double* d) {
    return vanteq_array_read_double(h, id, d);
}
template <>
inline int32_t readExport<float>(uint64_t h, uint64_t id, float* d) {
    return vanteq_array_read_float(h, id, d);
}
template <>
inline int32_t readExport<uint32_t>(uint64_t h, uint64_t id, uint32_t* d) {
    return vanteq_array_read_uint32(h, id, d);
}

// Reads the array as T into a vector sized by the count export.
template <class T>
std::vector<T> readAll(uint64_t handle, uint64_t id) {
    uint64_t count = 0;
    EXPECT_EQ(1, vanteq_array_get_num_elements(handle, id, &count)) << lastError();
    std::vector<T> out(static_cast<std::size_t>(count) + 1, T(77));
    EXPECT_EQ(1, readExport<T>(handle, id, out.data())) << lastError();
    EXPECT_EQ(T(77), out.back()) << "written beyond the count";
    out.pop_back();
    return out;
}

inline std::string cacheFileOf(const boost::filesystem::path& analysis) {
    char buffer[4096];
    EXPECT_NE(0u, vanteq_get_sqlite_cache_filename(buffer, sizeof buffer, analysis.string().c_str())) << lastError();
    return buffer;
}

}} // namespace mivo::test
