/* Example reader of an analysis through libvanteq.so and SQLite alone: asks for the
 * analysis's cache, takes every spectrum's array ids from its Spectra table, reads
 * the arrays through a storage handle, and deletes the cache when it is a temporary
 * one. Prints one line per spectrum:
 *   <id> rt=<seconds> MS<n> <count> profile|lines m/z <first>..<last>
 * Build: cc -std=c99 list_spectra.c $(pkg-config --cflags --libs vanteq sqlite3) */
#define _POSIX_C_SOURCE 200809L /* stat */

#include <vanteq.h>

#include <sqlite3.h>

#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

/* Every export reports a failure as a status of 0; its text waits for this thread. */
static int fail(const char* what) {
    char text[1024];
    vanteq_get_last_error_string(text, (uint32_t)sizeof text);
    fprintf(stderr, "list_spectra: %s: %s\n", what, text);
    return 1;
}

/* Room for count elements of a size; ends the program when there is none. */
static void* allocate(uint64_t count, size_t size) {
    void* p = count <= SIZE_MAX / size ? malloc((size_t)count * size) : NULL;
    if (p == NULL) {
        fprintf(stderr, "list_spectra: out of memory\n");
        exit(1);
    }
    return p;
}

/* The cache file name, in a buffer the caller frees; NULL on failure. */
static char* cacheFileName(const char* analysis) {
    uint32_t length = 256;
    for (;;) {
        char* name = allocate(length, 1);
        uint32_t needed = vanteq_get_sqlite_cache_filename(name, length, analysis);
        if (needed != 0 && needed <= length)
            return name;
        free(name);
        if (needed == 0)
            return NULL;
        length = needed; /* too short: nothing was written, try again with the length asked for */
    }
}

/* The directory part of a path (".", when it has none), in a buffer the caller frees. */
static char* parentOf(const char* path) {
    const char* slash = strrchr(path, '/');
    size_t length = slash == NULL || slash == path ? 1 : (size_t)(slash - path);
    char* parent = allocate(length + 1, 1);
    memcpy(parent, slash == NULL ? "." : path, length);
    parent[length] = '\0';
    return parent;
}

/* Whether two paths name different directories; not when either cannot be looked at. */
static int otherDirectory(const char* a, const char* b) {
    struct stat sa, sb;
    return stat(a, &sa) == 0 && stat(b, &sb) == 0 && (sa.st_dev != sb.st_dev || sa.st_ino != sb.st_ino);
}

/* A cache outside the directory of the analysis's main file (the analysis path itself
 * when that is a directory) is a temporary one, made for this program alone. */
static int isTemporaryCache(const char* cache, const char* analysis) {
    struct stat found;
    char* cacheDirectory = parentOf(cache);
    char* mainDirectory = stat(analysis, &found) == 0 && S_ISDIR(found.st_mode) ? NULL : parentOf(analysis);
    int temporary = otherDirectory(cacheDirectory, mainDirectory != NULL ? mainDirectory : analysis);
    free(cacheDirectory);
    free(mainDirectory);
    return temporary;
}

/* Frees the cache's name, deleting the cache first when it is a temporary one: the
 * library leaves such a cache to the caller that it returned the name to. */
static void releaseCache(char* cache, const char* analysis) {
    if (isTemporaryCache(cache, analysis))
        remove(cache);
    free(cache);
}

/* What a line shows of a spectrum's arrays. */
struct Points {
    const char* kind; /* "profile", "lines", or NULL: the spectrum stores no arrays */
    uint64_t count;
    double first, last;
};

/* Counts and reads the m/z array of an id, keeping its first and last value. */
static int readMz(uint64_t storage, uint64_t mzId, struct Points* points) {
    double* mz;
    if (!vanteq_array_get_num_elements(storage, mzId, &points->count))
        return fail("counting an array");
    if (points->count == 0)
        return 0;
    mz = allocate(points->count, sizeof *mz);
    if (!vanteq_array_read_double(storage, mzId, mz)) {
        free(mz);
        return fail("reading m/z");
    }
    points->first = mz[0];
    points->last = mz[points->count - 1];
    free(mz);
    return 0;
}

/* One line for the current row of the Spectra query; nothing when its arrays fail. */
static int printSpectrum(uint64_t storage, sqlite3_stmt* row) {
    struct Points points = {NULL, 0, 0.0, 0.0};
    /* An array id is an unsigned 64-bit value stored as an SQLite integer. */
    if (sqlite3_column_type(row, 3) != SQLITE_NULL) {
        points.kind = "profile";
        if (readMz(storage, (uint64_t)sqlite3_column_int64(row, 3), &points) != 0)
            return 1;
    } else if (sqlite3_column_type(row, 4) != SQLITE_NULL) {
        points.kind = "lines";
        if (readMz(storage, (uint64_t)sqlite3_column_int64(row, 4), &points) != 0)
            return 1;
    }
    printf("%" PRId64, (int64_t)sqlite3_column_int64(row, 0));
    if (sqlite3_column_type(row, 1) != SQLITE_NULL)
        printf(" rt=%.3f", sqlite3_column_double(row, 1));
    if (sqlite3_column_type(row, 2) != SQLITE_NULL)
        printf(" MS%d", sqlite3_column_int(row, 2) + 1); /* MsLevel counts from 0 for MS1 */
    if (points.kind == NULL)
        printf(" no arrays");
    else
        printf(" %" PRIu64 " %s", points.count, points.kind);
    if (points.count != 0)
        printf(" m/z %.4f..%.4f", points.first, points.last);
    printf("\n");
    return 0;
}

int main(int argc, char** argv) {
    static const char* const query =
        "SELECT s.Id, s.Rt, k.MsLevel, s.ProfileMzId, s.LineMzId FROM Spectra s "
        "LEFT JOIN AcquisitionKeys k ON k.Id = s.AcquisitionKey ORDER BY s.Id";
    char* cache;
    sqlite3* db = NULL;
    sqlite3_stmt* rows = NULL;
    uint64_t storage;
    int status = 0;
    int step = SQLITE_DONE;

    if (argc != 2) {
        fprintf(stderr, "usage: %s <analysis directory or main file>\n", argv[0]);
        return 2;
    }
    cache = cacheFileName(argv[1]);
    if (cache == NULL)
        return fail("the cache of the analysis");
    if (sqlite3_open_v2(cache, &db, SQLITE_OPEN_READONLY, NULL) != SQLITE_OK ||
        sqlite3_prepare_v2(db, query, -1, &rows, NULL) != SQLITE_OK) {
        fprintf(stderr, "list_spectra: %s: %s\n", cache, db != NULL ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        releaseCache(cache, argv[1]);
        return 1;
    }
    storage = vanteq_array_open_storage(0, argv[1]);
    if (storage == 0)
        status = fail("opening the analysis");
    while (status == 0 && (step = sqlite3_step(rows)) == SQLITE_ROW)
        status = printSpectrum(storage, rows);
    if (status == 0 && step != SQLITE_DONE) {
        fprintf(stderr, "list_spectra: %s: %s\n", cache, sqlite3_errmsg(db));
        status = 1;
    }
    vanteq_array_close_storage(storage);
    sqlite3_finalize(rows);
    sqlite3_close(db);
    releaseCache(cache, argv[1]);
    return status;
}
