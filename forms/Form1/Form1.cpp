#include "forms/Form1/Form1.h"

#include "forms/common/control_factory.h"

#include "forms/common/artwork.h"
#include "forms/common/twip_layout.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>

namespace quenrith {

Form1::Form1(QWidget *parent)
    : Form(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                       | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Help!"));
    setWindowIcon(artwork::helpIcon());
    buildControls();
    setText(helpText());
}

Form1::~Form1() = default;

namespace {

// Every line ended by CR LF, the last too.
QString withLineEnds(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

} // namespace

QString Form1::helpText()
{
    return designText() + keysText();
}

QString Form1::designText()
{
    const QStringList lines = {
        QStringLiteral("Assalamu Alaikum!"),
        QString(),
        QString(),
        QStringLiteral("Here's some help ...."),
        QString(),
        QStringLiteral("OK Button: This will exit Quenrith."),
        QString(),
        QStringLiteral("Next Button: This will display the next hadith (or another random hadith if "
                       "chosen)"),
        QString(),
        QStringLiteral("About Button: Information on the program and author."),
        QString(),
        QStringLiteral("Options Button: This brings up the options menu."),
        QString(),
        QStringLiteral("In the options menu, you have the choice to make the program Start everytime "
                       "you "),
        QStringLiteral("enter windows and you can choose to have the hadiths displayed randomly or in "),
        QStringLiteral("order (that they were enterd into the Quenrith's database)."),
    };
    return withLineEnds(lines);
}

QString Form1::keysText()
{
    const QStringList lines = {
        QString(),
        QStringLiteral("Keys"),
        QString(),
        QStringLiteral("F1: this help."),
        QStringLiteral("Alt+N: the next hadith."),
        QStringLiteral("Enter or Esc: OK."),
        QStringLiteral("Alt+Left, or Backspace outside the text: Back, the hadith shown before."),
        QStringLiteral("Alt+Right: Forward again, after going back."),
        QStringLiteral("Ctrl+Shift+C: copy the hadith with its narrator and source."),
        QStringLiteral("Ctrl++ (or Ctrl+=), Ctrl+- and Ctrl+0: larger, smaller and normal text."),
        QStringLiteral("Shift+F10, the Menu key or a right-click: a menu with all of these, and"),
        QStringLiteral("Collection: the English, the Arabic original, or a file of your own;"),
        QStringLiteral("Show Arabic Text: the Arabic above the English;"),
        QStringLiteral("Show Full Reference: the whole source, with its grading, under the hadith."),
    };
    return withLineEnds(lines);
}

void Form1::buildControls()
{
    Controls &c = m_ui;
    TwipLayout layout(this);
    layout.setClientSize(6660, 4290);

    c.Text1 = makeReadOnlyTextBox(this, "Text1", QStringLiteral("Help"));
    layout.place(c.Text1, 240, 240, 6150, 3420);

    c.Command1 = makeButton(this, "Command1", QStringLiteral("OK"));
    layout.place(c.Command1, 2760, 3765, 990, 390);

    // The help as designed is seen at once, down to its last line; the
    // keys after it are scrolled to.
    c.Text1->setPlainText(boxText(designText()));
    layout.fitWholeText(c.Text1);
    layout.apply();

    setTabOrder(c.Text1, c.Command1);
    c.Text1->setFocus();
    connect(c.Command1, &QPushButton::clicked, this, &Form1::Command1_Click);

    centreOnScreen(this);
}

void Form1::setText(const QString &text)
{
    m_text = text;
    // The box breaks lines at LF only; the text keeps its CR LF.
    m_ui.Text1->setPlainText(boxText(text));
}

void Form1::Command1_Click()
{
    unload();
}

} // namespace quenrith
