#include "qtplatform.h"

#include "data/store.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <cerrno>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lune {

QtPlatform::QtPlatform() = default;
QtPlatform::~QtPlatform()
{
    m_flushContext.reset(); // its posted write is not needed any more
    flushSettings();
    for (int fd : m_lockFds)
        ::close(fd);
}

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
    if (auto it = m_pendingSettings.constFind(key); it != m_pendingSettings.constEnd())
        return *it;
    QSettings s(QSettings::IniFormat, QSettings::UserScope, kAppTitle, kAppTitle);
    return s.value(QStringLiteral("Settings/") + key);
}

void QtPlatform::setSetting(const QString &key, const QVariant &value)
{
    // A QSettings write ends in fdatasync and a rename, which would stand
    // between start-up and the first window (the reminder stores its date
    // then). The write waits for the event loop instead: by then the launcher
    // is on screen, and the value is on disk before any user input is handled.
    m_pendingSettings.insert(key, value);
    if (!QCoreApplication::instance()) {
        flushSettings();
        return;
    }
    if (!m_flushContext) {
        m_flushContext = std::make_unique<QObject>();
        QTimer::singleShot(0, m_flushContext.get(), [this] { flushSettings(); });
    }
}

void QtPlatform::flushSettings()
{
    // Deleted later: this may run inside the context's own queued call.
    if (m_flushContext)
        m_flushContext.release()->deleteLater();
    if (m_pendingSettings.isEmpty())
        return;
    QSettings s(QSettings::IniFormat, QSettings::UserScope, kAppTitle, kAppTitle);
    for (auto it = m_pendingSettings.cbegin(); it != m_pendingSettings.cend(); ++it)
        s.setValue(QStringLiteral("Settings/") + it.key(), it.value());
    m_pendingSettings.clear();
    s.sync();
}

QStringList QtPlatform::instanceLockPaths()
{
    const QString name = QStringLiteral("/lunedream-%1.lock").arg(::getuid());
    QStringList paths;
    auto add = [&](const QString &dir) {
        if (!dir.isEmpty() && !paths.contains(dir + name))
            paths.append(dir + name);
    };
    // Found without copying or creating a store.
    const QString stores = data::CurrentStoreFolders().user;
    if (!stores.isEmpty())
        paths.append(stores + QStringLiteral("/.lunedream.lock"));
    // Per user and cleared at log-out; read from the environment directly, as
    // Qt would create a stand-in folder and warn when it is missing.
    add(qEnvironmentVariable("XDG_RUNTIME_DIR"));
    add(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation));
    add(QDir::tempPath());
    return paths;
}

namespace {

// An open descriptor on the lock file at path, or -1. Only a regular file that
// the user owns will do: a directory, a symbolic link (never followed) or
// another user's file in its place is passed over, not trusted.
int openLockFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // The cache folder and the stores' folder may not exist yet (made private to the
    // user, as the stores' folder always is); the runtime folder is the session's and
    // never made here.
    const QString dir = QFileInfo(path).path();
    if (dir != qEnvironmentVariable("XDG_RUNTIME_DIR") && !QFileInfo::exists(dir)) {
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    constexpr int flags = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;
    int fd = ::open(native.constData(), O_RDWR | O_CREAT | flags, 0600);
    if (fd < 0 && errno == EACCES) // a read-only lock file still locks
        fd = ::open(native.constData(), O_RDONLY | flags);
    if (fd < 0)
        return -1;
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool QtPlatform::previousInstanceRunning()
{
    if (m_instanceChecked)
        return m_anotherInstance; // one check per process; the lock stays held
    m_instanceChecked = true;

    // An flock belongs to the open file and the kernel drops it when the
    // process ends, however it ends: there is no stale lock to judge, and the
    // file's content means nothing. Every usable candidate is locked, so two
    // starts that see different folders (a runtime folder in one session and
    // not in another) still meet in the ones they share.
    for (const QString &path : instanceLockPaths()) {
        const int fd = openLockFile(path);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_lockFds.push_back(fd);
            continue;
        }
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            for (int held : m_lockFds)
                ::close(held);
            m_lockFds.clear();
            m_anotherInstance = true;
            return true;
        }
    }
    if (m_lockFds.empty())
        message(nullptr, kAppTitle, kInstanceCheckFailedNotice, MsgIcon::Information,
                MsgButtons::Ok);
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

QString QtPlatform::saveFileName(QWidget *parent, const QString &caption, const QString &suggested,
                                 const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, caption, suggested, filter);
}

bool QtPlatform::printerDialog(QWidget *parent, PrinterDialog &dialog)
{
    return dialog.execDialog(parent);
}

namespace {

// Modal to the window it was started from, shown only when the task takes a while; each
// step lets the window repaint and the Cancel button work.
class QtProgressWindow : public ProgressWindow
{
public:
    QtProgressWindow(QWidget *parent, const QString &text)
        : m_dialog(text, QStringLiteral("Cancel"), 0, 0, parent)
    {
        m_dialog.setWindowTitle(kAppTitle);
        m_dialog.setWindowModality(Qt::WindowModal);
        m_dialog.setMinimumDuration(400);
        m_dialog.setAutoClose(false);
        m_dialog.setAutoReset(false);
    }

    bool advance(int done, int total) override
    {
        if (m_dialog.maximum() != total)
            m_dialog.setMaximum(total);
        m_dialog.setValue(done);
        return !m_dialog.wasCanceled();
    }

private:
    QProgressDialog m_dialog;
};

} // namespace

std::unique_ptr<ProgressWindow> QtPlatform::progressWindow(QWidget *parent, const QString &text)
{
    return std::make_unique<QtProgressWindow>(parent, text);
}

} // namespace lune
