// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "Cp932.h"
#include "document/PrizeColours.h"
#include "document/ExclusionLoad.h"
#include "Errors.h"
#include "Exclusions.h"
#include "platform/Guard.h"
#include "platform/Icons.h"
#include "document/ListColumns.h"
#include "Locations.h"
#include "platform/Look.h"
#include "platform/OffLoop.h"
#include "Messages.h"
#include "platform/Platform.h"
#include "Recovery.h"
#include "document/RecoveryKeeper.h"
#include "document/RosterDocument.h"
#include "platform/ScreenFit.h"
#include "program/Settings.h"
#include "TextFile.h"
#include "platform/TextConversion.h"
#include "platform/UiTexts.h"
#include "Version.h"
#include "mainwindow/StatusLine.h"
#include "dialogs/ExclusionEditor.h"
#include "dialogs/CharacterEditor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QShowEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleHints>
#include <QStyledItemDelegate>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <climits>
#include <memory>
#include <utility>

namespace pykora {

namespace {

// Draws the cell as usual, then its grid lines.
class GridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        // A selected cell in a prize colour keeps the colour, with the selection drawn as a
        // frame round it: the selection would hide what the check found.
        const QColor cell = index.data(Qt::BackgroundRole).value<QColor>();
        if ((option.state & QStyle::State_Selected) && cell.isValid() && cell != HitColour(SlotHit{})) {
            QStyleOptionViewItem plain = option;
            plain.state &= ~QStyle::State_Selected;
            QStyledItemDelegate::paint(painter, plain, index);
            const QColor frame = option.palette.color(QPalette::Active, QPalette::Highlight);
            painter->save();
            painter->setPen(QPen(frame, kSelectionFrame));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(option.rect.adjusted(1, 1, -kSelectionFrame, -kSelectionFrame));
            painter->restore();
        } else {
            QStyledItemDelegate::paint(painter, option, index);
        }
        painter->save();
        painter->setPen(QColor(192, 192, 192));
        const QRect r = option.rect;
        painter->drawLine(r.topRight(), r.bottomRight());
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        painter->restore();
    }

    // The name editor holds the whole name, however long, with room to type more.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            const qsizetype length = index.data(Qt::EditRole).toString().size();
            line->setMaxLength(static_cast<int>(std::min<qsizetype>(length + kLineEditMaxLength, INT_MAX)));
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    // A name the user did not touch keeps its own bytes, also bytes that do not decode.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* line = qobject_cast<QLineEdit*>(editor); line && !line->isModified())
            return;
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    static constexpr int kLineEditMaxLength = 32767;
    static constexpr int kSelectionFrame = 2;
};

// The client area as designed, and the status line's height within it.
constexpr int kClientWidth = 792;
constexpr int kClientHeight = 563;
constexpr int kStatusHeight = 21;

// The margin round the text of the exclusion memo, and its width: five digits beside a
// slim scroll bar.
constexpr int kMemoMargin = 1;
constexpr int kMemoWidth = 53;

// A scroll bar narrower than the style's, for the narrow memo of exclusion entries.
class SlimScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

    QSize sizeHint() const override
    {
        QSize hint = QScrollBar::sizeHint();
        if (orientation() == Qt::Vertical)
            hint.setWidth(std::min(hint.width(), kSlimWidth));
        return hint;
    }

private:
    static constexpr int kSlimWidth = 6;
};

QPalette KeepSelectionVisible(QPalette palette)
{
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    return palette;
}

bool HasTxtExtension(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    return name.mid(dot).compare(QStringLiteral(".TXT"), Qt::CaseInsensitive) == 0;
}

}  // namespace

