/* A C caller of libvanteq.so that knows nothing but the public header: calls every
 * export and checks the results a C program can rely on before any analysis exists. */
#include "vanteq.h"

#include <stdio.h>
#include <string.h>

static int failures = 0;

static void check(int condition, const char* what) {
    if (!condition) {
        fprintf(stderr, "FAILED: %s\n", what);
        ++failures;
    }
}

static int lastErrorIs(const char* expected) {
    char buffer[256];
    uint32_t length = vanteq_get_last_error_string(buffer, (uint32_t)sizeof buffer);
    return length == strlen(expected) + 1 && strcmp(buffer, expected) == 0;
}

int main(void) {
    char buffer[64];
    uint64_t count = 7;
    double d = 0.0;
    float f = 0.0f;
    uint32_t u = 0;
    uint64_t handle;

    memset(buffer, '#', sizeof buffer);
    check(vanteq_get_last_error_string(buffer, 0) == 11 && buffer[0] == '#', "length query writes nothing");
    check(vanteq_get_last_error_string(buffer, 5) == 11 && memcmp(buffer, "<no \0", 5) == 0, "truncated text");
    check(lastErrorIs("<no error>"), "no error before the first failure");

    check(vanteq_get_sqlite_cache_filename(buffer, (uint32_t)sizeof buffer, "abc\xFF") == 0, "invalid UTF-8 fails");
    check(lastErrorIs("Invalid UTF-8 code unit at index 3: 0xff"), "invalid UTF-8 text");
    check(vanteq_get_sqlite_cache_filename_v2(buffer, (uint32_t)sizeof buffer, "/nowhere/analysis.d", 1) == 0,
          "cache file name fails without a cache");
    check(vanteq_get_sqlite_cache_filename(NULL, 8, "/nowhere/analysis.d") == 0, "null buffer fails");

    handle = vanteq_array_open_storage(0, "/nowhere/analysis.d");
    check(handle == 0, "open storage fails");
    check(vanteq_array_open_storage(1, NULL) == 0, "null path fails");
    check(vanteq_array_get_num_elements(handle, 0x4200000000000000ULL, &count) == 0 && count == 7,
          "count fails and leaves the output");
    check(vanteq_array_get_num_elements(handle, 1, NULL) == 0, "null count fails");
    check(vanteq_array_read_double(handle, 0x4300000000000000ULL, &d) == 0, "read double fails");
    check(vanteq_array_read_float(handle, 0x4300000000000000ULL, &f) == 0, "read float fails");
    check(vanteq_array_read_uint32(handle, 0x4200000000000000ULL, &u) == 0, "read uint32 fails");
    check(vanteq_array_read_double(handle, 1, NULL) == 0, "null destination fails");
    vanteq_array_close_storage(handle);
    vanteq_set_num_threads(2);
    check(vanteq_get_last_error_string(NULL, 0) > 1, "a failure's text stays after successes");

    if (failures == 0)
        printf("all exports called from C\n");
    return failures == 0 ? 0 : 1;
}
