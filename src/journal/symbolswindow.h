#pragma once
// The Dream Symbols window frmDreamSymbols: which library keywords recur in the
// journal, for the whole journal or a span of dates, counted on a worker thread,
// with a chart of the ten most frequent symbols month by month. The chart comes
// from the chart library, loaded the first time the window opens.

#include "dreamsymbols.h"

#include "platform/task.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <atomic>
#include <memory>
#include <vector>

class QDateEdit;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace lune {

struct SymbolChartLibrary;

inline const QString kSymbolsWindowName = QStringLiteral("frmDreamSymbols");
inline const QString kSymbolsWindowTitle = QStringLiteral("Dream Symbols");

// The chart library, loaded the first time it is asked for; nullptr (and why) when
// it cannot be loaded.
const SymbolChartLibrary *symbolChartLibrary(QString *why = nullptr);
// True once the chart library is loaded.
bool symbolChartLibraryLoaded();

class SymbolsWindow : public QWidget
{
    Q_OBJECT
public:
    // A window of its own above parent (the journal window), deleted with it.
    explicit SymbolsWindow(QWidget *parent);
    ~SymbolsWindow() override;

    // Counts the symbols of the chosen dates on a worker thread (a count still
    // running is cancelled first). Store paths are found here: throws DbError.
    void count();
    // Stops a running count; the list keeps nothing of it. Never waits for the work.
    void cancelCount();
    // As cancelCount(), then waits until the work has let go of the stores (it stops
    // at its next entry): before the stores are replaced.
    void stopCountAndWait();
    bool isCounting() const { return m_counting; }

    // The last finished count (empty while counting or after a failure).
    const std::vector<journal::SymbolCount> &symbols() const { return m_symbols; }
    // The note shown instead of the list; empty while the list is shown.
    QString note() const;

signals:
    // A symbol was double-clicked (or Enter pressed on it): its keyword and the Ids
    // of the entries holding it.
    void symbolActivated(const QString &keyword, const QList<qint64> &entryIds);
    // A count ended: finished, cancelled or failed.
    void countEnded();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void showChartArea();
    journal::DateRange chosenRange() const;
    void stopWorker();
    void onProgress(int generation, int done, int total);
    void onFinished(int generation, const std::shared_ptr<journal::SymbolTally> &tally);
    void onFailed(int generation, const QString &description);
    void setCounting(bool counting);
    void showNote(const QString &text);
    void showList(const journal::SymbolTally &tally);
    void showChart();
    void activate(QTreeWidgetItem *item);

    QRadioButton *optAllDates = nullptr;
    QRadioButton *optDateRange = nullptr;
    QDateEdit *dtpFrom = nullptr;
    QLabel *lblTo = nullptr;
    QDateEdit *dtpTo = nullptr;
    QPushButton *cmdCount = nullptr;
    QStackedWidget *m_listStack = nullptr;
    QTreeWidget *lvSymbols = nullptr;
    QLabel *lblNote = nullptr;
    QLabel *lblHint = nullptr;
    QWidget *m_chartArea = nullptr;
    QWidget *m_chart = nullptr;
    QLabel *lblChartNote = nullptr;
    QLabel *lblStatus = nullptr;
    QProgressBar *prgCount = nullptr;
    QPushButton *cmdCancel = nullptr;

    const SymbolChartLibrary *m_chartLibrary = nullptr;
    std::vector<journal::SymbolCount> m_symbols;
    journal::DateRange m_countedRange;

    // The count's task and its stop flag; results carry the count's generation, so a
    // result of a count already replaced is dropped.
    TaskHandle m_task;
    std::shared_ptr<std::atomic_bool> m_cancel;
    int m_generation = 0;
    bool m_counting = false;
};

} // namespace lune
