#!/usr/bin/env python3
"""Example reader of an analysis through libvanteq.so (ctypes) and sqlite3 alone, the
twin of list_spectra.c: asks for the analysis's cache, takes every spectrum's array ids
from its Spectra table, reads the arrays through a storage handle, deletes the cache when
it is a temporary one, and prints the same lines, on standard output, as the C program:
  <id> rt=<seconds> MS<n> <count> profile|lines m/z <first>..<last>
On a failure it prints the failing step and the library's last error text to standard
error and exits with status 1.

usage: list_spectra.py [--library FILE] <analysis directory or main file>
The library is FILE, else the file named by the environment variable VANTEQ_LIBRARY,
else libvanteq.so.1 wherever the dynamic loader finds it (ldconfig's cache,
LD_LIBRARY_PATH).

The library writes its log records to the process's standard output unless a
configuration file beside the interpreter says otherwise, so this program moves them:
before loading the library it points file descriptor 1 at standard error and prints
its own lines to a duplicate of the original standard output.
"""
import ctypes
import os
import sqlite3
import sys
import urllib.parse

PROGRAM = "list_spectra"
QUERY = ("SELECT s.Id, s.Rt, k.MsLevel, s.ProfileMzId, s.LineMzId FROM Spectra s "
         "LEFT JOIN AcquisitionKeys k ON k.Id = s.AcquisitionKey ORDER BY s.Id")


class Failure(Exception):
    """A step that failed; the message is the line for standard error."""


def load_library(path):
    """The library with the prototypes of the exports used here (as in vanteq.h)."""
    lib = ctypes.CDLL(path)
    u64, u32, i32, cstr = ctypes.c_uint64, ctypes.c_uint32, ctypes.c_int32, ctypes.c_char_p
    prototypes = {
        "vanteq_get_sqlite_cache_filename": (u32, [cstr, u32, cstr]),
        "vanteq_array_open_storage": (u64, [ctypes.c_int, cstr]),
        "vanteq_array_close_storage": (None, [u64]),
        "vanteq_array_get_num_elements": (i32, [u64, u64, ctypes.POINTER(u64)]),
        "vanteq_array_read_double": (i32, [u64, u64, ctypes.POINTER(ctypes.c_double)]),
        "vanteq_get_last_error_string": (u32, [cstr, u32]),
    }
    for name, (restype, argtypes) in prototypes.items():
        function = getattr(lib, name)
        function.restype = restype
        function.argtypes = argtypes
    return lib


def failure(lib, what):
    """Every export reports a failure as a status of 0; its text waits for this thread."""
    text = ctypes.create_string_buffer(1024)
    lib.vanteq_get_last_error_string(text, len(text))
    return Failure("%s: %s: %s" % (PROGRAM, what, text.value.decode("utf-8", "replace")))


def cache_file_name(lib, analysis):
    """The cache file name (bytes), asking again when the buffer was too short."""
    length = 256
    while True:
        name = ctypes.create_string_buffer(length)
        needed = lib.vanteq_get_sqlite_cache_filename(name, length, analysis)
        if needed == 0:
            raise failure(lib, "the cache of the analysis")
        if needed <= length:
            return name.value
        length = needed  # too short: nothing was written, try again with the length asked for


def is_temporary_cache(cache, analysis):
    """A cache outside the directory of the analysis's main file (the analysis path itself
    when that is a directory) is a temporary one, made for this program alone."""
    main_directory = analysis if os.path.isdir(analysis) else os.path.dirname(analysis) or b"."
    try:
        return not os.path.samefile(os.path.dirname(cache) or b".", main_directory)
    except OSError:
        return False  # never delete a cache that may be the analysis's own


def read_mz(lib, storage, mz_id):
    """The count of an m/z array and its first and last value."""
    count = ctypes.c_uint64()
    if not lib.vanteq_array_get_num_elements(storage, mz_id, ctypes.byref(count)):
        raise failure(lib, "counting an array")
    if count.value == 0:
        return 0, None
    # The read takes no length: the destination holds exactly the count of this handle and id.
    mz = (ctypes.c_double * count.value)()
    if not lib.vanteq_array_read_double(storage, mz_id, mz):
        raise failure(lib, "reading m/z")
    return count.value, (mz[0], mz[-1])


def spectrum_line(lib, storage, row):
    """One line for a row of the Spectra query."""
    spectrum_id, rt, ms_level, profile_mz_id, line_mz_id = row
    kind, count, ends = None, 0, None
    # An array id is an unsigned 64-bit value stored as an SQLite (signed) integer.
    if profile_mz_id is not None:
        kind = "profile"
        count, ends = read_mz(lib, storage, profile_mz_id & 0xFFFFFFFFFFFFFFFF)
    elif line_mz_id is not None:
        kind = "lines"
        count, ends = read_mz(lib, storage, line_mz_id & 0xFFFFFFFFFFFFFFFF)
    line = "%d" % spectrum_id
    if rt is not None:
        line += " rt=%.3f" % rt
    if ms_level is not None:
        line += " MS%d" % (ms_level + 1)  # MsLevel counts from 0 for MS1
    line += " no arrays" if kind is None else " %d %s" % (count, kind)
    if ends is not None:
        line += " m/z %.4f..%.4f" % ends
    return line


def list_spectra(lib, analysis, out):
    cache = cache_file_name(lib, analysis)
    try:
        read_spectra(lib, analysis, cache, out)
    finally:
        # The library leaves a temporary cache to the caller that it returned the name to.
        if is_temporary_cache(cache, analysis):
            os.remove(cache)


def read_spectra(lib, analysis, cache, out):
    shown = cache.decode("utf-8", "replace")
    try:
        # Read-only, as a URI: the name may hold "?" or "#", and may be relative.
        db = sqlite3.connect("file:%s?mode=ro" % urllib.parse.quote(cache), uri=True)
        rows = db.execute(QUERY)
    except sqlite3.Error as e:
        raise Failure("%s: %s: %s" % (PROGRAM, shown, e))
    try:
        storage = lib.vanteq_array_open_storage(0, analysis)
        if storage == 0:
            raise failure(lib, "opening the analysis")
        try:
            for row in rows:
                print(spectrum_line(lib, storage, row), file=out)
        except sqlite3.Error as e:
            raise Failure("%s: %s: %s" % (PROGRAM, shown, e))
        finally:
            lib.vanteq_array_close_storage(storage)
    finally:
        db.close()


def main(argv):
    args = argv[1:]
    library = os.environ.get("VANTEQ_LIBRARY") or "libvanteq.so.1"
    if len(args) == 3 and args[0] == "--library":
        library, args = args[1], args[2:]
    if len(args) != 1:
        print("usage: %s [--library FILE] <analysis directory or main file>\n"
              "  FILE defaults to $VANTEQ_LIBRARY, else libvanteq.so.1 as the loader finds it"
              % argv[0], file=sys.stderr)
        return 2
    # The library's records go to file descriptor 1 by default: send them to standard
    # error and keep the original standard output for the program's own lines.
    sys.stdout.flush()
    out = os.fdopen(os.dup(1), "w")
    os.dup2(2, 1)
    try:
        lib = load_library(library)
    except OSError as e:
        print("%s: loading %s: %s" % (PROGRAM, library, e), file=sys.stderr)
        return 1
    try:
        list_spectra(lib, os.fsencode(args[0]), out)
    except Failure as e:
        out.flush()
        print(e, file=sys.stderr)
        return 1
    finally:
        out.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
