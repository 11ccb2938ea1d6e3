// The chart library itself: the symbols' months drawn with Qt Charts.

#include "symbolchartlibrary.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QLegend>
#include <QLineSeries>
#include <QLocale>
#include <QValueAxis>

#include <algorithm>

namespace {

QWidget *newChart(QWidget *parent)
{
    auto *chart = new QChart;
    chart->legend()->setAlignment(Qt::AlignRight);
    chart->setMargins(QMargins(4, 4, 4, 4));
    auto *view = new QChartView(chart, parent);
    view->setObjectName(QStringLiteral("chtSymbols"));
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(240, 200);
    return view;
}

void showLines(QWidget *widget, const QDate &firstMonth, const QList<lune::SymbolChartLine> &lines)
{
    auto *view = qobject_cast<QChartView *>(widget);
    if (!view)
        return;
    QChart *chart = view->chart();
    chart->removeAllSeries();
    const auto axes = chart->axes();
    for (QAbstractAxis *axis : axes) {
        chart->removeAxis(axis);
        delete axis;
    }
    QStringList names;
    if (lines.isEmpty()) {
        chart->setTitle(QString());
        view->setAccessibleDescription(QString());
        return;
    }

    int months = 0;
    int highest = 0;
    for (const lune::SymbolChartLine &line : lines) {
        months = std::max(months, int(line.counts.size()));
        for (int n : line.counts)
            highest = std::max(highest, n);
    }
    // Months are numbered from the first; about four of them carry a label.
    auto *x = new QCategoryAxis;
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // Half a month of room at both ends, so the first label shows too.
    x->setRange(-0.5, std::max(months, 2) - 0.5);
    // Over three years, years are labelled at their Januaries.
    const bool years = months > 36;
    int every = std::max(1, (months + 3) / 4);
    if (years)
        every = (every + 11) / 12 * 12;
    const QString format = years ? QStringLiteral("yyyy") : QStringLiteral("MMM yyyy");
    const QLocale locale;
    for (int m = years ? (13 - firstMonth.month()) % 12 : 0; m < months; m += every)
        x->append(locale.toString(firstMonth.addMonths(m), format), m);
    auto *y = new QValueAxis;
    y->setLabelFormat(QStringLiteral("%d"));
    y->setRange(0, std::max(highest, 1));
    if (highest <= 8)
        y->setTickCount(std::max(highest, 1) + 1); // one line per entry
    else
        y->applyNiceNumbers();
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);

    for (const lune::SymbolChartLine &line : lines) {
        auto *series = new QLineSeries;
        series->setName(line.name);
        for (int m = 0; m < line.counts.size(); ++m)
            series->append(m, line.counts[m]);
        // A short span shows its months as points; a single month is only a point.
        series->setPointsVisible(months <= 24);
        chart->addSeries(series);
        series->attachAxis(x);
        series->attachAxis(y);
        names << line.name;
    }
    chart->setTitle(QStringLiteral("Entries per month"));
    view->setAccessibleDescription(QStringLiteral("Entries per month of the symbols %1")
                                       .arg(names.join(QStringLiteral(", "))));
}

const lune::SymbolChartLibrary kLibrary = {lune::kSymbolChartLibraryVersion, &newChart, &showLines};

} // namespace

extern "C" Q_DECL_EXPORT const lune::SymbolChartLibrary *lune_charts_library()
{
    return &kLibrary;
}
