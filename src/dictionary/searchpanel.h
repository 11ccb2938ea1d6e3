#pragma once
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace lune {

class KeyList;

// picLeft: the dictionary search panel docked at the launcher's left edge.
class SearchPanel : public QWidget
{
    Q_OBJECT
public:
    explicit SearchPanel(QWidget *parent = nullptr);

    QRadioButton *optWildCard;
    QRadioButton *optExact;
    QRadioButton *optGoogle;
    QLabel *Label1;
    QLineEdit *txtKey;
    QPushButton *cmdSearch;
    KeyList *lstKeys;
    QPushButton *cmdDisplay;

    // Handlers, also reachable from tests. Those whose errors pass out throw;
    // the widgets' signals call them inside guarded().
    void txtKey_Change();
    void cmdSearch_Click();
    void txtKey_Enter();
    void lstKeys_Click();
    void cmdDisplay_Click();
    // Ignores the error of each step and goes on.
    void lstKeys_DblClick();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    bool listHasItems() const;
    void message(const QString &text);
    void webSearch();
    // True when Google Search or an empty key box settled the request.
    bool handledWithoutSearch();
};

inline const QString kEmptySearchMessage = QStringLiteral("Please Enter Search Term");
inline const QString kNotFoundMessage
    = QStringLiteral("Keyword not found - Please search in google\rOr write to us so that we can "
                     "add the term in our dictionary");

// Adds the Key of every record of dream.dll to list, in table order.
void FillAllKeys(KeyList *list);

} // namespace lune
