// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Names the rows of a parameterised test after their `name` field, in test names
// and in failure messages.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace kestrova::testing {

struct RowName {
    template <class Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& row) const {
        return row.param.name;
    }
};

} // namespace kestrova::testing

// gtest prints a row through PrintTo, found by argument-dependent lookup: for row
// types of the global namespace, print their name instead of their bytes.
template <class Row>
    requires requires(const Row& row) { std::string(row.name); }
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}
