#include "quiz/form3.h"

#include "common/accessibility.h"
#include "common/announcer.h"
#include "common/cachedpanelstyle.h"
#include "common/clickablepicture.h"
#include "common/colors.h"
#include "common/facebutton.h"
#include "common/fonts.h"
#include "common/handcursor.h"
#include "common/pictures.h"
#include "common/sharedfacelabel.h"
#include "common/twips.h"
#include "common/windowmanagerhints.h"
#include "core/answercheck.h"
#include "core/drillengine.h"
#include "core/keypad.h"
#include "core/numbertext.h"
#include "progress/progresswindow.h"
#include "quiz/answerbox.h"
#include "quiz/answerkeys.h"
#include "quiz/form4.h"
#include "quiz/spokentext.h"
#include "settings/form1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <iterator>

namespace {

const QString kCaption = QStringLiteral("Обучение таблице умножения");

constexpr int kClientWidth = 5520; // twips
constexpr int kClientHeight = 3465;

// Laid out by hand, a control or a row of controls to a line.
// clang-format off
constexpr Place kPlaces[] = {
    {"Label1", 60, 240, 2055, 255},   {"Text1", 2160, 150, 315, 555},   {"Label2", 2790, 240, 255, 375},
    {"Text2", 3240, 120, 315, 555},   {"Label6", 3840, 150, 255, 495},  {"Text3", 4320, 120, 550, 555},
    {"Label5", 90, 1080, 975, 285},   {"Label7", 1035, 1080, 495, 360}, {"Label3", 120, 1500, 975, 270},
    {"Label8", 1060, 1485, 435, 300}, {"Text4", 1680, 1080, 3735, 735}, {"Command2", 4080, 2400, 1095, 375},
    {"Image1", 5010, 2910, 480, 480},
    {"Command1", 240, 2040, 495, 495},  {"Command3", 960, 2040, 495, 495},  {"Command4", 1680, 2040, 495, 495},
    {"Command5", 2400, 2040, 495, 495}, {"Command6", 3120, 2040, 495, 495}, {"Command7", 240, 2760, 495, 495},
    {"Command8", 960, 2760, 495, 495},  {"Command9", 1680, 2760, 495, 495}, {"Command10", 2400, 2760, 495, 495},
    {"Command11", 3120, 2760, 495, 495},
};

// The keypad in tab order: Command1 enters 1, Command3 .. Command10 enter 2 .. 9, Command11 enters 0.
constexpr const char *kKeypadNames[10] = {"Command1", "Command3", "Command4", "Command5", "Command6",
                                          "Command7", "Command8", "Command9", "Command10", "Command11"};
constexpr char kKeypadDigits[10] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0'};
// clang-format on

// The window's labels: caption, font and layout, and what each means to a screen reader (a
// label keeps its caption as its name). All are black on the window's background, white on
// a dark one (setBackgroundColor).
struct LabelRow
{
    const char *name;
    const char *caption;
    qreal points;
    bool arial;       // Arial; otherwise MS Sans Serif
    bool sizesItself; // auto-size with word wrap: keeps its width, fits its height
    bool centred;
    const char *meaning;
};

const LabelRow kLabels[] = {
    {"Label1", "Сколько будет:", 12, true, false, false, "Вопрос: произведение двух чисел"},
    {"Label2", "X", 13.5, false, false, false, "Знак умножения"},
    {"Label6", "=", 24, false, false, false, "Знак равенства"},
    {"Label5", "Тест №", 12, true, true, false, "Номер теста"},
    {"Label7", "", 12, false, true, true, "Номер текущего теста"},
    {"Label3", "Ошибок:", 11.25, true, true, false, "Число ошибок"},
    {"Label8", "", 12, false, true, true, "Число неправильных ответов в этом цикле тестов"},
};

QLabel *makeLabel(QWidget *parent, const char *name)
{
    const LabelRow &row = *std::find_if(std::begin(kLabels), std::end(kLabels),
                                        [name](const LabelRow &r) { return qstrcmp(r.name, name) == 0; });
    auto *label = new SharedFaceLabel(QString::fromUtf8(row.caption), parent);
    label->setObjectName(QLatin1String(row.name));
    label->setFont(windowFont(row.arial ? kArial : kSansSerif, row.points, true));
    label->setWordWrap(row.sizesItself);
    if (row.centred)
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setAccessibleDescription(QString::fromUtf8(row.meaning));
    // Its caption's colour comes with the window's background (Form3::setBackgroundColor).
    // The captions of other sizes are drawn from the 12-point face that the question and the
    // counters load.
    if (row.points != 12)
        label->drawFromFace(windowFont(kSansSerif, 12, true));
    return label;
}

QLineEdit *makeFactorBox(QWidget *parent, const char *name, const QString &accessibleName)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setAccessibleName(accessibleName);
    box->setReadOnly(true);
    box->setAlignment(Qt::AlignCenter);
    box->setCursor(Qt::ArrowCursor);
    return box;
}

