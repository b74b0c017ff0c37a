#include "settings/form1.h"

#include "common/accessibility.h"
#include "common/clickablepicture.h"
#include "common/colors.h"
#include "common/facebutton.h"
#include "common/fonts.h"
#include "common/handcursor.h"
#include "common/twips.h"
#include "settings/seriesslider.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSlider>
#include <QStringList>
#include <QUrl>
#include <QtMath>

#include <algorithm>
#include <iterator>

namespace {

const QString kCaption = QStringLiteral("Настройки");
const QString kContact = QStringLiteral(TSIFROKHOD_CONTACT);

// The client area, from the screen's top-left corner.
constexpr Place kWindowPlace = {"Form1", 540, 570, 4110, 4020};

// A frame's controls are placed within their frame.
// Laid out by hand, a control or a row of controls to a line.
// clang-format off
constexpr Place kPlaces[] = {
    {"Frame1", 90, 60, 3915, 1665},
    {"Check1", 150, 390, 3405, 285},
    {"Check2", 150, 780, 3555, 315},
    {"Check3", 150, 1230, 3255, 315},
    {"Frame2", 90, 1800, 3945, 1155},
    {"Label2", 240, 870, 3465, 255},
    {"Label3", 2850, 1080, 540, 60},
    {"Slider1", 330, 2100, 3465, 555},
    {"Command1", 930, 3120, 2235, 405},
    {"Label1", 1380, 3780, 1440, 195},
    {"Image2", 0, 3570, 480, 480},
    {"Image1", 3660, 3570, 480, 480},
};
// clang-format on

void fillBackground(QWidget *widget, const QColor &color)
{
    widget->setAutoFillBackground(true);
    setColor(widget, QPalette::Window, color);
}

QCheckBox *makeCheckBox(QWidget *parent, const char *name, const QString &caption)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    // Buttons fill themselves in the button colour; these show the window's cyan.
    box->setBackgroundRole(QPalette::Window);
    fillBackground(box, colorFromBgr(Bgr::Cyan));
    return box;
}

// A message box wraps a text wider than half the screen (or 500 pixels). The about message
// is short lines, each to be read whole, so its box is made as wide as its longest line
// wherever the screen has room for that; on a screen too narrow the box wraps them still.
void keepLinesWhole(QMessageBox &box, const QString &text)
{
    for (QLabel *label : box.findChildren<QLabel *>()) {
        if (label->text() != text)
            continue;
        box.ensurePolished();
        label->ensurePolished();
        const QFontMetricsF metrics(label->font());
        qreal widest = 0;
        for (const QString &line : text.split(QLatin1Char('\n')))
            widest = qMax(widest, metrics.horizontalAdvance(line));
        const QMargins margins = label->contentsMargins();
        // A pixel to spare for rounding between the measure here and the box's own layout.
        const int width = qCeil(widest) + 2 * label->margin() + margins.left() + margins.right() + 1;
        // The icon, the spacing and the margins beside the text.
        const int beside =
            box.layout() ? box.layout()->totalMinimumSize().width() - label->minimumSizeHint().width() : 0;
        const QScreen *screen = box.screen();
        if (!screen || width + beside <= screen->availableGeometry().width())
            label->setMinimumWidth(width);
    }
}

} // namespace

Form1::Form1(QWidget *mainWindow, Options &options)
    : ChildWindow(mainWindow, "Form1", kCaption)
    , m_options(options)
{
    installAccessibility();
    SeriesSlider::installAccessibility();
    setFont(windowFont(kSansSerif, 8.25, false));
    fillBackground(this, colorFromBgr(Bgr::Cyan));

    createControls();
    placeControls();
    connectControls();
    Form_Load();
    Check1->setFocus(Qt::OtherFocusReason);
    finishWindow(true);
}

void Form1::createControls()
{
    createSoundFrame();
    createSeriesFrame();
    createOtherControls();
    setTabOrder(Check1, Check2);
    setTabOrder(Check2, Check3);
    setTabOrder(Check3, Command1);
    setTabOrder(Command1, Slider1);
}

