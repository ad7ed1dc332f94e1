// How a document source writes a style code: {u}, {/u}, {b} ...
#pragma once

#include <string>

#include "document/text.h"

namespace pellix {

inline std::string markup_of(const StyleCode& style) {
    std::string m = "{";
    m.append(style.markup);
    m += '}';
    return m;
}

}  // namespace pellix
