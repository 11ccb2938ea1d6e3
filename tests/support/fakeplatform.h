#pragma once
// A platform for tests: answers are queued in advance and everything the
// program asked of the outside world is recorded.

#include "platform/platform.h"

#include <QList>
#include <QMap>
#include <QStringList>
#include <deque>
#include <functional>

namespace lune {

class FakePlatform : public Platform
{
public:
    struct Shown
    {
        QString text;
        MsgIcon icon;
        MsgButtons buttons;
        QString caption;
    };

    MsgAnswer message(QWidget *parent, const QString &caption, const QString &text, MsgIcon icon,
                      MsgButtons buttons) override;
    void openAddress(const QString &address) override { opened.append(address); }
    void webSearch(const QString &text, const QString &site) override
    {
        searches.append({text, site});
    }
    bool internetConnected() override { return connected; }
    QDate today() override { return todayDate; }
    QVariant setting(const QString &key) override { return settings.value(key); }
    void setSetting(const QString &key, const QVariant &value) override
    {
        settings.insert(key, value);
    }
    bool previousInstanceRunning() override { return previousInstance; }
    QString openFileName(QWidget *, const QString &, const QString &filter) override;
    QStringList openFileNames(QWidget *, const QString &, const QString &filter) override;
    QString saveFileName(QWidget *, const QString &, const QString &suggested,
                         const QString &filter) override;
    bool printerDialog(QWidget *, PrinterDialog &dialog) override;
    std::unique_ptr<ProgressWindow> progressWindow(QWidget *, const QString &text) override;

    // Installs a fresh fake as the program's platform and returns it.
    static FakePlatform *install();

    std::deque<MsgAnswer> answers; // unqueued: Ok, or No for a question
    QList<Shown> shown;
    QStringList opened;
    QList<QPair<QString, QString>> searches;
    bool connected = true;
    QDate todayDate = QDate(2026, 12, 12);
    QMap<QString, QVariant> settings;
    bool previousInstance = false;
    std::deque<QString> fileNames;
    QStringList fileFilters;

    // Save dialog: answers queued in advance (none left: cancelled); what each request
    // offered and allowed.
    std::deque<QString> saveNames;
    QStringList saveSuggestions;
    QStringList saveFilters;

    // Multi-file open dialog: answers queued in advance (none left: cancelled).
    std::deque<QStringList> fileNameLists;
    QStringList multiFileFilters;

    // Printer dialog: the options each request asked for, and the answers (none
    // left: cancelled). onPrinterDialog, when set, sets up the printer of a
    // confirmed dialog the way the user would have (a PDF file, say).
    struct PrinterRequest
    {
        bool pageRange;
        bool printToFile;
    };
    QList<PrinterRequest> printerRequests;
    std::deque<bool> printerAnswers;
    std::function<void(QPrinter *)> onPrinterDialog;

    // Progress windows: what each said, every step any reported ("done/total"), how many
    // are open, and the step (counted over all windows from 1) at which the user
    // cancels (0: never).
    QStringList progressTexts;
    QStringList progressSteps;
    int progressWindowsOpen = 0;
    int cancelAtStep = 0;
};

} // namespace lune
