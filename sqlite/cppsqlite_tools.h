// Queries whose answer must be exactly one value (a metadata entry, a count, a
// flag): the value converted to the wanted type, or an error naming the query.
#pragma once

#include "sqlite/CppSQLite3.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mivo { namespace cppsqlite {

// Runs sql and returns column 0 of its single row converted with boost::lexical_cast.
// Fails with std::runtime_error, in this order, when the result is empty, NULL, not
// convertible to T, or has a second row; SQL errors leave as CppSQLite3Exception.
// Instances: int64_t, int, bool, std::string.
template <class T>
T simpleCheckedQuery(CppSQLite3DB& db, const std::string& sql);

// The same, with textValues bound in order to the parameters 1, 2, ... of sql, for
// queries that compare with values from outside the program.
template <class T>
T simpleCheckedQuery(CppSQLite3DB& db, const std::string& sql, const std::vector<std::string>& textValues);

// Binds the parameters of sql.
typedef std::function<void(CppSQLite3Statement&)> ParameterBinder;

// The same, with the parameters bound by bind on the prepared statement before it
// runs, for values that must keep their own type (an integer id, for instance).
template <class T>
T simpleCheckedQuery(CppSQLite3DB& db, const std::string& sql, const ParameterBinder& bind);

extern template int64_t simpleCheckedQuery<int64_t>(CppSQLite3DB&, const std::string&);
extern template int simpleCheckedQuery<int>(CppSQLite3DB&, const std::string&);
extern template bool simpleCheckedQuery<bool>(CppSQLite3DB&, const std::string&);
extern template std::string simpleCheckedQuery<std::string>(CppSQLite3DB&, const std::string&);
extern template int64_t simpleCheckedQuery<int64_t>(CppSQLite3DB&, const std::string&,
                                                    const std::vector<std::string>&);
extern template int simpleCheckedQuery<int>(CppSQLite3DB&, const std::string&, const std::vector<std::string>&);
extern template bool simpleCheckedQuery<bool>(CppSQLite3DB&, const std::string&, const std::vector<std::string>&);
extern template std::string simpleCheckedQuery<std::string>(CppSQLite3DB&, const std::string&,
                                                            const std::vector<std::string>&);
extern template int64_t simpleCheckedQuery<int64_t>(CppSQLite3DB&, const std::string&, const ParameterBinder&);
extern template int simpleCheckedQuery<int>(CppSQLite3DB&, const std::string&, const ParameterBinder&);
extern template bool simpleCheckedQuery<bool>(CppSQLite3DB&, const std::string&, const ParameterBinder&);
extern template std::string simpleCheckedQuery<std::string>(CppSQLite3DB&, const std::string&,
                                                            const ParameterBinder&);

}} // namespace mivo::cppsqlite