void setBoxColors(QWidget *box, qint32 background, qint32 text)
{
    // Both in one palette: every palette set is resolved against the parent's anew.
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, colorFromBgr(background));
    palette.setColor(QPalette::Text, colorFromBgr(text));
    box->setPalette(palette);
}

// A label that sizes itself keeps its width and takes the height its text needs.
void fitHeight(QLabel *label)
{
    label->setFixedHeight(label->heightForWidth(label->width()));
}

} // namespace

Form3::Form3(Options &options, const CuePlayerFactory &openPlayer, QuestionGenerator generator, QWidget *parent)
    : QWidget(parent,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_options(options)
    , m_drill(std::move(generator))
{
    installAccessibility();
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(kCaption);
    setWindowIcon(pictureIcon(QStringLiteral("calculator")));
    setAccessibleName(kCaption);
    // The answer and factor boxes' font is the window's own; they inherit it.
    setFont(windowFont(kSansSerif, 18, true));
    // The options are read before the controls are made, so that the window takes its
    // background while it has no children to pass the palette on to; Form_Load sets the same
    // colour again at no cost.
    const OptionsResult load = LoadOptions();
    setColor(this, QPalette::Window, colorFromBgr(load.options.BackgroundColor));
    // The native window is made first, at its final size and with its hints, and the window
    // manager is asked for its frame at once: it works the frame out while the controls are
    // made, and the answer is in by the time the window is shown and centred by it.
    const qreal dpi = logicalDpiOf(this);
    setFixedSize(twipsToPixels(kClientWidth, dpi), twipsToPixels(kClientHeight, dpi));
    forbidMoving(this);
    requestFrameExtents(this);
    {
        // A line edit lays out its empty text in Qt's default font the moment it is made, before
        // it takes the window's font. With the window's font as the default for that moment, the
        // default font's face, which this window never shows, is never loaded.
        const QFont defaultFont = QGuiApplication::font();
        QGuiApplication::setFont(font());
        createControls();
        QGuiApplication::setFont(defaultFont);
    }
    placeControls(dpi);
    connectControls();

    MCIWnd1 = openPlayer(QStringLiteral("sound/bum.wav"));
    MCIWnd2 = openPlayer(QStringLiteral("sound/Good.wav"));
    MCIWnd3 = openPlayer(QStringLiteral("sound/hello.wav"));

    Form_Load(load);
    m_journal.restartWhenEnabled(this);
    Text3->setFocus(Qt::OtherFocusReason);
}

Form3::~Form3()
{
    delete m_resultsWindow;
    delete m_settingsWindow;
    delete m_progressWindow;
}

QWidget *Form3::resultsWindow() const
{
    return m_resultsWindow;
}

QWidget *Form3::settingsWindow() const
{
    return m_settingsWindow;
}

QWidget *Form3::progressWindow() const
{
    return m_progressWindow;
}

void Form3::createControls()
{
    setAutoFillBackground(true);
    createQuestion();
    createCounters();
    createVerdictBox();
    createButtons();
    m_verdictAnnouncer = new Announcer(this);
    m_verdictAnnouncer->setObjectName(QStringLiteral("VerdictAnnouncer"));
    Image1 = ClickablePicture::create(this, "Image1", QStringLiteral("settings"), QStringLiteral("Настройки"),
                                      QStringLiteral("Открывает окно настроек. Клавиши Ctrl+запятая"));

    // Tab order: the answer box, the check button, the keypad from 1 to 0, then the
    // read-only boxes.
    QWidget *order[] = {Text3,       Command2,    m_keypad[0], m_keypad[1], m_keypad[2],
                        m_keypad[3], m_keypad[4], m_keypad[5], m_keypad[6], m_keypad[7],
                        m_keypad[8], m_keypad[9], Text1,       Text2,       Text4};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
}

// The top row: "Сколько будет:", the factors with the X between them, "=" and the answer box.
void Form3::createQuestion()
{
    Label1 = makeLabel(this, "Label1");
    Text1 = makeFactorBox(this, "Text1", QStringLiteral("Первый множитель"));
    Label2 = makeLabel(this, "Label2");
    Text2 = makeFactorBox(this, "Text2", QStringLiteral("Второй множитель"));
    Label6 = makeLabel(this, "Label6");

    Text3 = new AnswerBox(this);
    Text3->setObjectName(QStringLiteral("Text3"));
    Text3->setAccessibleName(QStringLiteral("Ответ"));
    Text3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Text3->setMaxLength(kAnswerMaxLength);
    Text3->setCursor(Qt::WhatsThisCursor);
    Text3->setToolTip(QStringLiteral("Здесь должен быть правильный ответ !"));
    setBoxColors(Text1, Bgr::Cyan, Bgr::Black);
    setBoxColors(Text2, Bgr::Cyan, Bgr::Black);
    setBoxColors(Text3, Bgr::Cyan, Bgr::Black);
    // The boxes are painted again at every check; their frames are copied rather than drawn.
    auto *panels = new CachedPanelStyle(this);
    for (QLineEdit *box : {Text1, Text2, static_cast<QLineEdit *>(Text3)})
        panels->apply(box);
}

void Form3::createCounters()
{
    Label5 = makeLabel(this, "Label5");
    Label7 = makeLabel(this, "Label7");
    Label3 = makeLabel(this, "Label3");
    Label8 = makeLabel(this, "Label8");
    // To assistive technology each caption labels its number.
    Label5->setBuddy(Label7);
    Label3->setBuddy(Label8);
}

void Form3::createVerdictBox()
{
    Text4 = new QTextEdit(this);
    Text4->setObjectName(QStringLiteral("Text4"));
    Text4->setAccessibleName(QStringLiteral("Сообщение программы"));
    Text4->setReadOnly(true);
    Text4->setAcceptRichText(false);
    // A read-only box has no undo; setVerdictLine's edits need not be kept for one.
    Text4->setUndoRedoEnabled(false);
    Text4->setFont(windowFont(kSansSerif, 12, true));
    Text4->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Text4->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Text4->document()->setDefaultTextOption(QTextOption(Qt::AlignHCenter));
    Text4->document()->setDocumentMargin(1);
    Text4->viewport()->setCursor(Qt::ArrowCursor);
    Text4->setToolTip(QStringLiteral("Здесь вы увидите нужную информацию !"));
    setBoxColors(Text4, Bgr::Cyan, Bgr::Red);
}

// The keypad and the check button.
void Form3::createButtons()
{
    const QCursor hand = handCursor();
    const QList<QIcon> digits = pictureIcons(QStringLiteral("digits"), 10);
    for (int i = 0; i < 10; ++i) {
        auto *button = new FaceButton(this);
        button->setObjectName(QLatin1String(kKeypadNames[i]));
        button->setAccessibleName(QStringLiteral("Цифра %1").arg(QLatin1Char(kKeypadDigits[i])));
        button->setIcon(digits.at(kKeypadDigits[i] - '0'));
        button->setAutoDefault(true);         // Enter on a focused button clicks it
        button->setFocusPolicy(Qt::TabFocus); // a click enters a digit and leaves the focus where it is
        button->setCursor(hand);
        setColor(button, QPalette::Button, colorFromBgr(Bgr::Yellow));
        m_keypad[i] = button;
    }

    auto *check = new FaceButton(QStringLiteral("Проверка"), this);
    Command2 = check;
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setFont(windowFont(kSansSerif, 8.25, true));
    // Its caption is drawn from the 12-point face that the question and the counters load.
    check->drawFromFace(windowFont(kSansSerif, 12, true));
    Command2->setDefault(true);
    Command2->setAutoDefault(true);
    Command2->setCursor(hand);
    Command2->setToolTip(QStringLiteral("После ввода ответа нажми на меня !"));
    setColor(Command2, QPalette::Button, colorFromBgr(Bgr::Green));
}

void Form3::placeControls(qreal dpi)
{
    ::placeControls(this, kPlaces, dpi);
    const int iconSide = twipsToPixels(32 * 15, dpi);
    for (QPushButton *button : m_keypad)
        button->setIconSize(QSize(iconSide, iconSide));
    for (QLabel *label : {Label5, Label3})
        fitHeight(label);
}

void Form3::connectControls()
{
    connect(Command2, &QPushButton::clicked, this, &Form3::Command2_Click);
    for (int i = 0; i < 10; ++i) {
        const QChar digit = QLatin1Char(kKeypadDigits[i]);
        connect(m_keypad[i], &QPushButton::clicked, this, [this, digit] { AppendDigit(digit); });
    }
    connect(Text3, &AnswerBox::gotFocus, this, &Form3::Text3_GotFocus);
    connect(Text3, &AnswerBox::keyRefused, this,
            [this] { m_verdictAnnouncer->announce(spokenBoxFull(Text3->text())); });
    // A digit or Backspace typed on the check button or the keypad goes into the answer box.
    auto *answerKeys = new AnswerKeys(Text3, this);
    answerKeys->watch(Command2);
    for (QPushButton *button : m_keypad)
        answerKeys->watch(button);
    connect(answerKeys, &AnswerKeys::entryChanged, this,
            [this] { m_verdictAnnouncer->announce(spokenEntry(Text3->text()) + QLatin1Char('.')); });
    connect(Image1, &ClickablePicture::clicked, this, &Form3::Image1_Click);

    // The settings picture takes no focus; this key does what a click on it does.
    auto *settings = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), this);
    connect(settings, &QShortcut::activated, this, &Form3::Image1_Click);

    // Tells a screen reader the test number and the error count, which it reads only when
    // asked for the labels.
    auto *status = new QShortcut(QKeySequence(Qt::Key_F2), this);
    connect(status, &QShortcut::activated, this,
            [this] { m_verdictAnnouncer->announce(spokenStatus(Label7->text(), Label8->text())); });

    // The progress window «Успехи»: the journal of answers, for a parent or a teacher.
    auto *progress = new QShortcut(QKeySequence(Qt::Key_F3), this);
    connect(progress, &QShortcut::activated, this, &Form3::openProgressWindow);
}

