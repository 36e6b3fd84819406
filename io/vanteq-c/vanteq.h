/* The C interface of libvanteq.so, the only way into the library: analysis paths
 * as NUL-terminated UTF-8, opened analyses as 64-bit storage handles, arrays as
 * 64-bit array ids. No export lets an error out: a status of 0 marks a failure,
 * whose text the same thread fetches with vanteq_get_last_error_string.
 *
 * Threads: a storage handle may be shared between threads; its calls then run one
 * at a time, each waiting for the one in progress, whichever thread made it. To read
 * in parallel, open one handle per thread: each has its own cache connection and view
 * of the raw file, and calls on different handles run side by side. A close
 * while another thread's call on the handle runs waits for that call, which returns
 * its full result; every later call on the handle fails with "invalid storage handle"
 * and the handle's number. */
#ifndef VANTEQ_H
#define VANTEQ_H

#include <stdint.h>

#if defined(__GNUC__)
#define VANTEQ_API __attribute__((visibility("default")))
#else
#define VANTEQ_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Opens the analysis (its directory or main file); raw_calibration non-zero uses
 * the raw files' calibration only. Returns the handle, 0 on failure. */
VANTEQ_API uint64_t vanteq_array_open_storage(int raw_calibration, const char* analysis_path);

/* Releases a handle of vanteq_array_open_storage, once a call on it that another
 * thread is running has returned; 0 and a handle already closed are accepted. */
VANTEQ_API void vanteq_array_close_storage(uint64_t handle);

/* The element count of an array; returns 1, or 0 on failure (count untouched). */
VANTEQ_API int32_t vanteq_array_get_num_elements(uint64_t handle, uint64_t array_id, uint64_t* num_elements);

/* Copy an array, converted to the element type, into dest (sized through
 * vanteq_array_get_num_elements). Return 1, also when the spectrum does not store
 * the component and nothing was written; 0 on failure. */
VANTEQ_API int32_t vanteq_array_read_double(uint64_t handle, uint64_t array_id, double* dest);
VANTEQ_API int32_t vanteq_array_read_float(uint64_t handle, uint64_t array_id, float* dest);
VANTEQ_API int32_t vanteq_array_read_uint32(uint64_t handle, uint64_t array_id, uint32_t* dest);

/* Copies as much of the calling thread's last error text as fits, NUL-terminated,
 * and returns the text's length plus 1 ("<no error>" before the first failure). */
VANTEQ_API uint32_t vanteq_get_last_error_string(char* buffer, uint32_t buffer_length);

/* Writes the file name of a valid SQLite cache of the analysis. Returns 0 on
 * failure; when the buffer is too short, writes nothing and returns the length
 * needed including the NUL; otherwise returns buffer_length. */
VANTEQ_API uint32_t vanteq_get_sqlite_cache_filename(char* buffer, uint32_t buffer_length, const char* analysis_path);
/* The same; all_variables non-zero puts every instrument variable into the cache. */
VANTEQ_API uint32_t vanteq_get_sqlite_cache_filename_v2(char* buffer, uint32_t buffer_length,
                                                        const char* analysis_path, int all_variables);

/* The number of OpenMP threads for later parallel regions of the calling thread: the most
   that one m/z batch takes. A batch takes fewer where more would not pay for themselves. */
VANTEQ_API void vanteq_set_num_threads(int num_threads);

#ifdef __cplusplus
}
#endif

#endif /* VANTEQ_H */
