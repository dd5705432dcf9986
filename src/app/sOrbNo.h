#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TFmOrbNo;
}

namespace pykora {

// The character editor: one character's name and ten numbers.
class TFmOrbNo : public QDialog {
    Q_OBJECT

public:
    explicit TFmOrbNo(QWidget* parent = nullptr);
    ~TFmOrbNo() override;

private:
    std::unique_ptr<Ui::TFmOrbNo> ui;
};

}  // namespace pykora
