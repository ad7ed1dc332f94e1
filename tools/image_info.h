// The figures of a document image as the viewer reads them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document/document_image.h"

namespace pellix {

struct LinkFigure {
    int line = 0;        // the body line the link stands on (0: the title line)
    char menu_key = 0;   // '1'..'9' for a numbered menu entry, else 0
    std::string number;  // the entry's number when written with more digits than a key has
    int pick = 0;        // 1..9 when Alt-n follows it, else 0
    std::string target;  // the digits as written
    bool valid = false;  // leads to a line that exists
};

struct ImageFigures {
    int length = 0;      // L as stored: text bytes + 1
    int text_bytes = 0;  // as the viewer reads them
    int lines = 0;       // body lines
    bool has_title = false;
    std::string title;  // without its letter, in UTF-8
    PrintPermission permission = PrintPermission::none;
    std::uint8_t status = 0, text = 0, highlight = 0;
    int picks = 0;
    std::vector<LinkFigure> links;
};

ImageFigures figures_of(const DocumentImage& image);

// The figures as lines of text for a person.
std::string describe_figures(const ImageFigures& figures);

}  // namespace pellix
