// Reading the variable tables of conditions into typed settings: matching by
// catalogue, type checks per table kind, and tables of one acquisition key.
#include "io/vanteq/VariableSettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace mivo { namespace io { namespace vanteq { namespace {

namespace ZOR = MIVO::io::ZOR;

// A vectorFlag of 0 declares a scalar and 1 a vector of the same typeCode: code 5 is an int for
// "Count" and an int vector for "Ints".
ZOR::VarTabDescEntryBlock describe(uint16_t index, const std::string& name, uint8_t typeCode,
                                   uint8_t vectorFlag = 0) {
    ZOR::VarTabDescEntryBlock e;
    e.variableIndex = index;
    e.permanentName = name;
    e.typeCode = typeCode;
    e.vectorFlag = vectorFlag;
    return e;
}

// Packs a raw record with the index in bytes 0-1 and the value from byte 2 on. Nothing in it tells
// an int from a double, so the reader depends on the type described for that index.
ZOR::VarTabValueEntry intEntry(uint16_t index, int32_t v) {
    ZOR::VarTabValueEntry e;
    std::memcpy(e.stored, &index, 2);
    std::memcpy(e.stored + 2, &v, 4);
    return e;
}

ZOR::VarTabValueEntry doubleEntry(uint16_t index, double v) {
    ZOR::VarTabValueEntry e;
    std::memcpy(e.stored, &index, 2);
    // The double fills bytes 2 to 9, so stored must hold at least 10 bytes; offset 2 is unaligned
    // for a double, which memcpy tolerates.
    std::memcpy(e.stored + 2, &v, 8);
    return e;
}

ZOR::StringTabEntry textEntry(uint16_t index, const std::string& text) {
    ZOR::StringTabEntry e;
    e.variableIndex = index;
    e.text = text;
    return e;
}

template <class T>
ZOR::TypedVarTabEntry<T> typedEntry(uint16_t index, std::vector<T> values) {
    ZOR::TypedVarTabEntry<T> e;
    e.variableIndex = index;
    // The count has to be taken before the move below, which empties values. It is 16 bits wide,
    // so more than 65535 values would wrap.
    e.valueCount = static_cast<uint16_t>(values.size());
    e.values = std::move(values);
    return e;
}

AcquisitionKey key(uint32_t polarity, uint32_t scanMode, uint32_t acquisitionMode, uint8_t msLevel) {
    AcquisitionKey k;
    k.polarity = polarity;
    k.scanMode = scanMode;
    k.acquisitionMode = acquisitionMode;
    k.msLevel = msLevel;
    return k;
}

// Table heads keep each key part in one byte while AcquisitionKey has wider fields, so only parts
// up to 255 survive the casts and can match a registered key.
template <class Table>
void setKey(Table& t, const AcquisitionKey& k) {
    t.head.polarity = static_cast<uint8_t>(k.polarity);
    t.head.scanMode = static_cast<uint8_t>(k.scanMode);
    t.head.acquisitionMode = static_cast<uint8_t>(k.acquisitionMode);
    t.head.msLevel = k.msLevel;
}

class VariableSettingsTest : public ::testing::Test {
protected:
    VariableSettingsTest() {
        ZOR::VarTabDescBlock block;
        block.entries = {describe(40, "Collision_Energy_Act", 10), describe(41, "Count", 5),
                         describe(42, "Label", 11), describe(43, "Ints", 5, 1), describe(44, "Doubles", 10, 1),
                         describe(45, "Texts", 11, 1)};
        descriptions = std::make_shared<VariableDescriptions>(block, minimalVariables, minimalVariablesCount,
                                                              true, std::unordered_set<std::string>());
        ms1 = key(0, 0, 2, 0);
        msms = key(0, 2, 2, 1);
        // The order of registration fixes the ids: ms1 becomes 1 and msms 2, and the segment test
        // expects id 2 for its keyed value.
        keys.getOrAdd(ms1);
        keys.getOrAdd(msms);
    }

    std::shared_ptr<VariableDescriptions> descriptions;
    AcquisitionKeyMap keys;
    AcquisitionKey ms1, msms;
};

