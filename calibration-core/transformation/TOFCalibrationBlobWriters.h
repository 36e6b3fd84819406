// The writers of the legacy TOF and TOF2 calibration blocks shared by the
// time-of-flight models: they choose the block kind from the transformator
// (reference key present, temperature-compensated constants), frame the
// variable-length blocks and append the pieces. Filling a block's fields from
// the constants belongs to the legacy block codec, passed in as Codec.
//
// Codec requirements (static functions; every buffer arrives zeroed and the
// transformator as ICalibrationTransformatorConstPtr):
//   fillTOF(unsigned char (&)[40], t)           _TOF_CAL_PARAM
//   fillTOFRef(unsigned char (&)[44], t)        _TOF_CAL_PARAM + reference key
//   fillTOFCorr(unsigned char (&)[52], t)       _TOF_CAL_PARAM_CORR
//   fillTOFTempRef(unsigned char (&)[64], t)    _TOF_CAL_PARAM_TEMP_REF
//   fillTOF2(unsigned char (&)[56], t)          _TOF2_CAL_PARAM
//   fillTOF2Ref(unsigned char (&)[60], t)       _TOF2_CAL_PARAM + reference key
//   fillTOF2TempCorr(unsigned char (&)[68], std::vector<double>& array, t)
//   fillTOF2TempCorrRef(unsigned char (&)[80], std::vector<double>& first, std::vector<double>& second, t)
//   append(std::vector<unsigned char>& out, const unsigned char* bytes, std::int64_t n)   checked append
// The codec's errors pass through; nothing is appended before every fill has run.
// A model's entry is then writeTOF2CalibrationBlobWith<TheCodec>(shared_from_this(), blob).
#pragma once

#include "calibration-core/transformation/ICalibrationTransformator.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace mivo { namespace calibration { namespace Transformation {

enum class TOFBlockKind { Plain, Compensated, Reference, CompensatedReference };

// Reference: a measurement mode info is present; compensated: the functional
// constants are temperature-compensated.
TOFBlockKind tofBlockKindOf(const ICalibrationTransformator& t);

// The blob type ids that name the blocks (GetBlobTypeId of the models).
unsigned short tofBlobTypeId(TOFBlockKind kind);   // 1, 3, 4, 2
unsigned short tof2BlobTypeId(TOFBlockKind kind);  // 9, 10, 11, 12

namespace blockbytes {
inline void putU32(unsigned char* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline void putU16(unsigned char* at, std::uint16_t v) {
    at[0] = static_cast<unsigned char>(v);
    at[1] = static_cast<unsigned char>(v >> 8);
}
// Little-endian IEEE doubles, in vector order.
inline std::vector<unsigned char> doublesLE(const std::vector<double>& values) {
    std::vector<unsigned char> bytes(values.size() * 8);
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::uint64_t bits;
        std::memcpy(&bits, &values[i], 8);
        for (int b = 0; b < 8; ++b)
            bytes[i * 8 + b] = static_cast<unsigned char>(bits >> (8 * b));
    }
    return bytes;
}
// A block's array count is a u16; longer arrays cannot be framed.
void checkArrayCount(std::size_t count);
} // namespace blockbytes

// A fixed block: zeroed, filled, appended in one piece, or as the plain block
// and its reference key when split is the plain block's size.
template <class Codec, std::size_t N>
void appendFixedBlock(void (*fill)(unsigned char (&)[N], const ICalibrationTransformatorConstPtr&),
                      const ICalibrationTransformatorConstPtr& t, std::vector<unsigned char>& out,
                      std::size_t split = N) {
    unsigned char block[N] = {};
    fill(block, t);
    Codec::append(out, block, static_cast<std::int64_t>(split));
    if (split < N)
        Codec::append(out, block + split, static_cast<std::int64_t>(N - split));
}

template <class Codec>
void writeTOFCalibrationBlobWith(const ICalibrationTransformatorConstPtr& t, std::vector<unsigned char>& out) {
    switch (tofBlockKindOf(*t)) {
    case TOFBlockKind::Plain:
        appendFixedBlock<Codec, 40>(&Codec::fillTOF, t, out);
        break;
    case TOFBlockKind::Compensated:
        appendFixedBlock<Codec, 52>(&Codec::fillTOFCorr, t, out);
        break;
    case TOFBlockKind::Reference:
        appendFixedBlock<Codec, 44>(&Codec::fillTOFRef, t, out, 40);
        break;
    case TOFBlockKind::CompensatedReference:
        appendFixedBlock<Codec, 64>(&Codec::fillTOFTempRef, t, out);
        break;
    }
}

template <class Codec>
void writeTOF2CalibrationBlobWith(const ICalibrationTransformatorConstPtr& t, std::vector<unsigned char>& out) {
    switch (tofBlockKindOf(*t)) {
    case TOFBlockKind::Plain:
        appendFixedBlock<Codec, 56>(&Codec::fillTOF2, t, out);
        break;
    case TOFBlockKind::Reference:
        appendFixedBlock<Codec, 60>(&Codec::fillTOF2Ref, t, out, 56);
        break;
    case TOFBlockKind::Compensated: {
        unsigned char head[68] = {};
        std::vector<double> values;
        Codec::fillTOF2TempCorr(head, values, t);
        blockbytes::checkArrayCount(values.size());
        blockbytes::putU32(head + 60, values.empty() ? 0 : 68);
        blockbytes::putU16(head + 64, static_cast<std::uint16_t>(values.size()));
        const std::vector<unsigned char> array = blockbytes::doublesLE(values);
        Codec::append(out, head, sizeof head);
        if (!array.empty())
            Codec::append(out, array.data(), static_cast<std::int64_t>(array.size()));
        break;
    }
    case TOFBlockKind::CompensatedReference: {
        unsigned char head[80] = {};
        std::vector<double> first, second;
        Codec::fillTOF2TempCorrRef(head, first, second, t);
        blockbytes::checkArrayCount(first.size());
        blockbytes::checkArrayCount(second.size());
        blockbytes::putU32(head + 68, first.empty() ? 0 : 80);
        blockbytes::putU32(head + 72, second.empty() ? 0 : static_cast<std::uint32_t>(80 + 8 * first.size()));
        blockbytes::putU16(head + 76, static_cast<std::uint16_t>(first.size()));
        blockbytes::putU16(head + 78, static_cast<std::uint16_t>(second.size()));
        const std::vector<unsigned char> firstBytes = blockbytes::doublesLE(first);
        const std::vector<unsigned char> secondBytes = blockbytes::doublesLE(second);
        Codec::append(out, head, sizeof head);
        if (!firstBytes.empty())
            Codec::append(out, firstBytes.data(), static_cast<std::int64_t>(firstBytes.size()));
        if (!secondBytes.empty())
            Codec::append(out, secondBytes.data(), static_cast<std::int64_t>(secondBytes.size()));
        break;
    }
    }
}

}}} // namespace mivo::calibration::Transformation
