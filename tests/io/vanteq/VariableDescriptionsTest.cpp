// Which described variables the catalogue holds, under which ids, and the
// placeholders of minimal variables the raw file does not describe.
#include "io/vanteq/VariableDescriptions.h"

#include "tests/support/CapturedOutput.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace mivo { namespace io { namespace vanteq { namespace {

namespace ZOR = MIVO::io::ZOR;

// Builds one description as the raw file would hold it. The display name differs from the
// permanent name, so a lookup by the wrong one would fail. In the tests below, type code 10 gives
// a double, 5 an int, and 5 with the vector flag an int vector.
ZOR::VarTabDescEntryBlock describe(uint16_t index, const std::string& name, uint8_t typeCode,
                                   uint8_t vectorFlag = 0) {
    ZOR::VarTabDescEntryBlock e;
    e.variableIndex = index;
    e.permanentName = name;
    e.displayName = name + " shown";
    e.typeCode = typeCode;
    e.vectorFlag = vectorFlag;
    return e;
}

// Entries keep the order given, which matters because the first description of an index or name
// wins.
ZOR::VarTabDescBlock catalogue(std::initializer_list<ZOR::VarTabDescEntryBlock> entries) {
    ZOR::VarTabDescBlock b;
    b.entries = entries;
    return b;
}

TEST(VariableDescriptions, UnsupportedTypeIsSkippedAndRequestedNameCatalogued) {
    const auto block = catalogue({describe(30, "A", 10), describe(31, "B", 9), describe(32, "C", 5)});
    // The flag is false, so a variable outside the minimal table gets in only if its name is
    // requested. A has a usable type but is not requested; B is requested, but its type rules it
    // out.
    const VariableDescriptions d(block, minimalVariables, minimalVariablesCount, false, {"B", "C"});
    EXPECT_FALSE(d.findByName("A"));  // neither minimal nor requested
    EXPECT_FALSE(d.findByName("B"));  // 32-bit float is not stored
    ASSERT_TRUE(d.findByName("C"));
    // Index 32 is not one of the fixed ids, so the variable uses its own index as its id.
    EXPECT_EQ(d.findByName("C")->variableId, 32u);
    EXPECT_EQ(d.findByName("C")->type, VT_INT);
    ASSERT_TRUE(d.findByIndex(32));
    EXPECT_EQ(d.findByIndex(32)->description.permanentName, "C");
    EXPECT_FALSE(d.findByIndex(31));
}

TEST(VariableDescriptions, MinimalModeCataloguesDescribedMinimalUnderFixedIdAndPlaceholders) {
    const auto block = catalogue({describe(40, "Collision_Energy_Act", 10)});
    const VariableDescriptions d(block, minimalVariables, minimalVariablesCount, false, {});
    // The 16 entries are the one described minimal variable and 15 placeholders for the rest of
    // the table.
    ASSERT_EQ(d.entries().size(), 16u);
    const auto described = d.findByIndex(40);
    ASSERT_TRUE(described);
    // A minimal variable gets the fixed id of its table row, here 5, and not its file index 40.
    EXPECT_EQ(described->variableId, 5u);
    EXPECT_EQ(described->type, VT_DOUBLE);

    std::set<uint32_t> placeholderIds;
    for (const auto& item : d.entries()) {
        if (item.first == 40)
            continue;
        EXPECT_GT(item.first, 40u);
        EXPECT_EQ(item.second.type, VT_UNDESCRIBED);
        EXPECT_TRUE(item.second.description.displayName.empty());
        EXPECT_EQ(item.second.description.variableIndex, 0);
        placeholderIds.insert(item.second.variableId);
    }
    // Id 5 is absent because the described variable holds it. The gaps, such as 3 and 4, belong to
    // no minimal variable.
    EXPECT_EQ(placeholderIds, (std::set<uint32_t>{2, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 20, 21, 22}));
    // A placeholder can be found by name even though the file never described it.
    EXPECT_EQ(d.findByName("Digitizer_Summation")->variableId, 2u);
}

// Index 5 is the fixed id of a minimal variable, so X may not use it. The counter starts one above
// the larger of the highest index, 50, and the highest fixed id, 22, which gives 51. Indices 3 and
// 50 are no fixed ids and stay as they are.
TEST(VariableDescriptions, AllVariablesGivesNonMinimalIndexOnFixedIdTheNextFreeId) {
    const auto block = catalogue({describe(5, "X", 10), describe(3, "Y", 11), describe(50, "Z", 5, 1)});
    const VariableDescriptions d(block, minimalVariables, minimalVariablesCount, true, {});
    EXPECT_EQ(d.findByName("X")->variableId, 51u);  // above index 50 and fixed id 22
    EXPECT_EQ(d.findByName("Y")->variableId, 3u);
    EXPECT_EQ(d.findByName("Z")->variableId, 50u);
    EXPECT_EQ(d.findByName("Z")->type, VT_INT_VECTOR);
    // None of the three described names is minimal, so all 16 minimal variables appear as
    // placeholders beside them.
    EXPECT_EQ(d.entries().size(), 3u + 16u);
}

