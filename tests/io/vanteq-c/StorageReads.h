// Reads through the storage exports shared by the end-to-end tests: the last
// error text, whole arrays sized by the count export, the cache of an analysis
// and the array ids of a spectrum's row.
#pragma once

#include "io/vanteq-c/vanteq.h"
#include "sqlite/CppSQLite3.h"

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

template <class T> int32_t readExport(uint64_t h, uint64_t id, T* dest);
template <> inline int32_t readExport<double>(uint64_t h, uint64_t id, double* d) {
    return vanteq_array_read_double(h, id, d);
}
template <> inline int32_t readExport<float>(uint64_t h, uint64_t id, float* d) {
    return vanteq_array_read_float(h, id, d);
}
template <> inline int32_t readExport<uint32_t>(uint64_t h, uint64_t id, uint32_t* d) {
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

// The ids of a spectrum's row in the cache.
struct SpectrumIds {
    uint64_t profileMz = 0, profileIntensity = 0, lineIndex = 0, lineMz = 0;
};

inline std::string cacheFileOf(const boost::filesystem::path& analysis) {
    char buffer[4096];
    EXPECT_NE(0u, vanteq_get_sqlite_cache_filename(buffer, sizeof buffer, analysis.string().c_str())) << lastError();
    return buffer;
}

inline SpectrumIds idsOf(CppSQLite3DB& db, uint32_t spectrum) {
    CppSQLite3Query q = db.executeQuery(
        "SELECT ProfileMzId, ProfileIntensityId, LineIndexId, LineMzId FROM Spectra WHERE Id = " +
        std::to_string(spectrum));
    SpectrumIds ids;
    if (q.isAtEnd())
        return ids;
    ids.profileMz = static_cast<uint64_t>(q.columnInt64Or(0, 0));
    ids.profileIntensity = static_cast<uint64_t>(q.columnInt64Or(1, 0));
    ids.lineIndex = static_cast<uint64_t>(q.columnInt64Or(2, 0));
    ids.lineMz = static_cast<uint64_t>(q.columnInt64Or(3, 0));
    return ids;
}

}} // namespace mivo::test
