// Rules of the colour layout: colour and style names, the built-in scheme per
// level, and the arithmetic that turns a rule into attribute bits.
#include "logger/MultiColorLayout.h"

#include "diagnostics/ThrowHelpers.h"
#include "logger/Level.h"
#include "logger/LevelTranslator.h"

#include <map>
#include <stdexcept>
#include <string>

namespace mivo { namespace logging { namespace impl {

namespace {

// A colour code uses the low four bits: 0 to 7 for the colour, plus 8 for bright. The two markers
// below lie above those bits, so they can be told from a real colour.
constexpr unsigned char brightBit = 8;
constexpr unsigned char defaultCode = 64;
constexpr unsigned char noneCode = 128;

// The colours are bit sums of blue 1, green 2 and red 4: yellow is 6, red with green. Brightness
// has no names here; it comes from the style attribute.
const std::map<std::string, unsigned char>& colourNames() {
    static const std::map<std::string, unsigned char> names = {
        {"black", 0}, {"blue", 1},   {"green", 2},     {"cyan", 3},      {"red", 4},
        {"magenta", 5}, {"yellow", 6}, {"white", 7}, {"default", defaultCode}, {"none", noneCode}};
    return names;
}

struct Scheme {
    unsigned char foreground;
    unsigned char background;
};

// In level order from TRACE to FATAL. FATAL's 12 is red 4 plus the bright bit 8. The backgrounds
// are "none", so they add nothing to the attribute bits.
const Scheme builtIn[6] = {
    {2, noneCode}, {5, noneCode}, {3, noneCode}, {6, noneCode}, {4, noneCode}, {12, noneCode}};

// The initial values stand for a level without a <rule>; create_level_opcodes later replaces them
// with the built-in colours.
struct Rule {
    unsigned char foreground = defaultCode;
    unsigned char background = defaultCode;
    bool underline = false;
};

[[noreturn]] void layoutError(const std::string& text) {
    MIVO_THROW_LOCATED(std::runtime_error(text));
}

// 0 for "none", 1 for the other accepted name, nothing for any other text.
boost::optional<int> parseStyle(const std::string& text, const char* setName) {
    if (text == "none")
        return 0;
    if (text == setName)
        return 1;
    return boost::none;
}

// A colour with its style; "default" becomes the level's built-in colour.
unsigned char readColour(const boost::property_tree::ptree& rule, const std::string& prefix,
                         unsigned char builtInCode) {
    unsigned char code = defaultCode;
    if (auto colour = rule.get_optional<std::string>("<xmlattr>." + prefix + "-color")) {
        auto found = colourNames().find(*colour);
        if (found == colourNames().end())
            layoutError("<rule> element with invalid " + prefix + "-color attribute: '" + *colour + "'");
        code = found->second;
    }
    // Three states matter: unset keeps the built-in brightness, 0 removes it and 1 adds it.
    boost::optional<int> bright;
    if (auto style = rule.get_optional<std::string>("<xmlattr>." + prefix + "-style")) {
        bright = parseStyle(*style, "bright");
        if (!bright)
            layoutError("<rule> element with invalid " + prefix + "-style attribute: '" + *style + "'");
    }
    // Brightness is applied on top of the built-in colour: FATAL's 12 with style "none" becomes 4,
    // and INFO's 3 with "bright" becomes 11.
    if (code & defaultCode) {
        code = builtInCode;
        if (bright)
            code = *bright ? (code | brightBit) : (code & ~brightBit);
    } else if (bright && *bright) {
        // Style "none" needs no step here, since named colours carry no bright bit. Adding it to
        // "none" gives 136, which still counts as no colour in the later comparison with 128.
        code |= brightBit;
    }
    return code;
}

} // namespace

// Works in two passes: the first collects and checks the rules by level, in whatever order they
// appear; the second computes bits for all six levels, so those without a rule get their built-in
// colours.
LevelOpcodes create_level_opcodes(const boost::property_tree::ptree& layout) {
    Rule rules[6];
    bool seen[6] = {false, false, false, false, false, false};
    for (const auto& child : layout) {
        if (child.first != "rule")
            continue;
        const boost::property_tree::ptree& rule = child.second;
        const auto levelText = rule.get_optional<std::string>("<xmlattr>.level");
        if (!levelText)
            layoutError("<rule> element with missing attribute 'level'");
        const auto level = LevelTranslator().get_value(*levelText);
        if (!level)
            layoutError("<rule> element with invalid level attribute: '" + *levelText + "'");
        // A second rule for a level is an error; it does not override the first.
        if (seen[*level])
            layoutError("<rule> element with duplicate level '" + *levelText + "' found");
        seen[*level] = true;
        Rule& r = rules[*level];
        r.foreground = readColour(rule, "fg", builtIn[*level].foreground);
        r.background = readColour(rule, "bg", builtIn[*level].background);
        if (auto style = rule.get_optional<std::string>("<xmlattr>.text-style")) {
            const auto underline = parseStyle(*style, "underline");
            if (!underline)
                layoutError("<rule> element with invalid text-style attribute: '" + *style + "'");
            r.underline = *underline == 1;
        }
    }

    LevelOpcodes opcodes;
    for (int level = 0; level < 6; ++level) {
        Rule r = rules[level];
        // Only a level without a rule still holds the marker here, because readColour has already
        // resolved "default".
        if (r.foreground & defaultCode)
            r.foreground = builtIn[level].foreground;
        if (r.background & defaultCode)
            r.background = builtIn[level].background;
        // The bits to turn on, and a mask with zeros where old bits are to be cleared. These
        // starting values change nothing, so a part set to "none" leaves its bits alone.
        unsigned set = 0;
        unsigned keep = 0xFFFF;
        if (r.background < noneCode) {
            set = (r.background & 0x0Fu) << 4;
            // A bright colour clears all four background bits, a plain one just the three colour
            // bits, which leaves the old brightness in the mask. Plain blue gives set 0x10 and
            // keep 0xFF8F.
            keep = (r.background & brightBit) ? 0xFF0Fu : 0xFF8Fu;
        }
        if (r.foreground < noneCode) {
            set |= r.foreground & 0x0Fu;
            // Same rule in the low four bits: INFO's 3 gives set 0x03 and keep 0xFFF8, FATAL's 12
            // gives 0x0C and 0xFFF0.
            keep &= (r.foreground & brightBit) ? 0xFFF0u : 0xFFF8u;
        }
        // Without underline the top bit stays in the mask, so an underline already present is not
        // removed.
        if (r.underline) {
            set |= 0x8000u;
            keep &= 0x7FFFu;
        }
        opcodes[level] = {static_cast<unsigned short>(set), static_cast<unsigned short>(keep)};
    }
    return opcodes;
}

// Without a <layout> child the caller's value stays as it is.
void read_formatter(const boost::property_tree::ptree& element,
                    boost::optional<LevelOpcodes>& opcodes) {
    const auto layout = element.get_child_optional("layout");
    if (!layout)
        return;
    const auto className = layout->get_optional<std::string>("<xmlattr>.class");
    if (!className)
        layoutError("<layout> element with missing attribute 'class'");
    if (*className != "mivo.logging.MultiColorLayout")
        layoutError("<layout> element with unknown class attribute: '" + *className + "'");
    // Assigned only once the whole layout has been accepted; an error in a rule leaves the
    // previous value in place.
    opcodes = create_level_opcodes(*layout);
}

}}} // namespace mivo::logging::impl
