#include "forms/common/accessibility.h"

#include "forms/common/control_factory.h"
#include "forms/common/modal_guard.h"
#include "forms/common/window_base.h"
#include "settings/conversions.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextBlock>
#include <QTextCursor>

#include <limits>
#include <optional>

namespace quenrith::accessibility {

namespace {

constexpr char kCaption[] = "quenrithCaption";
constexpr char kPressIsSpace[] = "quenrithPressIsSpace";
constexpr char kPicture[] = "quenrithPicture";
constexpr char kLanguages[] = "quenrithLanguages";
constexpr char kNumber[] = "quenrithNumber";
constexpr char kGroup[] = "quenrithGroup"; // on a control: the frame it is read inside
constexpr char kGroupFrame[] = "quenrithGroupFrame";
constexpr char kNotification[] = "quenrithNotification";

// Marks the descriptions made here, so renew() knows them.
class Ours
{
public:
    virtual ~Ours() = default;
};

// The frame `w` is read inside, when it lies over one without being in it.
QGroupBox *groupOf(const QWidget *w)
{
    const QString frame = w->property(kGroup).toString();
    if (frame.isEmpty() || !w->parentWidget())
        return nullptr;
    return w->parentWidget()->findChild<QGroupBox *>(frame, Qt::FindDirectChildrenOnly);
}

// Read inside its frame: only a description made here can say so, as its
// parent must name the frame too.
bool readInsideGroup(QWidget *w)
{
    return groupOf(w) && dynamic_cast<Ours *>(QAccessible::queryAccessibleInterface(w));
}

// What a reader can reach among the children of `w`: controls that show
// when it does, and not those read inside a frame over them. One hidden for
// good (the options window's scratch box) is nothing a user can reach.
QList<QWidget *> shownChildren(const QWidget *w)
{
    QList<QWidget *> kids;
    for (QObject *o : w->children()) {
        auto *child = qobject_cast<QWidget *>(o);
        if (child && !child->isWindow() && child->isVisibleTo(w) && !readInsideGroup(child))
            kids.append(child);
    }
    return kids;
}

// The base of the descriptions made here: a control grouped under a frame
// has that frame as its parent.
class OurWidget : public QAccessibleWidget, public Ours
{
public:
    using QAccessibleWidget::QAccessibleWidget;

    QAccessibleInterface *parent() const override
    {
        if (QGroupBox *frame = groupOf(widget()))
            return QAccessible::queryAccessibleInterface(frame);
        return QAccessibleWidget::parent();
    }
};

// A caption without its access-key marks: "&&" is a plain "&".
QString withoutAccessKey(const QString &caption)
{
    QString out;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == u'&' && i + 1 < caption.size())
            ++i;
        out += caption.at(i);
    }
    return out;
}

// Children given as a list: what the reader walks instead of Qt's own.
template <class Base>
class ListedChildren : public Base
{
public:
    using Base::Base;

    int childCount() const override { return int(kids().size()); }

    QAccessibleInterface *child(int index) const override
    {
        const QList<QWidget *> all = kids();
        if (index < 0 || index >= all.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(all.at(index));
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        return int(kids().indexOf(qobject_cast<QWidget *>(child->object())));
    }

protected:
    virtual QList<QWidget *> kids() const = 0;
};

class FormAccessible : public ListedChildren<OurWidget>
{
public:
    explicit FormAccessible(QWidget *w) : ListedChildren(w, QAccessible::Window) {}

    QAccessible::Role role() const override
    {
        // A window that keeps the focus like a modal one is a dialog.
        return widget()->findChild<ModalGuard *>(QString(), Qt::FindDirectChildrenOnly) ? QAccessible::Dialog
                                                                                        : QAccessible::Window;
    }

protected:
    QList<QWidget *> kids() const override { return shownChildren(widget()); }
};

// A titled frame and, after its own controls, the controls that lie over it
// and are read inside it: a reader names the frame as the group they are
// in when the focus comes into it.
class GroupAccessible : public ListedChildren<OurWidget>
{
public:
    explicit GroupAccessible(QGroupBox *frame) : ListedChildren(frame, QAccessible::Grouping) {}

