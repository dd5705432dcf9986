#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>

namespace Ui {
class TFmDelNo;
}

namespace pykora {

// The exclusion-number editor: the list's lines with their comments.
class TFmDelNo : public QDialog {
    Q_OBJECT

public:
    explicit TFmDelNo(QWidget* parent = nullptr);
    ~TFmDelNo() override;

    void SetMemoLines(const QStringList& lines);
    QStringList MemoLines() const;

private:
    std::unique_ptr<Ui::TFmDelNo> ui;
};

}  // namespace pykora
