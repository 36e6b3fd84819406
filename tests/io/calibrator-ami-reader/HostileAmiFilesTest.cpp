// Damaged "Calibrator.ami" files: every count, length and tag comes from the file, so
// each damage must end in an error (never a reported success for a cut file) quickly and
// without an allocation out of proportion to the file.
#include "io/calibrator-ami-reader/CalibratorAmiReader.h"

#include "binaryio/BinaryFailure.h"
#include "io/calibrator-ami-reader/DataFileCalibrationOrganizer.h"
#include "tests/io/calibrator-ami-reader/AmiTestServices.h"
#include "tests/support/LargestAllocation.h"
#include "tests/support/TempDir.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

namespace mivo { namespace io { namespace {

using test::AmiBytes;

// A file that uses every record type, in most of their versions.
AmiBytes richOrganizer() {
    using namespace test;
    // One status container goes into both the reference list and the lock-mass manager, so its
    // bytes occur twice in the blob and are damaged in both places.
    const AmiBytes status = amiStatusContainer({amiStatus(1, 2), amiStatus(1, 3)});
    // "P" and "T" are keys that fakeServices fills, the first as a blob and the second as a text.
    // A new key here needs an entry there, or the undamaged file may no longer read whole.
    const AmiBytes references = amiReferenceList(
        2,
        {amiReferenceEntry(0, 1, amiEmbeddedReference(1, 0, "P")), amiReferenceEntry(1, 0, amiEmbeddedReference(0, 2, "T")),
         amiReferenceEntry(2, 0, amiEmbeddedReference(1, 1))},
        status);
    // The records have versions 1.1, 1.2 and 1.3. The one at index 1 has a calibration, which the
    // lookup for spectrum 1 in the first test relies on.
    const AmiBytes lockMass = amiLockMassManager(
        1,
        {amiLockMassCalibration(1, std::string("L")), amiLockMassCalibration(2, std::string("L"), amiStatus(1, 1)),
         amiLockMassCalibration(3, boost::none)},
        amiLockMassParameters(0, 3), status);
    AmiOrganizer organizer;
    // Version 1.1 is the one that has both manager bytes and a use of lock mass: 1.0 never hands
    // out a lock-mass calibration, and 1.2 has no manager bytes.
    organizer.minor = 1;
    organizer.referenceCalibrators = references;
    organizer.lockMass = lockMass;
    // The second array is empty, so a length of zero is among the values that get read and
    // damaged.
    organizer.calibratorManager =
        AmiBytes().flag(true).u32(1).append(AmiBytes().head("CMultiCalibratorManager", 1, 0).u32(2).byteArray("a").byteArray(""));
    organizer.useLockMass = true;
    return organizer.bytes();
}

boost::shared_ptr<test::FakeServices> fakeServices() {
    auto services = boost::make_shared<test::FakeServices>();
    services->blobs["P"] = test::model(12, "P");
    services->blobs["L"] = test::model(12, "L");
    services->texts["T"] = test::model(12, "T");
    return services;
}

// Reads the blob into an organizer: "opened", or "error" for any standard exception.
std::string readBlob(const std::string& blob, const boost::shared_ptr<test::FakeServices>& services) {
    // The vector holds exactly the bytes of the blob, so a read past the end leaves its heap
    // block, which an address sanitizer reports. It has to outlive the stream, which is given a
    // bare pointer.
    const std::vector<unsigned char> bytes(blob.begin(), blob.end());
    AmiObjectStream in(bytes.data(), bytes.size(), *services);
    CDataFileCalibrationOrganizer organizer(services);
    try {
        organizer.ExtractFromBlob(in);
    } catch (const std::exception&) {
        // An organizer that threw but still claims to be opened gets its own text. It matches
        // neither "error" nor "opened", so every test here fails on it.
        return organizer.IsOpened() ? "opened after an error" : "error";
    }
    return organizer.IsOpened() ? "opened" : "not opened";
}

class HostileAmiFiles : public ::testing::Test {
protected:
    // Runs one damaged input, bounding its time and its largest allocation.
    std::string bounded(const std::string& name, std::size_t size, const std::function<std::string()>& run) {
        // The value is shared by all runs and holds a maximum, so without the reset a large
        // allocation from earlier setup would count against this input.
        test::largestAllocation = 0;
        const auto start = std::chrono::steady_clock::now();
        const std::string outcome = run();
        // Ten seconds is far more than a small input needs. The limit is there to catch loops that
        // run for a count taken from the file, not to measure speed.
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0) << name;
#if defined(__SANITIZE_ADDRESS__)
        // The limit is 1 MiB plus 16 times the input: for 17 bytes, 1048576 + 272 = 1048848.
        // Memory sized from a count such as 0xFFFFFFFF goes far beyond it. In builds without the
        // address sanitizer this check is left out and only time is bounded.
        EXPECT_LT(test::largestAllocation.load(), 1024 * 1024 + 16 * size) << name;
#else
        (void)size;
#endif
        return outcome;
    }

