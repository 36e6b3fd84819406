// Named logger handles: every part of the system obtains one by name and logs
// through it; the level test tells whether a record would be written at all.
#pragma once

#include "logger/Level.h"

#include <boost/shared_ptr.hpp>

#include <string>

namespace mivo { namespace logging {

class Logger {
public:
    class Impl;

    // The logger of the name, built from the configuration on its first request.
    // Names are words of ASCII letters, digits, '_' and '-' joined by single
    // points, each word beginning with a letter.
    static Logger getLogger(const char* name);

    // Built by the registry around a wrapped Impl; code that logs uses getLogger.
    explicit Logger(boost::shared_ptr<const Impl> impl);

    // True when records of the level are written; an invalid level raises.
    bool isEnabled(Level::type level) const;

    // Tests the level like isEnabled, then logs the text.
    void log(Level::type level, const char* text) const;
    // Logs without the threshold test: the caller tested isEnabled before
    // building the text.
    void log(Level::type level, const std::string& text) const;

    const Impl& impl() const { return *impl_; }

private:
    boost::shared_ptr<const Impl> impl_;
};

}} // namespace mivo::logging
