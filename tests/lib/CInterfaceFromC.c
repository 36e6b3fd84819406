/* A C caller of libvanteq.so that knows nothing but the public header: calls every
 * export and checks the results a C program can rely on before any analysis exists;
 * given an analysis, an array id and the array's values, also opens, counts and reads it. */
#include "vanteq.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Counts failed checks instead of stopping at the first one, so a single run reports all of them;
   main turns a non-zero count into exit status 1. */
static int failures = 0;

/* Returns to the caller even on failure, so code that depends on the checked condition must test
   it again itself, as readAnalysis does with the handle and the buffer. */
static void check(int condition, const char* what) {
    if (!condition) {
        fprintf(stderr, "FAILED: %s\n", what);
        ++failures;
    }
}

/* The returned length includes the terminating NUL, hence the + 1: "<no error>" has 10 characters
   and counts as 11. */
static int lastErrorIs(const char* expected) {
    char buffer[256];
    uint32_t length = vanteq_get_last_error_string(buffer, (uint32_t)sizeof buffer);
    return length == strlen(expected) + 1 && strcmp(buffer, expected) == 0;
}

static void printLastError(void) {
    char text[1024];
    vanteq_get_last_error_string(text, (uint32_t)sizeof text);
    fprintf(stderr, "last error: %s\n", text);
}

/* argv: analysis path, array id, then the values the array must read as. */
static void readAnalysis(int argc, char** argv) {
    /* Base 0 accepts decimal as well as a 0x prefix, the form in which WriteProfileAnalysis prints
       the id. */
    const uint64_t id = strtoull(argv[2], NULL, 0);
    /* Program name, path and id take three entries, so an argc of 8 means five values. */
    const uint64_t expected = (uint64_t)(argc - 3);
    uint64_t count = 0;
    uint64_t i;
    int32_t status;
    double* values;
    uint64_t handle = vanteq_array_open_storage(0, argv[1]);

    check(handle != 0, "the analysis opens");
    if (handle == 0) {
        printLastError();
        return;
    }
    check(vanteq_array_get_num_elements(handle, id, &count) == 1 && count == expected, "the array's count");
    if (count != expected) {
        printLastError();
        vanteq_array_close_storage(handle);
        return;
    }
    /* The extra element holds the guard value, and it keeps the requested size above zero when the
       count is 0. */
    values = malloc((size_t)(count + 1) * sizeof *values);
    check(values != NULL, "room for the values");
    if (values == NULL) {
        vanteq_array_close_storage(handle);
        return;
    }
    /* The guard sits directly behind the last element; a read that stores more than count doubles
       overwrites it and fails the check below. */
    values[count] = -77.0;
    status = vanteq_array_read_double(handle, id, values);
    check(status == 1, "the array reads");
    /* Values are compared only after a successful read, since malloc leaves the buffer
       uninitialised. */
    for (i = 0; status == 1 && i < count; ++i)
        check(values[i] == strtod(argv[3 + i], NULL), "a value as stored");
    check(values[count] == -77.0, "nothing written beyond the count");
    if (status != 1)
        printLastError();
    free(values);
    vanteq_array_close_storage(handle);
    printf("read %llu values of array %s: status %d\n", (unsigned long long)count, argv[2], (int)status);
}

int main(int argc, char** argv) {
    char buffer[64];
    uint64_t count = 7;
    double d = 0.0;
    float f = 0.0f;
    uint32_t u = 0;
    uint64_t handle;

    memset(buffer, '#', sizeof buffer);
    check(vanteq_get_last_error_string(buffer, 0) == 11 && buffer[0] == '#', "length query writes nothing");
    /* Five bytes leave room for four characters and the NUL, while the result is still the full
       length of 11. */
    check(vanteq_get_last_error_string(buffer, 5) == 11 && memcmp(buffer, "<no \0", 5) == 0, "truncated text");
    /* Has to run before the calls below that are meant to fail, because a failure's text stays
       until the end of main. */
    check(lastErrorIs("<no error>"), "no error before the first failure");

    /* The bytes "abc" occupy indexes 0 to 2, so the bad byte is reported at index 3. */
    check(vanteq_get_sqlite_cache_filename(buffer, (uint32_t)sizeof buffer, "abc\xFF") == 0, "invalid UTF-8 fails");
    check(lastErrorIs("Invalid UTF-8 code unit at index 3: 0xff"), "invalid UTF-8 text");
    check(vanteq_get_sqlite_cache_filename_v2(buffer, (uint32_t)sizeof buffer, "/nowhere/analysis.d", 1) == 0,
          "cache file name fails without a cache");
    check(vanteq_get_sqlite_cache_filename(NULL, 8, "/nowhere/analysis.d") == 0, "null buffer fails");

    handle = vanteq_array_open_storage(0, "/nowhere/analysis.d");
    check(handle == 0, "open storage fails");
    check(vanteq_array_open_storage(1, NULL) == 0, "null path fails");
    /* The handle is the 0 of the failed open. The count was preset to 7, so an output written
       despite the failure would show. */
    check(vanteq_array_get_num_elements(handle, 0x4200000000000000ULL, &count) == 0 && count == 7,
          "count fails and leaves the output");
    check(vanteq_array_get_num_elements(handle, 1, NULL) == 0, "null count fails");
    check(vanteq_array_read_double(handle, 0x4300000000000000ULL, &d) == 0, "read double fails");
    check(vanteq_array_read_float(handle, 0x4300000000000000ULL, &f) == 0, "read float fails");
    check(vanteq_array_read_uint32(handle, 0x4200000000000000ULL, &u) == 0, "read uint32 fails");
    check(vanteq_array_read_double(handle, 1, NULL) == 0, "null destination fails");
    vanteq_array_close_storage(handle);
    vanteq_set_num_threads(2);
    /* A length of 1 would be an empty text with its NUL; anything above that means a message is
       still there. */
    check(vanteq_get_last_error_string(NULL, 0) > 1, "a failure's text stays after successes");

    /* Without arguments the analysis part is skipped; a path and an id alone mean an array
       expected to be empty. */
    if (argc >= 3)
        readAnalysis(argc, argv);

    if (failures == 0)
        printf("all exports called from C\n");
    return failures == 0 ? 0 : 1;
}
