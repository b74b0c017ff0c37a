/*
 * Shows the journal's results in a window: a coloured table of facts, a chart of days and a list
 * of series, with saving, copying and the switch for recording. The constructor builds the
 * controls, connects them and reads the journal into memory; a change of period only summarizes
 * those entries again and refills the views. The summary on show is also what the report and the
 * copied table are made from, while the exported journal takes all entries read. Results of saving
 * and copying go to the status line instead of a message box.
 */
#include "progress/progresswindow.h"

#include "progress/daychart.h"
#include "progress/errorscale.h"
#include "progress/journalrecorder.h"
#include "progress/progressreport.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Fixed cell sizes, from which createFacts works out the size of the whole table. A cell has to
// hold two lines, such as "3 из 12" above "4,5 с".
constexpr int kCellWidth = 72;
constexpr int kCellHeight = 44;

// In the order of the items in the period box: positions in the box and in this array are used for
// each other in both directions.
constexpr JournalPeriod kPeriods[] = {JournalPeriod::Week, JournalPeriod::Month, JournalPeriod::All};

// An ampersand in the text marks a shortcut letter, which works once the caller has given the
// label a buddy.
QLabel *makeHeading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// The colour scale under the table: from no wrong answers to all wrong, in tenths.
class ScaleBar : public QWidget
{
public:
    explicit ScaleBar(QWidget *parent)
        : QWidget(parent)
    {
        // The strip takes 14 pixels and a gap of 2, then comes the line of text with 2 more below
        // it. The bar is only painted, so the accessible name has to carry its meaning.
        setFixedHeight(fontMetrics().height() + 18);
        setAccessibleName(QStringLiteral("Шкала цвета: от светло-жёлтого, 0 % ошибок, до тёмно-красного, 100 %"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // One pixel is left free on each side and the rest is shared by eleven swatches: a width
        // of 266 gives 24 each.
        const qreal swatch = qreal(width() - 2) / 11;
        for (int i = 0; i <= 10; ++i)
            painter.fillRect(QRectF(1 + swatch * i, 0, swatch, 14), errorShareColor(i / 10.0));
        painter.setPen(palette().windowText().color());
        const QRectF labels(1, 16, width() - 2, fontMetrics().height());
        painter.drawText(labels, Qt::AlignLeft, QStringLiteral("0 % ошибок"));
        painter.drawText(labels, Qt::AlignRight, QStringLiteral("100 %"));
    }
};

} // namespace

// The series as the results windows showed them, latest first.
class SeriesModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setSeries(const QList<SeriesStats> &series)
    {
        // A reset makes the view drop what it knows of the old rows; the list must be replaced
        // between the two calls.
        beginResetModel();
        m_series = series;
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        // The table is flat: a cell has no rows or columns beneath it, so a valid parent gets 0.
        return parent.isValid() ? 0 : int(m_series.size());
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : 4; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // Roles not handled here get an empty value, which leaves the view to its defaults.
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::TextAlignmentRole))
            return {};
        if (role == Qt::TextAlignmentRole)
            return index.column() == 0 ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignCenter);
        const SeriesStats &series = m_series.at(index.row());
        switch (index.column()) {
        case 0:
            // The time of day is stored in seconds and Qt wants milliseconds: 34200 becomes 09:30.
            // A whole day is 86,400,000, well within an int.
            return QDateTime(series.date, QTime::fromMSecsSinceStartOfDay(series.secondsOfDay * 1000))
                .toString(QStringLiteral("dd.MM.yyyy HH:mm"));
        case 1:
            return series.tests;
        case 2:
            return series.wrong;
        default:
            return series.right();
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(section, orientation, role);
        // The order must match the columns in data(), and their number the 4 in columnCount.
        static const QString names[] = {QStringLiteral("Дата"), QStringLiteral("Тестов"), QStringLiteral("Неправильно"),
                                        QStringLiteral("Правильно")};
        return names[section];
    }

private:
    QList<SeriesStats> m_series;
};

// The order of the steps matters. The controls get their starting values before anything is
// connected, so setting them runs no handler, and loading comes last because it fills the
// controls. The date is taken once from the recorder's clock, so the periods and suggested file
// names keep to the day on which the window was opened.
ProgressWindow::ProgressWindow(QWidget *mainWindow, JournalRecorder &recorder)
    : ChildWindow(mainWindow, "ProgressWindow", QStringLiteral("Успехи"))
    , m_recorder(recorder)
    , m_today(recorder.now().date())
{
    setAccessibleDescription(QStringLiteral("Какие примеры решаются с ошибками, по дням и по сериям"));
    createControls();
    connectControls();
    loadJournal();
    m_periodBox->setFocus(Qt::OtherFocusReason);
    finishWindow(true);
}

