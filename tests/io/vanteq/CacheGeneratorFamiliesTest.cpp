// The instrument families whose MS/MS metadata the generator interprets: for
// each family, an MS/MS spectrum after an MS spectrum gets that spectrum as its
// parent and typed steps, or no parent and steps marked -1.
#include "io/vanteq/CacheGenerator.h"

#include "tests/io/vanteq/GeneratedCache.h"

#include <gtest/gtest.h>

#include <string>

namespace mivo { namespace io { namespace vanteq { namespace {

TEST(CacheGeneratorFamilies, FamiliesOneTwoAndSixToNineAloneHaveParentsAndTypedSteps) {
    const struct { uint16_t family; bool supported; } cases[] = {
        {0, false}, {1, true},  {2, true},  {3, false},  {4, false},  {5, false},     {6, true},
        {7, true},  {8, true},  {9, true},  {10, false}, {11, false}, {65535, false},
    };
    for (const auto& k : cases) {
        test::ZorAnalysis a;
        a.header.description->family = k.family;
        a.blocks.push_back(segment(1));
        a.blocks.push_back(spectrum(1, 1, quickInfo(key(0, 2, 0, 0), 0, {}, 7, "")));
        a.blocks.push_back(spectrum(2, 1, quickInfo(key(0, 2, 1, 2), 0, {321.5f}, 7, "")));
        GeneratedCache c(a);
        EXPECT_EQ(c.column("SELECT Parent FROM Spectra ORDER BY Id"), k.supported ? "NULL,1" : "NULL,NULL")
            << k.family;
        EXPECT_EQ(c.column("SELECT TargetSpectrum || '/' || Number || '/' || IsolationType || '/' || ReactionType "
                           "|| '/' || MsLevel || '/' || Mass FROM Steps"),
                  k.supported ? "2/0/1/1/1/321.5" : "2/0/-1/-1/-1/321.5")
            << k.family;
        EXPECT_EQ(c.column("SELECT Value FROM Properties WHERE Key = 'InstrumentFamily'"), std::to_string(k.family));
    }
}

}}}} // namespace mivo::io::vanteq::(anonymous)
