// Size limit, backup naming, the two rolling types and placeholder expansion of
// the log file sink. Its problems go to the status reporter, never to a logger.
#include "logger/RollingFileSink.h"

#include "diagnostics/ThrowHelpers.h"
#include "logger/StatusReporter.h"
#include "sysutils/Environment.h"
#include "sysutils/Paths.h"
#include "sysutils/Process.h"

#include <boost/current_function.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/filesystem/operations.hpp>

#include <utf8cpp/utf8.h>

#include <cerrno>
#include <cstdio>
#include <iterator>
#include <limits>
#include <map>
#include <stdexcept>

namespace mivo { namespace logging { namespace impl {

namespace {

namespace fs = boost::filesystem;

// Appends formatted lines to a log file and moves the file to a numbered backup once it has
// outgrown its limit. Construction checks and expands the path, opens the file and then reads the
// limit, backup count and rolling type. Each write takes the lock, reopens a closed stream if need
// be, checks the size on disk and rolls before it appends. A roll closes the stream, renames the
// file and reopens the path, and relies on its caller holding the lock. A line that finds no open
// stream goes to the status channel.
const char* const reportSource = "rolling_file_sink";

#define MIVO_ROLLING_REPORT(level, text) \
    reportStatus((level), (text).c_str(), reportSource, __LINE__, BOOST_CURRENT_FUNCTION)

// More replacements than any real path needs: the expansion has looped.
constexpr int maxReplacements = 256;

bool isBlank(char c) {
    return c == ' ' || (c >= 9 && c <= 13);
}

std::string asHexString(std::uint32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%x", value);
    return buffer;
}

typedef std::string (*PlaceholderValue)();

std::string exeHome() { return sys::executablePath().parent_path().string(); }
std::string userHome() { return sys::userHome().string(); }
std::string userDataHome() { return sys::userDataHome().string(); }
std::string pid() { return std::to_string(sys::currentProcessId()); }
std::string xpid() { return asHexString(sys::currentProcessId()); }

// Maps the whole placeholder, braces included, to a function rather than a value, so a directory
// or process id is looked up when a path uses it. The table is built once, on first use.
const std::map<std::string, PlaceholderValue>& placeholderTable() {
    static const std::map<std::string, PlaceholderValue> table = {
        {"${exe.home}", &exeHome}, {"${user.home}", &userHome}, {"${user.data.home}", &userDataHome},
        {"${pid}", &pid},          {"${xpid}", &xpid},
    };
    return table;
}

std::int64_t millisecondsSinceEpoch() {
    const boost::posix_time::ptime epoch(boost::gregorian::date(1970, 1, 1));
    return (boost::posix_time::microsec_clock::universal_time() - epoch).total_microseconds() / 1000;
}

// Whole text: optional sign and decimal digits fitting 32 bits.
boost::optional<std::int32_t> parseBackups(const std::string& text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i == text.size())
        return boost::none;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return boost::none;
        value = value * 10 + (text[i] - '0');
        // The bound lets 2147483648 through because its negative still fits; the range check after
        // the sign is applied rejects the positive one. Stopping here also keeps the 64-bit value
        // from overflowing on long digit strings.
        if (value > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1)
            return boost::none;
    }
    if (negative)
        value = -value;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return boost::none;
    return static_cast<std::int32_t>(value);
}

// Deletes an old backup; when that fails, tries to move it aside under a time
// stamp. Returns false when the file stays in the way.
bool removeOldBackup(const fs::path& backup) {
    boost::system::error_code error;
    fs::remove(backup, error);
    if (!error)
        return true;
    MIVO_ROLLING_REPORT(StatusLevel::ERROR,
                        "Error when trying to delete old log file: " + backup.string() + "\n");
    // The stamp goes after the extension, as in "app.bak_0.log1700000000000", so the name matches
    // no backup slot and later rolls leave the file alone.
    const fs::path aside(backup.string() + std::to_string(millisecondsSinceEpoch()));
    fs::rename(backup, aside, error);
    if (!error) {
        MIVO_ROLLING_REPORT(StatusLevel::WARN, "So we rename it to filename: " + aside.string() + "\n");
        return true;
    }
    MIVO_ROLLING_REPORT(StatusLevel::ERROR, std::string("And we also cannot rename it!\n"));
    return false;
}

// Whether something exists at the path; a status that cannot be read sets `failed`.
// A missing file is no failure (Boost reports it in the error code as well).
bool existsChecked(const fs::path& file, bool& failed) {
    boost::system::error_code error;
    const fs::file_status status = fs::status(file, error);
    if (status.type() == fs::status_error)
        failed = true;
    return fs::exists(status);
}

} // namespace

boost::optional<std::int64_t> parseFileSize(const std::string& text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && isBlank(text[i]))
        ++i;
    if (i == n)
        return boost::none;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-')
        negative = text[i++] == '-';
    if (i == n || text[i] < '0' || text[i] > '9')
        return boost::none;
    std::int64_t number = 0;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        // Tested before multiplying, since signed overflow is undefined: number * 10 + digit fits
        // exactly when number is at most (max - digit) / 10.
        if (number > (std::numeric_limits<std::int64_t>::max() - digit) / 10)
            return boost::none;
        number = number * 10 + digit;
    }
    if (negative && number != 0)
        return boost::none;
    while (i < n && isBlank(text[i]))
        ++i;
    if (i == n)
        return number;
    int power;
    // The unit sets how often the number is multiplied by 1024, and case matters except for k. "10
    // MiB" gives power 2 and 10485760 bytes, "500 k" gives 512000.
    switch (text[i]) {
    case 'B': power = 0; break;
    case 'K': case 'k': power = 1; break;
    case 'M': power = 2; break;
    case 'G': power = 3; break;
    case 'T': power = 4; break;
    case 'E': power = 6; break;
    case 'Z': power = 7; break;
    case 'Y': power = 8; break;
    default: return boost::none;
    }
    ++i;
    if (i < n && text[i] == 'i')
        ++i;
    if (i < n) {
        if (text[i] != ' ' && text[i] != '\t' && text[i] != 'B')
            return boost::none;
        for (++i; i < n; ++i)
            if (!isBlank(text[i]))
                return boost::none;
    }
    std::int64_t size = number;
    for (int p = 0; p < power; ++p) {
        // Checked before each step: "7E" still fits, while "8E" would be 2 to the 63rd and gives
        // nothing.
        if (size > std::numeric_limits<std::int64_t>::max() / 1024)
            return boost::none;
        size *= 1024;
    }
    return size;
}

