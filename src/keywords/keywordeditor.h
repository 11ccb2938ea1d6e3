#pragma once
// The keyword editor frmDreamInterpretationKeywords: the whole keyword library as a
// list (in the user's locale order), the picked keyword in two boxes, and adding,
// changing and deleting keywords. Shown modally by the journal window.

#include "data/store.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace lune {

class DescriptionBox;

inline const QString kKeywordEditorName = QStringLiteral("frmDreamInterpretationKeywords");

class KeywordEditorWindow : public QDialog
{
    Q_OBJECT
public:
    explicit KeywordEditorWindow(QWidget *parent = nullptr);
    ~KeywordEditorWindow() override;

    // The window's load step: placed at the top of the screen, centred, and the list
    // filled. Throws DbError when the library cannot be read.
    void load();

    // Rebuilds the list from the library (a fresh connection and recordset each time).
    void LoadKeywords();
    // True when both boxes hold something; otherwise says what is missing and moves
    // the focus to that box.
    bool ValidateKeyword();

    // The Id of the picked keyword; 0 when none is picked (a new keyword).
    qint64 pickedId() const { return m_pickedId; }

    void cmdNew_Click();
    void cmdSave_Click();
    void cmdDelete_Click();

private:
    void lvKeywords_Click(QTreeWidgetItem *item);
    void pick(QTreeWidgetItem *item);
    void clearPick();
    // Rebuilds the list and picks the row of id (none: nothing picked).
    void reloadAndPick(qint64 id);
    // Rebuilds the list and picks the row at index, or the last one.
    void reloadAndPickRow(int index);
    QTreeWidgetItem *rowOf(qint64 id) const;

    QTreeWidget *lvKeywords = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *txtKeyword = nullptr;
    QLabel *Label2 = nullptr;
    DescriptionBox *txtKeywordDesc = nullptr;
    QPushButton *cmdNew = nullptr;
    QPushButton *cmdSave = nullptr;
    QPushButton *cmdDelete = nullptr;

    data::ConnectionHandle m_connection;
    data::RecordsetHandle m_recordset;
    qint64 m_pickedId = 0;
    bool m_filling = false;
};

} // namespace lune