    QString text(QAccessible::Text t) const override
    {
        QString s = ListedChildren::text(t);
        if (t == QAccessible::Name && s.isEmpty())
            s = withoutAccessKey(static_cast<QGroupBox *>(widget())->title());
        return s;
    }

protected:
    QList<QWidget *> kids() const override
    {
        QList<QWidget *> all = shownChildren(widget());
        const QWidget *window = widget()->parentWidget();
        if (!window)
            return all;
        for (QObject *o : window->children()) {
            auto *w = qobject_cast<QWidget *>(o);
            if (w && w->isVisibleTo(window) && groupOf(w) == widget() && readInsideGroup(w))
                all.append(w);
        }
        return all;
    }
};

// A text that a reader may read but not change, on one line: the whole of
// oneLine(), laid out from the left of textArea() in the widget's font.
class OneLineText : public QAccessibleTextInterface
{
public:
    void selection(int, int *startOffset, int *endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override
    {
        const QString v = oneLine();
        startOffset = qBound(0, startOffset, int(v.size()));
        endOffset = endOffset < 0 ? int(v.size()) : qBound(startOffset, endOffset, int(v.size()));
        return v.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(oneLine().size()); }
    QRect characterRect(int offset) const override
    {
        const QString v = oneLine();
        if (offset < 0 || offset >= v.size())
            return QRect();
        const QWidget *w = textWidget();
        const QFontMetrics fm(w->font());
        const QRect area = textArea();
        const QPoint at = w->mapToGlobal(area.topLeft());
        return QRect(at.x() + fm.horizontalAdvance(v.left(offset)), at.y(), fm.horizontalAdvance(v.at(offset)),
                     area.height());
    }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return QString();
    }

protected:
    virtual QString oneLine() const = 0;
    virtual const QWidget *textWidget() const = 0;
    // Where the text starts and how high its line is, in the widget.
    virtual QRect textArea() const = 0;
};

class ValueAccessible : public OurWidget, public OneLineText
{
public:
    explicit ValueAccessible(QLabel *label) : OurWidget(label, QAccessible::StaticText) {}

    using OneLineText::text;

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            return captionText();
        case QAccessible::Value:
            return value();
        default:
            return OurWidget::text(t);
        }
    }

    QList<QPair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override
    {
        auto rels = OurWidget::relations(match);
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
        return OurWidget::interface_cast(t);
    }

protected:
    QString oneLine() const override { return value(); }
    const QWidget *textWidget() const override { return widget(); }
    QRect textArea() const override { return label()->contentsRect(); }

private:
    QLabel *label() const { return static_cast<QLabel *>(widget()); }
    // The whole text, where the label shows it cut.
    QString value() const { return fullText(label()); }

    QWidget *caption() const
    {
        const QString name = widget()->property(kCaption).toString();
        return widget()->window()->findChild<QWidget *>(name);
    }

    QString captionText() const
    {
        const QWidget *c = caption();
        if (c && !c->accessibleName().isEmpty())
            return c->accessibleName();
        if (auto *l = qobject_cast<const QLabel *>(c))
            return l->text();
        if (auto *g = qobject_cast<const QGroupBox *>(c))
            return g->title();
        return QString();
    }
};

// The language of a paragraph, from the script of its letters: a screen
// reader switches its voice by it. Empty for a script not told apart here.
QString paragraphLanguage(const QString &text)
{
    for (const QChar c : text) {
        if (!c.isLetter())
            continue;
        switch (c.script()) {
        case QChar::Script_Arabic:
            return QStringLiteral("ar");
        case QChar::Script_Latin:
            return QStringLiteral("en");
        default:
            return QString();
        }
    }
    return QString();
}

