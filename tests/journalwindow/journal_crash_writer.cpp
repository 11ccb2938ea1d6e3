// Saves journal entries through the journal window, one after another, and reports
// each on stdout once its Save has returned: "saved ID NAME" for a new entry and
// "updated ID NAME" after a change of it. tst_journalcrash kills it at any moment.
// Usage: journal_crash_writer FOLDER ROUND

#include "crashentries.h"

#include "journal/datepicker.h"
#include "journal/journalwindow.h"

#include "data/store.h"
#include "shell/reminder.h"
#include "support/fakeplatform.h"
#include "support/testhost.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cstdio>

using namespace lune;

namespace {

void report(const char *what, const QString &id, const QString &name)
{
    std::printf("%s %s %s\n", what, qPrintable(id), qPrintable(name));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const int round = QString::fromLocal8Bit(argv[2]).toInt();
    FakePlatform *fake = FakePlatform::install();
    fake->settings.insert(kReminderSettingKey, reminderValue(fake->todayDate));
    data::setProgramFolder(QString::fromLocal8Bit(argv[1]));

    TestHost host;
    host.area.resize(1000, 700);
    host.area.show();
    auto *w = ProgramWindows::instance<JournalWindow>(kJournalWindowName);
    auto *name = w->findChild<QLineEdit *>(QStringLiteral("txtJournalName"));
    auto *text = w->findChild<QPlainTextEdit *>(QStringLiteral("rtbJournalText"));
    auto *picker = w->findChild<DatePicker *>(QStringLiteral("ucDTP"));
    auto *newButton = w->findChild<QPushButton *>(QStringLiteral("cmdNewJournal"));
    auto *saveButton = w->findChild<QPushButton *>(QStringLiteral("cmdSave"));

    for (int i = 0;; ++i) {
        newButton->click();
        const QString entryName = QStringLiteral("r%1 dream %2").arg(round).arg(i);
        name->setText(entryName);
        text->setPlainText(crashEntryText(round, i, false));
        picker->setValue(QDate(2000 + i % 25, 1 + i % 12, 1 + i % 28));
        saveButton->click();
        if (!fake->shown.isEmpty() || w->hasUnsavedChanges())
            return 3;
        const QString id = w->selectedKey().mid(1);
        report("saved", id, entryName);

        text->setPlainText(crashEntryText(round, i, true));
        saveButton->click();
        if (!fake->shown.isEmpty() || w->hasUnsavedChanges())
            return 3;
        report("updated", id, entryName);
        QCoreApplication::processEvents();
    }
}