void ProgressWindow::createControls()
{
    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("Notice"));
    m_notice->setWordWrap(true);
    m_notice->setAccessibleDescription(QStringLiteral("Сообщение о журнале"));
    {
        // Only the text colour is changed, in a copy of the label's own palette, so the other
        // colours stay as they were.
        QPalette palette = m_notice->palette();
        palette.setColor(QPalette::WindowText, QColor(0x9a, 0x00, 0x00));
        m_notice->setPalette(palette);
    }
    m_notice->hide();

    auto *periodLabel = new QLabel(QStringLiteral("&Период:"), this);
    m_periodBox = new QComboBox(this);
    m_periodBox->setObjectName(QStringLiteral("Period"));
    m_periodBox->addItems({QStringLiteral("эта неделя"), QStringLiteral("этот месяц"), QStringLiteral("всё время")});
    // The last period, all time. No signal is connected yet, so this does not start a summary
    // before there is a journal.
    m_periodBox->setCurrentIndex(2);
    periodLabel->setBuddy(m_periodBox);
    m_totals = new QLabel(this);
    m_totals->setObjectName(QStringLiteral("Totals"));
    m_totals->setAccessibleDescription(QStringLiteral("Всего ответов за период"));

    // Before the legend and the scale, which take their widths from the table's fixed size.
    createFacts();
    auto *legend = new QLabel(QStringLiteral("Цвет: чем темнее клетка, тем больше ошибок; серая — пример ещё не "
                                             "решали. В клетке: ошибок из попыток и среднее время (медиана)."),
                              this);
    legend->setObjectName(QStringLiteral("Legend"));
    legend->setWordWrap(true);
    legend->setMaximumWidth(m_facts->width());
    m_scale = new ScaleBar(this);
    m_scale->setObjectName(QStringLiteral("Scale"));
    m_scale->setFixedWidth(m_facts->width() / 2);

    m_chart = new DayChart(this);
    m_chart->setObjectName(QStringLiteral("DayChart"));
    m_chart->setAccessibleName(QStringLiteral("Верные ответы по дням"));
    auto *chartHeading = makeHeading(QStringLiteral("&По дням: доля верных ответов и число ответов"), this);
    // The buddy gives the heading's shortcut letter a target: it moves the focus to the chart.
    chartHeading->setBuddy(m_chart);
    m_dayLabel = new QLabel(this);
    m_dayLabel->setObjectName(QStringLiteral("DayText"));
    m_dayLabel->setAccessibleDescription(QStringLiteral("Выбранный день; стрелки влево и вправо выбирают другой"));

    createSeries();
    createButtons();
    layOut(periodLabel, legend, chartHeading);
}

// Needs every control to exist already. The table has a fixed size, so the right column has the
// stretch and takes the extra width, shared in height by the chart and the series.
void ProgressWindow::layOut(QLabel *periodLabel, QLabel *legend, QLabel *chartHeading)
{
    auto *top = new QHBoxLayout;
    top->addWidget(periodLabel);
    top->addWidget(m_periodBox);
    top->addSpacing(16);
    top->addWidget(m_totals, 1);
    auto *left = new QVBoxLayout;
    left->addWidget(makeHeading(QStringLiteral("Примеры: первый множитель — строка, второй — столбец"), this));
    left->addWidget(m_facts);
    left->addWidget(m_scale);
    left->addWidget(legend);
    left->addStretch(1);
    auto *right = new QVBoxLayout;
    right->addWidget(chartHeading);
    right->addWidget(m_chart, 1);
    right->addWidget(m_dayLabel);
    right->addWidget(m_seriesHeading);
    right->addWidget(m_seriesView, 1);
    auto *middle = new QHBoxLayout;
    middle->addLayout(left);
    middle->addLayout(right, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_keep);
    buttons->addStretch(1);
    buttons->addWidget(m_saveReport);
    buttons->addWidget(m_saveJournal);
    buttons->addWidget(m_close);
    // Given the window as its parent, this layout becomes the window's own; the others are nested
    // in it, and through it their widgets are placed.
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_notice);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addLayout(buttons);
    layout->addWidget(m_status);
    resize(960, 540);

    // Each call links one pair, and the second of a pair is the first of the next. A new control
    // has to be put between two neighbours, or the chain breaks.
    setTabOrder(m_periodBox, m_facts);
    setTabOrder(m_facts, m_chart);
    setTabOrder(m_chart, m_seriesView);
    setTabOrder(m_seriesView, m_keep);
    setTabOrder(m_keep, m_saveReport);
    setTabOrder(m_saveReport, m_saveJournal);
    setTabOrder(m_saveJournal, m_close);
}