// A read-only plain text box that tells a screen reader the language of
// each paragraph, so the Arabic of a saying is spoken as Arabic and the
// English beside it as English. Otherwise it reads as Qt's own does.
class LanguagesTextAccessible : public OurWidget, public QAccessibleTextInterface
{
public:
    explicit LanguagesTextAccessible(QPlainTextEdit *box) : OurWidget(box, QAccessible::EditableText) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return box()->toPlainText();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectableText = true;
        s.multiLine = true;
        if (box()->isReadOnly())
            s.readOnly = true;
        else
            s.editable = true;
        return s;
    }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        const QTextCursor c = box()->textCursor();
        if (selectionIndex != 0 || !c.hasSelection())
            return;
        *startOffset = c.selectionStart();
        *endOffset = c.selectionEnd();
    }
    int selectionCount() const override { return box()->textCursor().hasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex != 0)
            return;
        QTextCursor c = box()->textCursor();
        c.clearSelection();
        box()->setTextCursor(c);
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex != 0)
            return;
        box()->setTextCursor(range(startOffset, endOffset));
    }

    int cursorPosition() const override { return box()->textCursor().position(); }
    void setCursorPosition(int position) override { box()->setTextCursor(range(position, position)); }

    QString text(int startOffset, int endOffset) const override
    {
        return range(startOffset, endOffset).selectedText().replace(QChar(QChar::ParagraphSeparator), u'\n');
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                             int *endOffset) const override
    {
        QTextCursor c = range(offset, offset);
        auto bounds = QAccessible::qAccessibleTextBoundaryHelper(c, type);
        c.setPosition(qMax(0, bounds.first - 1));
        bounds = QAccessible::qAccessibleTextBoundaryHelper(c, type);
        return found(bounds, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                            int *endOffset) const override
    {
        QTextCursor c = range(offset, offset);
        auto bounds = QAccessible::qAccessibleTextBoundaryHelper(c, type);
        c.setPosition(qMin(bounds.second, characterCount()));
        bounds = QAccessible::qAccessibleTextBoundaryHelper(c, type);
        return found(bounds, startOffset, endOffset);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                         int *endOffset) const override
    {
        QTextCursor c = range(offset, offset);
        return found(QAccessible::qAccessibleTextBoundaryHelper(c, type), startOffset, endOffset);
    }
    int characterCount() const override
    {
        QTextCursor c = box()->textCursor();
        c.movePosition(QTextCursor::End);
        return c.position();
    }

    QRect characterRect(int offset) const override
    {
        const QTextBlock block = box()->document()->findBlock(offset);
        if (!block.isValid() || offset >= characterCount())
            return QRect();
        // Where the box draws the character: from the caret before it to
        // the caret after it, on its line.
        QRect r = box()->cursorRect(range(offset, offset));
        const QRect after = box()->cursorRect(range(offset + 1, offset + 1));
        if (after.top() == r.top()) {
            const int left = qMin(r.left(), after.left());
            r.setWidth(qAbs(after.left() - r.left()) + 1);
            r.moveLeft(left);
        }
        return QRect(box()->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint p = box()->viewport()->mapFromGlobal(point);
        if (!box()->viewport()->rect().contains(p))
            return -1;
        return box()->cursorForPosition(p).position();
    }
    void scrollToSubstring(int startIndex, int) override
    {
        const QTextCursor keep = box()->textCursor();
        box()->setTextCursor(range(startIndex, startIndex));
        box()->ensureCursorVisible();
        box()->setTextCursor(keep);
    }

    // The paragraph around `offset`, with its language where it is known.
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        if (offset == -2)
            offset = cursorPosition();
        const int count = characterCount();
        if (offset == -1 || offset == count)
            offset = count - 1;
        const QTextBlock block = box()->document()->findBlock(qMax(0, offset));
        if (offset < 0 || !block.isValid()) {
            *startOffset = *endOffset = -1;
            return QString();
        }
        *startOffset = block.position();
        *endOffset = qMin(block.position() + block.length(), count);
        const QString language = paragraphLanguage(block.text());
        return language.isEmpty() ? QString() : QStringLiteral("language:") + language + u';';
    }

private:
    QPlainTextEdit *box() const { return static_cast<QPlainTextEdit *>(widget()); }

    QTextCursor range(int startOffset, int endOffset) const
    {
        QTextCursor c = box()->textCursor();
        const int count = characterCount();
        c.setPosition(qBound(0, startOffset, count));
        c.setPosition(qBound(0, endOffset < 0 ? count : endOffset, count), QTextCursor::KeepAnchor);
        return c;
    }

    QString found(QPair<int, int> bounds, int *startOffset, int *endOffset) const
    {
        *startOffset = bounds.first;
        *endOffset = bounds.second;
        return text(bounds.first, bounds.second);
    }
};

