// Cache generation for synthetic analyses of growing size, against the ceiling
// of inserting the very same rows into the same schema with bare SQLite
// statements. Both run in each of five iterations; the counters give the medians
// of spectra per second, time per spectrum and the ratio of generator to ceiling.
// Each iteration also builds a cache of one spectrum on both sides: its time is
// the fixed cost of a cache (file, schema, statements, commit and its disk
// flush), and the time per spectrum net of it is what a spectrum adds.
// BM_CacheGenerationSpread builds caches of every size in turn within each
// round, so that the sizes meet the same state of the machine, and gives the
// spread of the time per spectrum across sizes: largest over smallest, with and
// without the fixed cost.
#include "calibration-core/constants/CalibrationConstantsMakers.h"
#include "calibration-core/serialization/CalibrationTransformatorFactorySerialization.h"
#include "calibration-core/transformation/factory/CalibrationTransformatorFactory.h"
#include "io/vanteq/CacheGenerator.h"
#include "io/vanteq/CacheSchema.h"
#include "sqlite/CppSQLite3.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZorAnalysisWriter.h"

#include <benchmark/benchmark.h>
#include <boost/filesystem/operations.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = boost::filesystem;
using mivo::test::ZorAnalysis;
using mivo::test::ZorTable;
using mivo::test::ZorTableEntry;

const mivo::test::ZorKey MS1 = {0, 2, 0, 0};
const mivo::test::ZorKey MSMS = {0, 2, 1, 2};

// One segment, n spectra (every fourth an MS/MS spectrum) with a profile block, a quick-info record with
// a TOF2 calibration blob and one spectrum variable each.
ZorAnalysis syntheticAnalysis(uint32_t n) {
    // A TOF2 quadratic calibration as the serializer writes it, without the 4-byte head.
    std::vector<unsigned char> blob;
    mivo::calibration::Transformation::CalibrationTransformatorFactorySerialization().SerializeToBlob(
        mivo::calibration::Transformation::CalibrationTransformatorFactory().createTransformator(
            mivo::calibration::createConstantsFunctionalTOF2(0, 1e6, 1e-3, 0, 0),
            mivo::calibration::createConstantsPhysicalTOF(1e4, 0.5)),
        blob);
    const std::string tof2Calibration(blob.begin() + 4, blob.end());
    ZorAnalysis a;
    a.header.description->family = 1;
    mivo::test::ZorVariableDescription energy;
    energy.variableIndex = 40;
    energy.typeCode = 10;
    energy.texts = {"Collision_Energy_Act", "MS/MS", "Collision energy", "", "%.1f", "eV"};
    a.header.variables->push_back(energy);
    mivo::test::ZorSegment segment;
    ZorTable keyed;
    keyed.type = 0x0D;
    keyed.key = MS1;
    keyed.entries.push_back(ZorTableEntry::ofDouble(40, 10.0));
    segment.tables.push_back(keyed);
    a.blocks.push_back(segment);
    for (uint32_t i = 1; i <= n; ++i) {
        mivo::test::ZorSpectrum s;
        s.number = i;
        ZorTable own;
        own.type = 0x01;
        own.entries.push_back(ZorTableEntry::ofDouble(40, 20.0 + i % 7));
        s.tables.push_back(own);
        mivo::test::ZorQuickInfo q;
        const bool msms = i % 4 == 0;
        q.key = msms ? MSMS : MS1;
        if (msms)
            q.precursors = {500.25f};
        q.retentionTime = 1000 * i;
        q.lowerIndex = 10.0f;
        q.upperIndex = 90000.0f;
        q.maximumIntensity = 1000.0f;
        q.summedIntensity = 50000.0f;
        q.calibrationTypeId = 9;
        q.calibration = tof2Calibration;
        s.quickInfo = q;
        a.blocks.push_back(s);
        a.blocks.push_back(mivo::test::ZorRawBlock{0x1001, std::string(32, '\0')});
    }
    return a;
}

struct Written {
    mivo::test::TempDir dir;
    mivo::test::ZorWrittenAnalysis files;
};

const Written& writtenAnalysis(uint32_t n) {
    static std::map<uint32_t, std::unique_ptr<Written>> cache;
    std::unique_ptr<Written>& w = cache[n];
    if (!w) {
        w.reset(new Written);
        w->files = mivo::test::ZorAnalysisWriter::write(syntheticAnalysis(n), w->dir.path());
    }
    return *w;
}

void check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// Every row of every table of a cache, copied out as SQLite values.
struct TableRows {
    std::string name;
    int columns = 0;
    std::vector<sqlite3_value*> values;  // row by row
};

