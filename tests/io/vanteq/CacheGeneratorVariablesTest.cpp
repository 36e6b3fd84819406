// The variable tables of a generated cache: the catalogue of the variable
// scope, values per segment and acquisition key and per spectrum in the
// storage form of their type, and the numbering rules of condition blocks.
#include "io/vanteq/CacheGenerator.h"

#include "sqlite/CppSQLite3.h"
#include "tests/io/vanteq/GeneratedCache.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace mivo { namespace io { namespace vanteq { namespace {

// The six texts have fixed places: permanent name, group, display name, value text, format and
// unit. The prefixes make them distinguishable, so a column filled from the wrong place shows up
// in the catalogue tests.
test::ZorVariableDescription variable(uint16_t index, uint8_t typeCode, uint8_t vectorFlag, const std::string& name,
                                      const std::string& dimension = "") {
    test::ZorVariableDescription v;
    v.variableIndex = index;
    v.typeCode = typeCode;
    v.vectorFlag = vectorFlag;
    v.texts = {name, "Group " + name, "Shown " + name, "Value " + name, "%g", dimension};
    return v;
}

test::ZorTable table(uint16_t type, const test::ZorKey& k, std::vector<test::ZorTableEntry> entries) {
    test::ZorTable t;
    t.type = type;
    t.key = k;
    t.entries = std::move(entries);
    return t;
}

// Both spectra of the analysis below have this key, so tables filed under it apply to them.
const test::ZorKey ms1 = key(0, 2, 0, 0);

// One segment with keyed tables of every kind and an unkeyed one, one spectrum with its own values.
test::ZorAnalysis variablesAnalysis() {
    test::ZorAnalysis a;
    a.header.description->family = 1;
    *a.header.variables = {
        variable(40, 10, 0, "Collision_Energy_Act", "eV"),
        variable(41, 11, 0, "Source_Name", "\xB0" "C"),
        variable(42, 5, 1, "Ints"),
        variable(43, 10, 1, "Doubles"),
        variable(44, 11, 1, "Texts"),
        variable(45, 5, 0, "Optional_Count"),
        variable(46, 9, 0, "Float32"),
    };
    using E = test::ZorTableEntry;
    // A segment's values are stored by acquisition key. The 1.0 of the unkeyed table and the 99.0
    // under a key of the other polarity must therefore not appear in any expected result.
    a.blocks.push_back(segment(1, {
        table(0x01, ms1, {E::ofDouble(40, 1.0)}),  // unkeyed: not stored for a segment
        table(0x0D, ms1, {E::ofDouble(40, 25.0)}),
        table(0x0E, ms1, {E::ofText(41, "\xB0" "C hot")}),
        table(0x21, ms1, {E::ofInts(42, {1, 2})}),
        table(0x22, ms1, {E::ofDoubles(43, {})}),
        table(0x23, ms1, {E::ofTexts(44, {"", ""})}),
        table(0x0D, key(1, 2, 0, 0), {E::ofDouble(40, 99.0)}),  // a key no spectrum has
    }));
    // This spectrum has its own energy of 30.0 beside the segment's 25.0, which lets the tests
    // tell which of the two wins.
    a.blocks.push_back(spectrum(1, 1, quickInfo(ms1, 0, {}, 7, ""), {
        table(0x01, ms1, {E::ofDouble(40, 30.0), E::ofInt(45, 7)}),
        table(0x13, ms1, {E::ofTexts(44, {"a", "b"})}),
    }));
    // With no tables of its own, this spectrum shows what is taken over from the segment.
    a.blocks.push_back(spectrum(2, 1, quickInfo(ms1, 0, {}, 7, "")));
    return a;
}

// Lists rows as key, storage class and value. Texts and blobs are shown in hex so that zero bytes
// and converted characters are visible. The key is sorted as text, which puts variable 41 before
// variable 5.
std::string values(GeneratedCache& c, const std::string& table, const std::string& keyColumns) {
    return c.column("SELECT " + keyColumns + " || ':' || typeof(Value) || ':' || CASE WHEN typeof(Value) IN "
                    "('text', 'blob') THEN hex(Value) ELSE Value END FROM " + table + " ORDER BY " + keyColumns);
}