class SpaceButtonAccessible : public OurWidget
{
public:
    explicit SpaceButtonAccessible(QAbstractButton *b) : OurWidget(b, QAccessible::Button) {}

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
        if (!widget()->isEnabled() || ModalGuard::refuse(widget()))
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

class NotificationAccessible : public OurWidget
{
public:
    explicit NotificationAccessible(QWidget *w) : OurWidget(w, QAccessible::Notification) {}
};

class PictureAccessible : public OurWidget
{
public:
    explicit PictureAccessible(QWidget *w) : OurWidget(w, QAccessible::Graphic) {}
};

// A number in a box the user cannot type into, changed by other controls:
// a read-only spin button whose value and text are the number.
class NumberAccessible : public OurWidget, public OneLineText, public QAccessibleValueInterface
{
public:
    explicit NumberAccessible(QLineEdit *box) : OurWidget(box, QAccessible::SpinBox) {}

    using OneLineText::text;

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return box()->text();
        return OurWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = OurWidget::state();
        s.readOnly = true;
        s.editable = false;
        return s;
    }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return OurWidget::interface_cast(t);
    }

    QVariant currentValue() const override { return numberIn(box()); }
    void setCurrentValue(const QVariant &) override {} // read-only
    QVariant maximumValue() const override { return std::numeric_limits<qint32>::max(); }
    // The number goes below 1 only where it was stored so.
    QVariant minimumValue() const override
    {
        const QVariant v = currentValue();
        return v.isValid() ? qMin(1, v.toInt()) : QVariant(1);
    }
    QVariant minimumStepSize() const override { return 1; }

    static QVariant numberIn(const QLineEdit *box)
    {
        const std::optional<qint32> n = parseInt32(box->text());
        return n ? QVariant(*n) : QVariant();
    }

protected:
    QString oneLine() const override { return box()->text(); }
    const QWidget *textWidget() const override { return widget(); }
    QRect textArea() const override
    {
        // Where the box draws its text: inside its frame and text margins,
        // two pixels in, as Qt's line edit does.
        QStyleOptionFrame frame;
        frame.initFrom(box());
        if (box()->hasFrame())
            frame.lineWidth = box()->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, box());
        QRect r = box()->style()->subElementRect(QStyle::SE_LineEditContents, &frame, box());
        r = r.marginsRemoved(box()->textMargins()).adjusted(2, 1, -2, -1);
        const int line = QFontMetrics(box()->font()).height();
        return QRect(r.left(), r.top() + (r.height() - line + 1) / 2, r.width(), line);
    }

private:
    QLineEdit *box() const { return static_cast<QLineEdit *>(widget()); }
};

// An option button (or a check box) read inside a frame it is not in: as
// Qt's own describes it, with the frame as its parent.
class ChoiceAccessible : public OurWidget
{
public:
    explicit ChoiceAccessible(QAbstractButton *b)
        : OurWidget(b, b->autoExclusive() ? QAccessible::RadioButton : QAccessible::CheckBox)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        QString s = OurWidget::text(t);
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            s = withoutAccessKey(button()->text());
        return s;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = OurWidget::state();
        s.checkable = true;
        s.checked = button()->isChecked();
        s.pressed = button()->isDown();
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (widget()->isEnabled())
            names << toggleAction();
        return names + OurWidget::actionNames();
    }

    void doAction(const QString &actionName) override
    {
        if (actionName != toggleAction()) {
            OurWidget::doAction(actionName);
            return;
        }
        if (widget()->isEnabled() && !ModalGuard::refuse(widget()))
            button()->click(); // as a click does: an option button stays chosen
    }

private:
    QAbstractButton *button() const { return static_cast<QAbstractButton *>(widget()); }
};

// A push button as Qt describes one, but its Press is refused, with a beep,
// while another window of the program keeps the focus, as a click is. Not
// one of Ours: renew() replaces it when a button is described otherwise.
class PushButtonAccessible : public QAccessibleWidget
{
public:
    explicit PushButtonAccessible(QPushButton *b) : QAccessibleWidget(b, QAccessible::Button)
    {
        addControllingSignal(QStringLiteral("clicked()"));
    }