void Form3::Form_Load(const OptionsResult &load)
{
    m_options = load.options;
    if (!load.ok())
        QMessageBox::warning(nullptr, kCaption, load.message());
    setBackgroundColor(m_options.BackgroundColor);
    PlayCue(*MCIWnd3, m_options.SoundAtStart);
    setVerdictLine(kStartPrompt);
    m_drill.start();
    showCounters();
    Text3->setText(QString());
    fitHeight(Label7);
    fitHeight(Label8);
    showQuestion();
    describeAnswerBox();
}

QString Form3::spokenAnswerBox() const
{
    // What the box holds, the verdict line, then the question on show, in words.
    QStringList parts;
    if (!Text3->text().isEmpty())
        parts.append(spokenEntry(Text3->text()) + QLatin1Char('.'));
    parts.append(spokenLine(Text4->toPlainText()));
    parts.append(spokenQuestion(m_drill.factorA(), m_drill.factorB()));
    return parts.join(QLatin1Char(' '));
}

void Form3::describeAnswerBox()
{
    // A screen reader reads this with the answer box when it gets the focus, and again when
    // it changes while the box keeps the focus.
    const QString description = spokenAnswerBox();
    Text3->setAccessibleDescription(description);
    // A screen reader reads a description only when the focus arrives; with the focus in
    // the box all along, the news is told as a notification.
    if (m_loaded)
        m_verdictAnnouncer->announce(description);
    m_loaded = true;
}

