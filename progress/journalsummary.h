#pragma once

#include "progress/journal.h"

#include <QDate>
#include <QList>
#include <QString>

#include <array>
#include <cstddef>

// What the progress window shows of the journal: per fact of the table from 2 x 2 to 8 x 8,
// per day and per series, over a chosen period.

enum class JournalPeriod { Week, Month, All };

inline constexpr int kFirstFactor = 2;
inline constexpr int kLastFactor = 8;
inline constexpr int kFactorCount = kLastFactor - kFirstFactor + 1;
inline constexpr size_t kFactCount = size_t(kFactorCount) * size_t(kFactorCount);

struct FactStats
{
    int tries = 0;
    int wrong = 0;
    int medianTenths = 0; // the median time in tenths of a second; 0 without tries

    // The share of wrong answers, from 0 to 1; 0 without tries.
    double wrongShare() const { return tries > 0 ? double(wrong) / tries : 0.0; }
};

struct DayStats
{
    QDate day;
    int answers = 0;
    int right = 0;

    double rightShare() const { return answers > 0 ? double(right) / answers : 0.0; }
};

// A series as its results window showed it.
struct SeriesStats
{
    QDate date;
    int secondsOfDay = 0;
    int tests = 0;
    int wrong = 0;
    int right() const { return tests - wrong; }
};

struct JournalSummary
{
    std::array<FactStats, kFactCount> facts{};
    QList<DayStats> days;      // the days with answers, earliest first
    QList<SeriesStats> series; // latest first
    int answers = 0;
    int right = 0;

    const FactStats &fact(int a, int b) const
    {
        return facts[size_t((a - kFirstFactor) * kFactorCount + b - kFirstFactor)];
    }
};

// The first day of the period that holds `today`: the Monday of this week, the first of this
// month; an invalid date for all time. A period is the whole calendar week (Monday to Sunday)
// or month.
QDate periodStart(JournalPeriod period, QDate today);

JournalSummary summarize(const QList<JournalEntry> &entries, JournalPeriod period, QDate today);

// Russian texts of the numbers, as a screen reader reads them and the window shows them.
QString timesText(int count);         // "1 раз", "3 раза", "12 раз"
QString secondsText(int tenths);      // "1 секунда", "4 секунды", "4,5 секунды", "11 секунд"
QString shortSecondsText(int tenths); // "4 с", "4,5 с"
// "7 × 8: 12 раз, ошибок 3, 4 секунды"; "7 × 8: ещё не решали"
QString factText(int a, int b, const FactStats &stats);
// "3 из 12" and the median time under it; "—" without tries.
QString factCellText(const FactStats &stats);
QString periodName(JournalPeriod period);
