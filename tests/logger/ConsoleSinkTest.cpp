// The console-type sinks: which stream each level reaches, whole lines under
// concurrency, the colour layout's errors and attribute arithmetic, and colour
// reaching a terminal only.
#include "logger/ConsoleSink.h"

#include "tests/support/CapturedOutput.h"

#include <boost/property_tree/xml_parser.hpp>
#include <boost/thread/thread.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <set>
#include <sstream>
#include <termios.h>
#include <unistd.h>

namespace impl = mivo::logging::impl;
using mivo::logging::Level;
using mivo::test::CapturedOutput;
namespace ptree_ns = boost::property_tree;

namespace {

// Returns a copy of the root element, which therefore stays valid after the parsed document is
// gone.
ptree_ns::ptree sinkElement(const std::string& xml) {
    std::istringstream in(xml);
    ptree_ns::ptree document;
    ptree_ns::read_xml(in, document);
    return document.get_child("sink");
}

// The tests construct the sink types directly and pass this element to the standard stream sinks
// too, although its class names another sink.
const char* const plainSink = "<sink name='c' class='mivo.logging.ConsoleSink'/>";
const char* const colouredSink =
    "<sink name='c' class='mivo.logging.ConsoleSink'>"
    "<layout class='mivo.logging.MultiColorLayout'/></sink>";

impl::LogEvent event(Level::type level, const std::string& text) {
    return impl::LogEvent{text, level};
}

struct Captured {
    std::string out;
    std::string err;
};

// Redirects both standard streams while the action runs, then ends the captures in reverse order
// of their start. The action must finish all its writing before it returns, including that of
// threads it starts.
template <class F>
Captured capture(F action) {
    CapturedOutput out(STDOUT_FILENO);
    CapturedOutput err(STDERR_FILENO);
    action();
    Captured result;
    result.err = err.finish();
    result.out = out.finish();
    return result;
}

} // namespace

TEST(ConsoleSink, LowLevelsGoToStandardOutputAndWarnUpToStandardError) {
    // The sink receives a pointer to the mutex, so the mutex is declared first and is destroyed
    // last.
    boost::mutex consoleMutex;
    impl::ConsoleSink sink(&consoleMutex, sinkElement(plainSink));
    const Captured c = capture([&] {
        sink.write(event(Level::TRACE, "trace line\n"));
        sink.write(event(Level::DEBUG, "debug line\n"));
        sink.write(event(Level::INFO, "info line\n"));
        sink.write(event(Level::WARN, "warn line\n"));
        sink.write(event(Level::ERROR, "error line\n"));
        // The explicit length of 13 (6 characters, the NUL, 6 characters) is needed because a
        // string built from the bare literal would end at the NUL.
        sink.write(event(Level::FATAL, std::string("fatal \0 line\n", 13)));
    });
    EXPECT_EQ("trace line\ndebug line\ninfo line\n", c.out);
    // The length is 10 + 11 + 13 = 34 bytes, so the text after the NUL must arrive too.
    EXPECT_EQ(std::string("warn line\nerror line\nfatal \0 line\n", 34), c.err);
}

// Unlike ConsoleSink, these two ignore the level when choosing the stream: FATAL stays on standard
// output and TRACE goes to standard error. They also stop at a NUL, so the third event loses its
// line end along with the rest. Both sinks share one mutex.
TEST(ConsoleSink, StandardStreamSinksTakeEveryLevelUpToTheFirstNul) {
    boost::mutex consoleMutex;
    impl::StdOutSink out(&consoleMutex, sinkElement(plainSink));
    impl::StdErrSink err(&consoleMutex, sinkElement(plainSink));
    const Captured c = capture([&] {
        out.write(event(Level::FATAL, "to out\n"));
        err.write(event(Level::TRACE, "to err\n"));
        out.write(event(Level::INFO, std::string("cut\0 here\n", 10)));
    });
    EXPECT_EQ("to out\ncut", c.out);
    EXPECT_EQ("to err\n", c.err);
}

TEST(ConsoleSink, DebugOutputSinkWritesNothingOnLinux) {
    boost::mutex consoleMutex;
    impl::DebugOutputSink sink(&consoleMutex);
    const Captured c = capture([&] { sink.write(event(Level::ERROR, "nowhere\n")); });
    EXPECT_EQ("", c.out);
    EXPECT_EQ("", c.err);
}

// The layout asks for colour, but the streams are being captured rather than shown on a terminal,
// so the bytes must equal the plain event text.
TEST(ConsoleSink, RedirectedStreamsGetPlainTextWithoutEscapes) {
    boost::mutex consoleMutex;
    impl::ConsoleSink console(&consoleMutex, sinkElement(colouredSink));
    impl::StdErrSink err(&consoleMutex, sinkElement(colouredSink));
    const Captured c = capture([&] {
        console.write(event(Level::INFO, "info\n"));
        console.write(event(Level::FATAL, "fatal\n"));
        err.write(event(Level::ERROR, "error\n"));
    });
    EXPECT_EQ("info\n", c.out);
    EXPECT_EQ("fatal\nerror\n", c.err);
}

