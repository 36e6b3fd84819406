// The cache schema is read by callers with their own SQL: every stored creation
// text must stay exactly as published.
#include "io/vanteq/CacheSchema.h"

#include "sqlite/CppSQLite3.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mivo { namespace io { namespace vanteq { namespace {

// The published texts, as SQLite keeps them (without the closing semicolon), in creation order.
const char* const publishedTexts[] = {
    "CREATE TABLE Properties (Key TEXT PRIMARY KEY,Value TEXT)",
    "CREATE TABLE Spectra (Id integer PRIMARY KEY,Rt double,Segment integer,AcquisitionKey integer,Parent "
     "integer,MzAcqRangeLower INTEGER,MzAcqRangeUpper INTEGER,SumIntensity double,MaxIntensity double,"
     "TransformatorId integer,ProfileMzId integer,ProfileIntensityId integer,LineIndexId integer,LineMzId "
     "integer,LineIntensityId integer,LineIndexWidthId integer,LinePeakAreaId integer,LineSnrId integer)",
    "CREATE TABLE Steps (TargetSpectrum integer,Number integer,IsolationType integer,ReactionType integer,"
     "MsLevel integer,Mass double)",
    "CREATE TABLE Transformators (Id integer PRIMARY KEY,Blob blob)",
    "CREATE TABLE ReferenceTransformators (Id integer PRIMARY KEY,AcquisitionKey integer,TransformatorId "
     "integer)",
    "CREATE TABLE AcquisitionKeys (Id integer PRIMARY KEY,Polarity integer,ScanMode integer,AcquisitionMode "
     "integer,MsLevel integer)",
    "CREATE TABLE PerSpectrumVariables (Spectrum INTEGER,Variable INTEGER,Value /* affinity NONE */,PRIMARY "
     "KEY (Spectrum, Variable)) WITHOUT ROWID",
    "CREATE TABLE PerSegAcqKeyVariables (Segment INTEGER,AcquisitionKey INTEGER,Variable INTEGER,Value "
     "/* affinity NONE */,PRIMARY KEY (Segment, AcquisitionKey, Variable)) WITHOUT ROWID",
    "CREATE TABLE PerSegmentVariables (Segment INTEGER,Variable INTEGER,Value /* affinity NONE */,PRIMARY "
     "KEY (Segment, Variable)) WITHOUT ROWID",
    "CREATE TABLE SupportedVariables (Variable INTEGER PRIMARY KEY, PermanentName TEXT NOT NULL, Type "
     "INTEGER NOT NULL, DisplayGroupName TEXT NOT NULL, DisplayName TEXT NOT NULL, DisplayValueText TEXT "
     "NOT NULL, DisplayFormat TEXT NOT NULL, DisplayDimension TEXT NOT NULL )",
    "CREATE VIEW Variables AS SELECT s.Id Spectrum, sv.Variable Variable, COALESCE(specv.Value,psakv.Value,"
     "psv.Value) Value FROM Spectra                    s JOIN SupportedVariables         sv LEFT JOIN "
     "PerSegmentVariables   psv   ON psv.Segment=s.Segment AND psv.Variable=sv.Variable LEFT JOIN PerSegAcqKeyVariables "
     "psakv ON psakv.Segment=s.Segment AND psakv.AcquisitionKey=s.AcquisitionKey AND psakv.Variable=sv.Variable "
     "LEFT JOIN PerSpectrumVariables  specv ON specv.Spectrum=s.Id AND specv.Variable=sv.Variable",
    "CREATE TABLE RequestedVariables (RequestedVariable TEXT PRIMARY KEY)",
    "CREATE TABLE Info (SchemaVersion text,Compressor text,ZORSize integer,IDXSize integer,XTRSize integer,"
     "AllVariables boolean)",
    "CREATE INDEX PropertyDefinitionsIndex ON SupportedVariables (PermanentName)",
    "CREATE INDEX TrafoLineMzHelper ON Spectra (LineMzId)",
    "CREATE INDEX TrafoProfileMzHelper ON Spectra (ProfileMzId)",
};

