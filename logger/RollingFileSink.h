// The log file sink: appends every line to one file and, before a line is
// written, moves a file grown beyond the size limit to a numbered backup; the file
// path may name the executable's and the user's directories, the process id and
// environment variables through placeholders.
#pragma once

#include "logger/Sink.h"

#include <boost/filesystem/fstream.hpp>
#include <boost/filesystem/path.hpp>
#include <boost/optional.hpp>
#include <boost/property_tree/ptree.hpp>
#include <boost/thread/mutex.hpp>

#include <cstdint>
#include <string>

namespace mivo { namespace logging { namespace impl {

class RollingFileSink : public ISink {
public:
    enum RollingType : std::int32_t { ResetOldest = 0, SteadyRotate = 1 };

    // Reads file-path, max-file-size, max-backups and rolling-type from the
    // element's children and opens the file; raises when it cannot.
    explicit RollingFileSink(const boost::property_tree::ptree& element);
    ~RollingFileSink() override;

    void write(const LogEvent& event) override;

    const std::string& path() const { return path_; }
    std::int64_t maxFileSize() const { return maxFileSize_; }
    std::int32_t maxBackups() const { return maxBackups_; }
    RollingType rollingType() const { return rollingType_; }

private:
    void doRollOverResetOldest();
    void doRollOverSteadyRotate();
    bool reopen();
    boost::filesystem::path backupFilePath(std::uint32_t slot) const;

    // The expanded path as UTF-8 text (the native narrow encoding here).
    std::string path_;
    boost::filesystem::ofstream stream_;
    std::int64_t maxFileSize_ = 1024000;
    std::int32_t maxBackups_ = 10;
    std::uint32_t nextBackupIndex_ = 0;
    RollingType rollingType_ = ResetOldest;
    boost::mutex lock_;
};

// A size text such as "1024000", "500 k", "10 MiB" or "7 B" in bytes; nothing for
// any other text and for sizes beyond a signed 64-bit count.
boost::optional<std::int64_t> parseFileSize(const std::string& text);

// Replaces the placeholders of a file path in place; a placeholder that does not
// stop expanding raises std::runtime_error.
void expandPlaceholders(std::string& path);

}}} // namespace mivo::logging::impl