TEST(CacheGeneratorVariables, MinimalSetCataloguesPlaceholdersAndKeepsOnlyMinimalValues) {
    GeneratedCache c(variablesAnalysis());
    EXPECT_EQ(c.count("SELECT COUNT(*) FROM SupportedVariables"), 16);
    EXPECT_EQ(c.count("SELECT COUNT(*) FROM SupportedVariables WHERE Type = 255"), 15);
    // The catalogue number 5 is the cache's own; the file describes this variable at index 40.
    EXPECT_EQ(c.column("SELECT Variable || '/' || Type || '/' || DisplayName || '/' || DisplayDimension FROM "
                       "SupportedVariables WHERE Type <> 255"),
              "5/1/Shown Collision_Energy_Act/eV");
    // A placeholder carries its number and permanent name, while its display texts are empty and
    // not NULL, since one NULL would empty the whole concatenated row.
    EXPECT_EQ(c.column("SELECT Variable || '|' || PermanentName || '|' || DisplayGroupName || '|' || DisplayName "
                       "|| '|' || DisplayValueText || '|' || DisplayFormat || '|' || DisplayDimension FROM "
                       "SupportedVariables WHERE Variable = 22"),
              "22|Prototype_AutoMSMS_Exclusion_Mass_List_Blocks|||||");
    EXPECT_EQ(c.column("SELECT Segment || '/' || AcquisitionKey || '/' || Variable || '/' || Value FROM "
                       "PerSegAcqKeyVariables"),
              "1/1/5/25.0");
    EXPECT_EQ(c.column("SELECT Spectrum || '/' || Variable || '/' || Value FROM PerSpectrumVariables"), "1/5/30.0");
    EXPECT_EQ(c.count("SELECT COUNT(*) FROM PerSegmentVariables"), 0);
    EXPECT_EQ(c.count("SELECT AllVariables FROM Info"), 0);
}

TEST(CacheGeneratorVariables, AllVariablesStoresEachTypeInItsForm) {
    GeneratedCache c(variablesAnalysis(), true);
    // Every described variable of a supported type plus the fifteen placeholders; 32-bit floats are not stored.
    EXPECT_EQ(c.count("SELECT COUNT(*) FROM SupportedVariables"), 6 + 15);
    // The stored type is 0 for integers, 1 for doubles and 2 for texts, with 10 added for vectors.
    // Variables outside the minimal set keep the index of the file as their number.
    EXPECT_EQ(c.column("SELECT Variable || '/' || Type FROM SupportedVariables WHERE Type <> 255"),
              "5/1,41/2,42/10,43/11,44/12,45/0");
    // The unit text is converted from Windows-1252; the other texts stay as stored.
    EXPECT_EQ(c.column("SELECT hex(DisplayDimension) FROM SupportedVariables WHERE Variable = 41"), "C2B043");
    // Integers are stored as four little-endian bytes each. An empty vector gives an empty blob
    // and not NULL. Texts are joined by a zero byte without one at the end, so two empty texts
    // give 00, and "a" and "b" below give 610062.
    EXPECT_EQ(values(c, "PerSegAcqKeyVariables", "Segment || '/' || AcquisitionKey || '/' || Variable"),
              "1/1/41:text:C2B04320686F74,"
              "1/1/42:blob:0100000002000000,"
              "1/1/43:blob:,"
              "1/1/44:blob:00,"
              "1/1/5:real:25.0");
    EXPECT_EQ(values(c, "PerSpectrumVariables", "Spectrum || '/' || Variable"),
              "1/44:blob:610062,"
              "1/45:integer:7,"
              "1/5:real:30.0");
    EXPECT_EQ(c.count("SELECT AllVariables FROM Info"), 1);
    // Two spectra times twenty-one variables, the spectrum's own value first.
    EXPECT_EQ(c.count("SELECT COUNT(*) FROM Variables"), 2 * 21);
    // Spectrum 1 shows its own 30.0, while spectrum 2 has none and takes the 25.0 stored for its
    // segment and key.
    EXPECT_EQ(c.column("SELECT Spectrum || '/' || Value FROM Variables WHERE Variable = 5 ORDER BY Spectrum"),
              "1/30.0,2/25.0");
}

TEST(CacheGeneratorVariables, RequestedNamesAreRecordedAndWidenTheMinimalSet) {
    struct Case { bool all; std::unordered_set<std::string> requested; int requestedRows; int supported; };
    // A requested name outside the minimal set adds one variable, 16 to 17. With the full scope
    // the requested name is already among the 21, so it is recorded but adds nothing.
    const Case cases[] = {
        {false, {}, 0, 16},
        {false, {"Optional_Count"}, 1, 17},
        {true, {"Collision_Energy_Act"}, 1, 21},
    };
    for (const Case& k : cases) {
        GeneratedCache c(variablesAnalysis(), k.all, k.requested);
        EXPECT_EQ(c.count("SELECT COUNT(*) FROM RequestedVariables"), k.requestedRows);
        EXPECT_EQ(c.count("SELECT COUNT(*) FROM SupportedVariables"), k.supported);
    }
    GeneratedCache c(variablesAnalysis(), false, {"Optional_Count"});
    EXPECT_EQ(c.column("SELECT RequestedVariable FROM RequestedVariables"), "Optional_Count");
    EXPECT_EQ(c.column("SELECT Value FROM PerSpectrumVariables WHERE Variable = 45"), "7");
}