    QString text(QAccessible::Text t) const override
    {
        QString s;
        if (t == QAccessible::Name) {
            s = widget()->accessibleName();
            if (s.isEmpty())
                s = withoutAccessKey(button()->text());
        } else if (t == QAccessible::Accelerator) {
            s = button()->isDefault() ? QKeySequence(Qt::Key_Enter).toString(QKeySequence::NativeText)
                                      : button()->shortcut().toString(QKeySequence::NativeText);
        }
        return s.isEmpty() ? QAccessibleWidget::text(t) : s;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.pressed = button()->isDown();
        s.defaultButton = button()->isDefault();
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (widget()->isEnabled())
            names << pressAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &actionName) override
    {
        if (actionName != pressAction()) {
            QAccessibleWidget::doAction(actionName);
            return;
        }
        if (widget()->isEnabled() && !ModalGuard::refuse(widget()))
            button()->animateClick();
    }

    QStringList keyBindingsForAction(const QString &actionName) const override
    {
        if (actionName == pressAction())
            return {button()->shortcut().toString()};
        return QAccessibleWidget::keyBindingsForAction(actionName);
    }

private:
    QPushButton *button() const { return static_cast<QPushButton *>(widget()); }
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String("quenrith::Form"))
        return new FormAccessible(static_cast<QWidget *>(object));
    if (object->property(kGroupFrame).toBool()) {
        if (auto *frame = qobject_cast<QGroupBox *>(object))
            return new GroupAccessible(frame);
    }
    if (object->property(kNumber).toBool()) {
        if (auto *box = qobject_cast<QLineEdit *>(object))
            return new NumberAccessible(box);
    }
    if (className == QLatin1String("QLabel") && object->property(kCaption).isValid())
        return new ValueAccessible(static_cast<QLabel *>(object));
    if (object->property(kNotification).toBool())
        return new NotificationAccessible(static_cast<QWidget *>(object));
    if (object->property(kPicture).toBool())
        return new PictureAccessible(static_cast<QWidget *>(object));
    if (object->property(kLanguages).toBool()) {
        if (auto *box = qobject_cast<QPlainTextEdit *>(object))
            return new LanguagesTextAccessible(box);
    }
    if (object->property(kPressIsSpace).toBool()) {
        if (auto *b = qobject_cast<QAbstractButton *>(object))
            return new SpaceButtonAccessible(b);
    }
    if (object->property(kGroup).isValid()) {
        auto *b = qobject_cast<QAbstractButton *>(object);
        if (b && b->isCheckable())
            return new ChoiceAccessible(b);
    }
    if (className == QLatin1String("QPushButton")) {
        auto *b = static_cast<QPushButton *>(object);
        if (!b->isCheckable() && !b->menu() && qobject_cast<Form *>(b->window()))
            return new PushButtonAccessible(b);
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

void tellLanguages(QPlainTextEdit *box)
{
    install();
    box->setProperty(kLanguages, true);
    renew(box);
}

void describeAsNumber(QLineEdit *box)
{
    install();
    box->setProperty(kNumber, true);
    renew(box);
    // A reader on the box hears the new number however it was changed.
    QObject::connect(box, &QLineEdit::textChanged, box, [box] {
        QAccessibleValueChangeEvent changed(box, NumberAccessible::numberIn(box));
        QAccessible::updateAccessibility(&changed);
    });
}

void groupUnder(QGroupBox *frame, const QList<QWidget *> &members)
{
    install();
    frame->setProperty(kGroupFrame, true);
    renew(frame);
    for (QWidget *w : members) {
        w->setProperty(kGroup, frame->objectName());
        renew(w);
    }
}

void describeAsNotification(QWidget *notice)
{
    install();
    notice->setProperty(kNotification, true);
    renew(notice);
}

void announce(QWidget *notice, QLabel *label, const QString &text)
{
    // Qt tells AT-SPI readers of a widget shown (its "showing" state set),
    // which Orca speaks for a notification, with the labels in it. The text
    // changes while it is hidden, so what is shown is whole.
    notice->hide();
    label->setText(text);
    notice->show();
#ifdef Q_OS_WIN
    // Qt's UI Automation bridge raises a notification event, with the text
    // to speak, for a change of value given as text; it has no event for a
    // notification shown. (Not on Linux: the AT-SPI bridge warns of a
    // value change from an object without a value.)
    QAccessibleValueChangeEvent told(notice, text);
    QAccessible::updateAccessibility(&told);
#endif
}

void renew(QObject *object)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(object);
    if (iface && !dynamic_cast<Ours *>(iface))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

} // namespace quenrith::accessibility