// Variable 40 is stored once without a key and once under msms, so its name must occur twice in
// the settings. With "Count" that makes three.
TEST_F(VariableSettingsTest, SegmentTablesGiveUnkeyedThenKeyedSettingsUnderOneName) {
    ZOR::SegmentConditionBlock segment;
    segment.valueTable = std::make_shared<ZOR::VarTabValueBlock>();
    segment.valueTable->entries = {doubleEntry(40, 25.0), intEntry(41, 7), intEntry(99, 1)};
    auto keyed = std::make_shared<ZOR::VarTabValueBlockExtended>();
    setKey(*keyed, msms);
    keyed->entries = {doubleEntry(40, 35.5)};
    auto unknownKey = std::make_shared<ZOR::VarTabValueBlockExtended>();
    // Differs from the registered ms1 in polarity alone, so a lookup that ignored one part of the
    // key would let 99.0 through.
    setKey(*unknownKey, key(1, 0, 2, 0));
    unknownKey->entries = {doubleEntry(40, 99.0)};
    segment.extendedValueTables = {keyed, unknownKey};

    const VariableSettings settings(descriptions, keys, segment);
    const auto& s = settings.getSettings();
    ASSERT_EQ(s.size(), 3u);  // index 99 is not catalogued; the unknown key's table is not read
    auto range = s.equal_range("Collision_Energy_Act");
    // Stops the test unless there are exactly two matches; otherwise the increment and second
    // dereference below could run past the range.
    ASSERT_EQ(std::distance(range.first, range.second), 2);
    EXPECT_EQ(range.first->second.acquisitionKeyId, NO_ACQUISITION_KEY);
    // any_cast demands the exact stored type and throws on a mismatch, so these checks cover the
    // type as well as the number.
    EXPECT_DOUBLE_EQ(boost::any_cast<double>(range.first->second.value), 25.0);
    ++range.first;
    EXPECT_EQ(range.first->second.acquisitionKeyId, 2u);
    EXPECT_DOUBLE_EQ(boost::any_cast<double>(range.first->second.value), 35.5);
    EXPECT_EQ(boost::any_cast<int>(s.find("Count")->second.value), 7);
}

// Each table holds one fitting and one misfitting entry: the int for text variable 42 and the text
// for int variable 41 are dropped, leaving one setting per variable. The skip affects the single
// entry, not the rest of its table.
TEST_F(VariableSettingsTest, EntryOfAnotherTypeThanDeclaredIsSkipped) {
    ZOR::SpectrumConditionBlock spectrum;
    spectrum.valueTable = std::make_shared<ZOR::VarTabValueBlock>();
    spectrum.valueTable->entries = {intEntry(42, 3), intEntry(41, 4)};  // 42 is a text variable
    spectrum.stringTable = std::make_shared<ZOR::VarTabStringBlock>();
    spectrum.stringTable->entries = {textEntry(41, "x"), textEntry(42, "hello")};

    const VariableSettings settings(descriptions, keys, spectrum);
    const auto& s = settings.getSettings();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(boost::any_cast<int>(s.find("Count")->second.value), 4);
    EXPECT_EQ(boost::any_cast<std::string>(s.find("Label")->second.value), "hello");
}

TEST_F(VariableSettingsTest, VectorTablesHoldVectorsOfTheirElementType) {
    ZOR::SpectrumConditionBlock spectrum;
    spectrum.intTable = std::make_shared<ZOR::TypedVarTabIntBlock>();
    // Variable 44 is declared as a vector of doubles, so its entry in the int table is dropped;
    // the setting for 44 comes from the double table below.
    spectrum.intTable->entries = {typedEntry<int>(43, {1, 2}), typedEntry<int>(44, {3})};
    spectrum.doubleTable = std::make_shared<ZOR::TypedVarTabDoubleBlock>();
    // An entry without values still yields a setting, which holds an empty vector and counts
    // towards the three expected.
    spectrum.doubleTable->entries = {typedEntry<double>(44, {})};
    spectrum.stringVectorTable = std::make_shared<ZOR::TypedVarTabStringBlock>();
    spectrum.stringVectorTable->entries = {typedEntry<std::string>(45, {"a", "b"})};

    const VariableSettings settings(descriptions, keys, spectrum);
    const auto& s = settings.getSettings();
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(boost::any_cast<std::vector<int>>(s.find("Ints")->second.value), (std::vector<int>{1, 2}));
    EXPECT_TRUE(boost::any_cast<std::vector<double>>(s.find("Doubles")->second.value).empty());
    EXPECT_EQ(boost::any_cast<std::vector<std::string>>(s.find("Texts")->second.value),
              (std::vector<std::string>{"a", "b"}));
    // No expectation follows: the step passes as long as logging a collection of vector values
    // does not throw.
    settings.logSettings();
}

}}}} // namespace mivo::io::vanteq::(anonymous)