std::vector<TableRows> readAllRows(const fs::path& cache) {
    sqlite3* db = nullptr;
    check(sqlite3_open(cache.string().c_str(), &db), db);
    std::vector<TableRows> tables;
    sqlite3_stmt* names = nullptr;
    check(sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid", -1, &names,
                             nullptr),
          db);
    while (sqlite3_step(names) == SQLITE_ROW)
        tables.push_back(TableRows{reinterpret_cast<const char*>(sqlite3_column_text(names, 0)), 0, {}});
    sqlite3_finalize(names);
    for (TableRows& t : tables) {
        sqlite3_stmt* rows = nullptr;
        check(sqlite3_prepare_v2(db, ("SELECT * FROM " + t.name).c_str(), -1, &rows, nullptr), db);
        t.columns = sqlite3_column_count(rows);
        while (sqlite3_step(rows) == SQLITE_ROW)
            for (int c = 0; c < t.columns; ++c)
                t.values.push_back(sqlite3_value_dup(sqlite3_column_value(rows, c)));
        sqlite3_finalize(rows);
    }
    sqlite3_close(db);
    return tables;
}

// The ceiling: the same schema, the same rows, one prepared insert per table, one transaction, on a
// connection set up as the cache's life cycle sets up that of a generation.
void bareInsert(const fs::path& target, const std::vector<TableRows>& tables) {
    sqlite3* db = nullptr;
    check(sqlite3_open(target.string().c_str(), &db), db);
    check(sqlite3_exec(db, mivo::io::vanteq::CACHE_GENERATION_PRAGMA, nullptr, nullptr, nullptr), db);
    check(sqlite3_exec(db, "BEGIN TRANSACTION", nullptr, nullptr, nullptr), db);
    for (int i = 0; i < mivo::io::vanteq::CACHE_SCHEMA_STATEMENT_COUNT; ++i)
        check(sqlite3_exec(db, mivo::io::vanteq::CACHE_SCHEMA_STATEMENTS[i], nullptr, nullptr, nullptr), db);
    for (const TableRows& t : tables) {
        std::string sql = "INSERT INTO " + t.name + " VALUES (";
        for (int c = 0; c < t.columns; ++c)
            sql += c == 0 ? "?" : ",?";
        sql += ")";
        sqlite3_stmt* insert = nullptr;
        check(sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr), db);
        for (size_t row = 0; row * t.columns < t.values.size(); ++row) {
            for (int c = 0; c < t.columns; ++c)
                sqlite3_bind_value(insert, c + 1, t.values[row * t.columns + c]);
            check(sqlite3_step(insert), db);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
    }
    for (int i = 0; i < mivo::io::vanteq::CACHE_INDEX_STATEMENT_COUNT; ++i)
        check(sqlite3_exec(db, mivo::io::vanteq::CACHE_INDEX_STATEMENTS[i], nullptr, nullptr, nullptr), db);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t m = values.size() / 2;
    return values.size() % 2 == 1 ? values[m] : (values[m - 1] + values[m]) / 2;
}

// As the cache's life cycle generates a cache, without its look for an existing one.
void generate(const fs::path& zor, const fs::path& target) {
    CppSQLite3DB db;
    db.openFile(target.string());
    db.executeQuery(mivo::io::vanteq::CACHE_GENERATION_PRAGMA).finalizeQuery();
    db.executeUpdate("BEGIN TRANSACTION");
    { mivo::io::vanteq::CacheGenerator generator(zor, db, false, {}); }
    db.executeUpdate("COMMIT");
}

struct Timed {
    double generator = 0;
    double ceiling = 0;
};

// One generation and one bare insert of the same rows, timed.
Timed timeBoth(const Written& w, const std::vector<TableRows>& rows) {
    using Clock = std::chrono::steady_clock;
    const fs::path generated = w.dir / "generated.sqlite";
    const fs::path ceiling = w.dir / "ceiling.sqlite";
    fs::remove(generated);
    fs::remove(ceiling);
    const auto t0 = Clock::now();
    generate(w.files.main, generated);
    const auto t1 = Clock::now();
    bareInsert(ceiling, rows);
    const auto t2 = Clock::now();
    return {std::chrono::duration<double>(t1 - t0).count(), std::chrono::duration<double>(t2 - t1).count()};
}

std::vector<TableRows> rowsOf(const Written& w) {
    const fs::path generated = w.dir / "generated.sqlite";
    fs::remove(generated);
    generate(w.files.main, generated);
    return readAllRows(generated);
}

void freeRows(std::vector<TableRows>& rows) {
    for (TableRows& t : rows)
        for (sqlite3_value* v : t.values)
            sqlite3_value_free(v);
    rows.clear();
}

