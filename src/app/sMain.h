#pragma once

#include "Generation.h"
#include "RandomSource.h"
#include "Roster.h"
#include "RosterModel.h"
#include "TinyDim.h"

#include <QMainWindow>

#include <filesystem>
#include <memory>

class QLabel;

namespace Ui {
class TFmMain;
}

namespace pykora {

class TFmOrbNo;
class TFmDelNo;

// The main window: the roster list, the winning numbers, the options and every action.
// Handlers read the widgets, call the core and show the result.
class TFmMain : public QMainWindow {
    Q_OBJECT

public:
    explicit TFmMain(QWidget* parent = nullptr);
    ~TFmMain() override;

    // The two dialogs are created after the main window; they are handed over here.
    void SetDialogs(TFmOrbNo* orbNo, TFmDelNo* delNo);

    // Reads a roster file into the list; false when no file exists at the path.
    bool LoadRoster(const QString& path);
    bool SaveRoster(const QString& path);
    // Five (or count) random digits from the program's one random source.
    QString RandomDigits(int count);
    // Files dropped on the window (the drop handler).
    void WMDropFiles(const QStringList& paths);

    // Where "eliminate.txt" is looked for: the executable's folder unless set.
    void SetExclusionFolder(const std::filesystem::path& folder) { exclusionFolder_ = folder; }
    void LoadExclusionList();

    RandomSource& Random() { return random_; }
    Roster& Characters() { return roster_; }
    _TinyDim& CharDim() { return charDim_; }
    _TinyDim& HitDim() { return hitDim_; }
    RosterModel* Model() { return model_; }
    QString StatusText() const;
    void SetStatusText(const QString& text);
    // How often the first-idle hook has run (it must run exactly once).
    int IdleRuns() const { return idleRuns_; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void BtOpenClick();
    void BtSaveClick();
    void BtNewClick();
    void ApplicationEventsIdle();
    void BtMakeNoClick();

private:
    void FormCreate();
    void SetUpList();
    void SetUpStatusBar();
    void SetUpButtons();
    void ApplyFonts();
    void LayOutOptionPanel();

    std::unique_ptr<Ui::TFmMain> ui;
    QLabel* statusVersion_ = nullptr;
    QLabel* statusText_ = nullptr;

    _TinyDim charDim_;
    _TinyDim hitDim_;
    Roster roster_;
    RosterModel* model_ = nullptr;
    RandomSource random_;

    TFmOrbNo* fmOrbNo_ = nullptr;
    TFmDelNo* fmDelNo_ = nullptr;

    // The names the save and open dialogs offer next.
    QString saveFileName_ = QStringLiteral("CharList.txt");
    QString openFileName_;

    // Number generation (sMainGenerate.cpp).
    GenerationOptions OptionStates() const;
    const ExclusionIndex& ExclusionsInForce();
    QString exclusionText_;
    std::shared_ptr<const ExclusionIndex> exclusions_;

    std::filesystem::path exclusionFolder_;
    bool idleDone_ = false;
    int idleRuns_ = 0;
};

}  // namespace pykora
