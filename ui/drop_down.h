// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The windows' drop-down lists. A class of their own, so that screen readers are
// told their names (see accessible_factory.h), where the toolkit would give them
// their values as names.
#pragma once

#include <QComboBox>

namespace kestrova {

class DropDown : public QComboBox {
    Q_OBJECT
public:
    explicit DropDown(QWidget* parent = nullptr) : QComboBox(parent) {}
};

} // namespace kestrova