void BM_CacheGeneration(benchmark::State& state) {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    const Written& w = writtenAnalysis(n);
    const Written& one = writtenAnalysis(1);
    std::vector<TableRows> rows = rowsOf(w);
    std::vector<TableRows> oneRows = rowsOf(one);

    std::vector<double> generatorSeconds, ceilingSeconds, ratios, generatorFixed, ceilingFixed;
    for (auto _ : state) {
        const Timed fixed = timeBoth(one, oneRows);
        const Timed full = timeBoth(w, rows);
        generatorSeconds.push_back(full.generator);
        ceilingSeconds.push_back(full.ceiling);
        ratios.push_back(full.generator / full.ceiling);
        generatorFixed.push_back(fixed.generator);
        ceilingFixed.push_back(fixed.ceiling);
        state.SetIterationTime(full.generator);
    }
    // Medians of the runs: a run disturbed by other load on the machine moves no figure.
    const double g = median(generatorSeconds);
    const double c = median(ceilingSeconds);
    const double gFixed = median(generatorFixed);
    const double cFixed = median(ceilingFixed);
    state.counters["spectra"] = n;
    state.counters["gen_spectra_per_s"] = n / g;
    state.counters["ceiling_spectra_per_s"] = n / c;
    state.counters["gen_us_per_spectrum"] = 1e6 * g / n;
    state.counters["ceiling_us_per_spectrum"] = 1e6 * c / n;
    state.counters["gen_over_ceiling"] = median(ratios);
    state.counters["gen_fixed_ms"] = 1e3 * gFixed;
    state.counters["ceiling_fixed_ms"] = 1e3 * cFixed;
    if (n > 1) {
        const double gNet = 1e6 * (g - gFixed) / (n - 1);
        const double cNet = 1e6 * (c - cFixed) / (n - 1);
        state.counters["gen_net_us_per_spectrum"] = gNet;
        state.counters["ceiling_net_us_per_spectrum"] = cNet;
        state.counters["gen_net_over_ceiling_net"] = gNet / cNet;
    }
    freeRows(rows);
    freeRows(oneRows);
}

const uint32_t SIZES[] = {1000, 10000, 100000};

void BM_CacheGenerationSpread(benchmark::State& state) {
    const Written& one = writtenAnalysis(1);
    std::vector<TableRows> oneRows = rowsOf(one);
    std::vector<std::vector<TableRows>> rows;
    for (uint32_t n : SIZES)
        rows.push_back(rowsOf(writtenAnalysis(n)));

    const size_t sizes = rows.size();
    std::vector<double> generatorFixed, ceilingFixed;
    std::vector<std::vector<double>> generator(sizes), ceiling(sizes);
    bool ascending = true;
    for (auto _ : state) {
        double total = 0;
        const Timed fixed = timeBoth(one, oneRows);
        generatorFixed.push_back(fixed.generator);
        ceilingFixed.push_back(fixed.ceiling);
        // Alternate the order between rounds: neither end of the range always runs on a warmer machine.
        for (size_t k = 0; k < sizes; ++k) {
            const size_t i = ascending ? k : sizes - 1 - k;
            const Timed t = timeBoth(writtenAnalysis(SIZES[i]), rows[i]);
            generator[i].push_back(t.generator);
            ceiling[i].push_back(t.ceiling);
            total += t.generator;
        }
        ascending = !ascending;
        state.SetIterationTime(total);
    }
    const double gFixed = median(generatorFixed);
    const double cFixed = median(ceilingFixed);
    state.counters["gen_fixed_ms"] = 1e3 * gFixed;
    state.counters["ceiling_fixed_ms"] = 1e3 * cFixed;
    double genLo = std::numeric_limits<double>::max(), genHi = 0, netLo = genLo, netHi = 0;
    double ceilLo = genLo, ceilHi = 0, ceilNetLo = genLo, ceilNetHi = 0;
    for (size_t i = 0; i < sizes; ++i) {
        const double n = SIZES[i];
        const double g = 1e6 * median(generator[i]) / n;
        const double gNet = 1e6 * (median(generator[i]) - gFixed) / (n - 1);
        const double c = 1e6 * median(ceiling[i]) / n;
        const double cNet = 1e6 * (median(ceiling[i]) - cFixed) / (n - 1);
        const std::string at = "_" + std::to_string(SIZES[i]);
        state.counters["gen_us" + at] = g;
        state.counters["gen_net_us" + at] = gNet;
        genLo = std::min(genLo, g), genHi = std::max(genHi, g);
        netLo = std::min(netLo, gNet), netHi = std::max(netHi, gNet);
        ceilLo = std::min(ceilLo, c), ceilHi = std::max(ceilHi, c);
        ceilNetLo = std::min(ceilNetLo, cNet), ceilNetHi = std::max(ceilNetHi, cNet);
    }
    state.counters["gen_spread"] = genHi / genLo;
    state.counters["gen_net_spread"] = netHi / netLo;
    state.counters["ceiling_spread"] = ceilHi / ceilLo;
    state.counters["ceiling_net_spread"] = ceilNetHi / ceilNetLo;
    freeRows(oneRows);
    for (std::vector<TableRows>& r : rows)
        freeRows(r);
}

BENCHMARK(BM_CacheGenerationSpread)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

// One spectrum shows the fixed cost of a cache (file, schema, commit), which both sides pay.
BENCHMARK(BM_CacheGeneration)
    ->Arg(1)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace
