// Label names from the words of a line of document text.
#pragma once

#include <set>
#include <string>

#include "document/text.h"

namespace pellix {

// A name from the first words of the text from..to (1-based positions, to
// excluded): "3. CONTROLS" gives "controls", letters spaced out one by one
// ("M A I N   M E N U") join up again, and at most three words are taken.
// fallback when there are no words; a name already in taken gets "-2",
// "-3" ... The name is added to taken.
std::string label_from_words(TextView text, int from, int to, const std::string& fallback,
                             std::set<std::string>& taken);

}  // namespace pellix
