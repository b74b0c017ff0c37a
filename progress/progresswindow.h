#pragma once

#include "common/childwindow.h"
#include "progress/journal.h"
#include "progress/journalsummary.h"

#include <QDate>

class DayChart;
class JournalRecorder;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class QTableWidget;
class SeriesModel;

// The progress window «Успехи», opened from the main window: the table of facts from 2 x 2
// to 8 x 8 coloured by the share of wrong answers with tries and median times, the days as a
// chart, the series as the results windows showed them, the report as PDF, the journal as
// CSV and the switch «Вести журнал». It reads the journal when it opens and disables the
// main window while it is open; Esc closes it.
class ProgressWindow : public ChildWindow
{
    Q_OBJECT

public:
    ProgressWindow(QWidget *mainWindow, JournalRecorder &recorder);

    void setPeriod(JournalPeriod period);
    JournalPeriod period() const { return m_period; }
    const JournalSummary &summary() const { return m_summary; }

    // What the two save buttons do once a file is chosen; an empty string when it worked,
    // otherwise the Russian reason, which the window also shows.
    QString saveReport(const QString &path);
    QString exportJournal(const QString &path);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void createControls();
    void createFacts();
    void createSeries();
    void layOut(QLabel *periodLabel, QLabel *legend, QLabel *chartHeading);
    void createButtons();
    void connectControls();
    void loadJournal();
    void showSummary();
    void showFacts();
    void showDay();
    void chooseReportFile();
    void chooseExportFile();
    void setKeepsJournal(bool keep);
    void copyFacts();
    void showStatus(const QString &text);

    JournalRecorder &m_recorder;
    JournalReadout m_journal;
    JournalSummary m_summary;
    JournalPeriod m_period = JournalPeriod::All;
    QDate m_today;
    bool m_placed = false;

    QLabel *m_notice = nullptr; // why the journal could not be written or read
    QComboBox *m_periodBox = nullptr;
    QLabel *m_totals = nullptr;
    QTableWidget *m_facts = nullptr; // the 7 x 7 table
    QWidget *m_scale = nullptr;      // its colours from none wrong to all wrong
    DayChart *m_chart = nullptr;
    QLabel *m_dayLabel = nullptr; // the day picked in the chart, in words
    QLabel *m_seriesHeading = nullptr;
    QTableView *m_seriesView = nullptr;
    SeriesModel *m_seriesModel = nullptr;
    QCheckBox *m_keep = nullptr; // «Вести журнал»
    QPushButton *m_saveReport = nullptr;
    QPushButton *m_saveJournal = nullptr;
    QPushButton *m_close = nullptr;
    QLabel *m_status = nullptr; // what the last save did
};
