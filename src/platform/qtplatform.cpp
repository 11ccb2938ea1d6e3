#include "qtplatform.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lune {

QtPlatform::QtPlatform() = default;
QtPlatform::~QtPlatform() = default;

MsgAnswer QtPlatform::message(QWidget *parent, const QString &caption, const QString &text,
                              MsgIcon icon, MsgButtons buttons)
{
    QMessageBox box(parent);
    box.setWindowTitle(caption);
    box.setText(text);
    switch (icon) {
    case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MsgIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MsgIcon::Critical: box.setIcon(QMessageBox::Critical); break;
    }
    if (buttons == MsgButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        return box.exec() == QMessageBox::Yes ? MsgAnswer::Yes : MsgAnswer::No;
    }
    if (buttons == MsgButtons::YesNoCancel) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
        switch (box.exec()) {
        case QMessageBox::Yes: return MsgAnswer::Yes;
        case QMessageBox::No: return MsgAnswer::No;
        default: return MsgAnswer::Cancel; // Cancel, Esc or the close box
        }
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return MsgAnswer::Ok;
}

void QtPlatform::openAddress(const QString &address)
{
    const QUrl url = QUrl::fromUserInput(address, QDir::currentPath(), QUrl::AssumeLocalFile);
    if (url.isValid())
        QDesktopServices::openUrl(url);
}

void QtPlatform::webSearch(const QString &text, const QString &site)
{
    QUrl url(QStringLiteral("https://www.google.com/search"));
    QUrlQuery query;
    QString q = text;
    const QString host = QUrl(site).host();
    if (!host.isEmpty())
        q += QStringLiteral(" site:") + host;
    query.addQueryItem(QStringLiteral("q"), QString::fromUtf8(QUrl::toPercentEncoding(q)));
    url.setQuery(query);
    QDesktopServices::openUrl(url);
}

bool QtPlatform::internetConnected()
{
    // Connected: some interface other than loopback is up, running and has an
    // address. Works without NetworkManager, and keeps the network library out
    // of start-up.
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool connected = false;
    for (ifaddrs *a = list; a && !connected; a = a->ifa_next) {
        if (!a->ifa_addr || (a->ifa_flags & IFF_LOOPBACK))
            continue;
        const int family = a->ifa_addr->sa_family;
        connected = (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING)
            && (family == AF_INET || family == AF_INET6);
    }
    freeifaddrs(list);
    return connected;
}

QDate QtPlatform::today()
{
    return QDate::currentDate();
}

QVariant QtPlatform::setting(const QString &key)
{
    QSettings s(QSettings::IniFormat, QSettings::UserScope, kAppTitle, kAppTitle);
    return s.value(QStringLiteral("Settings/") + key);
}

void QtPlatform::setSetting(const QString &key, const QVariant &value)
{
    QSettings s(QSettings::IniFormat, QSettings::UserScope, kAppTitle, kAppTitle);
    // One date: a torn write reads back as absent, which the reminder handles;
    // not worth a disk flush on every start-up that stores it.
    s.setAtomicSyncRequired(false);
    s.setValue(QStringLiteral("Settings/") + key, value);
    s.sync();
}

QString QtPlatform::instanceLockPath()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + QStringLiteral("/lunedream-%1.lock").arg(::getuid());
}

bool QtPlatform::previousInstanceRunning()
{
    if (m_instanceLock)
        return false; // we hold it already
    auto lock = std::make_unique<QLockFile>(instanceLockPath());
    // Never stale by age: the lock lives as long as the program. A lock left by
    // a crashed instance is recognised by its dead process id and taken over.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        if (lock->error() == QLockFile::LockFailedError)
            return true;
        return false; // cannot write the lock at all: do not keep the user out
    }
    m_instanceLock = std::move(lock);
    return false;
}

QString QtPlatform::openFileName(QWidget *parent, const QString &caption, const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
}

QStringList QtPlatform::openFileNames(QWidget *parent, const QString &caption,
                                      const QString &filter)
{
    // Only existing files in existing folders can be picked.
    return QFileDialog::getOpenFileNames(parent, caption, QString(), filter);
}

bool QtPlatform::printerDialog(QWidget *parent, PrinterDialog &dialog)
{
    return dialog.execDialog(parent);
}

} // namespace lune
