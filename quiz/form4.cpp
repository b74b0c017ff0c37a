#include "quiz/form4.h"

#include "common/colors.h"
#include "common/facebutton.h"
#include "common/fonts.h"
#include "common/handcursor.h"
#include "common/twips.h"
#include "core/numbertext.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStringList>

namespace {

constexpr int kClientWidth = 3810; // twips
constexpr int kClientHeight = 2880;

struct LabelRow
{
    Place place;
    const char *caption;
    qint32 color; // 0x00BBGGRR; -1 for the default text colour
    bool number;  // one of the three counts: larger font, centred
};

constexpr LabelRow kLabels[] = {
    {{"Label1", 120, 360, 1395, 375}, "Вы прошли :  ", -1, false},
    {{"Label2", 1500, 360, 435, 375}, "", Bgr::Blue, true},
    {{"Label4", 2040, 360, 855, 435}, "тестов,", -1, false},
    {{"Label3", 2880, 360, 855, 435}, "из них:", -1, false},
    {{"Label5", 1500, 750, 495, 405}, "", Bgr::Red, true},
    {{"Label6", 2040, 780, 1755, 315}, "неправильно !", -1, false},
    {{"Label8", 1530, 1160, 435, 435}, "", Bgr::Green, true},
    {{"Label9", 2040, 1170, 1515, 435}, "правильно !", -1, false},
    {{"Label7", 600, 1860, 2775, 315}, "Желаете продолжить ?", Bgr::Blue, false},
};

constexpr Place kYes = {"Command1", 390, 2400, 1065, 375};
constexpr Place kNo = {"Command2", 2220, 2400, 1125, 375};

QPushButton *makeButton(QWidget *parent, const Place &place, const QString &caption, qint32 face,
                        const QString &toolTip, qreal dpi)
{
    auto *button = new FaceButton(caption, parent);
    button->setObjectName(QLatin1String(place.name));
    button->setFont(windowFont(kArial, 12, true, true));
    setColor(button, QPalette::Button, colorFromBgr(face));
    button->setCursor(handCursor());
    button->setToolTip(toolTip);
    button->setAutoDefault(true);
    button->setGeometry(placeRect(place, dpi));
    return button;
}

} // namespace

Form4::Form4(QWidget *mainWindow, int tests, int errors, const QString &lastVerdict)
    : ChildWindow(mainWindow, "Form4", QStringLiteral("Результат теста"))
{
    setFont(windowFont(kSansSerif, 9.75, true));
    const qreal dpi = logicalDpiOf(mainWindow);
    setFixedSize(twipsToPixels(kClientWidth, dpi), twipsToPixels(kClientHeight, dpi));
    createControls(dpi);
    Form_Load(tests, errors, lastVerdict);
    Command1->setFocus(Qt::OtherFocusReason);
    finishWindow(false);
}

void Form4::createControls(qreal dpi)
{
    for (const LabelRow &row : kLabels) {
        auto *label = new QLabel(QString::fromUtf8(row.caption), this);
        label->setObjectName(QLatin1String(row.place.name));
        label->setGeometry(placeRect(row.place, dpi));
        if (row.color >= 0)
            setColor(label, QPalette::WindowText, colorFromBgr(row.color));
        if (row.number) {
            label->setFont(windowFont(kSansSerif, 12, true));
            label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        } else {
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        }
    }
    Label1 = findChild<QLabel *>(QStringLiteral("Label1"));
    Label2 = findChild<QLabel *>(QStringLiteral("Label2"));
    Label3 = findChild<QLabel *>(QStringLiteral("Label3"));
    Label4 = findChild<QLabel *>(QStringLiteral("Label4"));
    Label5 = findChild<QLabel *>(QStringLiteral("Label5"));
    Label6 = findChild<QLabel *>(QStringLiteral("Label6"));
    Label7 = findChild<QLabel *>(QStringLiteral("Label7"));
    Label8 = findChild<QLabel *>(QStringLiteral("Label8"));
    Label9 = findChild<QLabel *>(QStringLiteral("Label9"));
    Label2->setAccessibleDescription(QStringLiteral("Пройдено тестов"));
    Label5->setAccessibleDescription(QStringLiteral("Неправильных ответов"));
    Label8->setAccessibleDescription(QStringLiteral("Правильных ответов"));

    Command1 = makeButton(this, kYes, QStringLiteral("ДА"), Bgr::Green, QStringLiteral("Продолжить"), dpi);
    Command2 = makeButton(this, kNo, QStringLiteral("НЕТ"), Bgr::Red, QStringLiteral("Выход из программы"), dpi);
    Command1->setDefault(true);
    setTabOrder(Command1, Command2);
    connect(Command1, &QPushButton::clicked, this, &Form4::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form4::Command2_Click);
}

void Form4::Form_Load(int tests, int errors, const QString &lastVerdict)
{
    Label2->setText(numberText(tests));
    Label5->setText(numberText(errors));
    Label8->setText(numberText(tests - errors));

    // A screen reader reads a dialog's labels of three words or more that label nothing,
    // which would leave out the numbers; so the captions label their numbers and the
    // question labels "ДА", and the window tells the whole result in its description, after
    // the verdict on the last answer.
    Label1->setBuddy(Label2);
    Label6->setBuddy(Label5);
    Label9->setBuddy(Label8);
    Label7->setBuddy(Command1);
    QStringList reading;
    if (!lastVerdict.isEmpty())
        reading.append(lastVerdict);
    for (const QLabel *label : {Label1, Label2, Label4, Label3, Label5, Label6, Label8, Label9, Label7})
        reading.append(label->text().trimmed());
    setAccessibleDescription(reading.join(QLatin1Char(' ')));
}

void Form4::showEvent(QShowEvent *event)
{
    // Centred over the main window. Both have the same caption and border, so centring the
    // client areas centres the frames too; the client areas are what the display reports
    // reliably, while a frame geometry read as a window is being framed can come out as
    // large as both windows together.
    if (const QWidget *main = mainWindow()) {
        QRect client(QPoint(0, 0), size());
        client.moveCenter(main->geometry().center());
        setGeometry(client);
    }
    QWidget::showEvent(event);
}

void Form4::Command1_Click()
{
    leave();
    close();
}

void Form4::Command2_Click()
{
    leave();
    emit endProgram();
}

void Form4::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape: // "НЕТ" is the cancel button
        Command2_Click();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter: // a focused button has clicked itself already; otherwise "ДА"
        Command1_Click();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}
