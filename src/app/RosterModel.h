#pragma once

#include "Roster.h"
#include "TinyDim.h"

#include <QAbstractTableModel>
#include <QPixmap>
#include <QString>

#include <optional>
#include <string>

namespace pykora {

// A name the user typed, as the CP932 bytes the roster keeps, or why it cannot be kept: the
// file holds only what CP932 can, and a tab, line break or other control character would
// split the character's line when the roster is saved.
struct TypedName {
    std::optional<std::string> bytes;
    QString refusal;
};
TypedName EncodeTypedName(const QString& name);

// The data of the character list: a live view of the core roster rows. Prize colours come
// from the check table through the background role.
class RosterModel : public QAbstractTableModel {
    Q_OBJECT

public:
    RosterModel(Roster& roster, const _TinyDim& hitDim, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Row check boxes in front of the names.
    void setCheckBoxes(bool on);
    bool checkBoxes() const { return checkBoxes_; }

    // Tell the view that rows were replaced, or that texts or colours changed.
    void beginReplace() { beginResetModel(); }
    void endReplace() { endResetModel(); }
    void appendRow(RosterRow row);
    void refreshAll();
    // One number slot (0 to 9) of one row changed.
    void refreshSlot(int row, int slot);

signals:
    // An in-place name edit was refused; the text says why.
    void editRefused(const QString& reason);

private:
    Roster& roster_;
    const _TinyDim& hitDim_;
    bool checkBoxes_ = false;
    QPixmap nameMark_;
};

}  // namespace pykora
