// A descriptor (standard output or error) redirected into an unlinked temporary
// file for the duration of a capture, so a test can see exactly what the library
// wrote to the console.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace mivo { namespace test {

class CapturedOutput {
public:
    explicit CapturedOutput(int fd) : fd_(fd) {
        flushAll();
        char name[] = "/tmp/mivo-capture-XXXXXX";
        file_ = ::mkstemp(name);
        if (file_ < 0)
            throw std::runtime_error("cannot create capture file");
        ::unlink(name);
        saved_ = ::dup(fd_);
        ::dup2(file_, fd_);
    }

    ~CapturedOutput() {
        if (file_ >= 0)
            finish();
    }

    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    // Ends the capture and returns every byte written meanwhile.
    std::string finish() {
        flushAll();
        ::dup2(saved_, fd_);
        ::close(saved_);
        std::string bytes;
        ::lseek(file_, 0, SEEK_SET);
        char buffer[65536];
        ssize_t n;
        while ((n = ::read(file_, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, static_cast<std::size_t>(n));
        ::close(file_);
        file_ = -1;
        return bytes;
    }

private:
    static void flushAll() {
        std::cout.flush();
        std::cerr.flush();
        std::fflush(stdout);
        std::fflush(stderr);
    }

    int fd_;
    int file_ = -1;
    int saved_ = -1;
};

}} // namespace mivo::test
