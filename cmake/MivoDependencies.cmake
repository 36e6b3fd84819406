# Every dependency comes from a Debian package (scripts/install-deps.sh).
find_package(Threads REQUIRED)
find_package(Boost 1.74 REQUIRED COMPONENTS
  filesystem system thread regex locale date_time iostreams stacktrace_backtrace)
find_package(SQLite3 REQUIRED)
find_package(ZLIB REQUIRED)
# The faster inflate of whole zlib streams; Debian's package has no CMake config of its own.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
find_package(OpenMP REQUIRED COMPONENTS CXX)
find_package(LAPACK REQUIRED)

# Boost.Stacktrace with file and line information through gcc's libbacktrace.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libbacktrace.a
                OUTPUT_VARIABLE MIVO_LIBBACKTRACE OUTPUT_STRIP_TRAILING_WHITESPACE)
set(MIVO_BACKTRACE_INCLUDE "")
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # clang (the fuzz build) finds gcc's library but not its header: the header comes
  # last in the search so that gcc's other headers cannot shadow clang's.
  execute_process(COMMAND gcc -print-file-name=include
                  OUTPUT_VARIABLE MIVO_BACKTRACE_INCLUDE OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
add_library(mivo_stacktrace_backend INTERFACE)
target_compile_definitions(mivo_stacktrace_backend INTERFACE BOOST_STACKTRACE_USE_BACKTRACE)
target_link_libraries(mivo_stacktrace_backend INTERFACE
  Boost::stacktrace_backtrace ${MIVO_LIBBACKTRACE} ${CMAKE_DL_LIBS})
if(MIVO_BACKTRACE_INCLUDE)
  target_compile_options(mivo_stacktrace_backend INTERFACE -idirafter ${MIVO_BACKTRACE_INCLUDE})
endif()

if(MIVO_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
