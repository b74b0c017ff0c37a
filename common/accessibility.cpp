#include "common/accessibility.h"

#include "common/announcer.h"
#include "common/childwindow.h"
#include "common/clickablepicture.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QGroupBox>
#include <QTimer>
#include <QWidget>

namespace {

const char kHiddenProperty[] = "tsifrokhodAccessibleHidden";

class ApplicationAccessible : public QAccessibleApplication
{
public:
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return applicationAccessibleName();
        return QAccessibleApplication::text(t);
    }
};

// A clickable picture is a button (or a link) to assistive technology, named by its
// tooltip, with a press action that does what a click does.
class PictureAccessible : public QAccessibleWidget
{
public:
    explicit PictureAccessible(ClickablePicture *picture)
        : QAccessibleWidget(picture, QAccessible::Button)
    {
    }

    QAccessible::Role role() const override
    {
        return static_cast<const ClickablePicture *>(widget())->isLink() ? QAccessible::Link : QAccessible::Button;
    }

    QString text(QAccessible::Text t) const override
    {
        const auto *picture = static_cast<const ClickablePicture *>(widget());
        if (t == QAccessible::Name) {
            if (!picture->accessibleName().isEmpty())
                return picture->accessibleName();
            return picture->text().isEmpty() ? picture->toolTip() : picture->text();
        }
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override { return {pressAction()}; }
    QString localizedActionDescription(const QString &name) const override
    {
        return name == pressAction() ? QStringLiteral("Нажать") : QString();
    }
    void doAction(const QString &name) override
    {
        // After the call has returned, as Qt presses its own buttons: the about picture's
        // message box would otherwise hold the screen reader's call until it is closed.
        if (name == pressAction() && widget()->isEnabled())
            QTimer::singleShot(0, static_cast<ClickablePicture *>(widget()), &ClickablePicture::click);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }
};

// A top-level window: the main window is a frame, a window that belongs to it a dialog.
class WindowAccessible : public QAccessibleWidget
{
public:
    explicit WindowAccessible(QWidget *window)
        : QAccessibleWidget(window, window->windowType() == Qt::Dialog ? QAccessible::Dialog : QAccessible::Window)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return widget()->windowTitle();
        return QAccessibleWidget::text(t);
    }
};

// A group box named by its title, whose children are its controls less the hidden ones.
class GroupAccessible : public QAccessibleWidget
{
public:
    explicit GroupAccessible(QGroupBox *box)
        : QAccessibleWidget(box, QAccessible::Grouping)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<const QGroupBox *>(widget())->title();
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return int(shownChildren().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<QWidget *> children = shownChildren();
        return index >= 0 && index < children.size() ? QAccessible::queryAccessibleInterface(children.at(index))
                                                     : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child ? int(shownChildren().indexOf(qobject_cast<QWidget *>(child->object()))) : -1;
    }

private:
    QList<QWidget *> shownChildren() const
    {
        QList<QWidget *> children;
        for (QObject *object : widget()->children()) {
            auto *child = qobject_cast<QWidget *>(object);
            if (child && !child->isWindow() && !child->property(kHiddenProperty).toBool())
                children.append(child);
        }
        return children;
    }
};

// A notification whose text is its latest message.
class AnnouncerAccessible : public QAccessibleWidget
{
public:
    explicit AnnouncerAccessible(Announcer *announcer)
        : QAccessibleWidget(announcer, QAccessible::Notification)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<const Announcer *>(widget())->message();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *applicationInterface(const QString &className, QObject *object)
{
    if (object == qApp && className == QLatin1String("QApplication"))
        return new ApplicationAccessible;
    return nullptr;
}

QAccessibleInterface *widgetInterfaces(const QString &className, QObject *object)
{
    if (auto *announcer = qobject_cast<Announcer *>(object); announcer && className == QLatin1String("Announcer"))
        return new AnnouncerAccessible(announcer);
    if (auto *picture = qobject_cast<ClickablePicture *>(object);
        picture && className == QLatin1String("ClickablePicture"))
        return new PictureAccessible(picture);
    if (auto *box = qobject_cast<QGroupBox *>(object); box && className == QLatin1String("QGroupBox"))
        return new GroupAccessible(box);
    // The windows are plain QWidget subclasses; Qt would call each a "client" (a filler).
    if (auto *child = qobject_cast<ChildWindow *>(object); child && className == QLatin1String("ChildWindow"))
        return new WindowAccessible(child);
    if (auto *widget = qobject_cast<QWidget *>(object); widget && widget->isWindow()
        && widget->metaObject()->superClass() == &QWidget::staticMetaObject
        && className == QLatin1String(widget->metaObject()->className()))
        return new WindowAccessible(widget);
    return nullptr;
}

} // namespace

QString applicationAccessibleName()
{
    return QStringLiteral("Цифроход");
}

void installAccessibility()
{
    // Qt asks the factories installed last first. The application's interface may be made
    // as soon as the application exists, so its factory goes in before; Qt's own factory
    // for its widgets comes with the application, and ours for the group boxes must be
    // asked before it, so it goes in once the application is there. Installing one twice
    // does nothing.
    QAccessible::installFactory(applicationInterface);
    if (QCoreApplication::instance())
        QAccessible::installFactory(widgetInterfaces);
}

void hideFromAssistiveTechnology(QWidget *control)
{
    control->setProperty(kHiddenProperty, true);
}
