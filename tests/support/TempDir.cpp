// Temporary directories and whole-file helpers for tests.
#include "tests/support/TempDir.h"

#include <boost/filesystem/operations.hpp>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = boost::filesystem;

namespace mivo { namespace test {

// The random part of the name, sixteen hexadecimal digits, keeps parallel test runs apart; the
// file helpers below throw std::runtime_error when a file cannot be opened.
TempDir::TempDir()
    : path_(fs::temp_directory_path() / fs::unique_path("mivo-test-%%%%-%%%%-%%%%-%%%%")) {
    fs::create_directories(path_);
}

TempDir::~TempDir() {
    // With an error code remove_all reports failure without throwing, which matters in a
    // destructor.
    boost::system::error_code ec;
    fs::remove_all(path_, ec);
}

void writeFile(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file.string(), std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + file.string());
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file.string(), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    // Reading through streambuf iterators skips no whitespace.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}} // namespace mivo::test
