#pragma once

#include <QtGlobal>

#include <functional>

// The program's one pseudo-random generator: fractions uniform over [0, 1). A reseed mixes
// the clock reading into the current state, so reseeding with an unchanged reading goes
// on with fresh numbers instead of repeating the last ones.
class RandomGenerator
{
public:
    explicit RandomGenerator(quint64 state);

    void reseed(float clockReading);
    double nextFraction();

private:
    quint64 next();

    quint64 m_state;
};

struct Factors
{
    int a = 0;
    int b = 0;
};

// Draws the two factors of a question, each from 2 to 8. Every attempt reseeds from the
// clock and draws both factors; an attempt with a 0 or 1 among them is thrown away whole.
class QuestionGenerator
{
public:
    using Clock = std::function<float()>; // seconds since midnight, with their fraction

    QuestionGenerator(Clock clock, RandomGenerator random);
    // The system clock and a generator started from the system's entropy.
    QuestionGenerator();

    Factors draw();
    int attemptsOfLastDraw() const { return m_attempts; }

private:
    Clock m_clock;
    RandomGenerator m_random;
    int m_attempts = 0;
};

// The local time of day in seconds, as the generator's clock. The time zone is the one the C
// library read at the first call: the value only seeds the draw, and reading the zone again at
// every call would look up its file on disk at every check.
float secondsSinceMidnight();