// Restarts at the front after each replacement, so that placeholders inside an inserted value are
// expanded as well. Unknown names stay in the text, and the scan moves past their dollar sign.
void expandPlaceholders(std::string& path) {
    std::size_t scan = 0;
    int replacements = 0;
    for (;;) {
        const std::size_t dollar = path.find('$', scan);
        if (dollar == std::string::npos || dollar + 1 >= path.size() || path[dollar + 1] != '{')
            return;
        const std::size_t close = path.find('}', dollar);
        if (close == std::string::npos)
            return;
        const std::string placeholder = path.substr(dollar, close - dollar + 1);
        boost::optional<std::string> value;
        auto known = placeholderTable().find(placeholder);
        if (known != placeholderTable().end()) {
            value = known->second();
        } else if (placeholder.size() >= 8 && placeholder.compare(0, 6, "${env:") == 0) {
            // The name lies between the six characters of "${env:" and the closing brace:
            // "${env:HOME}" has 11 characters, so 4 are taken from position 6. When no value comes
            // back, empty text is inserted.
            value = sys::getEnvironmentVariable(placeholder.substr(6, placeholder.size() - 7))
                        .value_or(std::string());
        }
        if (!value) {
            scan = dollar + 1;
            continue;
        }
        // A value holding its own placeholder, or a chain of values leading back to
        // one, would be expanded without end.
        if (value->find(placeholder) != std::string::npos || ++replacements > maxReplacements)
            MIVO_THROW_LOCATED(std::runtime_error("Placeholder expands without end: " + placeholder));
        path.replace(dollar, placeholder.size(), *value);
        scan = 0;
    }
}

RollingFileSink::RollingFileSink(const boost::property_tree::ptree& element) {
    std::string path = element.get<std::string>("file-path");
    // The path must be UTF-8; utfcpp raises for anything else.
    std::u32string checked;
    utf8::utf8to32(path.begin(), path.end(), std::back_inserter(checked));
    expandPlaceholders(path);
    path_ = path;

    fs::create_directories(fs::path(path_).parent_path());
    if (!reopen())
        MIVO_THROW_LOCATED(fs::filesystem_error(
            "Failed to open file for writing", fs::path(path_),
            boost::system::error_code(EIO, boost::system::generic_category())));

    if (auto text = element.get_optional<std::string>("max-file-size")) {
        // Sizes from 1 to 10239 are raised to 10240, and 0 turns rolling off. Unreadable text
        // keeps the default of 1024000.
        if (auto size = parseFileSize(*text))
            maxFileSize_ = (*size > 0 && *size < 10240) ? 10240 : *size;
    }
    if (auto text = element.get_optional<std::string>("max-backups")) {
        const auto backups = parseBackups(*text);
        // At least one backup is guaranteed here; both rolling types depend on it, one for its
        // modulo and the other for its highest slot, maxBackups_ - 1.
        maxBackups_ = (backups && *backups >= 1) ? *backups : 10;
    }
    if (auto text = element.get_optional<std::string>("rolling-type")) {
        if (*text == "steady-rotate")
            rollingType_ = SteadyRotate;
        else if (*text != "reset-oldest")
            MIVO_ROLLING_REPORT(StatusLevel::WARN, "Invalid rolling-type provided: " + *text + "\n");
    }
}

RollingFileSink::~RollingFileSink() {
    stream_.close();
}