void ProgressWindow::createSeries()
{
    m_seriesModel = new SeriesModel(this);
    m_seriesView = new QTableView(this);
    m_seriesView->setObjectName(QStringLiteral("Series"));
    m_seriesView->setAccessibleName(QStringLiteral("Серии"));
    // Before the header is set up, because column 0 must exist when it is given its own mode and
    // width.
    m_seriesView->setModel(m_seriesModel);
    m_seriesView->verticalHeader()->hide();
    m_seriesView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_seriesView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_seriesView->setTabKeyNavigation(false);
    // For all columns first; the call for column 0 has to follow, or this one would override it.
    m_seriesView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The date column fits a date and time; measuring a year of series would slow the opening.
    m_seriesView->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    m_seriesView->horizontalHeader()->resizeSection(
        0, m_seriesView->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000 00:00")) + 16);
    // One height for all rows, from the font, so that no row has to be measured.
    m_seriesView->verticalHeader()->setDefaultSectionSize(m_seriesView->fontMetrics().height() + 6);
    m_seriesHeading = makeHeading(QStringLiteral("&Серии"), this);
    m_seriesHeading->setBuddy(m_seriesView);
}

void ProgressWindow::createFacts()
{
    m_facts = new QTableWidget(kFactorCount, kFactorCount, this);
    m_facts->setObjectName(QStringLiteral("Facts"));
    m_facts->setAccessibleName(QStringLiteral("Примеры таблицы умножения"));
    m_facts->setAccessibleDescription(
        QStringLiteral("Строка — первый множитель, столбец — второй; в клетке: сколько раз решали, ошибок и "
                       "среднее время. Ctrl+C копирует всю таблицу текстом"));
    m_facts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table for the next control; the arrows walk its cells.
    m_facts->setTabKeyNavigation(false);
    // Cells can be current but not selected, so no selection colour covers the colour that shows
    // the share of errors.
    m_facts->setSelectionMode(QAbstractItemView::NoSelection);
    m_facts->setWordWrap(true);
    m_facts->setCornerButtonEnabled(false);
    // The fixed size set below holds every cell, so there is nothing to scroll.
    m_facts->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_facts->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QStringList numbers;
    for (int i = kFirstFactor; i <= kLastFactor; ++i)
        numbers << QString::number(i);
    m_facts->setHorizontalHeaderLabels(numbers);
    m_facts->setVerticalHeaderLabels(numbers);
    m_facts->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_facts->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_facts->horizontalHeader()->setDefaultSectionSize(kCellWidth);
    m_facts->verticalHeader()->setDefaultSectionSize(kCellHeight);
    m_facts->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_facts->verticalHeader()->setFixedWidth(28);
    m_facts->horizontalHeader()->setFixedHeight(m_facts->fontMetrics().height() + 8);
    for (int row = 0; row < kFactorCount; ++row) {
        for (int column = 0; column < kFactorCount; ++column) {
            // The items are made once and then belong to the table. showFacts only changes them
            // and relies on each cell having one.
            auto *item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignCenter);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            m_facts->setItem(row, column, item);
        }
    }
    // The frame is counted on both sides. The width is 28 for the row numbers plus 7 * 72 = 504
    // for the cells, so 532 and the frame.
    const int frame = 2 * m_facts->frameWidth();
    m_facts->setFixedSize(m_facts->verticalHeader()->width() + kFactorCount * kCellWidth + frame,
                          m_facts->horizontalHeader()->height() + kFactorCount * kCellHeight + frame);
    // Gives the arrow keys a starting point, the fact 2 × 2.
    m_facts->setCurrentCell(0, 0);
}

void ProgressWindow::createButtons()
{
    m_keep = new QCheckBox(QStringLiteral("&Вести журнал"), this);
    m_keep->setObjectName(QStringLiteral("KeepJournal"));
    m_keep->setAccessibleDescription(QStringLiteral("Записывать каждый ответ в файл journal.csv"));
    // Set before the signal is connected; otherwise showing the stored state could save it again.
    m_keep->setChecked(m_recorder.keepsJournal());
    m_saveReport = new QPushButton(QStringLiteral("Сохранить &отчёт (PDF)…"), this);
    m_saveReport->setObjectName(QStringLiteral("SaveReport"));
    m_saveJournal = new QPushButton(QStringLiteral("Сохранить &журнал (CSV)…"), this);
    m_saveJournal->setObjectName(QStringLiteral("SaveJournal"));
    m_close = new QPushButton(QStringLiteral("&Закрыть"), this);
    m_close->setObjectName(QStringLiteral("Close"));
    m_close->setToolTip(QStringLiteral("Закрыть окно (Esc)"));
    // Lets Enter press the button that has the focus, as Space does.
    for (QPushButton *button : {m_saveReport, m_saveJournal, m_close})
        button->setAutoDefault(true);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("Status"));
    m_status->setWordWrap(true);
    m_status->setAccessibleDescription(QStringLiteral("Что сделало последнее сохранение"));
}

