# CMake package of the installed libvanteq.so: find_package(vanteq) gives the
# imported target vanteq::vanteq, carrying the header directory and the shared object.
include("${CMAKE_CURRENT_LIST_DIR}/vanteqTargets.cmake")
