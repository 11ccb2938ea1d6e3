#pragma once
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace lune {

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
    QTreeWidget *lstKeys;
    QPushButton *cmdDisplay;

protected:
    void resizeEvent(QResizeEvent *event) override;
};

// Adds the Key of every record of dream.dll to list, in table order.
void FillAllKeys(QTreeWidget *list);

} // namespace lune
