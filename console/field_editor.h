// The one-line text field of row 25: find text, page length, file name.
#pragma once

#include <cstdint>

#include "console/console.h"

namespace pellix {

// What outlives one field: insert or overwrite, switched by Ins.
struct FieldEditor {
    bool insert_mode = true;
};

struct FieldEntry {
    PString text;           // the initial text again after Esc
    bool accepted = false;  // ended with Enter
    Exit exit;
};

// Lets the user edit initial_text in a field of width cells from (column,
// row), window-relative. Enter accepts; Esc gives back the initial text. On
// return the cursor is hidden and console_attr is text_attr.
FieldEntry edit_field(Console& c, FieldEditor& editor, std::uint8_t column, std::uint8_t row,
                      const PString& initial_text, std::uint8_t width, Attribute text_attr);

}  // namespace pellix
