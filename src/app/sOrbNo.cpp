/*
 * Builds the dialog's widgets from its generated form, then fixes its size so the user cannot
 * resize it.
 */
#include "sOrbNo.h"

#include "ui_sOrbNo.h"

namespace pykora {

TFmOrbNo::TFmOrbNo(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFmOrbNo>())
{
    ui->setupUi(this);
    setFixedSize(463, 149);
}

TFmOrbNo::~TFmOrbNo() = default;

}  // namespace pykora
