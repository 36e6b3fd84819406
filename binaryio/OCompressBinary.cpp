// Deflation through two fixed buffers; input of at least a buffer's length goes to
// zlib straight from the caller's memory without being copied first.
#include "binaryio/OCompressBinary.h"

#include "binaryio/BinaryFailure.h"
#include "binaryio/ZLibErrors.h"
#include "diagnostics/ThrowHelpers.h"

#include <boost/numeric/conversion/cast.hpp>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace mivo { namespace binaryio {

// Deflates a byte stream into another output stream: written bytes collect in input_, softFlush
// runs them through zlib into output_, and what zlib produced goes on to target_. init must
// succeed before the first write, and finalFlush must end the stream, since zlib may hold back
// output until then. The state moves only from open through finishing to finished, and data is
// accepted only while it is open. The outer class maps doWrite, finish and its destructor onto
// these steps.
class OCompressBinary::Impl {
public:
    enum State { open = 0, finishing = 1, finished = 2 };

    // A size of 0 becomes 1, because deflate needs output room to progress, and a size beyond uInt
    // makes numeric_cast throw. bufferSize_ must stay declared before the two vectors that are
    // sized from it.
    Impl(OCompressBinary& owner, OBinaryBase& target, int level, std::uint64_t bufferSize)
        : owner_(owner), target_(&target), level_(level),
          bufferSize_(boost::numeric_cast<uInt>(std::max<std::uint64_t>(bufferSize, 1))), input_(bufferSize_),
          output_(bufferSize_) {}

    ~Impl() {
        if (initialised_)
            deflateEnd(&stream_);
    }

    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    void init() {
        status_ = deflateInit(&stream_, level_);
        if (status_ == Z_STREAM_ERROR)
            detail::throwZlibError("Invalid compression level provided", stream_);
        if (status_ != Z_OK)
            detail::throwInitError(status_, stream_);
        // Set only after success, so that the destructor does not call deflateEnd on a stream that
        // was never set up.
        initialised_ = true;
    }

    void verifyOpen() const {
        if (state_ != open)
            MIVO_THROW_LOCATED(BinaryFailure("", make_error_code(StreamError::invalidOperation)));
    }

    void write(const unsigned char* source, std::uint64_t count) {
        verifyOpen();
        // With a buffer of 8 and 5 bytes pending, a write of 20 copies 3, flushes 8 and deflates
        // the other 17 in place; a write of 6 copies 3, flushes 8 and keeps 3. pending_ is
        // therefore below bufferSize_ after each successful write.
        const std::uint64_t fits = std::min<std::uint64_t>(count, bufferSize_ - pending_);
        std::memcpy(input_.data() + pending_, source, fits);
        pending_ += static_cast<uInt>(fits);
        if (pending_ < bufferSize_)
            return;
        softFlush(input_.data(), pending_);
        pending_ = 0;
        const std::uint64_t rest = count - fits;
        if (rest >= bufferSize_) {
            softFlush(source + fits, rest);
        } else if (rest != 0) {
            std::memcpy(input_.data(), source + fits, rest);
            pending_ = static_cast<uInt>(rest);
        }
    }

    void softFlush(const unsigned char* source, std::uint64_t count) {
        while (count != 0) {
            // zlib counts are 32-bit.
            const uInt chunk = static_cast<uInt>(std::min<std::uint64_t>(count, std::numeric_limits<uInt>::max()));
            stream_.next_in = const_cast<unsigned char*>(source);
            stream_.avail_in = chunk;
            // One chunk can yield more output than the buffer holds, so deflate gets the emptied
            // buffer again until the input is used up.
            while (stream_.avail_in != 0) {
                stream_.next_out = output_.data();
                stream_.avail_out = bufferSize_;
                status_ = deflate(&stream_, Z_NO_FLUSH);
                if (status_ != Z_OK)
                    detail::throwZlibError("An error occurred during zlib deflation", stream_);
                target_->write(output_.data(), bufferSize_ - stream_.avail_out);
            }
            source += chunk;
            count -= chunk;
        }
    }

    void finalFlush() {
        // Set before any work, so that a flush that throws leaves the state at finishing: finish()
        // then raises and the destructor does not try again.
        state_ = finishing;
        softFlush(input_.data(), pending_);
        pending_ = 0;
        if (status_ == Z_OK) {
            // Z_FINISH returns Z_OK while output remains, so it is repeated until Z_STREAM_END.
            // This also runs when nothing was written, giving a valid empty zlib stream.
            do {
                stream_.next_out = output_.data();
                stream_.avail_out = bufferSize_;
                status_ = deflate(&stream_, Z_FINISH);
                if (status_ != Z_OK && status_ != Z_STREAM_END)
                    detail::throwZlibError("An error occurred during zlib finishing deflation", stream_);
                target_->write(output_.data(), bufferSize_ - stream_.avail_out);
            } while (status_ != Z_STREAM_END);
        }
        state_ = finished;
        target_->setFlags(owner_.flags());
        target_ = nullptr;
    }

    State state() const { return state_; }

private:
    OCompressBinary& owner_;
    OBinaryBase* target_;
    State state_ = open;
    const int level_;
    int status_ = Z_OK;
    const uInt bufferSize_;
    std::vector<unsigned char> input_;
    std::vector<unsigned char> output_;
    uInt pending_ = 0;
    z_stream stream_{};
    bool initialised_ = false;
};

OCompressBinary::OCompressBinary(OBinaryBase& target, int level, std::uint64_t bufferSize)
    : impl_(new Impl(*this, target, level, bufferSize)) {
    setFlags(target.flags());
    impl_->init();
}

OCompressBinary::~OCompressBinary() {
    if (impl_->state() != Impl::open)
        return;
    try {
        impl_->finalFlush();
    } catch (...) {
        // A destructor must not throw; finish() is where the failure is reported.
    }
}

void OCompressBinary::finish() {
    switch (impl_->state()) {
    case Impl::open: impl_->finalFlush(); break;
    case Impl::finishing:
        // An earlier finish failed half-way; the zlib stream cannot be completed.
        impl_->verifyOpen();
        break;
    case Impl::finished: break;
    }
}

void OCompressBinary::doWrite(const unsigned char* source, std::uint64_t count) {
    // An empty write returns before the state check, so it raises nothing even after finish().
    if (count == 0)
        return;
    impl_->write(source, count);
}

}} // namespace mivo::binaryio
