// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QTreeView;
class QWidget;

namespace pykora {

// Keeps the first column of a list as wide as the other columns leave free, the way a
// stretching column would, but lets the user drag its border: from then on the column
// keeps the width the user gave it (a scroll bar shows what no longer fits).
class NameColumnFit : public QObject {
public:
    explicit NameColumnFit(QTreeView* view);

    bool UserSized() const { return userSized_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Fit();

    QTreeView* view_;
    QWidget* viewport_;
    bool fitting_ = false;
    bool userSized_ = false;
};

} // namespace pykora
