#pragma once

#include <QDialog>
#include <QRect>
#include <QStringList>

#include <memory>

class QKeyEvent;

namespace Ui {
class TFmDelNo;
}

namespace pykora {

// The exclusion-number editor: the list's lines with their comments. It only collects the
// text; the main window applies and saves it when the dialog ends with OK.
class TFmDelNo : public QDialog {
    Q_OBJECT

public:
    explicit TFmDelNo(QWidget* parent = nullptr);
    ~TFmDelNo() override;

    void SetMemoLines(const QStringList& lines);
    // The memo's lines; CR LF, a lone CR and LF all end a line.
    QStringList MemoLines() const;
    QString MemoText() const;
    void SetMemoText(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Sees every key before the controls do; true when the key was used up.
    bool FormKeyPress(QKeyEvent* event);
    void BtDelNoSaveClick();
    void ApplyFonts();
    void LayOutControls();

    std::unique_ptr<Ui::TFmDelNo> ui;
    // Where the controls stand at the designed client size; resizing keeps the anchored
    // edges at these distances.
    QRect memoDesign_;
    QRect saveDesign_;
    QList<QPair<QWidget*, QRect>> topRightDesign_;
};

} // namespace pykora
