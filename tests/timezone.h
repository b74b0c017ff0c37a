#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

// The process's time zone set to a TZ value for the life of the object, and the one before
// it given back at the end (the C library and Qt then read the zone anew).
class TimeZoneForTest
{
public:
    explicit TimeZoneForTest(const QByteArray &zone)
        : m_saved(qgetenv("TZ"))
        , m_hadZone(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }

    ~TimeZoneForTest()
    {
        if (m_hadZone)
            qputenv("TZ", m_saved);
        else
            qunsetenv("TZ");
        tzset();
    }

    TimeZoneForTest(const TimeZoneForTest &) = delete;
    TimeZoneForTest &operator=(const TimeZoneForTest &) = delete;

private:
    QByteArray m_saved;
    bool m_hadZone;
};
