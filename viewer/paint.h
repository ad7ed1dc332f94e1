// Painting the document into rows 2..24 and the status row 25.
#pragma once

#include <cstdint>

#include "console/prompts.h"
#include "viewer/viewer.h"

namespace pellix {

inline constexpr std::uint8_t first_text_row = 2;
inline constexpr std::uint8_t last_text_row = 24;
inline constexpr std::uint8_t text_rows = last_text_row - first_text_row + 1;
inline constexpr std::uint8_t status_row = 25;

enum class ScrollDirection : std::uint8_t { up, down };

void paint_row(Viewer& v, std::uint8_t row);
void paint_page(Viewer& v);
void show_page(Viewer& v, std::uint16_t top_line);
void scroll_text_window(Viewer& v, ScrollDirection direction);

void paint_status(Viewer& v);
void paint_command_bar(Viewer& v);
// What the status-row prompts call to put the command bar back.
CommandBarRepaint command_bar_repaint(Viewer& v);

}  // namespace pellix
