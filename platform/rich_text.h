#pragma once
// Rich-text markup in labels, as the game's texts use it: <color=NAME> or <color=#RRGGBB[AA]>
// ... </color> (nested), and <b>, <i>, <size=N> with their closing tags, which a renderer with
// one font draws plainly. Any other tag, a malformed one or a closing tag with nothing open is
// text and shown as written.
#include "platform/ui.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace aq {

struct RichText {
    std::string shown;           // the text without markup
    std::vector<int> colorIndex; // one per byte of `shown`: an index into `colors`, or -1
    std::vector<Color> colors;   // the colours the markup names, in order of appearance

    static RichText Parse(std::string_view markup);
    // A colour name the markup accepts (lower case, e.g. "yellow") or "#RRGGBB[AA]".
    static std::optional<Color> ParseColor(std::string_view value);
};

} // namespace aq