void Form1::createSoundFrame()
{
    Frame1 = new QGroupBox(QStringLiteral("Настройка звукового сопровождения"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    fillBackground(Frame1, colorFromBgr(Bgr::Cyan));
    Check1 = makeCheckBox(Frame1, "Check1", QStringLiteral("Звук при запуске программы."));
    Check2 = makeCheckBox(Frame1, "Check2", QStringLiteral("Звук при неверном результате."));
    Check3 = makeCheckBox(Frame1, "Check3", QStringLiteral("Звук при правильном результате."));
}

// The number of tests: the green frame with the scale, and the slider in front of it.
void Form1::createSeriesFrame()
{
    Frame2 = new QGroupBox(QStringLiteral("Количество тестов"), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    fillBackground(Frame2, colorFromBgr(Bgr::Green));

    Label2 = new QLabel(QStringLiteral("   10   20   30    40   50    60    70   80   90    99"), Frame2);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAccessibleDescription(QStringLiteral("Шкала ползунка: количество тестов для каждого положения"));
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    fillBackground(Label2, colorFromBgr(Bgr::Green));

    // The frame's green would pass down to it; the strip keeps a label's own face colour.
    Label3 = new QLabel(QStringLiteral("Label3"), Frame2);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setAccessibleDescription(QStringLiteral("Узкая полоска у шкалы количества тестов"));
    hideFromAssistiveTechnology(Label3);
    Label3->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setColor(Label3, QPalette::WindowText, QApplication::palette().color(QPalette::WindowText));
    fillBackground(Label3, QApplication::palette().color(QPalette::Button));

    // The slider belongs to the window and lies over the green frame, in front of it.
    Slider1 = new SeriesSlider(this);
    Slider1->setObjectName(QStringLiteral("Slider1"));
    Slider1->setAccessibleName(QStringLiteral("Количество тестов"));
    Slider1->setAccessibleDescription(QStringLiteral("Тестов в серии: 10, 20, 30, 40, 50, 60, 70, 80, 90 или 99"));
    Slider1->setSingleStep(1);
    Slider1->setPageStep(1);
    Slider1->setTickPosition(QSlider::TicksBelow);
    Slider1->setTickInterval(1);
    Slider1->raise();
}

// The colour button, the mail link and the two pictures.
void Form1::createOtherControls()
{
    Command1 = new FaceButton(QStringLiteral("Настроить цвет фона"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setFont(windowFont(kSansSerif, 8.25, true, true));
    Command1->setCursor(handCursor());
    setColor(Command1, QPalette::Button, colorFromBgr(Bgr::Magenta));
    // Enter does nothing in this window, not even on the focused button.
    Command1->setAutoDefault(false);
    Command1->setDefault(false);

    Label1 = new ClickablePicture(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setText(QStringLiteral("Написать автору"));
    Label1->setLink(true);
    Label1->setAccessibleDescription(
        QStringLiteral("Ссылка: открывает почтовую программу для письма автору. Клавиши Ctrl+M"));
    Label1->setFont(windowFont(kSansSerif, 8.25, false, false, true));
    Label1->setCursor(handCursor());
    Label1->setToolTip(QStringLiteral("Написать письмо автору"));
    setColor(Label1, QPalette::WindowText, Qt::black);
    fillBackground(Label1, colorFromBgr(Bgr::Cyan));

    // Named by their tooltips, as assistive technology presents them; the description
    // names the key that does the same.
    Image2 = ClickablePicture::create(this, "Image2", QStringLiteral("head"), QStringLiteral("О Программе"),
                                      QStringLiteral("Показывает сведения о программе. Клавиша F1"));
    Image1 = ClickablePicture::create(this, "Image1", QStringLiteral("exit"),
                                      QStringLiteral("Выход из настроек (с сохранением настроек)"),
                                      QStringLiteral("Сохраняет настройки и закрывает окно. Клавиши Ctrl+W"));
}

void Form1::placeControls()
{
    const qreal dpi = logicalDpiOf(mainWindow());
    const QRect client = placeRect(kWindowPlace, dpi);
    setFixedSize(client.size());
    setGeometry(client);
    ::placeControls(this, kPlaces, dpi);
    // The link keeps its place and takes the size of its caption.
    Label1->resize(Label1->sizeHint());
}

void Form1::connectControls()
{
    // A switch follows its box, whether the pupil clicks it, presses Space on it or a
    // screen reader toggles it. The load checks only the boxes whose switch is 1 already,
    // so a value other than 0 and 1, shown as off, stays as it is until its box is used.
    connect(Check1, &QCheckBox::toggled, this, [this](bool checked) { m_options.SoundAtStart = checked ? 1 : 0; });
    connect(Check2, &QCheckBox::toggled, this, [this](bool checked) { m_options.SoundOnWrong = checked ? 1 : 0; });
    connect(Check3, &QCheckBox::toggled, this, [this](bool checked) { m_options.SoundOnRight = checked ? 1 : 0; });
    connect(Slider1, &QSlider::valueChanged, this, &Form1::Slider1_Change);
    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(Label1, &ClickablePicture::clicked, this, &Form1::Label1_Click);
    connect(Image2, &ClickablePicture::clicked, this, &Form1::Image2_Click);
    connect(Image1, &ClickablePicture::clicked, this, &Form1::Image1_Click);

    // Keys for what the pictures and the link do, since they take no focus.
    auto *about = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(about, &QShortcut::activated, this, &Form1::Image2_Click);
    auto *mail = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_M), this);
    connect(mail, &QShortcut::activated, this, &Form1::Label1_Click);
    auto *exit = new QShortcut(QKeySequence::Close, this);
    connect(exit, &QShortcut::activated, this, &Form1::Image1_Click);
}

void Form1::Form_Load()
{
    Slider1->setValue(positionOfTestCount(m_options.TestCount));
    // A count the slider cannot show is brought to its nearest end; when the slider stands
    // there already it reports no change, yet what it shows is what will be saved.
    Slider1_Change(Slider1->value());
    if (m_options.SoundOnRight == 1)
        Check3->setChecked(true);
    if (m_options.SoundAtStart == 1)
        Check1->setChecked(true);
    if (m_options.SoundOnWrong == 1)
        Check2->setChecked(true);
}

void Form1::Slider1_Change(int position)
{
    // The slider holds the position; the options hold the count it stands for.
    m_options.TestCount = testCountOfPosition(qint16(position));
}

void Form1::Command1_Click()
{
    auto *dialog = new QColorDialog(this);
    dialog->setObjectName(QStringLiteral("CommonDialog1"));
    dialog->setOption(QColorDialog::DontUseNativeDialog);
    // cppcheck-suppress nullPointerRedundantCheck ; the guard turns null only while exec() runs
    dialog->setCurrentColor(m_dialogColor);
    // The dialog goes with this window should it be destroyed while the dialog is open.
    const QPointer<QColorDialog> guard = dialog;
    const int result = dialog->exec();
    if (!guard)
        return;
    const QColor chosen = dialog->selectedColor();
    delete dialog;
    // A cancelled dialog changes nothing.
    if (result != QDialog::Accepted || !chosen.isValid())
        return;
    m_dialogColor = chosen;
    const qint32 bgr = bgrFromColor(chosen);
    emit backgroundChosen(bgr);
    m_options.BackgroundColor = bgr;
}

void Form1::Image1_Click()
{
    leave();
    close();
}

void Form1::aboutToLeave()
{
    const OptionsResult save = SaveOptions(m_options);
    if (!save.ok())
        QMessageBox::warning(this, kCaption, save.message());
}

void Form1::Image2_Click()
{
    AboutText =
        QStringList{
            QStringLiteral("Цифроход (ver.3.0)"),
            QString(),
            QStringLiteral("Данная  программа  случайным  образом генерирует тесты на проверку"),
            QStringLiteral("таблицы умножения  и  выводит  итоговый  результат."),
            QString(),
            QStringLiteral("Руководство:"),
            QStringLiteral("Введите ответ с помощью мышки или клавиатуры и нажмите Проверку или Enter."),
            QString(),
            QStringLiteral("Автор:"),
            QStringLiteral("Команда «Цифрохода», 2002, ") + kContact,
        }
            .join(QLatin1Char('\n'));

    QMessageBox box(QMessageBox::Information, QStringLiteral("О Программе"), AboutText, QMessageBox::Ok, this);
    // Plain text keeps the double blanks of the message.
    box.setTextFormat(Qt::PlainText);
    keepLinesWhole(box, AboutText);
    box.exec();
}

void Form1::Label1_Click()
{
    // Without a mail program there is nothing to tell the pupil; the window stays as it is.
    emit openUrlRequested(QUrl(QStringLiteral("mailto:") + kContact));
}

void Form1::keyPressEvent(QKeyEvent *event)
{
    // The window has neither a default nor a cancel button.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}