TEST(ConsoleSink, EightThreadsWriteOnlyWholeLines) {
    boost::mutex consoleMutex;
    impl::ConsoleSink sink(&consoleMutex, sinkElement(plainSink));
    const int threads = 8;
    const int lines = 1000;
    const Captured c = capture([&] {
        boost::thread_group group;
        for (int t = 0; t < threads; ++t)
            group.create_thread([&sink, t] {
                for (int i = 0; i < lines; ++i)
                    sink.write(event(Level::INFO, "thread " + std::to_string(t) + " line " +
                                                      std::to_string(i) + " with some padding text\n"));
            });
        // Joins inside the action, so all lines are written before the capture ends.
        group.join_all();
    });
    std::istringstream in(c.out);
    std::string line;
    std::set<std::string> seen;
    int count = 0;
    // A line torn by another thread would break the pattern or change the count. The set catches a
    // repeated line that hides a lost one: 8 threads with 1000 lines each must give 8000 different
    // lines.
    while (std::getline(in, line)) {
        ++count;
        seen.insert(line);
        EXPECT_THAT(line, testing::MatchesRegex("thread [0-7] line [0-9]+ with some padding text"));
    }
    EXPECT_EQ(threads * lines, count);
    EXPECT_EQ(static_cast<std::size_t>(threads * lines), seen.size());
    EXPECT_EQ("", c.err);
}

// Errors in the layout must surface while the sink is being constructed, and the message quotes
// the rejected value unchanged. The cases also fix that matching is exact: 'info', ' INFO' and
// 'Red' are refused for their case or leading blank.
TEST(MultiColorLayout, EveryLayoutErrorTextIsRaisedForItsCase) {
    const std::string head = "<sink name='c' class='mivo.logging.ConsoleSink'><layout class='mivo.logging.MultiColorLayout'>";
    const std::string tail = "</layout></sink>";
    const std::pair<std::string, std::string> cases[] = {
        {"<sink name='c'><layout/></sink>", "<layout> element with missing attribute 'class'"},
        {"<sink name='c'><layout class='other'/></sink>", "<layout> element with unknown class attribute: 'other'"},
        {head + "<rule fg-color='red'/>" + tail, "<rule> element with missing attribute 'level'"},
        {head + "<rule level='info'/>" + tail, "<rule> element with invalid level attribute: 'info'"},
        {head + "<rule level=' INFO'/>" + tail, "<rule> element with invalid level attribute: ' INFO'"},
        {head + "<rule level='WARN'/><rule level='WARN'/>" + tail, "<rule> element with duplicate level 'WARN' found"},
        {head + "<rule level='INFO' fg-color='Red'/>" + tail, "<rule> element with invalid fg-color attribute: 'Red'"},
        {head + "<rule level='INFO' fg-style='bold'/>" + tail, "<rule> element with invalid fg-style attribute: 'bold'"},
        {head + "<rule level='INFO' bg-color='pink'/>" + tail, "<rule> element with invalid bg-color attribute: 'pink'"},
        {head + "<rule level='INFO' bg-style='Bright'/>" + tail, "<rule> element with invalid bg-style attribute: 'Bright'"},
        {head + "<rule level='INFO' text-style='bright'/>" + tail, "<rule> element with invalid text-style attribute: 'bright'"},
    };
    boost::mutex consoleMutex;
    for (const auto& c : cases) {
        try {
            impl::ConsoleSink sink(&consoleMutex, sinkElement(c.first));
            ADD_FAILURE() << "no error for " << c.first;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(c.second, e.what()) << c.first;
        }
        // The same elements must be refused by StdOutSink as well, whichever message it gives.
        EXPECT_THROW(impl::StdOutSink(&consoleMutex, sinkElement(c.first)), std::runtime_error);
    }
}

