// The exact creation texts of the cache schema; see CacheSchema.h for why they
// must not drift.
#include "io/vanteq/CacheSchema.h"

#include "sqlite/CppSQLite3.h"

namespace mivo { namespace io { namespace vanteq {

// Together these texts fix the layout that generation writes and that later openings rely on. An
// existing cache is re-used only if its stored version equals this text exactly, so even another
// final letter gets it replaced, or passed over for a temporary cache. Leaving the text as it is
// after a layout change would let caches with the old tables pass that check.
const char* const CACHE_SCHEMA_VERSION = "1.6.2c";

// Variables pairs each spectrum with each supported variable and takes the first non-NULL value:
// per spectrum, then per segment and acquisition key, then per segment. With 5 stored for segment
// 1 and 7 for its spectrum 3, spectrum 3 reads 7 and the segment's other spectra 5; a pair with no
// value still gives a row, holding NULL. Value columns have no type, so SQLite keeps numbers and
// text as they were stored. A comma lost between two entries would silently join them into one
// text.
const char* const CACHE_SCHEMA_STATEMENTS[] = {
    "CREATE TABLE Properties (Key TEXT PRIMARY KEY,Value TEXT);",
    "CREATE TABLE Spectra (Id integer PRIMARY KEY,Rt double,Segment integer,AcquisitionKey integer,"
    "Parent integer,MzAcqRangeLower INTEGER,MzAcqRangeUpper INTEGER,SumIntensity double,MaxIntensity double,"
    "TransformatorId integer,ProfileMzId integer,ProfileIntensityId integer,LineIndexId integer,"
    "LineMzId integer,LineIntensityId integer,LineIndexWidthId integer,LinePeakAreaId integer,"
    "LineSnrId integer);",
    "CREATE TABLE Steps (TargetSpectrum integer,Number integer,IsolationType integer,ReactionType integer,"
    "MsLevel integer,Mass double);",
    "CREATE TABLE Transformators (Id integer PRIMARY KEY,Blob blob);",
    "CREATE TABLE ReferenceTransformators (Id integer PRIMARY KEY,AcquisitionKey integer,"
    "TransformatorId integer);",
    "CREATE TABLE AcquisitionKeys (Id integer PRIMARY KEY,Polarity integer,ScanMode integer,"
    "AcquisitionMode integer,MsLevel integer);",
    "CREATE TABLE PerSpectrumVariables (Spectrum INTEGER,Variable INTEGER,Value /* affinity NONE */,"
    "PRIMARY KEY (Spectrum, Variable)) WITHOUT ROWID;",
    "CREATE TABLE PerSegAcqKeyVariables (Segment INTEGER,AcquisitionKey INTEGER,Variable INTEGER,"
    "Value /* affinity NONE */,PRIMARY KEY (Segment, AcquisitionKey, Variable)) WITHOUT ROWID;",
    "CREATE TABLE PerSegmentVariables (Segment INTEGER,Variable INTEGER,Value /* affinity NONE */,"
    "PRIMARY KEY (Segment, Variable)) WITHOUT ROWID;",
    "CREATE TABLE SupportedVariables (Variable INTEGER PRIMARY KEY, PermanentName TEXT NOT NULL, "
    "Type INTEGER NOT NULL, DisplayGroupName TEXT NOT NULL, DisplayName TEXT NOT NULL, "
    "DisplayValueText TEXT NOT NULL, DisplayFormat TEXT NOT NULL, DisplayDimension TEXT NOT NULL );"
    "CREATE VIEW Variables AS SELECT s.Id Spectrum, sv.Variable Variable, "
    "COALESCE(specv.Value,psakv.Value,psv.Value) Value FROM Spectra                    s "
    "JOIN SupportedVariables         sv "
    "LEFT JOIN PerSegmentVariables   psv   ON psv.Segment=s.Segment AND psv.Variable=sv.Variable "
    "LEFT JOIN PerSegAcqKeyVariables psakv ON psakv.Segment=s.Segment AND "
    "psakv.AcquisitionKey=s.AcquisitionKey AND psakv.Variable=sv.Variable "
    "LEFT JOIN PerSpectrumVariables  specv ON specv.Spectrum=s.Id AND specv.Variable=sv.Variable;",
    "CREATE TABLE RequestedVariables (RequestedVariable TEXT PRIMARY KEY);",
    "CREATE TABLE Info (SchemaVersion text,Compressor text,ZORSize integer,IDXSize integer,XTRSize integer,"
    "AllVariables boolean);",
};
// Counted here because the header declares the array without its length, so sizeof works only
// beside the definition. It counts texts, not SQL statements.
const int CACHE_SCHEMA_STATEMENT_COUNT = sizeof(CACHE_SCHEMA_STATEMENTS) / sizeof(CACHE_SCHEMA_STATEMENTS[0]);

const char* const CACHE_INDEX_STATEMENTS[] = {
    "CREATE INDEX PropertyDefinitionsIndex ON SupportedVariables (PermanentName)",
    "CREATE INDEX TrafoLineMzHelper ON Spectra (LineMzId)",
    "CREATE INDEX TrafoProfileMzHelper ON Spectra (ProfileMzId)",
};
const int CACHE_INDEX_STATEMENT_COUNT = sizeof(CACHE_INDEX_STATEMENTS) / sizeof(CACHE_INDEX_STATEMENTS[0]);

const char* const CACHE_GENERATION_PRAGMA = "PRAGMA journal_mode=MEMORY";

// No text says IF NOT EXISTS, so a table already present makes this fail. It opens no transaction
// itself, which leaves the tables to the caller's commit or rollback.
void createCacheSchema(CppSQLite3DB& db) {
    for (int i = 0; i < CACHE_SCHEMA_STATEMENT_COUNT; ++i)
        db.executeUpdate(CACHE_SCHEMA_STATEMENTS[i]);
}

// Building each index once over full tables spares SQLite from updating it on every insert.
void createCacheIndexes(CppSQLite3DB& db) {
    for (int i = 0; i < CACHE_INDEX_STATEMENT_COUNT; ++i)
        db.executeUpdate(CACHE_INDEX_STATEMENTS[i]);
}

}}} // namespace mivo::io::vanteq
