#pragma once
// The keyword update window frmDreamInterpretationKeyUpdate: the keywords of one
// update file with a tick each (new keywords ticked and listed first, each group in the
// user's locale order), the choice of
// what happens to keywords the library has, and the import with its progress bar.
// The journal window loads it hidden, sets FileName, calls ProcessUpdateData and shows
// it modally only when that succeeds.

#include "keywordupdate.h"

#include <QDialog>

#include <array>
#include <memory>

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace lune {

inline const QString kKeywordUpdateName = QStringLiteral("frmDreamInterpretationKeyUpdate");

class KeywordUpdateWindow : public QDialog
{
    Q_OBJECT
public:
    explicit KeywordUpdateWindow(QWidget *parent = nullptr);
    ~KeywordUpdateWindow() override;

    // The update file's path; opening it removes every '"' from it.
    void setFileName(const QString &fileName) { m_fileName = fileName; }
    QString fileName() const { return m_fileName; }

    // Opens the file, fills and marks the list. False when the file cannot be used;
    // refusal() then says why, for the user.
    bool ProcessUpdateData();
    QString refusal() const { return m_refusal; }

    void ShowUpdateKeywords();
    void MarkNewKeywords();
    void ImportKeywords();

    void cmdImport_Click();
    void cmdCancel_Click();
    void cmdCkeckAll_Click();
    void cmdUncheckAll_Click();
    void cmdCheckNewOnly_Click();

    // The option chosen; NotChosen while none is.
    keywords::ExistingKeyword chosenOption() const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    void done(int result) override;

private:
    void setAllTicks(bool ticked, bool newOnly);
    // The window unloads: the update file is let go.
    void unload();

    QProgressBar *ProgressBar1 = nullptr;
    QLabel *lblProgressbar = nullptr;
    QGroupBox *Frame1 = nullptr;
    std::array<QRadioButton *, 3> optOption {};
    QLabel *lblInfo = nullptr;
    QPushButton *cmdImport = nullptr;
    QPushButton *cmdCancel = nullptr;
    QTreeWidget *ListView1 = nullptr;
    QPushButton *cmdCkeckAll = nullptr;
    QPushButton *cmdUncheckAll = nullptr;
    QPushButton *cmdCheckNewOnly = nullptr;

    QString m_fileName;
    QString m_refusal;
    std::unique_ptr<keywords::UpdateFile> m_file;
    bool m_importing = false;
};

} // namespace lune
