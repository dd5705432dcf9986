// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's side of the statistics dialog.
#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "platform/Icons.h"
#include "document/RosterDocument.h"
#include "dialogs/StatsDialog.h"

#include <QTimer>

namespace pykora {

void MainWindow::SetUpStats()
{
    ui->BtStats->setIcon(icons::BarChart());
    // There is something to count exactly while the list holds a row.
    const auto follow = [this] { ui->BtStats->setEnabled(model_->rowCount() > 0); };
    connect(model_, &QAbstractItemModel::rowsInserted, this, follow);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, follow);
    connect(model_, &QAbstractItemModel::modelReset, this, follow);
    follow();

    // An open dialog follows the roster. Changes come in bursts (a generation run announces
    // every slot), so they are gathered and the figures computed once per burst.
    auto* refresh = new QTimer(this);
    refresh->setObjectName(QStringLiteral("StatsRefresh"));
    refresh->setSingleShot(true);
    refresh->setInterval(100);
    connect(refresh, &QTimer::timeout, this, [this] {
        auto* dialog = findChild<StatsDialog*>();
        if (dialog && dialog->isVisible())
            dialog->LoadFromRoster(document_.Rows());
    });
    const auto changed = [refresh] {
        if (!refresh->isActive())
            refresh->start();
    };
    connect(model_, &QAbstractItemModel::dataChanged, refresh, changed);
    connect(model_, &QAbstractItemModel::rowsInserted, refresh, changed);
    connect(model_, &QAbstractItemModel::rowsRemoved, refresh, changed);
    connect(model_, &QAbstractItemModel::modelReset, refresh, changed);
}

void MainWindow::BtStatsClick()
{
    // One dialog, not modal, so the player can keep it beside the list.
    auto* dialog = findChild<StatsDialog*>();
    if (!dialog)
        dialog = new StatsDialog(this);
    dialog->LoadFromRoster(document_.Rows());
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

} // namespace pykora
