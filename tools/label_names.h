// Label names from the words of a line of document text.
#pragma once

#include <map>
#include <set>
#include <string>

#include "document/text.h"

namespace pellix {

// The names given so far, and for each name made more than once the number
// its next repeat tries first, so that thousands of headings of one name
// cost no more than thousands of names.
struct TakenNames {
    std::set<std::string, std::less<>> names;
    std::map<std::string, int, std::less<>> next_number;
};

// A name from the first words of the text from..to (1-based positions, to
// excluded): "3. CONTROLS" gives "controls", letters spaced out one by one
// ("M A I N   M E N U") join up again, and at most three words are taken.
// fallback when there are no words; a name already taken gets "-2",
// "-3" ... The name is added to taken.
std::string label_from_words(TextView text, int from, int to, const std::string& fallback,
                             TakenNames& taken);

}  // namespace pellix
