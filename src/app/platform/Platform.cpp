// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Platform.h"

#include "platform/ScreenFit.h"
#include "platform/UiTexts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

namespace pykora {

namespace {

QWidget* boxParent()
{
    return QApplication::activeWindow();
}

}  // namespace

void Platform::ShowInfo(const QString& text, const QString& title)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, boxParent());
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

QString ErrorBoxText(const QString& message)
{
    QString text = message;
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        text += QLatin1Char('.');
    return text;
}

void Platform::ShowError(const QString& message)
{
    QMessageBox box(QMessageBox::Critical, texts::ApplicationTitle(), ErrorBoxText(message),
                    QMessageBox::Ok, boxParent());
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

int Platform::Ask(const Question& question)
{
    QMessageBox box(QMessageBox::Question, question.title, question.text, QMessageBox::NoButton, boxParent());
    box.setWindowModality(Qt::ApplicationModal);
    QList<QAbstractButton*> buttons;
    for (const QString& text : question.buttons)
        buttons.append(box.addButton(text, QMessageBox::ActionRole));
    if (question.defaultButton >= 0 && question.defaultButton < buttons.size())
        box.setDefaultButton(qobject_cast<QPushButton*>(buttons.at(question.defaultButton)));
    if (question.escapeButton >= 0 && question.escapeButton < buttons.size())
        box.setEscapeButton(buttons.at(question.escapeButton));
    box.exec();
    const qsizetype chosen = buttons.indexOf(box.clickedButton());
    return chosen >= 0 ? static_cast<int>(chosen) : question.escapeButton;
}

QString DialogStartPath(const FileDialogOptions& options)
{
    if (options.folder.isEmpty() || QFileInfo(options.fileName).isAbsolute())
        return options.fileName;
    return QDir(options.folder).filePath(options.fileName);
}

namespace {

// The kinds Qt's Japanese translation leaves in English; the rest (files' kinds come from
// the system's list of file types, in the locale's language) as Qt gives them.
class JapaneseKinds : public QObject {
public:
    explicit JapaneseKinds(QObject* parent) : QObject(parent) {}

    class Provider : public QFileIconProvider {
    public:
        QString type(const QFileInfo& info) const override
        {
            const QString kind = QFileIconProvider::type(info);
            if (kind == QLatin1String("Folder"))
                return QStringLiteral("フォルダー");
            if (kind == QLatin1String("Drive"))
                return QStringLiteral("ドライブ");
            return kind;
        }
    };
    Provider provider;
};

// Every column but the name as wide as its header and its entries; the name keeps its room.
void FitColumns(QTreeView* view)
{
    if (!view->model())
        return;
    for (int column = 1; column < view->model()->columnCount(); ++column)
        view->resizeColumnToContents(column);
}

// The recovery copies are told apart by the ends of their names (the roster's file after the
// time): the name column is as wide as the longest name, never cut, and the dialog widens for
// it as far as the screen's free area lets it; a name wider still scrolls into view.
void ShowWholeNames(QFileDialog& dialog, QTreeView* view)
{
    QHeaderView* header = view->header();
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    view->setTextElideMode(Qt::ElideNone);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    const auto widen = [&dialog, view, header] {
        const int missing = header->length() - view->viewport()->width();
        if (missing <= 0)
            return;
        int width = dialog.width() + missing;
        if (const QScreen* screen = dialog.screen()) {
            const int frame = dialog.frameGeometry().width() - dialog.width();
            width = std::min(width, screen->availableGeometry().width() - frame);
        }
        if (width > dialog.width())
            dialog.resize(width, dialog.height());
    };
    if (auto* files = dialog.findChild<QFileSystemModel*>())
        QObject::connect(files, &QFileSystemModel::directoryLoaded, view, widen, Qt::QueuedConnection);
    QObject::connect(header, &QHeaderView::sectionResized, view, widen, Qt::QueuedConnection);
}

std::optional<QString> RunFileDialog(QWidget* parent, const FileDialogOptions& options, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent, options.caption, DialogStartPath(options), options.filter);
    // Qt's own dialog, since the platform's cannot be told how to sort: in the detail view,
    // by the time of change, newest first.
    if (options.newestFirst)
        dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    // The save dialog asks before overwriting, as the platform's does.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    FitOwnFileDialog(dialog);
    new ScreenFit(&dialog);
    if (options.newestFirst) {
        dialog.setViewMode(QFileDialog::Detail);
        if (auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
            constexpr int kModifiedColumn = 3;
            view->sortByColumn(kModifiedColumn, Qt::DescendingOrder);
            ShowWholeNames(dialog, view);
        }
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString path = dialog.selectedFiles().front();
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

} // namespace

void FitOwnFileDialog(QFileDialog& dialog)
{
    // The desktop's dialog has no widgets of Qt's in it.
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view)
        return;
    auto* kinds = new JapaneseKinds(&dialog);
    dialog.setIconProvider(&kinds->provider);
    // The name takes the room the other columns leave, and the dialog is wide enough for a
    // name beside them.
    QHeaderView* header = view->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    FitColumns(view);
    int others = 0;
    for (int column = 1; column < header->count(); ++column)
        others += header->sectionSize(column);
    constexpr int kNameAndSideBar = 480;
    dialog.resize(std::max(dialog.width(), others + kNameAndSideBar), dialog.height());
    // The entries come in after the dialog opens, a folder at a time.
    if (auto* files = dialog.findChild<QFileSystemModel*>())
        QObject::connect(files, &QFileSystemModel::directoryLoaded, view, [view] { FitColumns(view); });
}

std::optional<QString> Platform::GetOpenFileName(QWidget* parent, const FileDialogOptions& options)
{
    return RunFileDialog(parent, options, QFileDialog::AcceptOpen);
}

std::optional<QString> Platform::GetSaveFileName(QWidget* parent, const FileDialogOptions& options)
{
    return RunFileDialog(parent, options, QFileDialog::AcceptSave);
}

void Platform::ProcessMessages()
{
    QCoreApplication::processEvents();
}

void Platform::Pause(int milliseconds)
{
    PauseScaled(milliseconds, 1.0);
}

void Platform::Quit()
{
    QCoreApplication::quit();
}

std::chrono::nanoseconds Platform::FillSlice() const
{
    // Well below what a user notices as a stall; a list of 200,000 lines still fills within
    // a few seconds.
    return std::chrono::milliseconds(20);
}

void PauseScaled(int milliseconds, double scale)
{
    const int length = static_cast<int>(milliseconds * scale);
    if (length <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(length, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace pykora
