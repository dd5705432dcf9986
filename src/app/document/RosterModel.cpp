// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/RosterModel.h"

#include "document/PrizeColours.h"
#include "document/RosterDocument.h"
#include "platform/TextConversion.h"

#include <QColor>
#include <QPainter>

#include <algorithm>

namespace pykora {

namespace {

constexpr int kColumns = 1 + kSlotCount;

// A cell shows at most the start of a very long text (a file may hold anything); the
// bytes themselves stay whole.
constexpr std::size_t kShownBytes = 512;

QString ShownText(const std::string& bytes)
{
    if (bytes.size() <= kShownBytes)
        return FromCp932(bytes);
    return FromCp932(bytes.substr(0, kShownBytes)) + QChar(0x2026);
}

// What the last check found in the cell's slot; the name column has no slot.
SlotHit HitOfCell(const RosterDocument& document, const QModelIndex& index)
{
    if (index.column() == 0)
        return {};
    return document.HitDim().At(index.row(), index.column() - 1);
}

}  // namespace

RosterModel::RosterModel(RosterDocument& document, QObject* parent)
    : QAbstractTableModel(parent), document_(document), nameMark_(16, 16)
{
    nameMark_.fill(QColor(255, 156, 49));
    connect(&document_, &RosterDocument::aboutToReplaceRows, this, [this] { beginResetModel(); });
    connect(&document_, &RosterDocument::rowsReplaced, this, [this] { endResetModel(); });
    connect(&document_, &RosterDocument::aboutToAppendRow, this, [this](int row) { beginInsertRows({}, row, row); });
    connect(&document_, &RosterDocument::rowAppended, this, [this] { endInsertRows(); });
    connect(&document_, &RosterDocument::rowsChanged, this, &RosterModel::refreshRows);
    connect(&document_, &RosterDocument::slotChanged, this, &RosterModel::refreshSlot);
    connect(&document_, &RosterDocument::hitsChanged, this, &RosterModel::refreshAll);
}

int RosterModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(document_.Rows().size());
}

int RosterModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant RosterModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(document_.Rows().size()))
        return {};
    const RosterRow& row = document_.Rows()[static_cast<std::size_t>(index.row())];
    const int column = index.column();

    switch (role) {
    case Qt::EditRole:
        // The in-place editor starts from the whole name, never from the list's cut.
        if (column == 0)
            return FromCp932(row.name);
        [[fallthrough]];
    case Qt::DisplayRole:
        if (column == 0)
            return ShownText(row.name);
        return ShownText(row.orbs[static_cast<std::size_t>(column - 1)]);
    case Qt::DecorationRole:
        if (column == 0)
            return nameMark_;
        return {};
    case Qt::CheckStateRole:
        if (column == 0 && checkBoxes_)
            return row.checked ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::BackgroundRole:
        return HitColour(HitOfCell(document_, index));
    case Qt::ForegroundRole:
        // The background is always forced, so the text colour is too: a dark desktop
        // palette's light text would vanish on it.
        return HitTextColour(HitOfCell(document_, index));
    default:
        return {};
    }
}

bool RosterModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != 0 || index.row() >= static_cast<int>(document_.Rows().size()))
        return false;
    const RosterRow& row = document_.Rows()[static_cast<std::size_t>(index.row())];

    if (role == Qt::CheckStateRole && checkBoxes_) {
        document_.SetChecked(index.row(), value.toInt() == Qt::Checked);
        return true;
    }
    if (role != Qt::EditRole)
        return false;

    const QString name = value.toString();
    // An editor closed without a change leaves the name's own bytes alone.
    if (name == FromCp932(row.name))
        return true;
    // A nameless row would be dropped when the roster is saved, so the old name stays.
    if (name.isEmpty()) {
        emit editRefused(QStringLiteral("キャラ名を空にはできません"));
        return false;
    }
    TypedName typed = EncodeTypedName(name);
    if (!typed.bytes) {
        emit editRefused(typed.refusal);
        return false;
    }
    return document_.Rename(index.row(), std::move(*typed.bytes));
}

QVariant RosterModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    if (section == 0)
        return QStringLiteral("キャラ名");
    return QStringLiteral("Orb%1").arg(section, 2, 10, QLatin1Char('0'));
}

Qt::ItemFlags RosterModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == 0) {
        f |= Qt::ItemIsEditable;
        if (checkBoxes_)
            f |= Qt::ItemIsUserCheckable;
    }
    return f;
}

void RosterModel::setCheckBoxes(bool on)
{
    if (checkBoxes_ == on)
        return;
    checkBoxes_ = on;
    refreshAll();
}

void RosterModel::refreshSlot(int row, int slot)
{
    const QModelIndex cell = index(row, 1 + slot);
    if (cell.isValid())
        emit dataChanged(cell, cell);
}

void RosterModel::refreshAll()
{
    if (!document_.Rows().empty())
        refreshRows(0, static_cast<int>(document_.Rows().size()) - 1);
}

void RosterModel::refreshRows(int first, int last)
{
    emit dataChanged(index(first, 0), index(last, kColumns - 1));
}

}  // namespace pykora
