// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What text written to a terminal does to its rows, for tests of what a program
// draws there.
#pragma once

#include <cstddef>
#include <string>

namespace kestrova::testing {

// How many times the text moves a terminal `columns` wide down a row: at each line
// feed, and wherever a character comes after the last column has been written, so
// that the terminal wraps the line (as xterm and the Linux console do). A redrawn
// line that never wraps moves it only at its end.
inline int RowsAdvanced(const std::string& text, std::size_t columns) {
    int rows = 0;
    std::size_t column = 0; // characters written on the current row
    for (const char c : text) {
        if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            ++rows;
        } else {
            if (column == columns) {
                ++rows;
                column = 0;
            }
            ++column;
        }
    }
    return rows;
}

} // namespace kestrova::testing
