// A main file that lacks the analysis header or the compression information
// fails the generation, whether its walk ends at an end-of-container block or
// at the end of the file.
#include "io/vanteq/CacheGenerator.h"

#include "io/vanteq/VanteqExceptions.h"
#include "tests/io/vanteq/GeneratedCache.h"

#include <gtest/gtest.h>

namespace mivo { namespace io { namespace vanteq { namespace {

const test::ZorSpan& firstSpan(const std::vector<test::ZorSpan>& spans, uint16_t type) {
    for (const auto& s : spans)
        if (s.type == type)
            return s;
    throw std::logic_error("no such span");
}

TEST(CacheGeneratorMissingBlocks, NoHeaderOrNoCompressionInformationBeforeTheWalkEndsFails) {
    // The block's type is overwritten: with an unknown type the walk passes over it and runs to the end of the
    // file; with the end-of-container type the walk ends there.
    const struct { const char* name; uint16_t block; uint16_t newType; } cases[] = {
        {"header unknown, walk to the end of the file", 0x3001, 0x3005},
        {"compression information unknown, walk to the end of the file", 0x4003, 0x4005},
        {"end of container in place of the compression information", 0x4003, 0x5003},
        {"end of container in place of the header", 0x3001, 0x5003},
    };
    for (const auto& k : cases) {
        test::ZorAnalysis a;
        a.blocks.push_back(segment(1));
        a.blocks.push_back(spectrum(1, 1, quickInfo(key(0, 2, 0, 0), 0, {}, 7, "")));
        test::TempDir dir;
        const test::ZorWrittenAnalysis files = test::ZorAnalysisWriter::write(a, dir.path());
        test::ZorAnalysisWriter::patch(files.main, firstSpan(files.mainSpans, k.block).offset + 4, k.newType, 2);
        CppSQLite3DB db;
        db.openFile((dir / "analysis.sqlite").string());
        db.executeUpdate("BEGIN TRANSACTION");
        try {
            CacheGenerator generator(files.main, db, false, {});
            ADD_FAILURE() << k.name;
        } catch (const VanteqFileFormatError& e) {
            EXPECT_STREQ(e.what(), "Important blocks missing from main ZOR file.") << k.name;
        }
    }
}

}}}} // namespace mivo::io::vanteq::(anonymous)
