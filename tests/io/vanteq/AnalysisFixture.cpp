// Writing the synthetic analyses of the facade tests and of the storage export tests
// of the C interface.
#include "tests/io/vanteq/AnalysisFixture.h"

#include "sqlite/CppSQLite3.h"

namespace mivo { namespace test {

// Writes small synthetic analyses to disk and keeps the values a test needs to check what is read
// back. writeFixtureAnalysis appends blocks to an analysis and records the same values in
// a.spectra as it goes, so that the files and the expectations have one source; the writer then
// puts everything into a.dir. idsOf serves the other end and looks up a spectrum's array ids in a
// generated cache, where a missing row or an empty column gives 0.
SpectrumIds idsOf(CppSQLite3DB& cache, uint32_t spectrum) {
    CppSQLite3Query q = cache.executeQuery(
        "SELECT ProfileMzId, ProfileIntensityId, LineIndexId, LineMzId FROM Spectra WHERE Id = " +
        std::to_string(spectrum));
    SpectrumIds ids;
    if (q.isAtEnd())
        return ids;
    ids.profileMz = static_cast<uint64_t>(q.columnInt64Or(0, 0));
    ids.profileIntensity = static_cast<uint64_t>(q.columnInt64Or(1, 0));
    ids.lineIndex = static_cast<uint64_t>(q.columnInt64Or(2, 0));
    ids.lineMz = static_cast<uint64_t>(q.columnInt64Or(3, 0));
    return ids;
}

// Types other than 6 and 9 are compressed as double. The result is built from address and size, so
// null bytes within the data are kept.
std::string compressedBytes(compression::ICompressor& c, uint8_t dataType, const std::vector<double>& values) {
    uint8_t* data = nullptr;
    uint32_t size = 0;
    const uint32_t n = static_cast<uint32_t>(values.size());
    if (dataType == 6) {
        // This conversion drops fractions and is defined only where the whole part fits into 32
        // unsigned bits; the fixture passes 0 to 100000.
        std::vector<uint32_t> v(values.begin(), values.end());
        c.CompressUInt32(v.data(), n, &data, &size);
    } else if (dataType == 9) {
        std::vector<float> v(values.begin(), values.end());
        c.CompressFloat(v.data(), n, &data, &size);
    } else {
        c.CompressDouble(values.data(), n, &data, &size);
    }
    return std::string(reinterpret_cast<const char*>(data), size);
}

ZorSpectrum calibratedSpectrum(uint32_t number, uint8_t polarity, double mzOffset, double mzSlope) {
    ZorSpectrum s;
    s.number = number;
    s.segment = 1;
    ZorQuickInfo q;
    q.key.polarity = polarity;
    q.retentionTime = 1000 * number;
    q.maximumIntensity = 1.0f;
    q.summedIntensity = 2.0f;
    // The type id and the bytes below belong together: the id names the model that the bytes are
    // parameters of.
    q.calibrationTypeId = LinearTestTransformator::BLOB_TYPE_ID;
    q.calibration = LinearTestTransformator::calibrationBytes(mzOffset, mzSlope);
    s.quickInfo = q;
    return s;
}

void writeFixtureAnalysis(FixtureAnalysis& a, const boost::shared_ptr<compression::ICompressor>& compressor) {
    ZorAnalysis analysis;
    analysis.compression = std::vector<ZorCompressionEntry>{
        {storedCompressorGuid(compressor->GetIdString()), compressor->GetDescription()}};
    ZorSegment segment;
    segment.number = 1;
    analysis.blocks.push_back(segment);

    // 16777217 is 2^24 + 1, the first whole number a float cannot hold: as float it becomes
    // 16777216, as double it stays exact. Negative values, fractions and 4294967296.5, which is
    // beyond uint32, make other conversions visible.
    const std::vector<double> lineValues[6] = {
        {10.25, 20.5, 16777217.0, 3.75}, {1.9, -1.0, 4294967296.5, 0.5}, {0.5, 1.5, 2.5, 3.5},
        {100.0, 200.0, 300.0, 400.0},    {7.0, 8.0, 9.0, 10.0},          {-2.5, 1e10, 0.0, 42.0}};
    // One row per type in profileTypes: whole numbers up to the uint32 maximum, then values for
    // float with -0.0 and the inexact 0.1, then doubles with 1e300, which no float can hold.
    const std::vector<double> profiles[3] = {
        {0, 1, 16777217, 4294967295.0, 7}, {1.5, -1.0, 3e9, 0.1, -0.0}, {1.9, -1.0, 4294967296.5, 1e300, 65.5}};
    const uint8_t profileTypes[3] = {6, 9, 10};

    // Runs on through both loops: the raw spectra take 1 to 3, the compressed ones start at 4. A
    // skipped type uses up no number.
    uint32_t number = 0;
    for (int i = 0; i < 3; ++i) {
        SpectrumArrays s;
        s.number = ++number;
        // Each spectrum gets its own model, for example 200 and 1.0 for spectrum 2, so that a
        // mix-up of spectra changes the masses.
        s.mzOffset = 100.0 * number;
        s.mzSlope = 0.5 * number;
        s.profile = StoredArray{0x42, profileTypes[i], profiles[i]};
        s.lineLayout = static_cast<uint32_t>(i + 1);
        // Layout 2 keeps fields 0, 1 and 4; the rest stay unset. Layouts 1 and 3 get all six.
        for (int f = 0; f < 6; ++f)
            if (s.lineLayout != 2 || f == 0 || f == 1 || f == 4)
                s.lineFields[f] = lineValues[f];
        analysis.blocks.push_back(calibratedSpectrum(s.number, i == 1 ? 1 : 0, s.mzOffset, s.mzSlope));
        // The profile and line blocks are given no spectrum number, so their place after the
        // spectrum block is what ties them to it.
        analysis.blocks.push_back(profileSpectrumBlock(ZorProfileSpectrum::raw(profileTypes[i], profiles[i])));
        ZorLineSpectrum line;
        line.layout = s.lineLayout;
        line.fields = s.lineFields;
        analysis.blocks.push_back(lineSpectrumBlock(line));
        a.spectra.push_back(s);
    }
    {
        // Whole numbers that uint32, float and double all hold exactly, so one list serves every
        // type without loss.
        const std::vector<double> compressedValues = {10, 12, 9, 100000, 0, 65535, 3};
        for (const uint8_t type : {uint8_t(6), uint8_t(9), uint8_t(10)}) {
            if (!compressor->IsSupportedDataType(type))
                continue;
            SpectrumArrays s;
            s.number = ++number;
            s.mzOffset = 100.0 * number;
            s.mzSlope = 0.5 * number;
            s.profile = StoredArray{0x42, type, compressedValues};
            analysis.blocks.push_back(calibratedSpectrum(s.number, 0, s.mzOffset, s.mzSlope));
            analysis.blocks.push_back(
                profileSpectrumBlock(ZorProfileSpectrum::compressed(type, compressedBytes(*compressor, type, compressedValues))));
            a.spectra.push_back(s);
        }
    }
    a.files = ZorAnalysisWriter::write(analysis, a.dir.path());
}

// Takes the compressor as two strings, so a test can name one without having the object; with no
// values, nothing needs compressing. a.spectra is not filled.
void writeEmptyScanAnalysis(FixtureAnalysis& a, const std::string& compressorId, const std::string& description) {
    ZorAnalysis analysis;
    analysis.compression = std::vector<ZorCompressionEntry>{{storedCompressorGuid(compressorId), description}};
    analysis.blocks.push_back(ZorSegment());
    analysis.blocks.push_back(calibratedSpectrum(1, 0, 5.0, 1.0));
    analysis.blocks.push_back(profileSpectrumBlock(ZorProfileSpectrum::raw(6, {})));
    a.files = ZorAnalysisWriter::write(analysis, a.dir.path());
}

}} // namespace mivo::test