// Reads back the SQL text that SQLite keeps in sqlite_master for each table, view and index.
// SQLite keeps the spacing and inner comments of the original statement, so a comparison with
// these texts also notices a changed space or a lost "affinity NONE" remark.
std::vector<std::string> storedTexts(CppSQLite3DB& db) {
    std::vector<std::string> texts;
    // The indexes SQLite makes by itself, such as the one behind the TEXT primary key of
    // Properties, have a NULL sql and would add entries that publishedTexts does not list.
    // Ordering by rowid gives the creation order in a new database where nothing has been dropped.
    CppSQLite3Query q = db.executeQuery("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY rowid");
    // The query already stands on its first row, so the text is read before nextRow, and an empty
    // result skips the loop.
    for (; !q.isAtEnd(); q.nextRow())
        texts.push_back(q.columnText(0));
    return texts;
}

TEST(CacheSchema, StoredCreationTextsEqualThePublishedTextsInOrder) {
    // Declared before db, so that the connection is destroyed before the directory object that its
    // file lies in.
    test::TempDir dir;
    CppSQLite3DB db;
    db.openFile((dir / "cache.sqlite").string());
    createCacheSchema(db);
    // Has to follow createCacheSchema, since an index can only be created on an existing table;
    // this also puts the three indexes at the end, as in publishedTexts.
    createCacheIndexes(db);

    const std::vector<std::string> stored = storedTexts(db);
    const size_t expectedCount = sizeof(publishedTexts) / sizeof(publishedTexts[0]);
    // An assertion that ends the test on a mismatch, because the loop below would index past the
    // end of a shorter stored list.
    ASSERT_EQ(stored.size(), expectedCount);
    for (size_t i = 0; i < expectedCount; ++i)
        EXPECT_EQ(stored[i], publishedTexts[i]) << "object " << i;
    EXPECT_STREQ(CACHE_SCHEMA_VERSION, "1.6.2c");
}

// The view joins Spectra and SupportedVariables without a condition, which yields every pair, and
// then looks up values with left joins, so a pair without any value stays as a row with NULL.
TEST(CacheSchema, VariablesViewPairsEverySpectrumWithEverySupportedVariable) {
    test::TempDir dir;
    CppSQLite3DB db;
    db.openFile((dir / "cache.sqlite").string());
    createCacheSchema(db);
    // All three spectra are in segment 1; 1 and 3 share acquisition key 1, while 2 has key 2.
    db.executeUpdate("INSERT INTO Spectra (Id, Segment, AcquisitionKey) VALUES (1, 1, 1), (2, 1, 2), (3, 1, 1)");
    db.executeUpdate("INSERT INTO SupportedVariables VALUES (5, 'a', 1, '', '', '', '', ''),"
                     " (6, 'b', 1, '', '', '', '', '')");
    // Segment 1, key 1, variable 5: this value reaches spectra 1 and 3 but not 2.
    db.executeUpdate("INSERT INTO PerSegAcqKeyVariables VALUES (1, 1, 5, 10.5)");
    db.executeUpdate("INSERT INTO PerSpectrumVariables VALUES (3, 5, 7.25)");

    EXPECT_EQ(db.queryScalarInt("SELECT COUNT(*) FROM Variables", -1), 6);
    // Variable 6 has no value for any of the three spectra, and variable 5 has none for spectrum
    // 2: 3 + 1 = 4.
    EXPECT_EQ(db.queryScalarInt("SELECT COUNT(*) FROM Variables WHERE Value IS NULL", -1), 4);
    // Spectrum 1 has no row in PerSpectrumVariables, so COALESCE falls through to the value of its
    // segment and key.
    CppSQLite3Query q = db.executeQuery("SELECT Value FROM Variables WHERE Spectrum = 1 AND Variable = 5");
    EXPECT_DOUBLE_EQ(q.columnDoubleOr(0, 0), 10.5);
    // A spectrum's own value wins over that of its segment and acquisition key.
    CppSQLite3Query own = db.executeQuery("SELECT Value FROM Variables WHERE Spectrum = 3 AND Variable = 5");
    // Spectrum 3 joins both 7.25 and 10.5; COALESCE names specv.Value first.
    EXPECT_DOUBLE_EQ(own.columnDoubleOr(0, 0), 7.25);
}

}}}} // namespace mivo::io::vanteq::(anonymous)