// Append mode keeps existing content, so reopening after a failed rename carries on in the same
// file. Error flags from an earlier failure are dropped first.
bool RollingFileSink::reopen() {
    stream_.clear();
    stream_.open(fs::path(path_), std::ios_base::out | std::ios_base::app);
    return stream_.is_open();
}

// The slot goes between stem and extension: "logs/app.log" with slot 3 gives "logs/app.bak_3.log",
// and "logs/app" gives "logs/app.bak_3".
fs::path RollingFileSink::backupFilePath(std::uint32_t slot) const {
    fs::path backup(path_);
    const std::string extension = backup.extension().string();
    backup.replace_extension(".bak_" + std::to_string(slot) + extension);
    return backup;
}

void RollingFileSink::write(const LogEvent& event) {
    boost::mutex::scoped_lock lock(lock_);
    // A reopen that failed during a roll is tried again before each line.
    if (!stream_.is_open())
        reopen();
    if (maxFileSize_ != 0 && !path_.empty()) {
        boost::system::error_code error;
        // The size is read before the new line is added, so a file may exceed the limit by the
        // line that crosses it and is rolled on the next write. When the size cannot be read, the
        // roll is skipped and the line is still written.
        const boost::uintmax_t size = fs::file_size(fs::path(path_), error);
        if (!error && size > static_cast<boost::uintmax_t>(maxFileSize_)) {
            if (rollingType_ == SteadyRotate)
                doRollOverSteadyRotate();
            else
                doRollOverResetOldest();
        }
    }
    if (stream_.is_open()) {
        stream_.write(event.text.data(), static_cast<std::streamsize>(event.text.size()));
        stream_.flush();
    } else {
        writeStatusText(StatusLevel::ERROR, event.text.c_str());
    }
}

// Uses the slots as a ring and renames one file per roll: with three backups, successive rolls
// fill 0, 1, 2 and then 0 again, replacing the oldest. The index lives in the object, so a new
// sink starts at slot 0.
void RollingFileSink::doRollOverResetOldest() {
    const fs::path backup = backupFilePath(nextBackupIndex_);
    boost::system::error_code error;
    // This type rolls whatever happens to the old backup: a failure is reported only.
    bool ignored = false;
    if (existsChecked(backup, ignored))
        removeOldBackup(backup);
    // On POSIX systems an open stream would stay attached to the renamed file and keep filling the
    // backup.
    stream_.close();
    fs::rename(fs::path(path_), backup, error);
    if (error)
        MIVO_ROLLING_REPORT(StatusLevel::ERROR, std::string("Error when trying to rename log file to backup one.\n"));
    if (!reopen())
        MIVO_ROLLING_REPORT(StatusLevel::ERROR, "Failed to open file for writing: " + path_ +
                                                    "\nFalling back to output into error channel instead\n");
    // Advances even after a failed rename, so one blocked backup does not hold up the following
    // rolls.
    nextBackupIndex_ = (nextBackupIndex_ + 1) % static_cast<std::uint32_t>(maxBackups_);
}

// Keeps slot 0 as the newest backup by shifting the others up. With three backups, slot 2 is
// deleted, 1 becomes 2, 0 becomes 1, and the log file becomes 0.
void RollingFileSink::doRollOverSteadyRotate() {
    bool failed = false;
    const fs::path oldest = backupFilePath(static_cast<std::uint32_t>(maxBackups_ - 1));
    boost::system::error_code error;
    if (existsChecked(oldest, failed) && !removeOldBackup(oldest))
        failed = true;
    // Goes from the highest slot down so that each target has been vacated; the other direction
    // would overwrite backups. The index is signed because it must reach -1 to end the loop, and
    // with one backup the body does not run. Empty slots are skipped.
    for (std::int32_t i = maxBackups_ - 2; i >= 0 && !failed; --i) {
        const fs::path from = backupFilePath(static_cast<std::uint32_t>(i));
        if (existsChecked(from, failed)) {
            const fs::path to = backupFilePath(static_cast<std::uint32_t>(i + 1));
            fs::rename(from, to, error);
            if (error) {
                MIVO_ROLLING_REPORT(StatusLevel::ERROR, "Error when trying to rename log file: " +
                                                            from.string() + " to " + to.string() + "\n");
                failed = true;
            }
        }
    }
    if (failed) {
        MIVO_ROLLING_REPORT(StatusLevel::ERROR,
                            "Failed to rotate: " + path_ +
                                "\nThe original file will still be used regardless of file size excess.\n");
        // The stream has not been touched yet, so the caller goes on appending to the same file.
        // Its size is still over the limit, so the next write tries to rotate again.
        return;
    }
    stream_.close();
    const fs::path first = backupFilePath(0);
    fs::rename(fs::path(path_), first, error);
    if (error)
        MIVO_ROLLING_REPORT(StatusLevel::ERROR, "Error when trying to rename log file: " + path_ + " to " +
                                                    first.string() + "\n");
    if (!reopen())
        MIVO_ROLLING_REPORT(StatusLevel::ERROR, "Failed to open file for writing: " + path_ +
                                                    "\nFalling back to output into error channel instead\n");
}

}}} // namespace mivo::logging::impl
