// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Roster.h"

#include <QAbstractTableModel>
#include <QPixmap>
#include <QString>

#include <optional>
#include <string>

namespace pykora {

class RosterDocument;

// The data of the character list: a live view of the document's rows. Prize colours come
// from its check table through the background role; a rename goes to the document.
class RosterModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit RosterModel(RosterDocument& document, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Row check boxes in front of the names.
    void setCheckBoxes(bool on);
    bool checkBoxes() const { return checkBoxes_; }

    // Tells the view that every cell may look different.
    void refreshAll();

signals:
    // An in-place name edit was refused; the text says why.
    void editRefused(const QString& reason);

private:
    void refreshRows(int first, int last);
    // One number slot (0 to 9) of one row changed.
    void refreshSlot(int row, int slot);

    RosterDocument& document_;
    bool checkBoxes_ = false;
    QPixmap nameMark_;
};

}  // namespace pykora
