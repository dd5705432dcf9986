// The main window's side of the character editor.
#include "sMain.h"

#include "ui_sMain.h"

#include "sOrbNo.h"

namespace pykora {

void TFmMain::LvListDblClick()
{
    const QModelIndexList selected = ui->LvList->selectionModel()->selectedRows();
    if (selected.isEmpty() || !fmOrbNo_)
        return;
    fmOrbNo_->Edit(document_, selected.front().row());
    ui->LvList->viewport()->update();
}

}  // namespace pykora