MainWindow::MainWindow(Platform& platform, RosterDocument& document, QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::MainWindow>()), platform_(platform), document_(document)
{
    // The window's font first, so that every control is made in it rather than told of it
    // one by one afterwards.
    setFont(PixelFont(ProportionalFace(), 12));
    ui->setupUi(this);
    FormCreate();

    SetUpList();
    SetUpStatusBar();
    SetUpButtons();
    ApplyFonts();

    // The client area opens at 792 x 563 and cannot be made smaller where the screen has room
    // for that. On a smaller screen the window fits the screen's free area and the form
    // scrolls inside it, above the status line.
    auto* scroller = new FormScroller(takeCentralWidget(), this);
    scroller->widget()->setMinimumSize(kClientWidth, kClientHeight - kStatusHeight);
    setCentralWidget(scroller);
    resize(kClientWidth, kClientHeight);
    new ScreenFit(this, scroller);

    ui->PnlInfo->installEventFilter(this);
    LayOutOptionPanel();

    // Files dropped anywhere on the window reach the window itself.
    setAcceptDrops(true);
    for (QWidget* child : findChildren<QWidget*>())
        child->setAcceptDrops(false);

    // Every handler runs behind the guard. A check box's handler runs whenever its state
    // really changes, by a click or by the program, as the options' interlocks expect.
    const auto bind = [this](auto* sender, auto signal, void (MainWindow::*handler)()) {
        ConnectGuarded(sender, signal, this, handler, platform_);
    };
    bind(ui->BtOpen, &QToolButton::clicked, &MainWindow::BtOpenClick);
    bind(ui->BtSave, &QToolButton::clicked, &MainWindow::BtSaveClick);
    bind(ui->BtNew, &QToolButton::clicked, &MainWindow::BtNewClick);
    bind(ui->LvList, &QAbstractItemView::doubleClicked, &MainWindow::LvListDblClick);
    bind(ui->CbHit5, &QCheckBox::toggled, &MainWindow::CbHit5Click);
    bind(ui->CbHitZou, &QCheckBox::toggled, &MainWindow::CbHit5Click);
    bind(ui->CbNo2, &QCheckBox::toggled, &MainWindow::CbNo2Click);
    bind(ui->CbAim3, &QCheckBox::toggled, &MainWindow::CbAim3Click);
    bind(ui->CbNoFastZero, &QCheckBox::toggled, &MainWindow::CbNoFastZeroClick);
    bind(ui->CbNoZeroRen, &QCheckBox::toggled, &MainWindow::CbNoFastZeroClick);
    bind(ui->BtDelNoEdit, &QToolButton::clicked, &MainWindow::BtDelNoEditClick);
    SetUpChecks();
    bind(ui->EdLuckyNum, &QLineEdit::textChanged, &MainWindow::EdLuckyNumChange);
    bind(ui->BtLuckyNum5, &QToolButton::clicked, &MainWindow::BtLuckyNum5Click);
    bind(ui->BtCheck, &QToolButton::clicked, &MainWindow::BtCheckClick);
    bind(ui->BtNearCheck, &QToolButton::clicked, &MainWindow::BtNearCheckClick);
    bind(ui->BtSaveHit, &QToolButton::clicked, &MainWindow::BtSaveHitClick);
    bind(ui->BtMakeNo, &QToolButton::clicked, &MainWindow::BtMakeNoClick);
    bind(ui->BtStats, &QToolButton::clicked, &MainWindow::BtStatsClick);
    SetUpStats();
    SetUpKeys();
    AnnounceRecoveryCopies();
    connect(model_, &RosterModel::editRefused, this,
            [this](const QString& reason) { platform_.ShowInfo(reason, texts::ErrorTitle()); });

    connect(&document_, &RosterDocument::exclusionListChanged, this,
            [this](const ExclusionView& view) { ExclusionListChanged(view); });
    ExclusionListChanged(document_.ExclusionList());
    // Undo and redo bring back the roster's file name, and the save dialog offers it.
    connect(&document_, &RosterDocument::fileNameChanged, this, [this](const QString& name) {
        saveFileName_ = name.isEmpty() ? QStringLiteral("CharList.txt") : name;
    });
    connect(&document_, &RosterDocument::historyChanged, this, &MainWindow::FollowDocument);
    FollowDocument();

    // The first idle moment of the event loop: by then every form exists.
    QTimer::singleShot(0, this, [this] { Guarded(platform_, [this] { ApplicationEventsIdle(); }); });
}

MainWindow::~MainWindow()
{
    // The model reads rows that die before the widgets do; part them first.
    ui->LvList->setModel(nullptr);
    delete model_;
}

