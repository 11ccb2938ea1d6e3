#pragma once
#include "platform.h"

#include <QMap>
#include <QStringList>

#include <memory>
#include <vector>

class QObject;

namespace lune {

inline const QString kInstanceCheckFailedNotice
    = QStringLiteral("Lune Dream could not check whether it is already running. Starting anyway.");

// The real desktop behind the seam.
class QtPlatform : public Platform
{
public:
    QtPlatform();
    ~QtPlatform() override;

    MsgAnswer message(QWidget *parent, const QString &caption, const QString &text, MsgIcon icon,
                      MsgButtons buttons) override;
    void openAddress(const QString &address) override;
    void webSearch(const QString &text, const QString &site) override;
    bool internetConnected() override;
    QDate today() override;
    QVariant setting(const QString &key) override;
    // Kept in memory and written once the event loop runs (after the first
    // window is shown), or by flushSettings(); never synced before that.
    void setSetting(const QString &key, const QVariant &value) override;
    // The first call claims the single-instance lock for the life of the
    // process; later calls repeat its answer. When no lock can be had at all,
    // tells the user once and answers false: better two windows than none.
    bool previousInstanceRunning() override;
    QString openFileName(QWidget *parent, const QString &caption, const QString &filter) override;
    QStringList openFileNames(QWidget *parent, const QString &caption,
                              const QString &filter) override;
    QString saveFileName(QWidget *parent, const QString &caption, const QString &suggested,
                         const QString &filter) override;
    bool printerDialog(QWidget *parent, PrinterDialog &dialog) override;
    std::unique_ptr<ProgressWindow> progressWindow(QWidget *parent, const QString &text) override;

    // Writes the settings changed since the last write.
    void flushSettings();

    // The single-instance lock files, in the order they are tried: one in the folder
    // that holds the user's journal and keyword library (so two programs never write
    // one journal, whatever their other folders say), then per user in the runtime
    // folder, the cache folder and the temporary folder.
    static QStringList instanceLockPaths();

private:
    QMap<QString, QVariant> m_pendingSettings;
    std::unique_ptr<QObject> m_flushContext; // cancels a posted write with the platform
    bool m_instanceChecked = false;
    bool m_anotherInstance = false;
    std::vector<int> m_lockFds;
};

} // namespace lune
