// What the Windows back end writes for a line move and a page of the
// manual: the cells of WriteConsoleOutputW after the console's own scroll,
// against the 2000 of a full screen. The screens come from the headless
// back end, which shows the same cells the Windows one does.
// Usage: windows-cells
#include <cstdio>

#include "console/headless/headless.h"
#include "console/windows/windows_screen.h"
#include "document/document_image.h"
#include "viewer/viewer.h"

namespace {

pellix::Console before, after;
pellix::Viewer viewer;

void run(pellix::Console& c, const char* keys) {
    pellix::headless_reset();
    pellix::headless_push_keys(keys);
    (void)pellix::headless_run([&] {
        return pellix::start_viewer(c, viewer, pellix::program_image, pellix::CommandLine{},
                                    pellix::PrintTargets{});
    });
}

// In a window whose top line is screen row first_row (2 in a console of
// 24 rows): only the rows in view are written, and a move the window cannot
// hold whole is no scroll.
int cells_written(const pellix::Console& from, const pellix::Console& to,
                  const pellix::ScrollHint& hint, int first_row, int& writes) {
    static pellix::Cell shown[pellix::screen_cells];
    std::copy(std::begin(from.cells), std::end(from.cells), shown);
    if (pellix::scroll_in_window(hint, first_row).usable)
        pellix::scroll_cells(shown, hint, pellix::scroll_fill);
    const pellix::ChangedCells changed = pellix::changed_cells(shown, to.cells);
    int cells = 0;
    writes = 0;
    for (int i = 0; i < changed.count; ++i) {
        const pellix::CellRect& r = changed.rects[i];
        const int rows = pellix::rows_in_window(r, first_row).rows;
        cells += (r.right - r.left + 1) * rows;
        writes += rows > 0 ? 1 : 0;
    }
    return cells;
}

}  // namespace

int main() {
    struct Move {
        const char* name;
        const char* from;
        const char* to;
        pellix::ScrollHint hint;
    };
    const Move moves[] = {
        {"Down (line move, one scroll)", "<PgDn>", "<PgDn> <Down>", {2, 24, 1}},
        {"Up (line move, one scroll)", "<PgDn>", "<PgDn> <Up>", {2, 24, -1}},
        {"PgDn (page)", "", "<PgDn>", {}},
        {"PgUp (page)", "<PgDn> <PgDn>", "<PgDn> <PgDn> <PgUp>", {}},
    };
    for (const int rows : {25, 24}) {
        std::printf("%-32s %8s %8s\n", rows == 25 ? "manual-viewer, 80x25" : "manual-viewer, 80x24",
                    "cells", "writes");
        for (const Move& m : moves) {
            run(before, m.from);
            run(after, m.to);
            int writes = 0;
            const int cells = cells_written(before, after, m.hint,
                                            pellix::place_in_window(80, rows).first_row, writes);
            std::printf("%-32s %8d %8d\n", m.name, cells, writes);
        }
    }
    return 0;
}