void Form3::setBackgroundColor(qint32 bgr)
{
    setColor(this, QPalette::Window, colorFromBgr(bgr));
    // The labels show the background through them: on a dark one their black captions
    // would vanish, so there they are drawn white.
    const QColor caption = captionColorOn(colorFromBgr(bgr));
    for (QLabel *label : {Label1, Label2, Label6, Label5, Label7, Label3, Label8})
        setColor(label, QPalette::WindowText, caption);
}

void Form3::setVerdictLine(const QString &text)
{
    // The line is written over in its own document rather than with setPlainText, which
    // would clear the document, make its block and formats anew and scroll to the cursor on
    // every check: here only the new text is laid out. The new text goes in after the old
    // (so it takes the old text's format, the box's only one) and the old is then removed,
    // in one edit, so that it is laid out once and the box's cursor stays at the start.
    // That is all setPlainText would leave different, so while the box stands as it leaves
    // it (cursor at the start, nothing selected, not scrolled) the result is the same; after
    // a click or a scroll in the box, setPlainText puts it back so.
    QTextDocument *document = Text4->document();
    const QTextCursor shown = Text4->textCursor();
    if (document->isEmpty() || shown.position() != 0 || shown.hasSelection() || Text4->verticalScrollBar()->value() != 0
        || Text4->horizontalScrollBar()->value() != 0) {
        Text4->setPlainText(text);
        return;
    }
    if (document->toPlainText() == text) {
        // Nothing to lay out; the box is painted again all the same, as at every check.
        Text4->viewport()->update();
        return;
    }
    // The glyphs shaped to break the line are kept for painting it (a block's layout throws
    // them away after laying out by default, and painting shapes them again).
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        block.layout()->setCacheEnabled(true);
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    const int oldEnd = cursor.position();
    cursor.insertText(text);
    cursor.setPosition(0);
    cursor.setPosition(oldEnd, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.endEditBlock();
    document->setModified(false);
}

void Form3::NewQuestion()
{
    m_drill.NewQuestion();
    showQuestion();
}

void Form3::showQuestion()
{
    Text1->setText(m_drill.factorA());
    Text2->setText(m_drill.factorB());
    m_journal.questionShown();
}

void Form3::showCounters()
{
    Label7->setText(numberText(m_drill.testNumber()));
    Label8->setText(numberText(m_drill.errorCount()));
}

void Form3::Command2_Click()
{
    const QString judgedA = m_drill.factorA();
    const QString judgedB = m_drill.factorB();
    const DrillEngine::Outcome outcome = m_drill.check(Text3->text(), m_options.TestCount);
    setVerdictLine(outcome.verdictLine);
    if (outcome.verdict == DrillEngine::Verdict::Right)
        PlayCue(*MCIWnd2, m_options.SoundOnRight);
    else if (outcome.verdict == DrillEngine::Verdict::Wrong)
        PlayCue(*MCIWnd1, m_options.SoundOnWrong);
    Text3->setText(QString());

    if (outcome.verdict == DrillEngine::Verdict::Invalid) {
        // The same question stays; the pupil types again at once.
        describeAnswerBox();
        Text3->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_journal.recordLater(judgedA, judgedB, m_drill.answer(), outcome.verdict == DrillEngine::Verdict::Right,
                          outcome.seriesEnded, outcome.seriesTests, outcome.seriesErrors);
    writeJournalAfterFrame();

    showCounters();
    showQuestion();
    describeAnswerBox();
    // The results window, which takes the focus, tells the last verdict with the results: a
    // screen reader drops the notification above in the flood of events that disabling this
    // window sends.
    if (outcome.seriesEnded) {
        const QString lastVerdict =
            spokenLastVerdict(outcome.verdict == DrillEngine::Verdict::Right, judgedA, judgedB, m_drill.product());
        auto *results = new Form4(this, outcome.seriesTests, outcome.seriesErrors, lastVerdict);
        connect(results, &Form4::endProgram, this, &Form3::endProgram);
        m_resultsWindow = results;
        results->open();
    }
    if (outcome.focusAnswerBox)
        Text3->setFocus(Qt::OtherFocusReason);
}

void Form3::AppendDigit(QChar digit)
{
    const QString before = Text3->text();
    Text3->setText(appendDigitText(before, digit));
    // The focus stays on the button, so a screen reader hears only the key pressed on it.
    m_verdictAnnouncer->announce(spokenKeypadDigit(digit, before, Text3->text()));
}

void Form3::Text3_GotFocus()
{
    Text3->setCursorPosition(0);
    Text3->deselect();
    // A screen reader reads a focused box from its caret, which stands before the entry; the
    // description tells the whole of it.
    Text3->setAccessibleDescription(spokenAnswerBox());
}

void Form3::Image1_Click()
{
    // The settings window disables this one until it is left, and recolours it at once.
    auto *settings = new Form1(this, m_options);
    connect(settings, &Form1::backgroundChosen, this, &Form3::setBackgroundColor);
    connect(settings, &Form1::openUrlRequested, this, &Form3::openUrlRequested);
    m_settingsWindow = settings;
    settings->open();
}

void Form3::openProgressWindow()
{
    auto *progress = new ProgressWindow(this, m_journal);
    m_progressWindow = progress;
    progress->open();
}

void Form3::showEvent(QShowEvent *event)
{
    // Centred on the screen when it opens, frame and all. The window manager adds its frame
    // only once the window is mapped, so it is asked beforehand what frame that will be; where
    // it does not say, the client area is what gets centred.
    if (!m_placed) {
        m_placed = true;
        if (const QScreen *screen = this->screen()) {
            const QMargins frame = frameExtents(this);
            QRect outer = QRect(QPoint(0, 0), size()).marginsAdded(frame);
            outer.moveCenter(screen->availableGeometry().center());
            setGeometry(QRect(outer.topLeft() + QPoint(frame.left(), frame.top()), size()));
        }
    }
    QWidget::showEvent(event);
}

void Form3::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // The two answer cues are read just after the first frame rather than before it: only the
    // start cue sounds with the window, and no answer can come before the window is there.
    if (!m_answerCuesPrepared) {
        m_answerCuesPrepared = true;
        QTimer::singleShot(0, this, [this] {
            MCIWnd1->prepare();
            MCIWnd2->prepare();
        });
    }
}

namespace {

const QEvent::Type kWriteJournal = QEvent::Type(QEvent::registerEventType());

} // namespace

void Form3::writeJournalAfterFrame()
{
    // Qt posts a window's repaint at low priority, and events of one priority come in the
    // order they were posted: posted at low priority too, after the check's changes, this
    // one comes once the frame with the verdict has been painted and sent to the display.
    if (std::exchange(m_journalWritePosted, true))
        return;
    QCoreApplication::postEvent(this, new QEvent(kWriteJournal), Qt::LowEventPriority);
}

bool Form3::event(QEvent *event)
{
    if (event->type() == kWriteJournal) {
        m_journalWritePosted = false;
        m_journal.writePending();
        return true;
    }
    return QWidget::event(event);
}

void Form3::keyPressEvent(QKeyEvent *event)
{
    // The check button is the window's default button: Enter anywhere but on a button,
    // which clicks itself, runs the check.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Command2_Click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Form3::changeEvent(QEvent *event)
{
    // While a child window is open this window takes no input; should the window manager
    // hand it the focus anyway (a click on it, Alt+Tab, a dialog of the child closing), the
    // focus goes on to the child, or to the dialog the child has open.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !isEnabled())
        QTimer::singleShot(0, this, [this] { passActivationOn(0); });
    QWidget::changeEvent(event);
}

void Form3::passActivationOn(int attempt)
{
    if (!isActiveWindow() || isEnabled())
        return;
    QWidget *child = QApplication::activeModalWidget();
    if (!child)
        child = m_resultsWindow ? m_resultsWindow.data()
            : m_settingsWindow  ? m_settingsWindow.data()
                                : m_progressWindow.data();
    if (!child || !child->isVisible())
        return;
    showInFront(child);
    // A window manager may turn the request down and leave the focus here: one that reads the
    // click which activated this window only after the request takes the request for an older
    // one. So while this window stays the active one it asks again a little later, when the
    // request carries the time of the click or a later one.
    static constexpr std::array kAgainAfterMs{100, 250, 500, 1000};
    if (attempt < int(kAgainAfterMs.size()))
        QTimer::singleShot(kAgainAfterMs[size_t(attempt)], this, [this, attempt] { passActivationOn(attempt + 1); });
}

void Form3::closeEvent(QCloseEvent *event)
{
    // While a child window is open the pupil answers it first.
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}
