#include "sDelNoEdit.h"

#include "ui_sDelNoEdit.h"

namespace pykora {

TFmDelNo::TFmDelNo(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFmDelNo>())
{
    ui->setupUi(this);
}

TFmDelNo::~TFmDelNo() = default;

void TFmDelNo::SetMemoLines(const QStringList& lines)
{
    ui->MmDelNo->setPlainText(lines.join(QLatin1Char('\n')));
}

QStringList TFmDelNo::MemoLines() const
{
    const QString text = ui->MmDelNo->toPlainText();
    if (text.isEmpty())
        return {};
    return text.split(QLatin1Char('\n'));
}

}  // namespace pykora
