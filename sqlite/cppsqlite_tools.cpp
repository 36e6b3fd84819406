// The single-value queries of the cache and of the calibration database reader.
// The checks run in a fixed order: empty, NULL, conversion, second row.
#include "sqlite/cppsqlite_tools.h"

#include "diagnostics/ThrowHelpers.h"

#include <boost/lexical_cast.hpp>

#include <stdexcept>

namespace mivo { namespace cppsqlite {

namespace {

// Raised under the name of the simpleCheckedQuery instance that ran the query.
[[noreturn]] void raise(const char* function, int line, const std::string& text) {
    const diag::StackTrace trace;
    diag::throwWithStackTrace(std::runtime_error(text), function, __FILE__, line, trace);
}

// The checks on the cursor's first row.
template <class T>
T checkedSingleValue(CppSQLite3Query& query, const std::string& sql, const char* function) {
    if (query.isAtEnd())
        raise(function, __LINE__, "Query result unexpectedly empty: " + sql);
    if (query.isColumnNull(0))
        raise(function, __LINE__, "Query result unexpectedly NULL: " + sql);
    T value{};
    // SQLite gives no text only when it runs out of memory converting the value.
    const char* text = query.columnText(0);
    if (!text || !boost::conversion::try_lexical_convert(std::string(text), value))
        raise(function, __LINE__, "Query result has wrong type: " + sql);
    query.nextRow();
    if (!query.isAtEnd())
        raise(function, __LINE__, "Query resulted in more than one result: " + sql);
    return value;
}

} // namespace

template <class T>
T simpleCheckedQuery(CppSQLite3DB& db, const std::string& sql) {
    CppSQLite3Query query = db.executeQuery(sql);
    return checkedSingleValue<T>(query, sql, BOOST_CURRENT_FUNCTION);
}

template <class T>
T simpleCheckedQuery(CppSQLite3DB& db, const std::string& sql, const ParameterBinder& bind) {
    CppSQLite3Statement statement = db.prepareStatement(sql);
    if (bind)
        bind(statement);
    // The cursor borrows the statement; both go when this returns or throws.
    CppSQLite3Query query = statement.executeQuery();
    return checkedSingleValue<T>(query, sql, BOOST_CURRENT_FUNCTION);
}

template <class T>
T simpleCheckedQuery(CppSQLite3DB& db, const std::string& sql, const std::vector<std::string>& textValues) {
    return simpleCheckedQuery<T>(db, sql, ParameterBinder([&textValues](CppSQLite3Statement& statement) {
                                     for (std::size_t i = 0; i < textValues.size(); ++i)
                                         statement.bindText(static_cast<int>(i + 1), textValues[i].c_str());
                                 }));
}

template int64_t simpleCheckedQuery<int64_t>(CppSQLite3DB&, const std::string&);
template int simpleCheckedQuery<int>(CppSQLite3DB&, const std::string&);
template bool simpleCheckedQuery<bool>(CppSQLite3DB&, const std::string&);
template std::string simpleCheckedQuery<std::string>(CppSQLite3DB&, const std::string&);
template int64_t simpleCheckedQuery<int64_t>(CppSQLite3DB&, const std::string&, const std::vector<std::string>&);
template int simpleCheckedQuery<int>(CppSQLite3DB&, const std::string&, const std::vector<std::string>&);
template bool simpleCheckedQuery<bool>(CppSQLite3DB&, const std::string&, const std::vector<std::string>&);
template std::string simpleCheckedQuery<std::string>(CppSQLite3DB&, const std::string&,
                                                     const std::vector<std::string>&);
template int64_t simpleCheckedQuery<int64_t>(CppSQLite3DB&, const std::string&, const ParameterBinder&);
template int simpleCheckedQuery<int>(CppSQLite3DB&, const std::string&, const ParameterBinder&);
template bool simpleCheckedQuery<bool>(CppSQLite3DB&, const std::string&, const ParameterBinder&);
template std::string simpleCheckedQuery<std::string>(CppSQLite3DB&, const std::string&, const ParameterBinder&);

}} // namespace mivo::cppsqlite