TEST(VariableDescriptions, RepeatedIndexKeepsFirstEntry) {
    const auto block = catalogue({describe(30, "A", 10), describe(30, "B", 5)});
    const VariableDescriptions d(block, minimalVariables, minimalVariablesCount, true, {});
    EXPECT_EQ(d.findByIndex(30)->description.permanentName, "A");
    // B has a usable type and all variables are wanted, so only the repeated index keeps it out,
    // and its name must not be registered either.
    EXPECT_FALSE(d.findByName("B"));
}

// The second description of index 5 takes an id from the counter before it is found a
// repeat, so the next index on a fixed id gets the id after that one.
TEST(VariableDescriptions, RepeatedIndexOnAFixedIdStillDrawsFromTheCounter) {
    // The highest index, 7, is below fixed id 22, so the counter starts at 23. X takes 23, the
    // dropped Y uses up 24, and Z, whose index 7 is also a fixed id, gets 25.
    const auto block = catalogue({describe(5, "X", 10), describe(5, "Y", 10), describe(7, "Z", 10)});
    const VariableDescriptions d(block, minimalVariables, minimalVariablesCount, true, {});
    EXPECT_EQ(d.findByName("X")->variableId, 23u);  // above fixed id 22
    EXPECT_FALSE(d.findByName("Y"));
    EXPECT_EQ(d.findByName("Z")->variableId, 25u);
}

TEST(VariableDescriptions, RepeatedNameKeepsItsFirstDescriptionAndWarnsForEachLaterOne) {
    struct Case {
        const char* what;
        std::vector<ZOR::VarTabDescEntryBlock> entries;
        uint16_t firstIndex;
    };
    // The type codes here are all supported, so the repeated name is the sole reason for dropping
    // an entry. Three entries per case show that the warning comes for each repeat and not just
    // once.
    const Case cases[] = {
        {"minimal name at two indices",
         {describe(40, "Collision_Energy_Act", 10), describe(41, "Collision_Energy_Act", 10),
          describe(42, "Collision_Energy_Act", 10)},
         40},
        {"optional name with two types", {describe(30, "A", 5), describe(31, "A", 11), describe(32, "A", 10)}, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZOR::VarTabDescBlock block;
        block.entries = c.entries;
        // Warnings reach the console's error stream.
        test::CapturedOutput out(STDERR_FILENO);
        const VariableDescriptions d(block, minimalVariables, minimalVariablesCount, true, {});
        // Capturing ends before the first check, so the log is complete when it is searched.
        const std::string log = out.finish();
        const std::string name = c.entries.front().permanentName;
        ASSERT_TRUE(d.findByName(name));
        EXPECT_EQ(d.findByName(name)->description.variableIndex, c.firstIndex);
        // The type must come from the first entry too. In the second case the later codes 11 and
        // 10 would replace the int.
        EXPECT_EQ(d.findByName(name)->type, *toVariableType(c.entries.front().typeCode, false));
        for (std::size_t i = 1; i < c.entries.size(); ++i) {
            const uint16_t later = c.entries[i].variableIndex;
            EXPECT_FALSE(d.findByIndex(later)) << later;
            // The expected text is the complete line with level, logger name and line break; for
            // the second entry of the first case it names idx 41.
            const std::string warning = "[WARN ] mivo.io.vanteq.VariableDescriptions: Variable " + name +
                                        " is described again at idx " + std::to_string(later) +
                                        "; keeping its first description\n";
            EXPECT_NE(std::string::npos, log.find(warning)) << log;
        }
        // insert reports false for a value already in the set, so two entries with the same id,
        // placeholders included, are caught.
        std::set<uint32_t> ids;
        for (const auto& item : d.entries())
            EXPECT_TRUE(ids.insert(item.second.variableId).second) << "id " << item.second.variableId << " twice";
    }
}

// Placeholders sit above every 16-bit index, so an undescribed index just above the
// largest described one finds nothing.
TEST(VariableDescriptions, NoFileIndexFindsAPlaceholder) {
    const VariableDescriptions d(catalogue({describe(40, "A", 10)}), minimalVariables, minimalVariablesCount, true,
                                 {});
    ASSERT_EQ(d.entries().size(), 17u);
    for (const auto& item : d.entries()) {
        if (item.second.type == VT_UNDESCRIBED) {
            EXPECT_GT(item.first, 0xFFFFu);
        }
    }
    // The counter is 32 bits wide because a uint16_t would wrap from 65535 to 0 and the loop would
    // never end. ASSERT stops at the first wrong index instead of reporting thousands.
    for (uint32_t index = 0; index <= 0xFFFF; ++index) {
        if (index != 40) {
            ASSERT_FALSE(d.findByIndex(static_cast<uint16_t>(index))) << index;
        }
    }
    EXPECT_EQ(d.findByName("Digitizer_Summation")->variableId, 2u);
}

// Separates two kinds of absence: a minimal variable that the file does not describe has a
// placeholder and reports VT_UNDESCRIBED, while a name in neither place throws.
TEST(VariableDescriptions, TypeOfUnknownNameIsNotSupported) {
    const VariableDescriptions d(catalogue({}), minimalVariables, minimalVariablesCount, false, {});
    EXPECT_EQ(d.getVariableType("TOF_DeviceTempGradient1"), VT_UNDESCRIBED);
    try {
        d.getVariableType("Unknown");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Variable not supported.");
    }
}

}}}} // namespace mivo::io::vanteq::(anonymous)
