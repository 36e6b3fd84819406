// A spectrum condition that the main file holds twice: the values of its first
// copy are stored, the second copy's are dropped, and one warning speaks for
// every repeated value of the cache.
#include "io/vanteq/CacheGenerator.h"

#include "sqlite/CppSQLite3.h"
#include "tests/io/vanteq/GeneratedCache.h"
#include "tests/support/CapturedOutput.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace mivo { namespace io { namespace vanteq { namespace {

size_t occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(CacheGeneratorRepeatedConditions, SecondCopyOfASpectrumConditionIsDroppedWithOneWarning) {
    test::ZorAnalysis a;
    test::ZorVariableDescription v;
    v.variableIndex = 40;
    v.typeCode = 10;
    v.texts[0] = "Collision_Energy_Act";
    a.header.variables->push_back(v);
    using E = test::ZorTableEntry;
    const test::ZorKey ms1 = key(0, 2, 0, 0);
    a.blocks.push_back(segment(1));
    a.blocks.push_back(spectrum(1, 1, quickInfo(ms1, 0, {}, 7, ""), {{0x01, {}, {E::ofDouble(40, 10.0)}}}));
    a.blocks.push_back(spectrum(1, 1, boost::none, {{0x01, {}, {E::ofDouble(40, 20.0)}}}));
    a.blocks.push_back(spectrum(1, 1, boost::none, {{0x01, {}, {E::ofDouble(40, 30.0)}}}));

    test::TempDir dir;
    const test::ZorWrittenAnalysis files = test::ZorAnalysisWriter::write(a, dir.path());
    // The index keeps one entry per spectrum number (a repeated one is the cache's own constraint error): the
    // copies are indexed as spectra 8 and 9.
    const std::string index = test::readFile(files.index);
    uint32_t renumbered = 7;
    bool first = true;
    for (const test::ZorSpan& s : files.indexSpans) {
        if (s.type != 0x5001 || static_cast<unsigned char>(index[s.offset + 12]) != 0x02 ||
            static_cast<unsigned char>(index[s.offset + 13]) != 0x20)
            continue;
        if (!first)
            test::ZorAnalysisWriter::patch(files.index, s.offset + 24, renumbered++, 4);
        first = false;
    }
    ASSERT_EQ(renumbered, 9u);

    CppSQLite3DB db;
    db.openFile((dir / "analysis.sqlite").string());
    std::string log;
    {
        test::CapturedOutput err(STDERR_FILENO);
        db.executeUpdate("BEGIN TRANSACTION");
        { CacheGenerator generator(files.main, db, false, {}); }
        db.executeUpdate("COMMIT");
        log = err.finish();
    }
    EXPECT_EQ(column(db, "SELECT Spectrum || '/' || Variable || '/' || Value FROM PerSpectrumVariables"), "1/5/10.0");
    EXPECT_EQ(occurrences(log, "ZOR contains multiply defined variable Collision_Energy_Act. Ignoring this and all "
                               "other duplicates."),
              1u)
        << log;
}

}}}} // namespace mivo::io::vanteq::(anonymous)
