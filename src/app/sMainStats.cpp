// The main window's side of the statistics dialog.
#include "sMain.h"

#include "ui_sMain.h"

#include "Icons.h"
#include "sStats.h"

namespace pykora {

void TFmMain::SetUpStats()
{
    ui->BtStats->setIcon(icons::BarChart());
    // There is something to count exactly while the list holds a row.
    const auto follow = [this] { ui->BtStats->setEnabled(model_->rowCount() > 0); };
    connect(model_, &QAbstractItemModel::rowsInserted, this, follow);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, follow);
    connect(model_, &QAbstractItemModel::modelReset, this, follow);
    follow();
}

void TFmMain::BtStatsClick()
{
    TFmStats dialog(this);
    dialog.LoadFromRoster(roster_);
    dialog.exec();
}

} // namespace pykora
