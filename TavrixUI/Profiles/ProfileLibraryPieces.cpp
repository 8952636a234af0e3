/*
 * Builds the widgets the library's window and tabs share, in two stages. The factories create and
 * lay out widgets once, mostly without text or colour; setSymbol, setText and paintDivider fill
 * those in later and can be called at every refresh. The larger factories are put together from
 * the small ones and return structs of plain pointers, whose widgets belong to their Qt parents,
 * so a struct may be copied or dropped freely.
 */
#include "TavrixUI/Profiles/ProfileLibraryPieces.hpp"

#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Common/PaintedBox.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/SymbolCatalog.hpp"
#include "TavrixUI/Profiles/ApplyActionBar.hpp"
#include "TavrixUI/Profiles/ProfileBandListView.hpp"
#include "TavrixUI/Profiles/ReferenceProfilePreviewCurveView.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace tavrix::ProfileLibraryPieces {

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Looks the language up on each call, so text fetched at a refresh follows a language change.
std::string txt(L10nKey key, const EQStore& store) { return L10n::tr(key, store.language()); }

QHBoxLayout* row(QWidget* owner, double spacing, QMargins margins) {
    auto* l = new QHBoxLayout(owner);
    // Fractions are cut off: a spacing of 3.5 becomes 3.
    l->setSpacing(int(spacing));
    // Set even when zero, because a Qt layout otherwise takes its margins from the style.
    l->setContentsMargins(margins);
    return l;
}

QVBoxLayout* column(QWidget* owner, double spacing, QMargins margins) {
    auto* l = new QVBoxLayout(owner);
    l->setSpacing(int(spacing));
    l->setContentsMargins(margins);
    return l;
}

PaintedBox* symbolBox(QWidget* parent, double size) {
    auto* box = new PaintedBox(parent);
    // Rounded up so a fractional symbol size isn't clipped: 10.5 gives a box of 11.
    box->setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    return box;
}

void setSymbol(PaintedBox& box, std::string symbol, PaletteColor color) {
    // The closure keeps its own copies of the name and colour, so it outlives the arguments but
    // doesn't follow the palette. Call this again when either changes.
    box.paint = [symbol = std::move(symbol), color](QPainter& p, const QRectF& r) {
        SymbolCatalog::paint(p, r, symbol, toQColor(color));
    };
    box.update();
}

QLabel* label(QWidget* parent, bool wrap) {
    auto* l = new QLabel(parent);
    l->setWordWrap(wrap);
    // Without this Qt guesses the format, and a name containing markup would be rendered as rich
    // text.
    l->setTextFormat(Qt::PlainText);
    return l;
}

void setText(QLabel& l, const std::string& text) {
    const QString q = qs(text);
    if (l.text() != q) l.setText(q);
}

QWidget* divider(QWidget* parent, bool vertical) {
    // Gets its paint from paintDivider, which has to be called before the line shows.
    auto* d = new PaintedBox(parent);
    if (vertical)
        d->setFixedWidth(1);
    else
        d->setFixedHeight(1);
    return d;
}

void paintDivider(QWidget* divider, const ThemePalette& pal) {
    // The cast is unchecked: pass only what divider returned, which is always a PaintedBox behind
    // the QWidget pointer.
    auto* box = static_cast<PaintedBox*>(divider);
    const PaletteColor color = pal.panelStroke().opacity(pal.isLightAppearance() ? 0.4 : 0.25);
    box->paint = [color](QPainter& p, const QRectF& r) { p.fillRect(r, toQColor(color)); };
    box->update();
}

// Names not listed come back unchanged. Neither setSymbol nor symbolButton calls this, so a caller
// maps the name first.
std::string standIn(std::string_view symbol) {
    if (symbol == "magnifyingglass" || symbol == "magnifyingglass.circle") return "search";
    if (symbol == "doc.badge.plus") return "doc.text";
    if (symbol == "doc.on.clipboard") return "doc.on.doc";
    if (symbol == "internaldrive") return "externaldrive.badge.timemachine";
    if (symbol == "checkmark.icloud") return "checkmark.seal.fill";
    if (symbol == "wifi.exclamationmark") return "exclamationmark.triangle.fill";
    return std::string(symbol);
}

