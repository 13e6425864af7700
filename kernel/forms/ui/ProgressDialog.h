#pragma once
// Progress for long exports and imports: a dialog that appears when the work takes a while,
// shows the count and can cancel; the returned callback answers false once cancelled.

#include <QApplication>
#include <QProgressDialog>

#include <functional>
#include <memory>

namespace lumeno::forms {

inline std::function<bool(int, int)> progressCallback(QWidget* parent, const QString& label)
{
    auto dialog = std::shared_ptr<QProgressDialog>(
        new QProgressDialog(label, QStringLiteral("取消"), 0, 100, parent), [](QProgressDialog* d) { d->deleteLater(); });
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setMinimumDuration(500);
    dialog->setAutoClose(true);
    return [dialog, label](int done, int total) {
        dialog->setMaximum(std::max(total, 1));
        dialog->setValue(std::min(done, std::max(total, 1)));
        dialog->setLabelText(label + QStringLiteral("（%1 / %2）").arg(done).arg(total));
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return !dialog->wasCanceled();
    };
}

} // namespace lumeno::forms
