// The exports called as a C caller would: last-error texts per thread, refusal
// of invalid UTF-8 and null pointers, the thread count of OpenMP.
#include "io/vanteq-c/vanteq.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace {

// Calls the exported C functions and checks their results together with the error text that each
// thread keeps for itself. A refused call returns 0 and leaves a text, which lastError then
// fetches; it has to run on the thread that made the call. Tests that depend on the text they
// start with run on a thread of their own, because a text stays in place until a later failure
// replaces it. The length that lastError checks counts the terminating null.
std::string lastError() {
    char buffer[512];
    const uint32_t length = vanteq_get_last_error_string(buffer, sizeof buffer);
    EXPECT_EQ(std::strlen(buffer) + 1, length);
    return buffer;
}

// Runs f on a thread of its own, so that it starts without a last error.
void onFreshThread(const std::function<void()>& f) { std::thread(f).join(); }

} // namespace

TEST(VanteqExports, LastErrorOfAFreshThreadIsNoError) {
    onFreshThread([] {
        char buffer[16];
        std::memset(buffer, '#', sizeof buffer);
        // The result is 11 for each buffer length: the ten characters of "<no error>" and the
        // terminating null. A caller can thus ask for the size first. Length 0 leaves no room even
        // for the null, so the '#' must survive.
        EXPECT_EQ(11u, vanteq_get_last_error_string(buffer, 0));
        EXPECT_EQ('#', buffer[0]);
        EXPECT_EQ(11u, vanteq_get_last_error_string(nullptr, 0));
        EXPECT_EQ(11u, vanteq_get_last_error_string(buffer, 5));
        // Length 5 leaves four characters and a null at index 4. Comparing seven bytes, past that
        // null, shows that the '#' at indices 5 and 6 was not overwritten.
        EXPECT_EQ(0, std::memcmp("<no \0##", buffer, 7));
        EXPECT_EQ(11u, vanteq_get_last_error_string(buffer, 1));
        EXPECT_EQ('\0', buffer[0]);
        EXPECT_EQ(11u, vanteq_get_last_error_string(buffer, 11));
        EXPECT_STREQ("<no error>", buffer);
        EXPECT_EQ(11u, vanteq_get_last_error_string(buffer, sizeof buffer));
        EXPECT_STREQ("<no error>", buffer);
    });
}

TEST(VanteqExports, InvalidUtf8PathFailsWithTheOffendingByte) {
    onFreshThread([] {
        char buffer[64];
        EXPECT_EQ(0u, vanteq_get_sqlite_cache_filename(buffer, sizeof buffer, "abc\xFF"));
        EXPECT_EQ("Invalid UTF-8 code unit at index 3: 0xff", lastError());
        // The index counts bytes, not characters: C3 A9 is one valid character of two bytes, so
        // the bad sequence starts at 2. ED A0 80 would encode the surrogate U+D800, which UTF-8
        // forbids, and its first byte is reported.
        EXPECT_EQ(0u, vanteq_get_sqlite_cache_filename_v2(buffer, sizeof buffer, "\xC3\xA9\xED\xA0\x80", 1));
        EXPECT_EQ("Invalid UTF-8 code unit at index 2: 0xed", lastError());
        // C0 AF is an overlong form of '/', and "/data/x" takes the seven bytes before it.
        EXPECT_EQ(0u, vanteq_array_open_storage(0, "/data/x\xC0\xAF"));
        EXPECT_EQ("Invalid UTF-8 code unit at index 7: 0xc0", lastError());
    });
}

TEST(VanteqExports, FailureOnOneThreadIsInvisibleOnAnother) {
    std::string seenElsewhere;
    onFreshThread([&] {
        EXPECT_EQ(0u, vanteq_get_sqlite_cache_filename(nullptr, 0, "abc\xFF"));
        // The inner thread is joined while the outer one still holds its error, so both texts
        // exist at the same time. The joins also make it safe to read seenElsewhere afterwards
        // without a lock.
        onFreshThread([&] { seenElsewhere = lastError(); });
        EXPECT_EQ("Invalid UTF-8 code unit at index 3: 0xff", lastError());
    });
    EXPECT_EQ("<no error>", seenElsewhere);
}