    boost::shared_ptr<test::FakeServices> services = fakeServices();
    const std::string blob = richOrganizer().bytes;
};

// The baseline for the other tests: if the undamaged blob did not open, errors after a cut or an
// overwrite would prove nothing about the damage.
TEST_F(HostileAmiFiles, TheRichFileReadsWhole) {
    ASSERT_EQ("opened", readBlob(blob, services));
    test::TempDir dir;
    test::writeFile(dir / "Calibrator.ami", test::amiFile(richOrganizer()));
    CalibratorAmiReader reader(services);
    ASSERT_TRUE(reader.open(dir / "Calibrator.ami"));
    mivo::calibration::ICalibrationTransformatorPtr trafo;
    // The pointer is empty and the lookup still succeeds, because spectrum 1 has a lock-mass
    // calibration of its own and the file says to use it.
    EXPECT_TRUE(reader.getCalibrator(1, CalibratorAmiReader::Positive, trafo));
    EXPECT_EQ(services->blobs["L"], trafo);
}

TEST_F(HostileAmiFiles, ABlobCutAtAnyByteIsAnError) {
    // The loop stops before the full size, so it covers the proper prefixes only. The last one
    // lacks a single byte and must fail too, which means that the rich blob may not end in bytes
    // that are never read.
    for (std::size_t n = 0; n < blob.size(); ++n) {
        const std::string outcome =
            bounded("cut at " + std::to_string(n), n, [&] { return readBlob(blob.substr(0, n), services); });
        EXPECT_EQ("error", outcome) << "cut at " << n;
    }
}

TEST_F(HostileAmiFiles, AFileCutAtAnyByteNeverOpens) {
    test::TempDir dir;
    const std::string file = test::amiFile(richOrganizer());
    // One reader tries all the cuts and none of them may open, so there is no earlier success that
    // could hide behind a later result.
    CalibratorAmiReader reader(services);
    for (std::size_t n = 0; n < file.size(); ++n) {
        test::writeFile(dir / "Calibrator.ami", file.substr(0, n));
        const std::string outcome = bounded("file cut at " + std::to_string(n), n, [&]() -> std::string {
            try {
                return reader.open(dir / "Calibrator.ami") ? "opened" : "not opened";
            } catch (const std::exception&) {
                return "error";
            }
        });
        // Any outcome but "opened" will do here, because the empty file at n = 0 is refused with
        // false while longer prefixes may throw.
        EXPECT_NE("opened", outcome) << "file cut at " << n;
    }
}

TEST_F(HostileAmiFiles, OverwrittenWordsEndInAnErrorOrAReadQuickly) {
    // Every position gets all bits set (huge counts, wrong tags and versions), a count just
    // above what is left, and a single flipped byte.
    int errors = 0;
    for (std::size_t at = 0; at < blob.size(); ++at) {
        // The third word counts from its own position: at offset 10 of a 100-byte blob it is 90,
        // while only 86 bytes are left once the word has been read. Such a count is wrong by so
        // little that only an exact bounds check notices it.
        for (const std::uint32_t word : {0xFFFFFFFFu, 0x7FFFFFFFu, static_cast<std::uint32_t>(blob.size() - at)}) {
            std::string damaged = blob;
            // The copy is clipped at the end of the blob: at the last byte only one byte of the
            // word is written. Without the clipping it would write past the string.
            std::memcpy(&damaged[at], &word, std::min<std::size_t>(4, blob.size() - at));
            const std::string outcome = bounded("word at " + std::to_string(at), blob.size(),
                                                [&] { return readBlob(damaged, services); });
            // "opened" is allowed because some damage cannot be noticed, for example a changed
            // mass value. The outcomes that count as failures are "not opened" and "opened after
            // an error".
            EXPECT_TRUE(outcome == "error" || outcome == "opened") << at << ": " << outcome;
            errors += outcome == "error";
        }
        std::string flipped = blob;
        // Exclusive-or with a value other than zero changes the byte whatever it was, so no round
        // tests the undamaged blob by accident.
        flipped[at] = static_cast<char>(flipped[at] ^ 0x5A);
        const std::string outcome =
            bounded("flip at " + std::to_string(at), blob.size(), [&] { return readBlob(flipped, services); });
        EXPECT_TRUE(outcome == "error" || outcome == "opened") << at << ": " << outcome;
    }
    // Three words are tried at each position, so more than a third of them must end in an error. A
    // reader that accepted everything would pass the check above but not this one. The flipped
    // bytes are not counted.
    EXPECT_GT(errors, static_cast<int>(blob.size()));
}

TEST_F(HostileAmiFiles, NamedDamages) {
    using namespace test;
    struct Case {
        const char* name;
        AmiBytes blob;
    };
    // Puts the damaged manager into an otherwise valid organizer, so reading gets past the
    // organizer's head and fails at the intended field.
    const auto organizerWith = [](const AmiBytes& lockMass) {
        AmiOrganizer organizer;
        organizer.lockMass = lockMass;
        return organizer.bytes();
    };
    // Each of the nested records is valid up to the damaged count or length, and nothing follows
    // it. Where the manager's flag is true, a parameters record comes next, and through it the
    // reference mass list is reached.
    const Case cases[] = {
        {"empty blob", AmiBytes()},
        {"wrong organizer tag", AmiBytes().head("CDataFileCalibrationOrganizer2", 1, 2)},
        {"organizer version 9.9", AmiBytes().head("CDataFileCalibrationOrganizer", 9, 9)},
        {"huge lock-mass count",
         organizerWith(AmiBytes().head("CLockMassCalibrationMgr", 1, 0).flag(false).arrayHead(0xFFFFFFFFu))},
        {"huge blob array",
         organizerWith(AmiBytes().head("CLockMassCalibrationMgr", 1, 0).flag(false).arrayHead(1).head(
             "CLockMassCalibrationMgr::CCalibrationData", 1, 3).u32(1).arrayHead(0xFFFFFFF0u))},
        {"huge text", organizerWith(AmiBytes().head("CLockMassCalibrationMgr", 1, 0).flag(true).tag(0xBFA25436u).version(
                          1, 0).f64(1).head("CReferenceMassList", 1, 0).tag("CString-ASCII").u32(0xFFFFFFFFu))},
        {"huge mass count", organizerWith(AmiBytes().head("CLockMassCalibrationMgr", 1, 0).flag(true).tag(0xBFA25436u)
                                              .version(1, 0).f64(1).head("CReferenceMassList", 1, 0).text("").text("")
                                              .i32(0x7FFFFFFF))},
        {"negative mass count", organizerWith(AmiBytes().head("CLockMassCalibrationMgr", 1, 0).flag(true).tag(0xBFA25436u)
                                                  .version(1, 0).f64(1).head("CReferenceMassList", 1, 0).text("")
                                                  .text("").i32(-5))},
        {"huge status count", organizerWith(AmiBytes().head("CLockMassCalibrationMgr", 1, 1).flag(false).arrayHead(0)
                                                .head("CCalibrationStati", 0, 1).arrayHead(0x20000000u))},
    };
    for (const Case& c : cases) {
        // The size passed is that of the short damaged blob, so the allocation limit stays close
        // to 1 MiB whatever the count in the blob claims.
        const std::string outcome = bounded(c.name, c.blob.bytes.size(), [&] { return readBlob(c.blob.bytes, services); });
        EXPECT_EQ("error", outcome) << c.name;
    }
    // A blob length that the file does not back is refused before anything is allocated for it.
    test::TempDir dir;
    // Three words and the five letters of "short" make 17 bytes. The third word claims a blob of
    // 4294967295 bytes, of which only those five exist.
    test::writeFile(dir / "Calibrator.ami", AmiBytes().u32(2).u32(0).u32(0xFFFFFFFFu).raw("short").bytes);
    CalibratorAmiReader reader(services);
    // The declared return type matters for e.what(): the text is copied into a string before the
    // exception that owns it is destroyed.
    const std::string outcome = bounded("huge blob length", 17, [&]() -> std::string {
        try {
            return reader.open(dir / "Calibrator.ami") ? "opened" : "not opened";
        } catch (const binaryio::BinaryFailure& e) {
            return e.what();
        }
    });
    // A position of zero means that the message starts with this text. Offset 12 is just after the
    // three envelope words, so the refusal happens at the blob itself.
    EXPECT_EQ(0u, outcome.find("Trying to read 4294967295 bytes from buffer of size 17 at offset 12")) << outcome;
}

}}} // namespace mivo::io
