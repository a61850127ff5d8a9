#include "accessibility.h"

#include "form.h"
#include "modal_guard.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>

namespace quenrith::accessibility {

namespace {

constexpr char kCaption[] = "quenrithCaption";
constexpr char kPressIsSpace[] = "quenrithPressIsSpace";
constexpr char kPicture[] = "quenrithPicture";

// Marks the descriptions made here, so renew() knows them.
class Ours
{
public:
    virtual ~Ours() = default;
};

class FormAccessible : public QAccessibleWidget, public Ours
{
public:
    explicit FormAccessible(QWidget *w) : QAccessibleWidget(w, QAccessible::Window) {}

    QAccessible::Role role() const override
    {
        // A window that keeps the focus like a modal one is a dialog.
        return widget()->findChild<ModalGuard *>(QString(), Qt::FindDirectChildrenOnly)
                   ? QAccessible::Dialog
                   : QAccessible::Window;
    }

    int childCount() const override { return int(shownChildren().size()); }

    QAccessibleInterface *child(int index) const override
    {
        const QList<QWidget *> kids = shownChildren();
        if (index < 0 || index >= kids.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(kids.at(index));
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        return int(shownChildren().indexOf(qobject_cast<QWidget *>(child->object())));
    }

private:
    // Controls that show when the window does; one hidden for good (the
    // options window's scratch box) is nothing a user can reach.
    QList<QWidget *> shownChildren() const
    {
        QList<QWidget *> kids;
        for (QObject *o : widget()->children()) {
            auto *w = qobject_cast<QWidget *>(o);
            if (w && !w->isWindow() && w->isVisibleTo(widget()))
                kids.append(w);
        }
        return kids;
    }
};

class ValueAccessible : public QAccessibleWidget, public QAccessibleTextInterface, public Ours
{
public:
    explicit ValueAccessible(QLabel *label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            return captionText();
        case QAccessible::Value:
            return value();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QList<QPair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override
    {
        auto rels = QAccessibleWidget::relations(match);
        if (match & QAccessible::Label) {
            // A titled frame around the value is already named by Qt.
            QWidget *c = caption();
            if (c && c != widget()->parentWidget())
                rels.append({QAccessible::queryAccessibleInterface(c), QAccessible::Label});
        }
        return rels;
    }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // The value as read-only text.
    void selection(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override
    {
        const QString v = value();
        startOffset = qBound(0, startOffset, int(v.size()));
        endOffset = endOffset < 0 ? int(v.size()) : qBound(startOffset, endOffset, int(v.size()));
        return v.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(value().size()); }
    QRect characterRect(int offset) const override
    {
        // Laid out from the left edge of the label, on one line.
        const QString v = value();
        if (offset < 0 || offset >= v.size())
            return QRect();
        const QLabel *l = label();
        const QFontMetrics fm(l->font());
        const QRect inside = l->contentsRect();
        const QPoint at = l->mapToGlobal(inside.topLeft());
        return QRect(at.x() + fm.horizontalAdvance(v.left(offset)), at.y(),
                     fm.horizontalAdvance(v.at(offset)), inside.height());
    }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return QString();
    }

private:
    QLabel *label() const { return static_cast<QLabel *>(widget()); }
    QString value() const { return label()->text(); }

    QWidget *caption() const
    {
        const QString name = widget()->property(kCaption).toString();
        return widget()->window()->findChild<QWidget *>(name);
    }

    QString captionText() const
    {
        const QWidget *c = caption();
        if (auto *l = qobject_cast<const QLabel *>(c))
            return l->text();
        if (auto *g = qobject_cast<const QGroupBox *>(c))
            return g->title();
        return QString();
    }
};

class SpaceButtonAccessible : public QAccessibleWidget, public Ours
{
public:
    explicit SpaceButtonAccessible(QAbstractButton *b) : QAccessibleWidget(b, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override
    {
        QString s = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && s.isEmpty())
            s = static_cast<QAbstractButton *>(widget())->text();
        return s;
    }

    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &actionName) override
    {
        if (actionName != pressAction()) {
            QAccessibleWidget::doAction(actionName);
            return;
        }
        if (!widget()->isEnabled())
            return;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(widget(), &press);
        QCoreApplication::sendEvent(widget(), &release);
    }

    QStringList keyBindingsForAction(const QString &actionName) const override
    {
        if (actionName == pressAction())
            return {QStringLiteral("Space")};
        return QAccessibleWidget::keyBindingsForAction(actionName);
    }
};

class PictureAccessible : public QAccessibleWidget, public Ours
{
public:
    explicit PictureAccessible(QWidget *w) : QAccessibleWidget(w, QAccessible::Graphic) {}
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String("quenrith::Form"))
        return new FormAccessible(static_cast<QWidget *>(object));
    if (className == QLatin1String("QLabel") && object->property(kCaption).isValid())
        return new ValueAccessible(static_cast<QLabel *>(object));
    if (object->property(kPicture).toBool())
        return new PictureAccessible(static_cast<QWidget *>(object));
    if (object->property(kPressIsSpace).toBool()) {
        if (auto *b = qobject_cast<QAbstractButton *>(object))
            return new SpaceButtonAccessible(b);
    }
    return nullptr;
}

} // namespace

void install()
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

void tieToCaption(QLabel *value, QWidget *caption)
{
    install();
    value->setProperty(kCaption, caption->objectName());
    if (auto *l = qobject_cast<QLabel *>(caption))
        l->setBuddy(value); // the caption's "label for" relation
    renew(value);
}

void pressIsSpace(QAbstractButton *button)
{
    install();
    button->setProperty(kPressIsSpace, true);
    renew(button);
}

void describeAsPicture(QWidget *picture)
{
    install();
    picture->setProperty(kPicture, true);
    renew(picture);
}

void renew(QObject *object)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(object);
    if (iface && !dynamic_cast<Ours *>(iface))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

} // namespace quenrith::accessibility
