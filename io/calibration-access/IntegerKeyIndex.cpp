// Integer keys of calibration database rows as SQLite itself would match them, and the
// sorted index that looks them up.
#include "io/calibration-access/IntegerKeyIndex.h"

#include <algorithm>

namespace mivo { namespace io { namespace calibration {

std::string integerKeyExpression(const std::string& column) {
    // The candidates: the integer prefix of the value, and the integer part of its real
    // reading (for a text such as "1e3" that numeric affinity reads as 1000). "+ 0" strips
    // the INTEGER affinity of the cast, so the comparison with the column applies the
    // column's affinity and collation to the candidate exactly as to a bound integer.
    const std::string prefix = "CAST(" + column + " AS INTEGER)";
    const std::string real = "CAST(CAST(" + column + " AS REAL) AS INTEGER)";
    return "CASE WHEN " + column + " = " + prefix + " + 0 THEN " + prefix + " WHEN " + column + " = " + real +
           " + 0 THEN " + real + " END";
}

void IntegerKeyIndex::seal() {
    const auto byKey = [](const std::pair<int64_t, int64_t>& a, const std::pair<int64_t, int64_t>& b) {
        return a.first < b.first;
    };
    // Stable: of equal keys the one added first stays in front and is kept.
    std::stable_sort(entries_.begin(), entries_.end(), byKey);
    entries_.erase(std::unique(entries_.begin(), entries_.end(),
                               [](const std::pair<int64_t, int64_t>& a, const std::pair<int64_t, int64_t>& b) {
                                   return a.first == b.first;
                               }),
                   entries_.end());
    entries_.shrink_to_fit();
}

const int64_t* IntegerKeyIndex::find(int64_t key) const {
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                                     [](const std::pair<int64_t, int64_t>& e, int64_t k) { return e.first < k; });
    return it != entries_.end() && it->first == key ? &it->second : nullptr;
}

}}} // namespace mivo::io::calibration
