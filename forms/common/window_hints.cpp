#include "forms/common/window_hints.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPixmap>
#include <QWidget>

#if defined(QUENRITH_HAVE_XCB)
#include <xcb/xcb.h>
#endif

#include <memory>

namespace quenrith {

namespace {

// Not null, so it is used instead of the program's icon, but it has no
// image at any size: the window manager is given no icon at all.
class EmptyIconEngine : public QIconEngine
{
public:
    void paint(QPainter *, const QRect &, QIcon::Mode, QIcon::State) override {}
    QPixmap pixmap(const QSize &, QIcon::Mode, QIcon::State) override { return QPixmap(); }
    QPixmap scaledPixmap(const QSize &, QIcon::Mode, QIcon::State, qreal) override { return QPixmap(); }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {}; }
    bool isNull() override { return false; }
    QIconEngine *clone() const override { return new EmptyIconEngine; }
};

#if defined(QUENRITH_HAVE_XCB)
xcb_connection_t *x11Connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t internAtom(xcb_connection_t *c, const char *name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, 0, uint16_t(qstrlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(xcb_intern_atom_reply(c, cookie, nullptr),
                                                                    &free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

void setMotifHints(QWidget *window)
{
    xcb_connection_t *c = x11Connection();
    if (!c)
        return;
    const xcb_atom_t motif = internAtom(c, "_MOTIF_WM_HINTS");
    if (motif == XCB_ATOM_NONE)
        return;
    enum : uint32_t {
        HintsFunctions = 1,
        HintsDecorations = 2,
        FuncResize = 2,
        FuncMove = 4,
        DecorBorder = 2,
        DecorResizeH = 4,
        DecorTitle = 8,
    };
    // flags, functions, decorations, input mode, status
    const uint32_t hints[5] = {HintsFunctions | HintsDecorations, FuncResize | FuncMove,
                               DecorBorder | DecorResizeH | DecorTitle, 0, 0};
    const auto id = xcb_window_t(window->winId());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, motif, motif, 32, 5, hints);
    xcb_flush(c);
}
#endif

} // namespace

QIcon noIcon()
{
    return QIcon(new EmptyIconEngine);
}

void setCaptionOnlyTitleBar(QWidget *window)
{
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    window->setWindowIcon(noIcon());
#if defined(QUENRITH_HAVE_XCB)
    setMotifHints(window);
#endif
}

void setProgramDialog(QWidget *window)
{
#if defined(QUENRITH_HAVE_XCB)
    xcb_connection_t *c = x11Connection();
    if (!c)
        return;
    const xcb_atom_t type = internAtom(c, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t dialog = internAtom(c, "_NET_WM_WINDOW_TYPE_DIALOG");
    if (type == XCB_ATOM_NONE || dialog == XCB_ATOM_NONE)
        return;
    // Qt names no window it stands for (there is no WM_TRANSIENT_FOR), so
    // the dialog belongs to the program's group as a whole. Qt writes its
    // own type only as the window is made or its flags change.
    const auto id = xcb_window_t(window->winId());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, type, XCB_ATOM_ATOM, 32, 1, &dialog);
    xcb_flush(c);
#else
    Q_UNUSED(window);
#endif
}

} // namespace quenrith
