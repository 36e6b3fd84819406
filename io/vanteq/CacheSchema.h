// The tables, view and indexes of the SQLite cache of an analysis. Callers read
// the cache with their own SQL, so every text here is an external interface:
// changing one means changing the schema version as well.
#pragma once

class CppSQLite3DB;

namespace mivo { namespace io { namespace vanteq {

// The version text of this schema, stored in Info.SchemaVersion.
extern const char* const CACHE_SCHEMA_VERSION;

// The creation statements, in the order they are run (the SupportedVariables
// table and the Variables view are one text).
extern const char* const CACHE_SCHEMA_STATEMENTS[];
extern const int CACHE_SCHEMA_STATEMENT_COUNT;

// The index statements, run once all rows are in.
extern const char* const CACHE_INDEX_STATEMENTS[];
extern const int CACHE_INDEX_STATEMENT_COUNT;

// Run on the connection of a generation before its transaction begins: nobody sees
// the file before it is complete and an unfinished one is thrown away, so a rollback
// journal on disk would only be litter after a crash.
extern const char* const CACHE_GENERATION_PRAGMA;

// Creates the tables and the view in an empty database.
void createCacheSchema(CppSQLite3DB& db);
// Creates the three indexes.
void createCacheIndexes(CppSQLite3DB& db);

}}} // namespace mivo::io::vanteq