void MainWindow::FormCreate()
{
    exclusionFolder_ =
        ExclusionFolder(ToPath(QCoreApplication::applicationDirPath()),
                        ToPath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
    // The data folder as the core finds it, where the closing copy has always gone.
    if (const std::filesystem::path dataFolder = UserDataFolder(); !dataFolder.empty()) {
        recoveryFolder_ = RecoveryFolder(dataFolder);
        fallbackFolder_ = FallbackRecoveryFolder();
        recovery_ = new RecoveryKeeper(document_, recoveryFolder_, this);
        recovery_->SetFallbackFolder(fallbackFolder_);
        connect(recovery_, &RecoveryKeeper::failed, this, &MainWindow::RecoveryFailed);
        connect(recovery_, &RecoveryKeeper::keptAgain, this, &MainWindow::RecoveryKeptAgain);
        connect(recovery_, &RecoveryKeeper::copyStarted, this, &MainWindow::RememberCopyOrigin);
        // The notice stays while no copy can be kept: a line that clears it (a change, an
        // undo's note running out) gives way to it again.
        connect(ui->StatusBar, &QStatusBar::messageChanged, this, [this](const QString& message) {
            if (message.isEmpty() && !recoveryProblem_.isEmpty())
                QTimer::singleShot(0, this, [this] {
                    if (!recoveryProblem_.isEmpty() && ui->StatusBar->currentMessage().isEmpty())
                        ui->StatusBar->showMessage(recoveryProblem_);
                });
        });
    }
    // The dialogs start where the player keeps rosters: where the last one was opened or
    // saved, else the documents folder; never the folder the program was started from.
    workFolder_ = settings::RosterFolder();
    if (workFolder_.isEmpty() || !QFileInfo(workFolder_).isDir()) {
        workFolder_ = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (!QFileInfo(workFolder_).isDir())
            workFolder_ = QDir::homePath();
    }
}

void MainWindow::SetDialogs(CharacterEditor* orbNo, ExclusionEditor* delNo)
{
    characterEditor_ = orbNo;
    exclusionEditor_ = delNo;
    if (exclusionEditor_) {
        exclusionEditor_->SetFillSlice(platform_.FillSlice());
        exclusionEditor_->SetMemoText(document_.ExclusionList().linesText, document_.ExclusionList().restLines);
    }
}

void MainWindow::SetUpList()
{
    model_ = new RosterModel(document_, this);
    QTreeView* list = ui->LvList;
    list->setModel(model_);
    list->setItemDelegate(new GridDelegate(list));
    list->setPalette(KeepSelectionVisible(list->palette()));
    list->setIconSize(QSize(16, 16));
    // A click on the selected name renames it in place after the double-click interval. The
    // list's own delayed rename cannot be called off from here, and its timer would still
    // fire inside the character editor that a double-click opens, putting a rename behind
    // it; this one is stopped by the double-click itself.
    list->setEditTriggers(QAbstractItemView::EditKeyPressed);
    renameTimer_ = new QTimer(this);
    renameTimer_->setSingleShot(true);
    connect(renameTimer_, &QTimer::timeout, this, [this] { RenameClickedName(); });
    connect(list->selectionModel(), &QItemSelectionModel::currentChanged, renameTimer_, &QTimer::stop);
    list->viewport()->installEventFilter(this);

    QHeaderView* header = list->header();
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    for (int c = 1; c <= kSlotCount; ++c)
        header->resizeSection(c, 55);
    // The name column takes the width the numbers leave, until the user drags its border.
    new NameColumnFit(list);
}

void MainWindow::SetUpStatusBar()
{
    QStatusBar* bar = ui->StatusBar;
    bar->setFixedHeight(kStatusHeight);
    bar->setSizeGripEnabled(true);
    statusVersion_ = new QLabel(QStringLiteral("  Ver " PYKORA_VERSION), bar);
    statusVersion_->setObjectName(QStringLiteral("StatusPanel0"));
    statusVersion_->setFixedWidth(70);
    statusVersion_->setFrameShape(QFrame::Panel);
    statusVersion_->setFrameShadow(QFrame::Sunken);
    statusText_ = new StatusField(document_.StatusText(), bar);
    statusText_->setObjectName(QStringLiteral("StatusPanel1"));
    statusText_->setFrameShape(QFrame::Panel);
    statusText_->setFrameShadow(QFrame::Sunken);
    bar->addWidget(statusVersion_);
    bar->addWidget(statusText_, 1);
    connect(&document_, &RosterDocument::statusChanged, statusText_, &QLabel::setText);
}

void MainWindow::SetUpButtons()
{
    ui->BtOpen->setIcon(icons::OpenSheet());
    ui->BtSave->setIcon(icons::Floppy());
    ui->BtSaveHit->setIcon(icons::Floppy());
    ui->BtCheck->setIcon(icons::Magnifier());
    ui->BtNearCheck->setIcon(icons::Magnifier());
    ui->BtLuckyNum5->setIcon(icons::PointingHand());
    ui->BtMakeNo->setIcon(icons::Tools());
    ui->BtNew->setIcon(icons::BlankSheet());
    ui->BtDelNoEdit->setIcon(icons::WindowPencil());
}

void MainWindow::ApplyFonts()
{
    const QFont base = font();

    const QFont numbers = PixelFont(FixedFace(), 16);
    for (QLineEdit* edit : {ui->EdLuckyNum, ui->EdLuckyNum2, ui->EdLuckyNum3, ui->EdLuckyNum4,
                            ui->EdLuckyNum5}) {
        edit->setFont(numbers);
        edit->setPalette(KeepSelectionVisible(edit->palette()));
    }

    // The header keeps the window's base font: given first, so that the list's font never
    // reaches the header and its captions are not measured in a font they never show in.
    ui->LvList->header()->setFont(base);
    QFont list = PixelFont(FixedFace(), 15);
    list.setFixedPitch(true);
    ui->LvList->setFont(list);

    // The entries in force, one a line: whole lines, and a slim scroll bar once they are more
    // than the box shows, which leaves the narrow box room for five digits.
    QPlainTextEdit* memo = ui->MmDelNo;
    memo->setFont(PixelFont(ProportionalFace(), 13));
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->document()->setDocumentMargin(kMemoMargin);
    memo->setVerticalScrollBar(new SlimScrollBar(Qt::Vertical, memo));
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void MainWindow::LayOutOptionPanel()
{
    // The exclusion group grows with the window's height; the last group keeps to the bottom.
    const int h = ui->PnlInfo->height();
    ui->GbOption2->resize(ui->GbOption2->width(), std::max(60, h - 231));
    const int gb2 = ui->GbOption2->height();
    ui->BtDelNoEdit->resize(ui->BtDelNoEdit->width(), std::max(20, gb2 - 179));
    // As many whole lines as the room holds, with the margin below as above.
    QPlainTextEdit* memo = ui->MmDelNo;
    const int line = memo->fontMetrics().lineSpacing();
    const int chrome = 2 * memo->frameWidth() + 2 * kMemoMargin;
    const int lines = std::max(1, (std::max(20, gb2 - 177) - chrome) / line);
    memo->resize(kMemoWidth, chrome + lines * line);
    ui->GbOption3->move(ui->GbOption3->x(), h - 42);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->PnlInfo && event->type() == QEvent::Resize)
        LayOutOptionPanel();
    if (watched == ui->LvList->viewport())
        WatchListClicks(event);
    if (watched == ui->LvList && event->type() == QEvent::KeyPress) {
        // Enter, or the keypad's, opens the character editor as a double click does. A name
        // being renamed in place ends its rename with Enter, and the key then comes on to the
        // list from the in-place editor: that one is not the player's Enter on the list.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (ui->LvList->focusWidget() == ui->LvList &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            Guarded(platform_, [this] { LvListDblClick(); });
            return true;
        }
        // F2 renames the selected character from whichever cell of its row is current: only
        // the name can be edited, and a click on a number leaves that column current.
        if (ui->LvList->focusWidget() == ui->LvList && key->key() == Qt::Key_F2 &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            RenameRow(ui->LvList->currentIndex());
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::RenameRow(const QModelIndex& cell)
{
    QTreeView* list = ui->LvList;
    if (!cell.isValid() || document_.Generating())
        return;
    // The name becomes current, so that the row stays selected and the keys go on from it.
    const QModelIndex name = cell.siblingAtColumn(0);
    list->setCurrentIndex(name);
    list->setFocus(Qt::OtherFocusReason);
    list->edit(name);
}

void MainWindow::WatchListClicks(QEvent* event)
{
    QTreeView* list = ui->LvList;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        renameTimer_->stop();
        // Seen before the list acts on the press: was the name already the selected one?
        auto* press = static_cast<QMouseEvent*>(event);
        const QModelIndex at = list->indexAt(press->position().toPoint());
        const bool plainLeft = press->button() == Qt::LeftButton && press->modifiers() == Qt::NoModifier;
        clickedName_ = plainLeft && at.isValid() && at.column() == 0 && at == list->currentIndex() &&
                               list->selectionModel()->isSelected(at) && !list->indexWidget(at)
                           ? QPersistentModelIndex(at)
                           : QPersistentModelIndex();
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* release = static_cast<QMouseEvent*>(event);
        if (clickedName_.isValid() && list->indexAt(release->position().toPoint()) == clickedName_)
            renameTimer_->start(QGuiApplication::styleHints()->mouseDoubleClickInterval());
        clickedName_ = QPersistentModelIndex();
        break;
    }
    case QEvent::MouseButtonDblClick:
        // Arrives before the list opens the character editor on it.
        renameTimer_->stop();
        clickedName_ = QPersistentModelIndex();
        break;
    default:
        break;
    }
}

void MainWindow::RenameClickedName()
{
    const QModelIndex name = ui->LvList->currentIndex();
    if (!name.isValid() || name.column() != 0 || QApplication::activeModalWidget() || !isEnabled())
        return;
    ui->LvList->edit(name);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // A huge file still being read is not waited for.
    if (callOff_)
        callOff_->store(true);
    // Hiding the window now would leave the run going on unseen, still holding the
    // single-instance lock; the window stays and closes when the run ends.
    if (document_.Generating()) {
        closeAfterRun_ = true;
        event->ignore();
        return;
    }
    // The window closes without a question, as it always has; what was not saved is kept,
    // and the next start tells of it (see AnnounceRecoveryCopies). Only when no copy could
    // be kept does the player's close ask first; a signal's cannot ask, and the copy goes
    // wherever one can be kept.
    const std::filesystem::path copy = KeepRecoveryCopy(closingUnasked_);
    if (copy.empty() && document_.IsModified() && !closingUnasked_ && !MayCloseWithoutCopy()) {
        event->ignore();
        return;
    }
    RememberSeenCopies();
    QMainWindow::closeEvent(event);
}

void MainWindow::FollowDocument()
{
    // Undo, redo and open change whether there is a roster to save and fill. The hit-result
    // button follows the colours alone (SetUpChecks): a check of no roster writes a file of
    // no rows.
    const bool roster = document_.HasRoster();
    ui->BtSave->setEnabled(roster);
    ui->BtMakeNo->setEnabled(roster);
}

QString MainWindow::RandomDigits(int count)
{
    return document_.RandomDigits(count);
}

bool MainWindow::LoadRoster(const QString& path)
{
    return OpenRoster(path, false);
}

bool MainWindow::OpenRoster(const QString& path, bool adoptName)
{
    // A file that cannot be read throws here and leaves the list, the tables and the
    // buttons as they were. A huge one is read off the event loop, so that the window keeps
    // painting; a close meanwhile calls the reading off.
    RosterLoadResult result;
    if (QFileInfo(path).size() > kReadOffTheLoopBytes) {
        Roster rows;
        RosterLoadResult read;
        RosterSnapshot snapshot;
        const auto stop = std::make_shared<std::atomic<bool>>(false);
        callOff_ = stop;
        const auto done = qScopeGuard([this] { callOff_.reset(); });
        RunOffTheEventLoop(this, [&] {
            read = pykora::LoadRoster(ToPath(path), rows, stop.get());
            // The undo step's copy of the rows, made here too.
            if (!read.calledOff)
                snapshot = RosterSnapshot::Of(rows);
        });
        if (read.calledOff)
            return false;
        result = document_.Open(path, adoptName, std::move(rows), read, std::move(snapshot));
    } else {
        result = document_.Open(path, adoptName);
    }
    if (result.overLimit)
        platform_.ShowInfo(texts::FromCore(messages::kOverLimit), texts::ErrorTitle());
    if (!result.fileExisted)
        return false;
    RememberFolderOf(path);

    ui->LvList->viewport()->repaint();
    platform_.ProcessMessages();
    return true;
}

void MainWindow::SaveRoster(const QString& path)
{
    document_.Save(path);
    RememberFolderOf(path);
}

void MainWindow::RememberFolderOf(const QString& rosterPath)
{
    workFolder_ = QFileInfo(rosterPath).absolutePath();
    settings::SetRosterFolder(workFolder_);
}

void MainWindow::BtOpenClick()
{
    const std::optional<QString> path = platform_.GetOpenFileName(
        this, {QStringLiteral("開く"), openFileName_, texts::FileFilter(), workFolder_});
    if (!path)
        return;
    OpenChosenFile(*path);
}

void MainWindow::OpenChosenFile(const QString& path)
{
    platform_.ProcessMessages();
    OpenRoster(path, true);
    saveFileName_ = path;
}

void MainWindow::OpenGivenFile(const QString& path)
{
    givenFile_ = path;
    if (!givenFileTimer_) {
        givenFileTimer_ = new QTimer(this);
        givenFileTimer_->setSingleShot(true);
        connect(givenFileTimer_, &QTimer::timeout, this, &MainWindow::OpenGivenFileWhenIdle);
    }
    // From the event loop, never inside the caller.
    givenFileTimer_->start(0);
}

bool MainWindow::IdleForGivenFile() const
{
    // A handler under way may be between its dialog and its work (a save, a check), and a
    // nested event loop is a dialog, a message box or a pause: the roster must not change
    // under them.
    return RunningHandlers() == 0 && !document_.Generating() && !QApplication::activeModalWidget() &&
           !QApplication::activePopupWidget() && QThread::currentThread()->loopLevel() <= 1;
}

void MainWindow::OpenGivenFileWhenIdle()
{
    if (givenFile_.isEmpty())
        return;
    if (!IdleForGivenFile()) {
        givenFileTimer_->start(200);
        return;
    }
    const QString path = std::exchange(givenFile_, QString());
    Guarded(platform_, [&] {
        // The open dialog offers existing files alone; a name given from outside may name
        // none, or a folder.
        if (!IsExistingFile(ToPath(path)))
            throw FileOpenError(ToPath(path));
        OpenChosenFile(path);
    });
}

void MainWindow::BtSaveClick()
{
    const std::optional<QString> path = platform_.GetSaveFileName(
        this, {QStringLiteral("名前を付けて保存"), saveFileName_, texts::FileFilter(), workFolder_});
    if (!path)
        return;
    platform_.ProcessMessages();
    // The save dialog keeps the chosen path for its next showing.
    saveFileName_ = *path;
    openFileName_ = *path;
    // A roster cut at the limit goes over the file it was cut from only when the player says
    // so: the characters past the limit would be gone. A huge file is counted off the event
    // loop, as it was read.
    std::size_t lost = 0;
    if (QFileInfo(*path).size() > kReadOffTheLoopBytes) {
        const auto stop = std::make_shared<std::atomic<bool>>(false);
        callOff_ = stop;
        const auto done = qScopeGuard([this] { callOff_.reset(); });
        RunOffTheEventLoop(this, [&] { lost = document_.CharactersLostBySave(*path, stop.get()); });
        if (stop->load())
            return;
    } else {
        lost = document_.CharactersLostBySave(*path);
    }
    if (lost > 0 &&
        platform_.Ask({QStringLiteral("%1 には %2 人のキャラデータがあり、読み込んだのは最初の１００人だけです。\n"
                                      "上書きすると１０１人目以降の %3 人分が失われます。\n\n上書きしますか？")
                           .arg(QDir::toNativeSeparators(*path))
                           .arg(lost + static_cast<std::size_t>(kMaxCharacters))
                           .arg(lost),
                       texts::ApplicationTitle(),
                       {QStringLiteral("はい"), QStringLiteral("いいえ")},
                       1,
                       1}) != 0)
        return;
    SaveRoster(*path);
}

void MainWindow::BtNewClick()
{
    if (!document_.AddCharacter()) {
        platform_.ShowInfo(texts::FromCore(messages::kAddLimit), texts::ErrorTitle());
        return;
    }
}

void MainWindow::WMDropFiles(const QStringList& paths)
{
    // Only a single file whose extension is ".TXT", in any case, opens as a roster.
    if (paths.size() != 1)
        return;
    if (HasTxtExtension(paths.front()))
        LoadRoster(paths.front());
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The window opens centred on the screen, once; later it stays where the user put it.
    if (!placed_ && !event->spontaneous()) {
        placed_ = true;
        CentreOnScreen(this);
        // A note put on the status line before the window was shown (the recovery copies at
        // start) left the bar's fields showing beneath it: the bar hides only fields it sees.
        // The same text again is ignored: it is taken away first.
        if (const QString note = ui->StatusBar->currentMessage(); !note.isEmpty()) {
            ui->StatusBar->clearMessage();
            ui->StatusBar->showMessage(note);
        }
    }
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        // Something that is not a local file still counts toward the number dropped.
        paths.append(url.isLocalFile() ? url.toLocalFile() : QString());
    }
    event->acceptProposedAction();
    Guarded(platform_, [&] { WMDropFiles(paths); });
}

void MainWindow::ApplicationEventsIdle()
{
    if (idleDone_)
        return;
    idleDone_ = true;
    LoadExclusionList();
}

}  // namespace pykora