TEST(VanteqExports, SuccessNeverClearsTheText) {
    onFreshThread([] {
        EXPECT_EQ(0u, vanteq_array_open_storage(1, "abc\xFF"));
        vanteq_set_num_threads(2);
        vanteq_array_close_storage(0);
        // 41 is the text's 40 characters and the null.
        EXPECT_EQ(41u, vanteq_get_last_error_string(nullptr, 0));
        EXPECT_EQ("Invalid UTF-8 code unit at index 3: 0xff", lastError());
        // The second read gets the same text, since reading does not use it up.
        EXPECT_EQ("Invalid UTF-8 code unit at index 3: 0xff", lastError());
    });
}

TEST(VanteqExports, NullPointerArgumentsFailWithStatus0) {
    char buffer[8];
    // Starts at a value other than 0, so that the check after the failing call can tell an
    // untouched output from a zeroed one.
    uint64_t count = 5;
    double d = 0;
    float f = 0;
    uint32_t u = 0;
    const struct {
        std::function<uint64_t()> call;
        const char* text;
    } cases[] = {
        {[] { return vanteq_array_open_storage(0, nullptr); }, "vanteq_array_open_storage: analysis_path is a null pointer"},
        {[] { return vanteq_array_get_num_elements(1, 1, nullptr); },
         "vanteq_array_get_num_elements: num_elements is a null pointer"},
        // A null destination is judged once the handle is known (StorageExports tests it).
        {[] { return vanteq_array_read_double(~uint64_t(0), 1, nullptr); }, "invalid storage handle 18446744073709551615"},
        {[&] { return vanteq_get_sqlite_cache_filename(buffer, sizeof buffer, nullptr); },
         "vanteq_get_sqlite_cache_filename: analysis_path is a null pointer"},
        {[&] { return vanteq_get_sqlite_cache_filename_v2(buffer, sizeof buffer, nullptr, 1); },
         "vanteq_get_sqlite_cache_filename_v2: analysis_path is a null pointer"},
        {[] { return vanteq_get_sqlite_cache_filename(nullptr, 8, "/d"); },
         "vanteq_get_sqlite_cache_filename: buffer is a null pointer"},
        {[] { return vanteq_get_sqlite_cache_filename_v2(nullptr, 8, "/d", 0); },
         "vanteq_get_sqlite_cache_filename_v2: buffer is a null pointer"},
    };
    // Neighbouring cases expect different texts, so a call that left no text of its own would show
    // its predecessor's.
    for (const auto& c : cases) {
        EXPECT_EQ(0u, c.call());
        EXPECT_EQ(c.text, lastError());
    }
    // A handle that was never handed out.
    const uint64_t never = ~uint64_t(0);
    EXPECT_EQ(0, vanteq_array_get_num_elements(never, 1, &count));
    EXPECT_EQ(5u, count);
    EXPECT_EQ(0, vanteq_array_read_double(never, 1, &d));
    EXPECT_EQ(0, vanteq_array_read_float(never, 1, &f));
    EXPECT_EQ(0, vanteq_array_read_uint32(never, 1, &u));
}

// Fetching the last error is no failure of its own: a null buffer of any length gets
// nothing written and leaves the error it was asked for in place.
TEST(VanteqExports, NullBufferForTheLastErrorKeepsTheError) {
    onFreshThread([] {
        EXPECT_EQ(0u, vanteq_array_open_storage(1, "abc\xFF"));
        // The lengths lie on both sides of the 41 needed.
        for (const uint32_t length : {0u, 1u, 8u, 4096u})
            EXPECT_EQ(41u, vanteq_get_last_error_string(nullptr, length)) << length;
        EXPECT_EQ("Invalid UTF-8 code unit at index 3: 0xff", lastError());
    });
}

TEST(VanteqExports, SetNumThreadsSetsTheOpenMPTeamSize) {
    // OpenMP keeps the requested team size per calling thread, so the 3 set here ends with this
    // thread.
    onFreshThread([] {
        vanteq_set_num_threads(3);
        EXPECT_EQ(3, omp_get_max_threads());
        int team = 0;
#pragma omp parallel
        {
#pragma omp single
            // Read inside the region because the call returns 1 outside one. A single thread
            // writes team, and the others wait at the end of the construct, so there is no race.
            team = omp_get_num_threads();
        }
        EXPECT_EQ(3, team);
    });
}
