// The main window's side of the character editor.
#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "dialogs/CharacterEditor.h"

namespace pykora {

void MainWindow::LvListDblClick()
{
    const QModelIndexList selected = ui->LvList->selectionModel()->selectedRows();
    if (selected.isEmpty() || !characterEditor_)
        return;
    characterEditor_->Edit(document_, selected.front().row());
    ui->LvList->viewport()->update();
}

}  // namespace pykora
