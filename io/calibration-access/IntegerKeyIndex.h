// The in-memory stand-in for "<column> = ?" with a bound 64-bit integer: SQLite works
// out for each row the one integer that would match it (its own affinity, collation and
// conversion rules decide), and the index finds rows by that integer afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mivo { namespace io { namespace calibration {

// An SQL expression over column: the integer v for which "column = ?" holds with v bound
// as an integer, or NULL when no integer would match the row's value. The comparison in
// it is the bound one's: an operand of no affinity against the column.
std::string integerKeyExpression(const std::string& column);

// Integer keys to values; of equal keys the first added wins, as the first row of a scan
// would. Filled in scan order, sealed once, then searched.
class IntegerKeyIndex {
public:
    void add(int64_t key, int64_t value) { entries_.emplace_back(key, value); }
    void seal();
    // Null when the key is absent.
    const int64_t* find(int64_t key) const;
    std::size_t size() const { return entries_.size(); }

private:
    std::vector<std::pair<int64_t, int64_t>> entries_;
};

}}} // namespace mivo::io::calibration
