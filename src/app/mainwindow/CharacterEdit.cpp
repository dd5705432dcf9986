// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's side of the character editor.
#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "dialogs/CharacterEditor.h"
#include "document/RosterDocument.h"

#include <optional>
#include <utility>

namespace pykora {

void MainWindow::LvListDblClick()
{
    const QModelIndexList selected = ui->LvList->selectionModel()->selectedRows();
    if (selected.isEmpty() || !characterEditor_)
        return;
    const int row = selected.front().row();
    if (row < 0 || row >= static_cast<int>(document_.Rows().size()))
        return;
    // The editor's random-number button draws from the document's one random source.
    std::optional<EditedCharacter> edited = characterEditor_->Edit(
        document_.Rows()[static_cast<std::size_t>(row)], [this] { return document_.RandomDigits(5); });
    if (edited)
        document_.ApplyEdit(row, std::move(edited->name), edited->numbers);
    ui->LvList->viewport()->update();
}

}  // namespace pykora