void ProgressWindow::connectControls()
{
    // The box reports -1 when nothing is chosen; the clamp keeps the index within the array.
    connect(m_periodBox, &QComboBox::currentIndexChanged, this,
            [this](int index) { setPeriod(kPeriods[std::clamp(index, 0, 2)]); });
    connect(m_chart, &DayChart::currentDayChanged, this, &ProgressWindow::showDay);
    connect(m_keep, &QCheckBox::toggled, this, &ProgressWindow::setKeepsJournal);
    connect(m_saveReport, &QPushButton::clicked, this, &ProgressWindow::chooseReportFile);
    connect(m_saveJournal, &QPushButton::clicked, this, &ProgressWindow::chooseExportFile);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    // Works only while the table itself has the focus, so Ctrl+C in other controls keeps its usual
    // meaning.
    auto *copy = new QShortcut(QKeySequence::Copy, m_facts, nullptr, nullptr, Qt::WidgetShortcut);
    connect(copy, &QShortcut::activated, this, &ProgressWindow::copyFacts);
}

void ProgressWindow::loadJournal()
{
    // An answer given just before the window opened may not be in the file yet.
    m_recorder.writePending();
    // The entries stay in memory, so changing the period does not read the file again.
    m_journal = readJournal(m_recorder.journalPath());
    QStringList notices;
    // Asked after writePending, which may itself have met the first failure. A write failure, a
    // read failure and skipped lines can all occur together, so they are joined into one text.
    if (!m_recorder.notice().isEmpty())
        notices << m_recorder.notice();
    if (!m_journal.failure.isEmpty())
        notices << QStringLiteral("Журнал %1 не прочитан: %2.").arg(m_recorder.journalPath(), m_journal.failure);
    if (m_journal.skipped > 0)
        notices << QStringLiteral("Пропущено строк журнала, которые не удалось прочитать: %1.").arg(m_journal.skipped);
    m_notice->setText(notices.join(QLatin1Char(' ')));
    m_notice->setVisible(!notices.isEmpty());
    showSummary();
}

// Works both from the box and from a direct call. If the box shows another period, changing it
// calls this method again through the signal; that inner call finds the index already right, so it
// goes no deeper.
void ProgressWindow::setPeriod(JournalPeriod period)
{
    m_period = period;
    const int index = int(std::find(std::begin(kPeriods), std::end(kPeriods), period) - std::begin(kPeriods));
    if (m_periodBox->currentIndex() != index)
        m_periodBox->setCurrentIndex(index);
    showSummary();
}

// Everything that depends on the period is refreshed from here, and m_summary is replaced first
// because showFacts reads it.
void ProgressWindow::showSummary()
{
    m_summary = summarize(m_journal.entries, m_period, m_today);
    m_totals->setText(totalsText(m_summary));
    showFacts();
    m_chart->setDays(m_summary.days);
    m_seriesModel->setSeries(m_summary.series);
}

void ProgressWindow::showFacts()
{
    for (int a = kFirstFactor; a <= kLastFactor; ++a) {
        for (int b = kFirstFactor; b <= kLastFactor; ++b) {
            const FactStats &stats = m_summary.fact(a, b);
            QTableWidgetItem *item = m_facts->item(a - kFirstFactor, b - kFirstFactor);
            // The colour depends on the share, not the number, of errors: 3 wrong of 12 gives
            // 0.25. An untried fact also has a share of 0, so tries must be checked to tell it
            // from one without errors.
            const QColor background = stats.tries > 0 ? errorShareColor(stats.wrongShare()) : untriedColor();
            item->setBackground(background);
            item->setForeground(textColorOn(background));
            item->setText(factCellText(stats));
            // The cell's short text says little when read aloud, so screen readers and the tooltip
            // get the full sentence with both factors.
            item->setData(Qt::AccessibleTextRole, factText(a, b, stats));
            item->setToolTip(factText(a, b, stats));
        }
    }
}