// The attributes are those of a Windows console: the lowest four bits hold the foreground, the
// next four the background, and in each group the highest bit means bright. INFO turns 0x1F into
// 0x1B: the blue background and the bright bit stay, while the colour changes from 7 to 3.
TEST(MultiColorLayout, RulesGiveTheConsoleAttributesOfEachLevel) {
    // Holds the rules placed in the layout, the level to look up, the attribute in force before
    // and the one expected afterwards. Where no rule names the level, its built-in colour applies,
    // as for WARN beside a rule for INFO.
    struct Case {
        const char* rules;
        Level::type level;
        unsigned short current;
        unsigned short shown;
    } cases[] = {
        {"", Level::INFO, 0x07, 0x03},
        {"", Level::FATAL, 0x07, 0x0C},
        {"", Level::TRACE, 0x07, 0x02},
        {"", Level::DEBUG, 0x07, 0x05},
        {"", Level::WARN, 0x07, 0x06},
        {"", Level::ERROR, 0x07, 0x04},
        {"", Level::INFO, 0x1F, 0x1B},
        {"", Level::FATAL, 0x1F, 0x1C},
        {"<rule level='INFO' fg-color='default' fg-style='bright'/>", Level::INFO, 0x07, 0x0B},
        {"<rule level='FATAL' fg-style='none'/>", Level::FATAL, 0x07, 0x04},
        {"<rule level='WARN' fg-color='none' bg-color='none'/>", Level::WARN, 0x5A, 0x5A},
        {"<rule level='WARN' fg-color='none' bg-color='none' text-style='underline'/>", Level::WARN, 0x5A, 0x805A},
        {"<rule level='INFO' fg-color='none' bg-color='blue'/>", Level::INFO, 0x8F, 0x9F},
        {"<rule level='INFO' fg-color='none' bg-color='blue'/>", Level::INFO, 0x0F, 0x1F},
        {"<rule level='INFO' fg-color='none' bg-color='blue' bg-style='bright'/>", Level::INFO, 0x8F, 0x9F},
        {"<rule level='INFO' fg-color='none' bg-color='blue' bg-style='bright'/>", Level::INFO, 0x0F, 0x9F},
        {"<rule level='INFO' bg-color='blue'/>", Level::INFO, 0x07, 0x13},
        {"<rule level='INFO' bg-color='blue'/>", Level::WARN, 0x07, 0x06},
        {"<rule level='ERROR' fg-color='white' fg-style='bright' bg-color='red'/>", Level::ERROR, 0x00, 0x4F},
    };
    // Parses the bare layout and applies the result to plain numbers, so the arithmetic is tested
    // without a console. For the ERROR rule, bright white gives 7 + 8 = 0xF and a red background
    // gives 4, together 0x4F.
    for (const Case& c : cases) {
        std::istringstream in(std::string("<layout class='mivo.logging.MultiColorLayout'>") + c.rules + "</layout>");
        ptree_ns::ptree document;
        ptree_ns::read_xml(in, document);
        const impl::LevelOpcodes opcodes = impl::create_level_opcodes(document.get_child("layout"));
        EXPECT_EQ(c.shown, impl::applyOpcode(opcodes[c.level], c.current))
            << c.rules << " level " << c.level << " on " << c.current;
    }
}

// With both colours set to 'none' there are no bits to set and the mask keeps all sixteen, so an
// attribute passes through unchanged, like 0x5A above. The layout has no class attribute here;
// create_level_opcodes accepts that, while constructing a sink from such a layout fails.
TEST(MultiColorLayout, UntouchedLevelKeepsMaskFFFF) {
    std::istringstream in("<layout><rule level='DEBUG' fg-color='none' bg-color='none'/></layout>");
    ptree_ns::ptree document;
    ptree_ns::read_xml(in, document);
    const impl::LevelOpcodes opcodes = impl::create_level_opcodes(document.get_child("layout"));
    EXPECT_EQ(0, opcodes[Level::DEBUG].first);
    EXPECT_EQ(0xFFFF, opcodes[Level::DEBUG].second);
}

// A pseudo-terminal stands in for the screen: the sink writes to one end and the test reads the
// bytes from the other.
TEST(ConsoleSink, TerminalReceivesTheLevelColourAndTheReset) {
    // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(0, ::grantpt(master));
    ASSERT_EQ(0, ::unlockpt(master));
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    // Raw mode switches off output processing, which could otherwise turn each \n into \r\n and
    // break the exact comparison at the end.
    termios raw;
    ::tcgetattr(terminal, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(terminal, TCSANOW, &raw);

    boost::mutex consoleMutex;
    // Built before standard output is switched to the terminal, so the colours expected below
    // cannot depend on what the stream was at construction.
    impl::StdOutSink sink(&consoleMutex, sinkElement(colouredSink));
    // Sends text that is already buffered to the original stream; otherwise it would come out on
    // the terminal after the switch.
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(terminal, STDOUT_FILENO);
    sink.write(event(Level::INFO, "info\n"));
    sink.write(event(Level::FATAL, "fatal\n"));
    // Must come before the descriptor is restored, or text still buffered would go to the original
    // stream and be missing from the terminal.
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);

    std::string shown;
    char buffer[256];
    pollfd ready{master, POLLIN, 0};
    // Output may arrive in several pieces, so reading goes on until nothing comes for 200
    // milliseconds.
    while (::poll(&ready, 1, 200) > 0) {
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        shown.append(buffer, static_cast<std::size_t>(n));
        // The expected text has 29 bytes: 5 + 5 + 4 for the INFO line and 5 + 6 + 4 for the FATAL
        // line. Stopping there saves the last wait.
        if (shown.size() >= 29)
            break;
    }
    ::close(terminal);
    ::close(master);
    // Code 36 is cyan and 91 is bright red, the same defaults as 0x03 and 0x0C in the attribute
    // table. The reset follows the line end, so each event leaves the terminal in its normal
    // colours.
    EXPECT_EQ("\x1b[36minfo\n\x1b[0m\x1b[91mfatal\n\x1b[0m", shown);
}
