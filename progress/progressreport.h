#pragma once

#include "progress/journalsummary.h"

#include <QDate>
#include <QString>

class QPainter;
class QRectF;

// The progress window's report on one page: the table of facts with its colours and
// numbers, the days and the latest series, for a teacher to print or keep.
void paintReport(QPainter &painter, const QRectF &page, const JournalSummary &summary, JournalPeriod period,
                 QDate today);

// Writes the report as a one-page A4 PDF; an empty string when it worked, otherwise the
// Russian reason.
QString writeReportPdf(const QString &path, const JournalSummary &summary, JournalPeriod period, QDate today);

// "Ответов: 120, верных: 102 (85 %)"
QString totalsText(const JournalSummary &summary);
