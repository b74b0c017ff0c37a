/*
 * Condenses journal entries into figures for each fact, each day and each series, and words those
 * figures in Russian. summarize makes one pass over the entries of the chosen period, counting as
 * it goes and collecting answer times per fact, then reduces the times to medians. The text
 * functions work from the finished figures and keep no state of their own, so they can be called
 * in any order.
 */
#include "progress/journalsummary.h"

#include <algorithm>
#include <map>
#include <vector>

namespace {

// Russian plural forms: one, few (2-4), many.
const QString &pluralForm(int n, const QString &one, const QString &few, const QString &many)
{
    // The last two digits matter because 11 to 14 break the pattern: 21 takes the first form and
    // 22 the second, but 11, 12 and 0 take the third.
    const int lastTwo = n % 100;
    const int last = n % 10;
    if (last == 1 && lastTwo != 11)
        return one;
    if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
        return few;
    return many;
}

QString tenthsNumber(int tenths)
{
    if (tenths % 10 == 0)
        return QString::number(tenths / 10);
    return QStringLiteral("%1,%2").arg(tenths / 10).arg(tenths % 10);
}

// Reorders the values it is given. nth_element puts the upper middle value in place with nothing
// larger before it, so for an even count the lower middle is the maximum of the front part. Times
// 40, 10, 30, 20 give 30 and 20, hence 25; a half is rounded up, so 20 and 31 give 26.
int median(std::vector<int> &values)
{
    if (values.empty())
        return 0;
    const size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + qsizetype(middle), values.end());
    const int upper = values[middle];
    if (values.size() % 2 == 1)
        return upper;
    const int lower = *std::max_element(values.begin(), values.begin() + qsizetype(middle));
    return (lower + upper + 1) / 2;
}

} // namespace

QDate periodStart(JournalPeriod period, QDate today)
{
    switch (period) {
    case JournalPeriod::Week:
        // Qt counts Monday as 1, so a Wednesday (3) goes back two days.
        return today.addDays(1 - today.dayOfWeek());
    case JournalPeriod::Month:
        return QDate(today.year(), today.month(), 1);
    case JournalPeriod::All:
        break;
    }
    return {};
}

JournalSummary summarize(const QList<JournalEntry> &entries, JournalPeriod period, QDate today)
{
    JournalSummary summary;
    // For all time both dates stay invalid, and the check in the loop then lets every entry
    // through.
    const QDate first = periodStart(period, today);
    // The whole calendar week or month, should the clock have been set back since.
    const QDate last = period == JournalPeriod::Week ? first.addDays(6)
        : period == JournalPeriod::Month             ? first.addMonths(1).addDays(-1)
                                                     : QDate();
    std::array<std::vector<int>, kFactCount> times;
    std::map<qint64, DayStats> days;
    for (const JournalEntry &entry : entries) {
        if (first.isValid() && (entry.date < first || entry.date > last))
            continue;
        // Row by row, the same formula as JournalSummary::fact: 7 × 8 gives (7 - 2) * 7 + 8 - 2 =
        // 41. The two must change together.
        const size_t cell = size_t((entry.factorA - kFirstFactor) * kFactorCount + entry.factorB - kFirstFactor);
        FactStats &fact = summary.facts[cell];
        ++fact.tries;
        if (!entry.right)
            ++fact.wrong;
        times[cell].push_back(entry.tenths);
        // Keyed by day number in an ordered map, so the days come out earliest first whatever the
        // order of the entries.
        DayStats &day = days[entry.date.toJulianDay()];
        day.day = entry.date;
        ++day.answers;
        ++summary.answers;
        if (entry.right) {
            ++day.right;
            ++summary.right;
        }
        // Prepending reverses the order of the entries, which gives latest first when they run
        // from old to new.
        if (entry.seriesEnd)
            summary.series.prepend(SeriesStats{entry.date, entry.secondsOfDay, entry.seriesTests, entry.seriesErrors});
    }
    for (size_t i = 0; i < times.size(); ++i)
        summary.facts[i].medianTenths = median(times[i]);
    summary.days.reserve(qsizetype(days.size()));
    for (const auto &[julian, day] : days)
        summary.days.append(day);
    return summary;
}

QString timesText(int count)
{
    static const QString one = QStringLiteral("раз"), few = QStringLiteral("раза"), many = QStringLiteral("раз");
    return QStringLiteral("%1 %2").arg(count).arg(pluralForm(count, one, few, many));
}

QString secondsText(int tenths)
{
    static const QString one = QStringLiteral("секунда"), few = QStringLiteral("секунды"),
                         many = QStringLiteral("секунд");
    // A fraction takes the genitive singular: "4,5 секунды".
    const QString &word = tenths % 10 != 0 ? few : pluralForm(tenths / 10, one, few, many);
    return tenthsNumber(tenths) + QLatin1Char(' ') + word;
}

QString shortSecondsText(int tenths)
{
    return tenthsNumber(tenths) + QStringLiteral(" с");
}

QString factText(int a, int b, const FactStats &stats)
{
    const QString fact = QStringLiteral("%1 × %2: ").arg(a).arg(b);
    if (stats.tries == 0)
        return fact + QStringLiteral("ещё не решали");
    return fact
        + QStringLiteral("%1, ошибок %2, %3")
              .arg(timesText(stats.tries))
              .arg(stats.wrong)
              .arg(secondsText(stats.medianTenths));
}

QString factCellText(const FactStats &stats)
{
    if (stats.tries == 0)
        return QStringLiteral("—");
    return QStringLiteral("%1 из %2\n%3").arg(stats.wrong).arg(stats.tries).arg(shortSecondsText(stats.medianTenths));
}

QString periodName(JournalPeriod period)
{
    switch (period) {
    case JournalPeriod::Week:
        return QStringLiteral("эта неделя");
    case JournalPeriod::Month:
        return QStringLiteral("этот месяц");
    case JournalPeriod::All:
        break;
    }
    return QStringLiteral("всё время");
}