void ProgressWindow::showDay()
{
    const QString text = m_chart->currentText();
    // An empty text from the chart is replaced by a sentence, and the chart's description repeats
    // the label, so both say the same.
    m_dayLabel->setText(text.isEmpty() ? QStringLiteral("Ответов за этот период нет") : text);
    m_chart->setAccessibleDescription(m_dayLabel->text());
}

QString ProgressWindow::saveReport(const QString &path)
{
    // Writes the period on show. The outcome is both put in the status line and returned, empty on
    // success, so a caller can tell without reading the label.
    QString reason = writeReportPdf(path, m_summary, m_period, m_today);
    showStatus(reason.isEmpty() ? QStringLiteral("Отчёт сохранён: %1").arg(QDir::toNativeSeparators(path))
                                : QStringLiteral("Отчёт не сохранён: %1.").arg(reason));
    return reason;
}

QString ProgressWindow::exportJournal(const QString &path)
{
    // Takes all the entries read when the journal was loaded, whatever period is chosen.
    QString reason = writeJournalCopy(m_journal.entries, path);
    showStatus(reason.isEmpty() ? QStringLiteral("Журнал сохранён: %1").arg(QDir::toNativeSeparators(path))
                                : QStringLiteral("Журнал не сохранён: %1.").arg(reason));
    return reason;
}

void ProgressWindow::chooseReportFile()
{
    // The date in the name runs year, month, day, so that saved reports sort by age in a folder.
    const QString suggested =
        QDir::home().filePath(QStringLiteral("Успехи %1.pdf").arg(m_today.toString(QStringLiteral("yyyy-MM-dd"))));
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить отчёт"), suggested, QStringLiteral("PDF (*.pdf)"));
    // The path is empty when the dialog was cancelled; the status line then keeps its last text.
    if (!path.isEmpty())
        saveReport(path);
}

void ProgressWindow::chooseExportFile()
{
    const QString suggested =
        QDir::home().filePath(QStringLiteral("Журнал %1.csv").arg(m_today.toString(QStringLiteral("yyyy-MM-dd"))));
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить журнал"), suggested,
                                                      QStringLiteral("CSV (*.csv)"));
    if (!path.isEmpty())
        exportJournal(path);
}

void ProgressWindow::setKeepsJournal(bool keep)
{
    // When saving fails, the recorder still follows the new choice for this run, so the check box
    // is not turned back and only the notice is shown.
    const QString failure = m_recorder.setKeepsJournal(keep);
    showStatus(failure.isEmpty() ? (keep ? QStringLiteral("Журнал ведётся.") : QStringLiteral("Журнал не ведётся."))
                                 : failure);
}

void ProgressWindow::copyFacts()
{
    // One line for each of the 49 facts, untried ones included, in the order of the table's rows;
    // the figures are those of the period on show.
    QStringList lines;
    for (int a = kFirstFactor; a <= kLastFactor; ++a) {
        for (int b = kFirstFactor; b <= kLastFactor; ++b)
            lines << factText(a, b, m_summary.fact(a, b));
    }
    QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    showStatus(QStringLiteral("Таблица скопирована."));
}

void ProgressWindow::showStatus(const QString &text)
{
    m_status->setText(text);
}

void ProgressWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape is handled here and goes no further; every other key is left to the base class.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        close();
        return;
    }
    ChildWindow::keyPressEvent(event);
}

void ProgressWindow::showEvent(QShowEvent *event)
{
    // Centred over the main window when it first opens.
    if (!m_placed && mainWindow()) {
        // Set once, so that showing the window again leaves it where the user has moved it.
        m_placed = true;
        QRect frame = frameGeometry();
        frame.moveCenter(mainWindow()->frameGeometry().center());
        // Larger than the main window, it is kept on the screen.
        if (const QScreen *screen = mainWindow()->screen()) {
            const QRect available = screen->availableGeometry();
            // The inner maximum keeps the upper limit from falling below the lower one, which
            // std::clamp requires; a window wider than the screen then starts at its left edge. On
            // a screen from 0 to 1919, a frame 960 wide that would start at 1200 is moved back to
            // 959.
            frame.moveLeft(std::clamp(frame.left(), available.left(),
                                      std::max(available.left(), available.right() - frame.width())));
            frame.moveTop(std::clamp(frame.top(), available.top(),
                                     std::max(available.top(), available.bottom() - frame.height())));
        }
        // move() places the frame and not the area inside it, which is why the sums above use
        // frameGeometry().
        move(frame.topLeft());
    }
    ChildWindow::showEvent(event);
}
