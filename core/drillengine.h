#pragma once

#include "core/questiongenerator.h"

#include <QString>
#include <QtGlobal>

// The drill apart from its window: the test number, the error count, the question on show
// and whether a results window has been shown in this run, and the judgement of one entry
// with all that follows from it. The main window shows what it holds and acts on what a
// check returns: the verdict line, the cue, the results window and the focus.
class DrillEngine
{
public:
    enum class Verdict { Invalid, Right, Wrong };

    // What one check did.
    struct Outcome
    {
        Verdict verdict = Verdict::Invalid;
        QString verdictLine;        // the verdict box's text afterwards
        bool seriesEnded = false;   // the test just judged was the last of a series
        qint16 seriesTests = 0;     // then: the tests passed, for the results window
        qint16 seriesErrors = 0;    // and the wrong answers among them
        bool restarted = false;     // the cycle of 99 tests began again at test 1
        bool focusAnswerBox = true; // the focus goes back into the answer box
    };

    explicit DrillEngine(QuestionGenerator generator);

    // A new run: test 1, no errors, no results window shown yet, and the first question.
    void start();
    // Draws the next question.
    void NewQuestion();
    // Judges an entry against the question on show, with TestCount tests in a series.
    Outcome check(const QString &entry, qint16 testCount);

    qint16 testNumber() const { return TestNumber; }
    qint16 errorCount() const { return m_errors; }
    QString factorA() const { return FactorA; }
    QString factorB() const { return FactorB; }
    QString product() const { return Product; }
    QString answer() const { return Answer; }
    bool resultsShown() const { return ResultsShown; }

private:
    QuestionGenerator m_generator;

    // TestNumber, FactorA, FactorB, Product, Answer and ResultsShown are the main window's
    // variables of those names, kept here for it; NewQuestion is its routine of that name.
    qint16 TestNumber = 0;     // number of the current test, from 1 to 99
    qint16 m_errors = 0;       // wrong answers since the start of this cycle of 99 tests
    QString FactorA;           // first factor on show
    QString FactorB;           // second factor on show
    QString Product;           // the right answer's text, computed by the last check
    QString Answer;            // the entry the last check judged
    bool ResultsShown = false; // once a results window has been opened in this run
};
