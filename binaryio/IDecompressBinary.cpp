// Inflation through two fixed buffers: the source is read only in whole-buffer
// refills and up to one buffer of inflated bytes is held ahead of the reader.
#include "binaryio/IDecompressBinary.h"

#include "binaryio/BinaryFailure.h"
#include "binaryio/ZLibErrors.h"
#include "diagnostics/ThrowHelpers.h"

#include <boost/numeric/conversion/cast.hpp>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace mivo { namespace binaryio {

class IDecompressBinary::Impl {
public:
    Impl(IBinaryBase& source, std::uint64_t bufferSize)
        : source_(source), bufferSize_(boost::numeric_cast<uInt>(std::max<std::uint64_t>(bufferSize, 1))),
          input_(bufferSize_), output_(bufferSize_) {}

    ~Impl() {
        if (initialised_)
            inflateEnd(&stream_);
    }

    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    void init() {
        const int status = inflateInit(&stream_);
        if (status != Z_OK)
            detail::throwInitError(status, stream_);
        initialised_ = true;
        std::uint64_t remaining = 0;
        std::uint64_t delivered = 0;
        zLibInflation(remaining, nullptr, delivered);
    }

    std::uint64_t doRead(unsigned char* destination, std::uint64_t count) {
        if (count == 0)
            return 0;
        std::uint64_t remaining = count;
        std::uint64_t delivered = 0;
        deliverWaiting(remaining, destination, delivered);
        if (waiting() == 0)
            zLibInflation(remaining, destination, delivered);
        // Falling short without the end marker means the compressed data was cut off;
        // handing back the short count would pass a truncated result off as complete.
        if (remaining != 0 && !dataEnded() && sourceExhausted())
            MIVO_THROW_LOCATED(BinaryFailure("Compressed data ends before the end of the zlib stream",
                                             make_error_code(StreamError::endOfStream)));
        return delivered;
    }

    bool isEof() const { return waiting() == 0 && (dataEnded() || sourceExhausted()); }
    std::uint64_t waiting() const { return static_cast<std::uint64_t>(stream_.next_out - readPointer_); }

    IBinaryBase& source() { return source_; }

private:
    static constexpr int sourceExhaustedBit = 1;
    static constexpr int dataEndedBit = 2;

    bool sourceExhausted() const { return (state_ & sourceExhaustedBit) != 0; }
    bool dataEnded() const { return (state_ & dataEndedBit) != 0; }

    void resetOutput() {
        stream_.next_out = output_.data();
        stream_.avail_out = bufferSize_;
        readPointer_ = output_.data();
    }

    void deliverWaiting(std::uint64_t& remaining, unsigned char* destination, std::uint64_t& delivered) {
        const std::uint64_t n = std::min(remaining, waiting());
        if (n != 0) {
            std::memcpy(destination + delivered, readPointer_, n);
            readPointer_ += n;
            delivered += n;
            remaining -= n;
        }
        if (waiting() == 0)
            resetOutput();
    }

    void refill() {
        const std::uint64_t got = source_.readSome(input_.data(), bufferSize_);
        if (got < bufferSize_)
            state_ |= sourceExhaustedBit;
        stream_.next_in = input_.data();
        stream_.avail_in = static_cast<uInt>(got);
    }

    // One inflation step: fills the request as far as the data allow, then inflates
    // ahead until the output buffer is full.
    void zLibInflation(std::uint64_t& remaining, unsigned char* destination, std::uint64_t& delivered) {
        if (dataEnded())
            return;
        if (waiting() == 0)
            resetOutput();
        for (;;) {
            if (stream_.avail_in == 0 && !sourceExhausted())
                refill();
            // Inflate runs even without new input: it may still hold output that did
            // not fit the buffer last time. Without input and with nothing left to
            // give it answers Z_BUF_ERROR, which only means "no progress".
            const int status = inflate(&stream_, Z_NO_FLUSH);
            if (status == Z_BUF_ERROR && stream_.avail_in == 0 && sourceExhausted())
                return;
            if (status != Z_OK && status != Z_STREAM_END)
                detail::throwZlibError("An error occurred during zlib inflation", stream_);
            deliverWaiting(remaining, destination, delivered);
            if (status == Z_STREAM_END) {
                state_ |= dataEndedBit;
                return;
            }
            if (stream_.avail_out == 0)
                return;
        }
    }

    IBinaryBase& source_;
    const uInt bufferSize_;
    int state_ = 0;
    std::vector<unsigned char> input_;
    std::vector<unsigned char> output_;
    unsigned char* readPointer_ = nullptr;
    z_stream stream_{};
    bool initialised_ = false;
};

IDecompressBinary::IDecompressBinary(IBinaryBase& source, std::uint64_t bufferSize)
    : impl_(new Impl(source, bufferSize)) {
    setFlags(source.flags());
    impl_->init();
}

IDecompressBinary::~IDecompressBinary() { impl_->source().setFlags(flags()); }

void IDecompressBinary::doRead(unsigned char* destination, std::uint64_t count) {
    if (impl_->doRead(destination, count) < count)
        MIVO_THROW_LOCATED(BinaryFailure("Read position", make_error_code(StreamError::positionOutOfBounds)));
}

std::uint64_t IDecompressBinary::doReadSome(unsigned char* destination, std::uint64_t count) {
    return impl_->doRead(destination, count);
}

void IDecompressBinary::doSkip(std::uint64_t count) {
    if (impl_->waiting() == 0 && impl_->isEof())
        return;
    const std::uint64_t scratchSize = count <= 256 ? 256 : std::min<std::uint64_t>(count, 65536);
    std::vector<unsigned char> scratch(scratchSize);
    if (count == ~std::uint64_t{0}) {
        while (impl_->doRead(scratch.data(), scratchSize) == scratchSize) {
        }
        return;
    }
    for (std::uint64_t left = count; left != 0;) {
        const std::uint64_t step = std::min(left, scratchSize);
        const std::uint64_t got = impl_->doRead(scratch.data(), step);
        left -= got;
        if (got < step)
            return;
    }
}

bool IDecompressBinary::doIsEof() const { return impl_->isEof(); }

}} // namespace mivo::binaryio
