// The main window's side of the character editor.
#include "sMain.h"

#include "ui_sMain.h"

#include "TinyDim.h"
#include "sOrbNo.h"

namespace pykora {

void TFmMain::LvListDblClick()
{
    const QModelIndexList selected = ui->LvList->selectionModel()->selectedRows();
    if (selected.isEmpty() || !fmOrbNo_)
        return;
    const int r = selected.front().row();
    if (r < 0 || r >= static_cast<int>(roster_.size()))
        return;

    fmOrbNo_->LoadFromItem(roster_[static_cast<std::size_t>(r)]);
    if (fmOrbNo_->exec() != QDialog::Accepted)
        return;

    charDim_.Clear();
    hitDim_.Clear();
    RosterRow& row = roster_[static_cast<std::size_t>(r)];
    row.name = fmOrbNo_->CharNameBytes();
    const std::vector<std::string> numbers = ParseCommaText(fmOrbNo_->OrbNoText().toStdString());
    for (std::size_t i = 0; i < row.orbs.size(); ++i)
        row.orbs[i] = i < numbers.size() ? numbers[i] : std::string();
    model_->refreshAll();
    ui->LvList->viewport()->update();
}

}  // namespace pykora
