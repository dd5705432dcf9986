#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace pykora {

// While it lives, a window takes no input: clicks, keys, the wheel, drops and shortcuts
// aimed at it or its controls are dropped (a close request still reaches the window, which
// decides about it). Unlike a disabled window it keeps
// its normal look, so what it shows meanwhile stays readable. The control that had the
// keyboard focus has it again when the block ends.
class InputBlock : public QObject {
public:
    explicit InputBlock(QWidget* window);
    ~InputBlock() override;
    InputBlock(const InputBlock&) = delete;
    InputBlock& operator=(const InputBlock&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool InWindow(QObject* object) const;

    QWidget* window_;
    QPointer<QWidget> focus_;
};

} // namespace pykora
