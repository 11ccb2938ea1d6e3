/*
 * Implements the recording fake platform. Each request is appended to a public record list and
 * answered from the front of a queue the test filled beforehand. Once a queue is empty it falls
 * back to cancelling, returning an empty name, or giving the message answer that commits to
 * nothing. Progress windows are a private class that counts itself in progressWindowsOpen while
 * alive and logs its steps into the shared progressSteps list. install() passes ownership to
 * setPlatform and keeps a raw pointer for the test.
 */
#include "fakeplatform.h"

namespace lune {

MsgAnswer FakePlatform::message(QWidget *, const QString &caption, const QString &text,
                                MsgIcon icon, MsgButtons buttons)
{
    // Recorded before the answer is picked, so a test sees every message even after its queue runs
    // out.
    shown.append({text, icon, buttons, caption});
    if (!answers.empty()) {
        const MsgAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    // With nothing queued a question gets its non-committal answer: YesNo gives No, YesNoCancel
    // gives Cancel, and Ok falls through to Ok.
    switch (buttons) {
    case MsgButtons::YesNo: return MsgAnswer::No;
    case MsgButtons::YesNoCancel: return MsgAnswer::Cancel;
    case MsgButtons::Ok: break;
    }
    return MsgAnswer::Ok;
}

QString FakePlatform::openFileName(QWidget *, const QString &, const QString &filter)
{
    fileFilters.append(filter);
    if (fileNames.empty())
        return QString();
    QString name = fileNames.front();
    fileNames.pop_front();
    return name;
}

QStringList FakePlatform::openFileNames(QWidget *, const QString &, const QString &filter)
{
    multiFileFilters.append(filter);
    if (fileNameLists.empty())
        return {};
    QStringList names = fileNameLists.front();
    fileNameLists.pop_front();
    return names;
}

QString FakePlatform::saveFileName(QWidget *, const QString &, const QString &suggested,
                                   const QString &filter)
{
    saveSuggestions.append(suggested);
    saveFilters.append(filter);
    if (saveNames.empty())
        return QString();
    QString name = saveNames.front();
    saveNames.pop_front();
    return name;
}

bool FakePlatform::printerDialog(QWidget *, PrinterDialog &dialog)
{
    // The request is logged even when no answer is queued; an empty queue counts as a cancelled
    // dialog.
    printerRequests.append({dialog.pageRange, dialog.printToFile});
    if (printerAnswers.empty())
        return false;
    const bool confirmed = printerAnswers.front();
    printerAnswers.pop_front();
    // The printer is set up only for a confirmed dialog; a refusal leaves it untouched.
    if (confirmed && onPrinterDialog)
        onPrinterDialog(dialog.printer());
    return confirmed;
}

namespace {

class FakeProgress : public ProgressWindow
{
public:
    explicit FakeProgress(FakePlatform &fake) : m_fake(fake) { ++m_fake.progressWindowsOpen; }
    ~FakeProgress() override { --m_fake.progressWindowsOpen; }

    bool advance(int done, int total) override
    {
        m_fake.progressSteps << QStringLiteral("%1/%2").arg(done).arg(total);
        // Counted over progressSteps, which all windows share. With cancelAtStep 3, a first window
        // reporting 1/2 and 2/2 and a second reporting 1/5 cancels on that third step. From then
        // on this window keeps returning false.
        if (m_fake.cancelAtStep > 0 && m_fake.progressSteps.size() >= m_fake.cancelAtStep)
            m_cancelled = true;
        return !m_cancelled;
    }

private:
    FakePlatform &m_fake;
    bool m_cancelled = false;
};

} // namespace

std::unique_ptr<ProgressWindow> FakePlatform::progressWindow(QWidget *, const QString &text)
{
    progressTexts.append(text);
    return std::make_unique<FakeProgress>(*this);
}

// The returned pointer lets the test fill queues and read records after ownership has gone to
// setPlatform.
FakePlatform *FakePlatform::install()
{
    auto fake = std::make_unique<FakePlatform>();
    FakePlatform *raw = fake.get();
    setPlatform(std::move(fake));
    return raw;
}

} // namespace lune
