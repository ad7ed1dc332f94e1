/*
 * Edits one line of text in place: edit_field paints the field on the cursor's row, reads keys
 * until Enter or Esc, and hands each to plain_key or extended_key, which change a local Field and
 * report whether to repaint. The text is held up to the field's width, with a 1-based cursor
 * position kept inside it. Insert mode lives in the caller's FieldEditor, so it carries over to
 * the next field.
 */
#include "console/field_editor.h"

#include "console/keys.h"

namespace pellix {

namespace {

// Accepts codes 32..125 only.
bool is_printable(std::uint8_t code) {
    return code >= 32 && code <= 125;
}

struct Field {
    PString text;
    int pos = 1;  // 1-based cell of the cursor, at most width and length + 1
    std::uint8_t start = 1;
    std::uint8_t width = 1;
};

void repaint(Console& c, const Field& f) {
    PString shown;
    // Never paints more than one row's worth of cells.
    const int cells = f.width < screen_columns ? f.width : screen_columns;
    for (int i = 0; i < cells; ++i)
        shown.push_back(i < f.text.length ? f.text.bytes[i] : ' ');
    write_at(c, f.start, cursor_row(c), c.console_attr, shown);
}

void place_cursor(Console& c, const Field& f) {
    go_to(c, static_cast<std::uint8_t>(f.start + f.pos - 1), cursor_row(c));
}

void erase_at(PString& text, int pos) {
    if (pos > text.length) return;
    for (int i = pos; i < text.length; ++i)
        text.bytes[i - 1] = text.bytes[i];
    --text.length;
}

void advance(Field& f) {
    // The cursor stops on the last cell, so further typing there keeps replacing the last
    // character.
    if (f.pos < f.width) ++f.pos;
}

// Returns true when the field must be repainted.
bool type_char(const FieldEditor& editor, Field& f, std::uint8_t ch) {
    PString& t = f.text;
    if (editor.insert_mode) {
        // In insert mode a full field refuses the character; in overwrite mode a cursor past the
        // text appends.
        if (t.length >= f.width) return false;
        // Shifts right from the end down to pos: "ab" with pos 1 and 'x' gives "xab".
        for (int i = t.length; i >= f.pos; --i)
            t.bytes[i] = t.bytes[i - 1];
        t.bytes[f.pos - 1] = ch;
        ++t.length;
    } else {
        if (f.pos > t.length) ++t.length;
        t.bytes[f.pos - 1] = ch;
    }
    advance(f);
    return true;
}

bool plain_key(const FieldEditor& editor, Field& f, std::uint8_t key) {
    if (is_printable(key)) return type_char(editor, f, key);
    if (key == key_backspace && f.pos > 1) {
        --f.pos;
        erase_at(f.text, f.pos);
        return true;
    }
    return false;
}

bool extended_key(FieldEditor& editor, Field& f, std::uint8_t key) {
    const int n = f.text.length;
    switch (key) {
        case scan::left:
            if (f.pos <= 1) return false;
            --f.pos;
            return true;
        case scan::right:
            if (f.pos >= f.width || f.pos > n) return false;
            ++f.pos;
            return true;
        case scan::del: erase_at(f.text, f.pos); return true;
        case scan::home: f.pos = 1; return true;
        // The cursor goes after the text, or onto the last character when the field is full: width
        // 5, length 5 gives 5.
        case scan::end: f.pos = n < f.width ? n + 1 : n; return true;
        // Toggling changes no text, so no repaint is asked for.
        case scan::ins: editor.insert_mode = !editor.insert_mode; return false;
        default: return false;
    }
}

}  // namespace

FieldEntry edit_field(Console& c, FieldEditor& editor, std::uint8_t column, std::uint8_t row,
                      const PString& initial_text, std::uint8_t width, Attribute text_attr) {
    Field f;
    f.width = width == 0 ? 1 : width;
    f.text = initial_text;
    if (f.text.length > f.width) f.text.length = f.width;  // callers never pass more
    c.console_attr = make_attr(15, 1);
    cursor_normal(c);
    bool first_key = true;
    go_to(c, column, row);
    f.start = cursor_column(c);
    repaint(c, f);
    // Starts after the text, or on the last cell when the text fills the field.
    f.pos = f.text.length < f.width ? f.text.length + 1 : f.width;
    place_cursor(c, f);
    c.key_wait = KeyWait::field;
    Key key;
    do {
        key = read_key(c);
        if (key.exit) return FieldEntry{f.text, false, key.exit};
        // The first printable key replaces the prefilled text instead of editing it.
        if (first_key && !key.extended && is_printable(key.code)) {
            f.text.clear();
            f.pos = 1;
            place_cursor(c, f);
            repaint(c, f);
        }
        first_key = false;
        if (!key.extended && key.code == key_esc) {
            // Esc brings back the untruncated initial text and reports the entry as not confirmed.
            f.text = initial_text;
            break;
        }
        if (!key.extended && key.code == key_enter) break;
        if (key.extended ? extended_key(editor, f, key.code) : plain_key(editor, f, key.code)) {
            repaint(c, f);
            place_cursor(c, f);
        }
    } while (key.code != key_enter && key.code != key_esc);
    c.key_wait = KeyWait::any;
    cursor_hidden(c);
    c.console_attr = text_attr;
    return FieldEntry{f.text, key.code == key_enter, Exit{}};
}

}  // namespace pellix
