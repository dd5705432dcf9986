#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace pykora {

// While it lives, a window takes no input: clicks, keys, the wheel, drops, shortcuts and
// close requests aimed at it or its controls are dropped. Unlike a disabled window it keeps
// its normal look, so what it shows meanwhile stays readable. The control that had the
// keyboard focus has it again when the block ends.
class InputBlock : public QObject {
public:
    explicit InputBlock(QWidget* window);
    ~InputBlock() override;
    InputBlock(const InputBlock&) = delete;
    InputBlock& operator=(const InputBlock&) = delete;

    // Whether a close request arrived (and was refused) meanwhile.
    bool CloseRequested() const { return closeRequested_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool InWindow(QObject* object) const;

    QWidget* window_;
    QPointer<QWidget> focus_;
    bool closeRequested_ = false;
};

} // namespace pykora
