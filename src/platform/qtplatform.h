#pragma once
#include "platform.h"

#include <QLockFile>

namespace lune {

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
    void setSetting(const QString &key, const QVariant &value) override;
    bool previousInstanceRunning() override;
    QString openFileName(QWidget *parent, const QString &caption,
                         const QString &filter) override;
    QStringList openFileNames(QWidget *parent, const QString &caption,
                              const QString &filter) override;
    bool printerDialog(QWidget *parent, PrinterDialog &dialog) override;

    // Where the single-instance lock lives; per user.
    static QString instanceLockPath();

private:
    std::unique_ptr<QLockFile> m_instanceLock;
};

} // namespace lune
