#include "platform/Platform.h"

#include "platform/UiTexts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <QTreeView>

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

QString DialogStartPath(const FileDialogOptions& options)
{
    if (options.folder.isEmpty() || QFileInfo(options.fileName).isAbsolute())
        return options.fileName;
    return QDir(options.folder).filePath(options.fileName);
}

namespace {

// Qt's own dialog, since the platform's cannot be told how to sort: in the detail view, by
// the time of change, newest first.
std::optional<QString> OpenNewestFirst(QWidget* parent, const FileDialogOptions& options)
{
    QFileDialog dialog(parent, options.caption, DialogStartPath(options), options.filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setViewMode(QFileDialog::Detail);
    if (auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        constexpr int kModifiedColumn = 3;
        view->sortByColumn(kModifiedColumn, Qt::DescendingOrder);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front();
}

} // namespace

std::optional<QString> Platform::GetOpenFileName(QWidget* parent, const FileDialogOptions& options)
{
    if (options.newestFirst)
        return OpenNewestFirst(parent, options);
    const QString path =
        QFileDialog::getOpenFileName(parent, options.caption, DialogStartPath(options), options.filter);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

std::optional<QString> Platform::GetSaveFileName(QWidget* parent, const FileDialogOptions& options)
{
    // The platform dialog asks before overwriting and hides read-only choices by default.
    const QString path =
        QFileDialog::getSaveFileName(parent, options.caption, DialogStartPath(options), options.filter);
    if (path.isEmpty())
        return std::nullopt;
    return path;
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