ButtonLook capsule(const QString& text, QFont font, PaletteColor ink, PaletteColor fill, double padH, double padV) {
    ButtonLook look;
    look.text = text;
    look.font = std::move(font);
    look.ink = ink;
    look.fill = fill;
    look.padH = padH;
    look.padV = padV;
    return look;
}

ButtonLook symbolButton(std::string symbol, double size, PaletteColor ink, double pad) {
    ButtonLook look = ButtonLook::labelled(std::move(symbol), size, QString(), QFont()).padded(pad, pad);
    look.ink = ink;
    return look;
}

QScrollArea* clearScroll(QWidget* content, QWidget* parent, bool horizontal) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content is stretched to the viewport, so a list fills the width, while its fixed or
    // minimum size still makes it scroll.
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet("QScrollArea { background: transparent; }");
    // Hands ownership of `content` to the scroll area, so it may be created without a parent.
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->viewport()->setStyleSheet("background: transparent;");
    // Must come after setWidget, which turns this property on and would leave an opaque
    // background.
    content->setAutoFillBackground(false);
    if (horizontal) {
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    return scroll;
}

StateView makeStateView(QWidget* parent, double spacing, double symbolSize) {
    StateView s;
    s.widget = new QWidget(parent);
    s.layout = column(s.widget, spacing);
    // This stretch and the equal one from finishStateView centre what lies between them. The
    // caller adds its extra widgets to `layout` between the two calls; anything added after the
    // second lands below the closing space.
    s.layout->addStretch(1);
    // Null when there is no symbol, so callers that ask for size 0 must not pass it to setSymbol.
    s.icon = symbolSize > 0 ? symbolBox(s.widget, symbolSize) : nullptr;
    if (s.icon) s.layout->addWidget(s.icon, 0, Qt::AlignHCenter);
    s.text = label(s.widget, true);
    s.text->setAlignment(Qt::AlignHCenter);
    s.text->setContentsMargins(16, 0, 16, 0);
    // The full width, centred by its own alignment: placed at its size hint, a wrapped text
    // keeps one line's height and loses the rest.
    s.layout->addWidget(s.text);
    return s;
}

void finishStateView(StateView& s) { s.layout->addStretch(1); }

NoticeStrip makeNoticeStrip(QWidget* tab, QMargins holderMargins, QMargins cardMargins) {
    NoticeStrip s;
    s.holder = new QWidget(tab);
    s.card = new PaintedBox(s.holder);
    column(s.holder, 0, holderMargins)->addWidget(s.card);
    auto* l = row(s.card, 8, cardMargins);
    s.icon = symbolBox(s.card, 11);
    s.text = label(s.card);
    // Ignores the text's own width, so a long message can't widen the window; the stretch below
    // gives it whatever the symbol and button leave.
    s.text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    s.button = new DrawnButton(s.card);
    l->addWidget(s.icon, 0, Qt::AlignVCenter);
    l->addWidget(s.text, 1);
    l->addWidget(s.button, 0, Qt::AlignVCenter);
    return s;
}

ProfilePreview addProfilePreview(QWidget* pane, QVBoxLayout* layout, int curveHeight) {
    ProfilePreview p;
    p.curve = new ReferenceProfilePreviewCurveView(pane);
    p.curve->setFixedHeight(curveHeight);
    layout->addWidget(p.curve);
    p.bands = new ProfileBandListView;
    // The only stretching part: the curve, rule and apply bar keep their heights and the band list
    // takes the rest. clearScroll reparents the list, which is why it was made without a parent.
    layout->addWidget(clearScroll(p.bands, pane, false), 1);
    p.rule = divider(pane, false);
    layout->addWidget(p.rule);
    p.applyBar = new ApplyActionBar(pane);
    layout->addWidget(p.applyBar);
    return p;
}

} // namespace tavrix::ProfileLibraryPieces