TEST(CacheGeneratorVariables, ConditionNumberingErrorsEndTheGeneration) {
    struct Case { const char* name; std::vector<test::ZorMainBlock> blocks; const char* text; };
    const char* const consecutive = "Expected consecutive numbering of segments starting at one.";
    const char* const different = "File format problem: expected different segment.";
    // Two rules are checked: segments count 1, 2, 3 without gaps, and a spectrum condition must
    // name the segment it stands in. The last case names segment 1, but that segment comes later
    // in the file.
    const Case cases[] = {
        {"segments 1, 3", {segment(1), segment(3)}, consecutive},
        {"first segment 0", {segment(0)}, consecutive},
        {"spectrum names segment 2 in segment 1", {segment(1), spectrum(1, 2, boost::none)}, different},
        {"spectrum before any segment", {spectrum(1, 1, boost::none), segment(1)}, different},
    };
    for (const Case& k : cases) {
        test::ZorAnalysis a = variablesAnalysis();
        a.blocks = k.blocks;
        try {
            GeneratedCache c(a);
            ADD_FAILURE() << k.name;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), k.text) << k.name;
        }
    }
}

// The block stops the reading of condition values but not the listing of spectra: spectrum 3 still
// gets its row, while its value of 1.0 is not stored.
TEST(CacheGeneratorVariables, BlockOfType8EndsTheConditionScan) {
    test::ZorAnalysis a = variablesAnalysis();
    using E = test::ZorTableEntry;
    a.blocks.push_back(test::ZorRawBlock{0x0008, ""});
    a.blocks.push_back(spectrum(3, 1, quickInfo(ms1, 0, {}, 7, ""), {table(0x01, ms1, {E::ofDouble(40, 1.0)})}));
    a.blocks.push_back(segment(7));  // would be a numbering error if it were read
    GeneratedCache c(a);
    EXPECT_EQ(c.count("SELECT COUNT(*) FROM Spectra"), 3);
    EXPECT_EQ(c.count("SELECT COUNT(*) FROM PerSpectrumVariables WHERE Spectrum = 3"), 0);
}

TEST(CacheGeneratorVariables, RepeatedSegmentValueKeepsTheFirst) {
    test::ZorAnalysis a = variablesAnalysis();
    using E = test::ZorTableEntry;
    // The new segment goes between segment 1 and the spectra, which shifts the spectra to
    // positions 2 and 3. Both must then name segment 2, or the numbering check would end the
    // generation.
    a.blocks.insert(a.blocks.begin() + 1,
                    segment(2, {table(0x0D, ms1, {E::ofDouble(40, 1.5)}), table(0x0D, ms1, {E::ofDouble(40, 2.5)})}));
    // The spectra now follow segment 2.
    std::get<test::ZorSpectrum>(a.blocks[2]).segment = 2;
    std::get<test::ZorSpectrum>(a.blocks[3]).segment = 2;
    GeneratedCache c(a);
    // The later 2.5 is dropped. Segment 1 keeps its value although no spectrum follows it directly
    // any more, because its key still occurs among the spectra of the analysis.
    EXPECT_EQ(c.column("SELECT Segment || '/' || Value FROM PerSegAcqKeyVariables ORDER BY Segment"),
              "1/25.0,2/1.5");
}

// A name described at a second index keeps its first description: the values of the
// later index are passed over like those of an index nobody describes, whatever their type.
TEST(CacheGeneratorVariables, NameDescribedTwiceKeepsItsFirstDescription) {
    test::ZorAnalysis a = variablesAnalysis();
    a.header.variables->push_back(variable(47, 10, 0, "Collision_Energy_Act"));
    // The repeated name also changes its type, from integer at index 45 to text. Taking over this
    // description would alter both the catalogue and the way values are read.
    a.header.variables->push_back(variable(48, 11, 0, "Optional_Count"));
    using E = test::ZorTableEntry;
    // Position 2 is spectrum 2, which has no values of its own so far. A value wrongly accepted
    // from index 47 or 48 would therefore appear as a new row for that spectrum.
    auto& tables = std::get<test::ZorSpectrum>(a.blocks[2]).tables;
    tables.push_back(table(0x01, ms1, {E::ofDouble(47, 12.5)}));
    tables.push_back(table(0x02, ms1, {E::ofText(48, "seven")}));
    for (const bool all : {false, true}) {
        SCOPED_TRACE(all ? "all variables" : "minimal set");
        std::unique_ptr<GeneratedCache> c;
        // Optional_Count is requested so that it is in scope in both runs, which lets the same
        // expectations hold for the minimal set and the full scope.
        ASSERT_NO_THROW(c.reset(new GeneratedCache(a, all, {"Optional_Count"})));
        EXPECT_EQ(c->column("SELECT Variable || '/' || Type FROM SupportedVariables WHERE PermanentName IN "
                            "('Collision_Energy_Act', 'Optional_Count') ORDER BY Variable"),
                  "5/1,45/0");
        EXPECT_EQ(c->column("SELECT Spectrum || '/' || Variable || '/' || Value FROM PerSpectrumVariables WHERE "
                            "Variable IN (5, 45, 47, 48) ORDER BY Spectrum, Variable"),
                  "1/5/30.0,1/45/7");
    }
}

}}}} // namespace mivo::io::vanteq::(anonymous)
