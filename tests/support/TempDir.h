// A fresh, uniquely named directory under the system temporary directory for
// one test; it and everything in it are removed when the object goes away.
#pragma once

#include <boost/filesystem/path.hpp>
#include <string>

namespace mivo { namespace test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const boost::filesystem::path& path() const { return path_; }
    boost::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    boost::filesystem::path path_;
};

// Writes bytes to a file, replacing it.
void writeFile(const boost::filesystem::path& file, const std::string& bytes);
// Reads a whole file.
std::string readFile(const boost::filesystem::path& file);

}} // namespace mivo::test
